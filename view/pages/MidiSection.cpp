/*
 * Builds the MIDI settings: clock source and input, the "Channels" button and, in the stand-alone,
 * the output device and the virtual port. The boxes are filled from the current device lists, and
 * a choice is turned back into a list index to open that device. List rebuilds select their entry
 * silently, so they never open or close a device by themselves. The status line is worked out
 * again after the clock source is set. In the plug-in the clock rows are hidden and the output
 * rows are not added at all.
 */
#include "view/pages/MidiSection.h"

#include "engine/TransportClock.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "view/MidiClockInput.h"
#include "view/MidiOutputs.h"
#include "view/StandaloneSequencer.h"
#include "view/ViewLooks.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
// Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected".
constexpr int internalId = 1;
constexpr int midiInId = 2;

constexpr int panelInset = 14;
constexpr int titleHeight = 40;
constexpr int rowHeight = 28;
constexpr int labelWidth = 110;
constexpr int rowGap = 10;
constexpr int refreshSide = 28;
constexpr int switchHeight = 24;
} // namespace

// The three pointers are borrowed and may be null; each is tested wherever it is used, so the
// section can be built without them.
MidiSection::MidiSection (const ViewContext& context, StandaloneSequencer* seq, MidiOutputs* out, MidiClockInput* clock)
    : SettingsSection ("MIDI"), ctx (context), sequencer (seq), outputs (out), clockInput (clock)
{
    const auto& colours = zem::ui::activeLegacyColours();

    // The clock rows (shown in the stand-alone only).
    addAndMakeVisible (clockSourceLabel);
    clockSourceBox.addItem ("Internal", internalId);
    clockSourceBox.addItem ("MIDI In", midiInId);
    clockSourceBox.setSelectedId (internalId, juce::dontSendNotification);
    clockSourceBox.setTooltip ("Where the sequencer's timing comes from");
    // Turns the item id into the source number that setClockSource takes: 1 for MIDI In, 0 for the
    // rest.
    clockSourceBox.onChange = [this] { setClockSource (clockSourceBox.getSelectedId() == midiInId ? 1 : 0); };
    addAndMakeVisible (clockSourceBox);

    addAndMakeVisible (midiInputLabel);
    midiInputBox.setTooltip ("MIDI device to follow when Clock Source is MIDI In");
    midiInputBox.setTextWhenNoChoicesAvailable ("No MIDI inputs");
    midiInputBox.onChange = [this] { openSelectedInput(); };
    addAndMakeVisible (midiInputBox);

    midiInputRefresh.setTooltip ("Re-scan MIDI inputs");
    midiInputRefresh.onClick = [this] { refreshInputList(); };
    addAndMakeVisible (midiInputRefresh);

    midiInStatusLabel.setFont (zem::ui::uiFont (12.0f));
    midiInStatusLabel.setColour (juce::Label::textColourId, colours.shellTextDim);
    addAndMakeVisible (midiInStatusLabel);
    for (auto* label : { &clockSourceLabel, &midiInputLabel })
        label->setColour (juce::Label::textColourId, colours.shellText);

    // Both deliverables: in the plug-in the voices page edits the host's model.
    channelsButton.setTooltip ("Per-voice MIDI channels, note length and velocity");
    // Only switches the page; the channels themselves are edited there.
    channelsButton.onClick = [this] { ctx.actions.showPage (Page::voices); };
    looks::setToggleLook (channelsButton, false, colours.shellCard);
    addAndMakeVisible (channelsButton);

    if (ctx.standalone)
    {
        midiOutputLabel.setText ("MIDI Output", juce::dontSendNotification);
        midiOutputLabel.setFont (zem::ui::uiFont (12.0f).boldened());
        addAndMakeVisible (midiOutputLabel);

        midiOutputBox.setTooltip ("MIDI device the pad notes go to");
        midiOutputBox.onChange = [this] { openSelectedOutput(); };
        addAndMakeVisible (midiOutputBox);

        midiOutputRefresh.setTooltip ("Re-scan MIDI outputs");
        midiOutputRefresh.onClick = [this] { refreshOutputList(); };
        addAndMakeVisible (midiOutputRefresh);

        virtualPortToggle.setTooltip ("Offer the pad notes on a MIDI port of this program that other programs can read");
        virtualPortToggle.onClick = [this] {
            const bool wanted = virtualPortToggle.getToggleState();
            // The switch ends up showing whether the port is really open, not what was clicked.
            // With no outputs the test stops early and the switch falls back to off.
            const bool open = outputs != nullptr && outputs->setVirtualPortEnabled (wanted);
            virtualPortToggle.setToggleState (open, juce::dontSendNotification);
            // A port that could not be made says why; the switch stays off.
            if (wanted && ! open && outputs != nullptr)
                ctx.actions.showFailure ("Virtual Port Not Opened",
                                         "ZEM Tovens could not offer its notes on a MIDI port of its own: "
                                             + outputs->virtualPortError() + ".");
        };
        addAndMakeVisible (virtualPortToggle);

        // Only the stand-alone fills this list, since the box is not shown in the plug-in.
        refreshOutputList();
    }
    else
    {
        // "Channels" alone: the host plays the notes.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &clockSourceLabel, &clockSourceBox, &midiInputLabel,
                                                                             &midiInputBox, &midiInputRefresh, &midiInStatusLabel })
            c->setVisible (false);
    }
    refreshInputList();
    updateStatus();
}

void MidiSection::lookAndFeelChanged()
{
    // The labels and the button were given fixed colours when built, so a change of theme reaches
    // them only by setting the colours again.
    SettingsSection::lookAndFeelChanged();
    const auto& colours = zem::ui::activeLegacyColours();
    for (auto* label : { &clockSourceLabel, &midiInputLabel })
        label->setColour (juce::Label::textColourId, colours.shellText);
    midiInStatusLabel.setColour (juce::Label::textColourId, colours.shellTextDim);
    looks::setToggleLook (channelsButton, false, colours.shellCard);
}

//==============================================================================
void MidiSection::layout()
{
    const auto labelFont = zem::ui::uiFont (12.0f).boldened();
    for (auto* label : { &clockSourceLabel, &midiInputLabel })
        label->setFont (labelFont);

    auto inner = getLocalBounds();
    inner.removeFromLeft (panelInset);
    inner.removeFromRight (panelInset);
    inner.removeFromTop (panelInset);
    // Takes no more than the height that is left, so a very low section gives a shorter band.
    const auto titleBand = inner.removeFromTop (std::min (titleHeight, inner.getHeight()));
    const auto content = inner;

    // "Channels" right-aligned in the first 30 pixels of the title band.
    const int buttonY = titleBand.getY() + std::max (0, (std::min (titleBand.getHeight(), 30) - rowHeight) / 2);
    const int bw = channelsButton.getPreferredWidth();
    channelsButton.setBounds (titleBand.getRight() - bw, buttonY, bw, rowHeight);

    // Two (stand-alone: three) label / box rows, the Virtual Port switch, the status line.
    int y = content.getY();
    const int x = content.getX();
    const int cw = content.getWidth();
    // Places one row and moves y down by 38, so the order of the calls is the order on screen.
    // With a content width of 400 the box is 254 wide, from 110 to 364, and the refresh button
    // starts at 372. A row without a refresh button keeps that space free, which lines up the
    // boxes' right edges.
    auto row = [&] (juce::Label& label, juce::Component& box, juce::Component* refresh) {
        label.setBounds (x, y, labelWidth, rowHeight);
        box.setBounds (x + labelWidth, y, std::max (0, cw - labelWidth - refreshSide - 8), rowHeight);
        if (refresh != nullptr)
            refresh->setBounds (x + cw - refreshSide, y, refreshSide, refreshSide);
        y += rowHeight + rowGap;
    };
    row (clockSourceLabel, clockSourceBox, nullptr);
    row (midiInputLabel, midiInputBox, &midiInputRefresh);
    if (ctx.standalone)
    {
        row (midiOutputLabel, midiOutputBox, &midiOutputRefresh);
        virtualPortToggle.setBounds (x + labelWidth, y, virtualPortToggle.getPreferredWidth(), switchHeight);
        y += switchHeight + rowGap;
    }
    // Follows whatever rows were counted above: 76 pixels below the content's top in the plug-in,
    // 148 in the stand-alone.
    midiInStatusLabel.setBounds (x, y, cw, 20);
}

//==============================================================================
void MidiSection::refreshOutputList()
{
    midiOutputBox.clear (juce::dontSendNotification);
    // "None" takes id 1, so the device at index i has id 2 + i. openSelectedOutput relies on the
    // same offset.
    midiOutputBox.addItem ("None", 1);
    if (outputs == nullptr)
    {
        midiOutputBox.setSelectedId (1, juce::dontSendNotification);
        return;
    }
    int selected = 1;
    const auto devices = outputs->ports().outputDevices();
    for (int i = 0; i < devices.size(); ++i)
    {
        // A nameless device would be dropped by the box; show its identifier instead.
        const auto& device = devices.getReference (i);
        midiOutputBox.addItem (device.name.isNotEmpty() ? device.name : device.identifier, 2 + i);
        // The test for an empty id keeps a device without an identifier from being picked when
        // nothing is open. If the open device is no longer listed, the box shows "None".
        if (outputs->openDeviceId().isNotEmpty() && device.identifier == outputs->openDeviceId())
            selected = 2 + i;
    }
    midiOutputBox.setSelectedId (selected, juce::dontSendNotification);
}

void MidiSection::openSelectedOutput()
{
    if (outputs == nullptr)
        return;
    // "None" gives 1 - 2 = -1, which fails the range test below. The device has been closed by
    // then, so choosing "None" simply leaves the output closed.
    const int index = midiOutputBox.getSelectedId() - 2;
    const auto devices = outputs->ports().outputDevices();
    outputs->closeDevice();
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return;
    // After a failed opening the list is rebuilt, so the box shows what is open now and not the
    // device that was refused.
    if (! outputs->openDevice (devices.getReference (index).identifier))
        refreshOutputList();
}

void MidiSection::refreshInputList()
{
    midiInputBox.clear (juce::dontSendNotification);
    // Both early returns below leave the box empty, and this text is what it then shows.
    midiInputBox.setTextWhenNothingSelected ("No MIDI inputs");
    if (clockInput == nullptr)
        return;
    const auto devices = clockInput->devices();
    if (devices.isEmpty())
        return;

    // Inputs have no "None" entry, so the device at index i has id 1 + i. The first device is
    // selected even when none is open, a case that setClockSource handles.
    int selected = 1;
    for (int i = 0; i < devices.size(); ++i)
    {
        const auto& device = devices.getReference (i);
        midiInputBox.addItem (device.name.isNotEmpty() ? device.name : device.identifier, 1 + i);
        if (clockInput->hasDevice() && device.identifier == clockInput->openDeviceId())
            selected = 1 + i;
    }
    midiInputBox.setSelectedId (selected, juce::dontSendNotification);
}

void MidiSection::openSelectedInput()
{
    if (clockInput == nullptr)
        return;
    // With nothing selected the id is 0 and the index -1, so no device is opened. Unlike the
    // output, the current input is not closed here first.
    const int index = midiInputBox.getSelectedId() - 1;
    const auto devices = clockInput->ports().inputDevices();
    if (juce::isPositiveAndBelow (index, devices.size()))
        clockInput->openDevice (devices.getReference (index).identifier);
}

void MidiSection::setClockSource (int source)
{
    // Only 1 means MIDI In; any other number selects the internal clock.
    const bool midi = source == 1;
    // Set silently, because this method is also the box's own change handler. Callers other than
    // the box get it brought into step as well.
    clockSourceBox.setSelectedId (midi ? midiInId : internalId, juce::dontSendNotification);
    if (sequencer != nullptr)
        sequencer->setClockSource (midi ? TransportClock::midiIn : TransportClock::internal);

    // The box shows a device even when none is open (a re-scan selects the first
    // without opening it), and choosing the shown entry again is no change to the
    // box, so a single device could never be opened: follow the device shown.
    if (midi && clockInput != nullptr && ! clockInput->hasDevice() && midiInputBox.getNumItems() > 0)
        openSelectedInput();
    // Comes last, so the text reflects both the new source and an input that was just opened.
    updateStatus();
}

void MidiSection::updateStatus()
{
    // Without a sequencer nothing follows the clock, so the text is asked for as if the source
    // were internal. Without a clock input the line is left blank.
    const bool followsClock = sequencer != nullptr && sequencer->clockSource() == TransportClock::midiIn;
    midiInStatusLabel.setText (clockInput != nullptr ? clockInput->statusText (followsClock) : juce::String(),
                               juce::dontSendNotification);
}

} // namespace zem::tovens
