#include "view/DrumWindowParts.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"

// MIDI clock input of the stand-alone program: the "Clock Source" choice, the
// input device list and the callback that feeds the host's TransportClock.

namespace zem::tovens
{

namespace
{
constexpr int internalId = 1;
constexpr int midiInId = 2;
} // namespace

void DrumWindow::bindMidiInputControls()
{
    // Fixed before any input can open; the MIDI thread only reads it.
    clockInputAllowed = host.isStandalone();

    midiSection.addAndMakeVisible (clockSourceLabel);
    clockSourceBox.addItem ("Internal", internalId);
    clockSourceBox.addItem ("MIDI In", midiInId);
    clockSourceBox.setSelectedId (internalId, juce::dontSendNotification);
    clockSourceBox.setTooltip ("Where the sequencer's timing comes from");
    clockSourceBox.onChange = [this] { setClockSource (clockSourceBox.getSelectedId() == midiInId ? 1 : 0); };
    midiSection.addAndMakeVisible (clockSourceBox);

    midiSection.addAndMakeVisible (midiInputLabel);
    midiInputBox.setTooltip ("MIDI device to follow when Clock Source is MIDI In");
    midiInputBox.setTextWhenNoChoicesAvailable ("No MIDI inputs");
    midiInputBox.onChange = [this] { openSelectedMidiInput(); };
    midiSection.addAndMakeVisible (midiInputBox);

    midiInputRefresh.setTooltip ("Re-scan MIDI inputs");
    midiInputRefresh.onClick = [this] { refreshMidiInputList(); };
    midiSection.addAndMakeVisible (midiInputRefresh);

    midiInStatusLabel.setFont (zem::ui::uiFont (12.0f));
    midiInStatusLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellTextDim);
    midiSection.addAndMakeVisible (midiInStatusLabel);
}

void DrumWindow::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // MIDI thread: reads only constants of the view and the clock's atomics. The
    // clock's own mode stands for the view's clock source, which the message
    // thread sets together with it.
    if (! clockInputAllowed || transportClock == nullptr || transportClock->getMode() != TransportClock::midiIn)
        return;

    const auto size = message.getRawDataSize();
    if (size < 1)
        return;
    const auto* data = message.getRawData();
    // The same monotonic counter as the timer's lost-clock check.
    const double t = TransportClock::nowSeconds();

    switch (data[0])
    {
        case 0xF8: transportClock->onClockTick (t); break;
        case 0xFA: transportClock->onStart (t); break;
        case 0xFB: transportClock->onContinue (t); break;
        case 0xFC: transportClock->onStop (t); break;
        case 0xF2:
            if (size >= 3)
                transportClock->onSongPosition ((data[1] & 0x7f) | ((data[2] & 0x7f) << 7));
            break;
        default: break;
    }
}

void DrumWindow::refreshMidiInputList()
{
    midiInputBox.clear (juce::dontSendNotification);
    midiInputBox.setTextWhenNothingSelected ("No MIDI inputs");
    // The plug-in hides these controls and never follows a clock: leave the system's ports alone there.
    if (! host.isStandalone())
        return;

    const auto devices = midiPorts->inputDevices();
    if (devices.isEmpty())
        return;

    int selected = 1;
    for (int i = 0; i < devices.size(); ++i)
    {
        const auto& device = devices.getReference (i);
        midiInputBox.addItem (device.name.isNotEmpty() ? device.name : device.identifier, 1 + i);
        if (midiInput != nullptr && device.identifier == midiInputId)
            selected = 1 + i;
    }
    midiInputBox.setSelectedId (selected, juce::dontSendNotification);
}

void DrumWindow::openSelectedMidiInput()
{
    const int index = midiInputBox.getSelectedId() - 1;
    const auto devices = midiPorts->inputDevices();
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return;

    if (midiInput != nullptr)
    {
        midiInput->stop();
        midiInput.reset();
    }
    midiInputId.clear();

    const auto identifier = devices.getReference (index).identifier;
    if (auto opened = midiPorts->openInput (identifier, *this))
    {
        opened->start();
        midiInput = std::move (opened);
        midiInputId = identifier;
    }
}

void DrumWindow::setClockSource (int source)
{
    const bool midi = source == 1;
    clockSourceBox.setSelectedId (midi ? midiInId : internalId, juce::dontSendNotification);
    if (standaloneSequencer != nullptr)
        standaloneSequencer->setClockSource (midi ? TransportClock::midiIn : TransportClock::internal);
    else
        transportClock->setMode (midi ? TransportClock::midiIn : TransportClock::internal);

    // The box shows a device even when none is open (a re-scan selects the first
    // without opening it), and choosing the shown entry again is no change to the
    // box, so a single device could never be opened: follow the device shown.
    if (midi && midiInput == nullptr && midiInputBox.getNumItems() > 0)
        openSelectedMidiInput();
    updateMidiInStatus();
}

void DrumWindow::updateMidiInStatus()
{
    juce::String text;
    const bool followsClock = clockSource() == TransportClock::midiIn;
    if (followsClock)
    {
        if (midiInput == nullptr)
            text = "MIDI In: no device selected";
        else if (transportClock->isClockPresent())
            text = juce::String ("MIDI In: ") + (transportClock->isRunning() ? "running  " : "stopped  ")
                   + juce::String (transportClock->getTempo(), 1) + " BPM";
        else
            text = "MIDI In: waiting for clock...";
    }

    if (followsClock != tempoArcFollowsClock)
    {
        tempoArcFollowsClock = followsClock;
        if (followsClock)
            tempoKnob.setArcColourSource ([] { return zem::ui::activeLegacyColours().shellAccentScale; });
        else
            tempoKnob.setArcColourSource ({});
    }
    midiInStatusLabel.setText (text, juce::dontSendNotification);
}

} // namespace zem::tovens
