#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace zem::test
{

/** A temporary folder for fixture files, deleted with the object. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File folder;
};

/** Writes a 32-bit float WAV whose channel c, frame i holds fill (c, i). */
juce::File writeWav (const juce::File& file, int channels, int frames, double rate,
                     const std::function<float (int, int)>& fill);

/** A synthetic mouse event on a component at a position (press at `down`, defaults to the position). */
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {},
                          int clicks = 1, std::optional<juce::Point<float>> down = {});

juce::MouseWheelDetails wheel (float dx, float dy);

/** Runs the message loop until the condition holds or the time-out passes; true when it holds. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Writes an image to build/pictures/<name>.png. */
void writePicture (const juce::Image& image, const juce::String& name);

} // namespace zem::test
