#pragma once

// MIDI clock input of the stand-alone program: the input device the clock
// comes from and the callback that feeds the host's TransportClock (24 pulses
// per quarter note, start, continue, stop and song position). Whether the
// sequencer follows it is the clock source's business (StandaloneSequencer).
// Message thread, except the callback, which runs on the MIDI thread and
// touches only the clock's atomics.

#include "view/MidiOutputSlot.h"

#include "engine/TransportClock.h"

#include <memory>

namespace zem::tovens
{

class MidiClockInput final : private juce::MidiInputCallback
{
public:
    /** `allowed` is fixed before any input opens (the plug-in never follows a clock). */
    MidiClockInput (TransportClock* clock, bool allowed);
    /** Closes the input: deleting it stops its callbacks. */
    ~MidiClockInput() override;

    /** Where devices are listed and opened (tests stand in for the system). */
    void usePorts (MidiPorts& ports) noexcept { midiPorts = &ports; }
    [[nodiscard]] MidiPorts& ports() noexcept { return *midiPorts; }
    /** The inputs to list; none where a clock is not allowed. */
    [[nodiscard]] juce::Array<juce::MidiDeviceInfo> devices();

    /** Closes the open input, then opens and starts this one; false when it cannot be opened. */
    bool openDevice (const juce::String& identifier);
    void close();
    [[nodiscard]] bool hasDevice() const noexcept { return input != nullptr; }
    [[nodiscard]] const juce::String& openDeviceId() const noexcept { return inputId; }

    /** The status line of the "MIDI" section: empty unless the clock is followed. */
    [[nodiscard]] juce::String statusText (bool followsClock) const;

    /** The callback as the MIDI thread calls it (tests deliver messages through it). */
    [[nodiscard]] juce::MidiInputCallback& callback() noexcept { return *this; }

private:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    TransportClock* clock;
    const bool clockInputAllowed; // read on the MIDI thread
    MidiPorts* midiPorts = &MidiPorts::system();
    std::unique_ptr<MidiInputSlot> input;
    juce::String inputId;

    JUCE_DECLARE_NON_COPYABLE (MidiClockInput)
};

} // namespace zem::tovens
