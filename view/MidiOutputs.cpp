/*
 * Turns sequencer hits and single pad notes into timed note-on and note-off pairs and queues them
 * on up to two outputs, the chosen device and the program's virtual port. Both kinds of note fill
 * a buffer whose positions are milliseconds from now, and queue() hands it to each open output. An
 * output's send thread is started before the slot is stored, and closing one silences it first.
 */
#include "view/MidiOutputs.h"

#include "engine/RingModel.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
// Also passed as positionsPerSecond: at 1000 positions a second, one buffer position is one
// millisecond.
constexpr double msPerSecond = 1000.0;

/** Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4): MIDI times in ms. */
int roundHalfEven (double ms) noexcept
{
    // NaN and infinity have no int value; they become 0, which the callers then raise to their own
    // minimum.
    if (! std::isfinite (ms))
        return 0;
    // Keeps the cast within int, and leaves room for a delay plus a length: at most 2.0e9, below
    // the int limit of about 2.147e9.
    const double clamped = std::clamp (ms, -1.0e9, 1.0e9);
    const double floor = std::floor (clamped);
    const double fraction = clamped - floor;
    double rounded = fraction > 0.5 ? floor + 1.0 : floor;
    // Works below zero too: -1.5 has floor -2, which is even, so it gives -2.
    if (fraction == 0.5)
        rounded = std::fmod (floor, 2.0) == 0.0 ? floor : floor + 1.0;
    return static_cast<int> (rounded);
}
} // namespace

// The model is held by reference, so it must outlive this object; tempo and base note changes
// count from the next note on.
MidiOutputs::MidiOutputs (const RingModel& m) : model (m), notes (m) {}

MidiOutputs::~MidiOutputs()
{
    closeAll();
}

bool MidiOutputs::openDevice (const juce::String& identifier)
{
    // Closing first means a failed open leaves no device and an empty identifier, not the old
    // device.
    closeDevice();
    if (auto opened = midiPorts->openOutput (identifier))
    {
        opened->startBackgroundThread();
        device = std::move (opened);
        deviceId = identifier;
        return true;
    }
    return false;
}

void MidiOutputs::closeDevice()
{
    if (device != nullptr)
    {
        // silence() ends by restarting the send thread, so the stop has to come after it.
        silence (*device);
        device->stopBackgroundThread();
        device.reset();
    }
    deviceId.clear();
}

// Asking for the state it is already in does nothing. The result is whether the port is open, so a
// successful close returns false.
bool MidiOutputs::setVirtualPortEnabled (bool on)
{
    if (on && virtualPort == nullptr)
    {
        juce::String whyNot;
        if (auto port = midiPorts->createVirtualOutput (virtualPortName, whyNot))
        {
            port->startBackgroundThread();
            virtualPort = std::move (port);
            virtualError.clear();
        }
        else
        {
            // The fallback text keeps a failed attempt from looking like a success, which is
            // marked by an empty error.
            virtualError = whyNot.isNotEmpty() ? whyNot : juce::String ("the system gave no reason");
        }
    }
    else if (! on && virtualPort != nullptr)
    {
        silence (*virtualPort);
        virtualPort->stopBackgroundThread();
        virtualPort.reset();
    }
    return virtualPort != nullptr;
}

void MidiOutputs::closeAll()
{
    closeDevice();
    setVirtualPortEnabled (false);
}

void MidiOutputs::silence (MidiOutputSlot& output)
{
    // The send thread takes a message off the queue up to 20 ms before its time
    // and then waits outside the lock; a note-on taken that way would sound after
    // the all-notes-off and hang. Stopping the thread drops such a message too.
    output.clearAllPendingMessages();
    output.stopBackgroundThread();
    output.clearAllPendingMessages();
    // These go past the queue, so they are sent although the thread is stopped. Hits can sound on
    // several channels, hence all 16.
    for (int channel = 1; channel <= 16; ++channel)
        output.sendMessageNow (juce::MidiMessage::allNotesOff (channel));
    // The output stays in use after a plain silence(), and timed notes need the thread running.
    output.startBackgroundThread();
}

void MidiOutputs::silence()
{
    if (device != nullptr)
        silence (*device);
    if (virtualPort != nullptr)
        silence (*virtualPort);
}

//==============================================================================
void MidiOutputs::sendHitNotes (const PadHit& hit, double delaySeconds)
{
    if (! isOpen())
        return;

    const int note = notes.midiNote (hit);
    const auto velocity = static_cast<juce::uint8> (RingSequencer::midiVelocity (hit.velocity));
    // The floor of 1 BPM prevents a division by zero. At 120 BPM a beat is 0.5 s, so a gate of
    // 0.25 lasts 125 ms.
    const double secondsPerBeat = 60.0 / std::max (model.bpm, 1.0);
    // A hit that is already late has a negative delay and plays at once.
    const int delayMs = std::max (roundHalfEven (delaySeconds * msPerSecond), 0);
    // At least 1 ms, so the note-off is stamped after its note-on.
    const int lengthMs = std::max (roundHalfEven (secondsPerBeat * hit.gate * msPerSecond), 1);
    const auto channels = notes.midiChannelMask (hit);

    // Channel 1, the voice's own, then 7..16: all in increasing channel order.
    juce::MidiBuffer buffer;
    for (int channel = 1; channel <= 16; ++channel)
    {
        // Bit 0 stands for channel 1: a mask of binary 101 plays channels 1 and 3.
        if (((channels >> (channel - 1)) & 1u) == 0)
            continue;
        buffer.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), delayMs);
        buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), delayMs + lengthMs);
    }
    queue (buffer);
}

void MidiOutputs::sendPadNote (int pad, int channel, float velocity, double gateMs, double delayMs)
{
    if (! isOpen())
        return;

    // Held to the MIDI note range: pad 100 on base note 60 gives 127, not 160.
    const int note = std::clamp (pad + model.padBaseNote, 0, 127);
    const int ch = std::clamp (channel, 1, 16);
    const auto vel = static_cast<juce::uint8> (RingSequencer::midiVelocity (velocity));
    const int delay = std::max (roundHalfEven (delayMs), 0);
    const int length = std::max (roundHalfEven (gateMs), 1);

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (ch, note, vel), delay);
    buffer.addEvent (juce::MidiMessage::noteOff (ch, note, (juce::uint8) 0), delay + length);
    queue (buffer);
}

void MidiOutputs::sendPadNote (int pad, float velocity)
{
    // A quarter of a beat: 125 ms at 120 BPM.
    const double sixteenthMs = 60000.0 / std::max (model.bpm, 1.0) * 0.25;
    sendPadNote (pad, 1, velocity, sixteenthMs, 0.0);
}

void MidiOutputs::queue (const juce::MidiBuffer& buffer)
{
    // One stamp for every output, so both slots play the notes together.
    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    if (device != nullptr)
        device->sendBlockOfMessages (buffer, nowMs, msPerSecond);
    if (virtualPort != nullptr)
        virtualPort->sendBlockOfMessages (buffer, nowMs, msPerSecond);
}

} // namespace zem::tovens
