#pragma once

#include "view/MainPanels.h"
#include "view/ViewContext.h"

#include "ui/RefreshButton.h"
#include "ui/RuledButton.h"
#include "ui/SelectBox.h"
#include "ui/SwitchToggle.h"

namespace zem::tovens
{

class MidiClockInput;
class MidiOutputs;
class StandaloneSequencer;

/** The Settings page's "MIDI" section: "Channels" (which opens the "MIDI
    Channel Output" page) in its title band, then in the stand-alone the
    clock source, the clock's input device, the output device, the "Virtual
    Port" switch and the clock's status line. The plug-in keeps only
    "Channels": its host plays the notes and gives the tempo. Message thread. */
class MidiSection final : public SettingsSection
{
public:
    /** The controllers are the stand-alone's (null in the plug-in). */
    MidiSection (const ViewContext& context, StandaloneSequencer* sequencer, MidiOutputs* outputs, MidiClockInput* clockInput);

    /** Places the rows inside the section (its bounds set). */
    void layout();
    void resized() override { layout(); }
    void lookAndFeelChanged() override;

    /** The output and input lists from the ports, keeping what is open selected. */
    void refreshOutputList();
    void refreshInputList();
    /** The clock source: 0 internal, 1 "MIDI In" (which opens the input shown when none is). */
    void setClockSource (int source);
    /** The status line under the rows, from the clock. */
    void updateStatus();

    zem::ui::RuledButton channelsButton { "Channels" };
    juce::Label clockSourceLabel { {}, "Clock Source" };
    zem::ui::SelectBox clockSourceBox;
    juce::Label midiInputLabel { {}, "MIDI Input" };
    zem::ui::SelectBox midiInputBox;
    zem::ui::RefreshButton midiInputRefresh;
    juce::Label midiOutputLabel;
    zem::ui::SelectBox midiOutputBox;
    zem::ui::RefreshButton midiOutputRefresh;
    zem::ui::SwitchToggle virtualPortToggle { "Virtual Port" };
    juce::Label midiInStatusLabel;

private:
    void openSelectedOutput();
    void openSelectedInput();

    const ViewContext& ctx;
    StandaloneSequencer* sequencer;
    MidiOutputs* outputs;
    MidiClockInput* clockInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSection)
};

} // namespace zem::tovens
