#include "view/MidiClockInput.h"

namespace zem::tovens
{

MidiClockInput::MidiClockInput (TransportClock* c, bool allowed) : clock (c), clockInputAllowed (allowed) {}

MidiClockInput::~MidiClockInput()
{
    close();
}

juce::Array<juce::MidiDeviceInfo> MidiClockInput::devices()
{
    // The plug-in never follows a clock: leave the system's ports alone there.
    return clockInputAllowed ? midiPorts->inputDevices() : juce::Array<juce::MidiDeviceInfo>();
}

bool MidiClockInput::openDevice (const juce::String& identifier)
{
    close();
    if (auto opened = midiPorts->openInput (identifier, *this))
    {
        opened->start();
        input = std::move (opened);
        inputId = identifier;
        return true;
    }
    return false;
}

void MidiClockInput::close()
{
    if (input != nullptr)
    {
        input->stop();
        input.reset();
    }
    inputId.clear();
}

juce::String MidiClockInput::statusText (bool followsClock) const
{
    if (! followsClock)
        return {};
    if (input == nullptr)
        return "MIDI In: no device selected";
    if (clock != nullptr && clock->isClockPresent())
        return juce::String ("MIDI In: ") + (clock->isRunning() ? "running  " : "stopped  ") + juce::String (clock->getTempo(), 1)
               + " BPM";
    return "MIDI In: waiting for clock...";
}

void MidiClockInput::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // MIDI thread: reads only constants and the clock's atomics. The clock's
    // own mode stands for the clock source, which the message thread sets
    // together with it.
    if (! clockInputAllowed || clock == nullptr || clock->getMode() != TransportClock::midiIn)
        return;

    const auto size = message.getRawDataSize();
    if (size < 1)
        return;
    const auto* data = message.getRawData();
    // The same monotonic counter as the timer's lost-clock check.
    const double t = TransportClock::nowSeconds();

    switch (data[0])
    {
        case 0xF8: clock->onClockTick (t); break;
        case 0xFA: clock->onStart (t); break;
        case 0xFB: clock->onContinue (t); break;
        case 0xFC: clock->onStop (t); break;
        case 0xF2:
            if (size >= 3)
                clock->onSongPosition ((data[1] & 0x7f) | ((data[2] & 0x7f) << 7));
            break;
        default: break;
    }
}

} // namespace zem::tovens
