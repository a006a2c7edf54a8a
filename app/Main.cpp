// The stand-alone program's entry point: JUCE's application main loop with
// DrumPadsApplication; its result is the exit code.
#include "app/DrumPadsApplication.h"

START_JUCE_APPLICATION (DrumPadsApplication)
