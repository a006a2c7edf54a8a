#include "view/DrumWindowParts.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

// MIDI output of the stand-alone program and the "Channels" button that opens
// the "MIDI Channel Output" page.
// Notes are built here on the message thread with their timing already known
// (the sequencer works ahead of the audio) and queued, stamped in milliseconds
// of the high-resolution counter, for each output's send thread.

namespace zem::tovens
{

namespace
{
constexpr double msPerSecond = 1000.0;

/** Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4): MIDI times in ms and knob values. */
int roundHalfEven (double ms) noexcept
{
    if (! std::isfinite (ms))
        return 0;
    const double clamped = std::clamp (ms, -1.0e9, 1.0e9);
    const double floor = std::floor (clamped);
    const double fraction = clamped - floor;
    double rounded = fraction > 0.5 ? floor + 1.0 : floor;
    if (fraction == 0.5)
        rounded = std::fmod (floor, 2.0) == 0.0 ? floor : floor + 1.0;
    return static_cast<int> (rounded);
}
} // namespace

//==============================================================================
void DrumWindow::buildChannelsButton()
{
    // Both deliverables: in the plug-in the voices page edits the host's model.
    channelsButton.setTooltip ("Per-voice MIDI channels, note length and velocity");
    channelsButton.onClick = [this] { showVoicesPage(); };
    setToggleLook (channelsButton, false, zem::ui::activeLegacyColours().shellCard);
    midiSection.addAndMakeVisible (channelsButton);
}

void DrumWindow::buildMidiOutputRow()
{
    midiOutputLabel.setText ("MIDI Output", juce::dontSendNotification);
    midiOutputLabel.setFont (zem::ui::uiFont (12.0f).boldened());
    midiSection.addAndMakeVisible (midiOutputLabel);

    midiOutputBox.setTooltip ("MIDI device the pad notes go to");
    midiOutputBox.onChange = [this] { openSelectedMidiOutput(); };
    midiSection.addAndMakeVisible (midiOutputBox);

    midiOutputRefresh.setTooltip ("Re-scan MIDI outputs");
    midiOutputRefresh.onClick = [this] { refreshMidiOutputList(); };
    midiSection.addAndMakeVisible (midiOutputRefresh);

    virtualPortToggle.setTooltip ("Offer the pad notes on a MIDI port of this program that other programs can read");
    virtualPortToggle.onClick = [this] { setVirtualPortEnabled (virtualPortToggle.getToggleState()); };
    midiSection.addAndMakeVisible (virtualPortToggle);

    refreshMidiOutputList();
}

//==============================================================================
void DrumWindow::refreshMidiOutputList()
{
    midiOutputBox.clear (juce::dontSendNotification);
    midiOutputBox.addItem ("None", 1);
    int selected = 1;
    const auto devices = midiPorts->outputDevices();
    for (int i = 0; i < devices.size(); ++i)
    {
        // A nameless device would be dropped by the box; show its identifier instead.
        const auto& device = devices.getReference (i);
        midiOutputBox.addItem (device.name.isNotEmpty() ? device.name : device.identifier, 2 + i);
        if (midiOutputId.isNotEmpty() && device.identifier == midiOutputId)
            selected = 2 + i;
    }
    midiOutputBox.setSelectedId (selected, juce::dontSendNotification);
}

void DrumWindow::openSelectedMidiOutput()
{
    const int index = midiOutputBox.getSelectedId() - 2;
    const auto devices = midiPorts->outputDevices();
    closeMidiOutput();
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return;

    const auto identifier = devices.getReference (index).identifier;
    if (auto opened = midiPorts->openOutput (identifier))
    {
        opened->startBackgroundThread();
        midiOutput = std::move (opened);
        midiOutputId = identifier;
    }
    else
    {
        refreshMidiOutputList();
    }
}

void DrumWindow::closeMidiOutput()
{
    if (midiOutput != nullptr)
    {
        silenceMidiOutput (*midiOutput);
        midiOutput->stopBackgroundThread();
        midiOutput.reset();
    }
    midiOutputId.clear();
}

void DrumWindow::setVirtualPortEnabled (bool on)
{
    if (on && secondMidiOutput == nullptr)
    {
        if (auto port = midiPorts->createVirtualOutput ("ZEM Tovens"))
        {
            port->startBackgroundThread();
            secondMidiOutput = std::move (port);
        }
    }
    else if (! on && secondMidiOutput != nullptr)
    {
        silenceMidiOutput (*secondMidiOutput);
        secondMidiOutput->stopBackgroundThread();
        secondMidiOutput.reset();
    }
    virtualPortToggle.setToggleState (secondMidiOutput != nullptr, juce::dontSendNotification);
}

void DrumWindow::silenceMidiOutput (MidiOutputSlot& output)
{
    // The send thread takes a message off the queue up to 20 ms before its time
    // and then waits outside the lock; a note-on taken that way would sound after
    // the all-notes-off and hang. Stopping the thread drops such a message too.
    output.clearAllPendingMessages();
    output.stopBackgroundThread();
    output.clearAllPendingMessages();
    for (int channel = 1; channel <= 16; ++channel)
        output.sendMessageNow (juce::MidiMessage::allNotesOff (channel));
    output.startBackgroundThread();
}

void DrumWindow::silenceMidiOutputs()
{
    if (midiOutput != nullptr)
        silenceMidiOutput (*midiOutput);
    if (secondMidiOutput != nullptr)
        silenceMidiOutput (*secondMidiOutput);
}

void DrumWindow::closeMidiOutputs()
{
    closeMidiOutput();
    if (secondMidiOutput != nullptr)
    {
        silenceMidiOutput (*secondMidiOutput);
        secondMidiOutput->stopBackgroundThread();
        secondMidiOutput.reset();
    }
    virtualPortToggle.setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void DrumWindow::sendHitNotes (const PadHit& hit, double delaySeconds)
{
    if (! hasMidiOutput())
        return;

    const int note = sequencer.midiNote (hit);
    const auto velocity = static_cast<juce::uint8> (RingSequencer::midiVelocity (hit.velocity));
    const double secondsPerBeat = 60.0 / std::max (ringModel->bpm, 1.0);
    const int delayMs = std::max (roundHalfEven (delaySeconds * msPerSecond), 0);
    const int lengthMs = std::max (roundHalfEven (secondsPerBeat * hit.gate * msPerSecond), 1);
    const auto channels = sequencer.midiChannelMask (hit);

    // Channel 1, the voice's own, then 7..16: all in increasing channel order.
    juce::MidiBuffer buffer;
    for (int channel = 1; channel <= 16; ++channel)
    {
        if (((channels >> (channel - 1)) & 1u) == 0)
            continue;
        buffer.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), delayMs);
        buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), delayMs + lengthMs);
    }
    queueMidiBuffer (buffer);
}

void DrumWindow::sendPadNote (int pad, int channel, float velocity, double gateMs, double delayMs)
{
    if (! hasMidiOutput())
        return;

    const int note = std::clamp (pad + ringModel->padBaseNote, 0, 127);
    const int ch = std::clamp (channel, 1, 16);
    const auto vel = static_cast<juce::uint8> (RingSequencer::midiVelocity (velocity));
    const int delay = std::max (roundHalfEven (delayMs), 0);
    const int length = std::max (roundHalfEven (gateMs), 1);

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (ch, note, vel), delay);
    buffer.addEvent (juce::MidiMessage::noteOff (ch, note, (juce::uint8) 0), delay + length);
    queueMidiBuffer (buffer);
}

void DrumWindow::sendPadNote (int pad, float velocity)
{
    const double sixteenthMs = 60000.0 / std::max (ringModel->bpm, 1.0) * 0.25;
    sendPadNote (pad, 1, velocity, sixteenthMs, 0.0);
}

void DrumWindow::queueMidiBuffer (const juce::MidiBuffer& buffer)
{
    // One stamp for every output, so both slots play the notes together.
    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    if (midiOutput != nullptr)
        midiOutput->sendBlockOfMessages (buffer, nowMs, msPerSecond);
    if (secondMidiOutput != nullptr)
        secondMidiOutput->sendBlockOfMessages (buffer, nowMs, msPerSecond);
}

} // namespace zem::tovens
