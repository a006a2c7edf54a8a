#pragma once

// The stand-alone program's MIDI outputs: the device chosen in the Settings
// page and this program's own "Virtual Port". Notes are built on the message
// thread with their timing already known (the sequencer works ahead of the
// audio) and queued, stamped in milliseconds of the high-resolution counter,
// for each output's send thread. Message thread only.

#include "view/MidiOutputSlot.h"

#include "engine/RingSequencer.h"

#include <memory>

namespace zem::tovens
{

struct RingModel;

class MidiOutputs
{
public:
    /** The name other programs see the "Virtual Port" by. */
    static constexpr const char* virtualPortName = "ZEM Tovens";

    /** The ports start as the system's; `model` gives the notes their pad base note and tempo. */
    explicit MidiOutputs (const RingModel& model);
    /** Closes both outputs, ending their notes. */
    ~MidiOutputs();

    /** Where devices are listed and opened (tests stand in for the system). */
    void usePorts (MidiPorts& ports) noexcept { midiPorts = &ports; }
    [[nodiscard]] MidiPorts& ports() noexcept { return *midiPorts; }

    /** Closes the open device, then opens this one; false when it cannot be opened. */
    bool openDevice (const juce::String& identifier);
    /** Ends the open device's notes and closes it. */
    void closeDevice();
    /** The open device's identifier; empty when none is open. */
    [[nodiscard]] const juce::String& openDeviceId() const noexcept { return deviceId; }
    [[nodiscard]] bool hasDevice() const noexcept { return device != nullptr; }

    /** Opens or closes this program's own output port; true while it is open. */
    bool setVirtualPortEnabled (bool on);
    [[nodiscard]] bool hasVirtualPort() const noexcept { return virtualPort != nullptr; }
    /** Why the last attempt to open the port failed (the system's reason); empty after one that worked. */
    [[nodiscard]] const juce::String& virtualPortError() const noexcept { return virtualError; }
    /** Teardown: closes the device and the virtual port, ending their notes. */
    void closeAll();

    /** Every sounding note of both outputs ends now. */
    void silence();
    /** A sequencer hit as timed note pairs on all of its channels, delaySeconds from now. */
    void sendHitNotes (const PadHit& hit, double delaySeconds);
    /** One timed note pair; velocity 0..1, gate and delay in milliseconds. */
    void sendPadNote (int pad, int channel, float velocity, double gateMs, double delayMs);
    /** A pad played from the interface: channel 1, one sixteenth long, now. */
    void sendPadNote (int pad, float velocity);
    [[nodiscard]] bool isOpen() const noexcept { return device != nullptr || virtualPort != nullptr; }

private:
    static void silence (MidiOutputSlot& output);
    void queue (const juce::MidiBuffer& buffer);

    const RingModel& model;
    RingSequencer notes;                              // the hits' notes and channels
    MidiPorts* midiPorts = &MidiPorts::system();
    std::unique_ptr<MidiOutputSlot> device;           // the output chosen in the box
    std::unique_ptr<MidiOutputSlot> virtualPort;      // the "Virtual Port" of this program
    juce::String deviceId;
    juce::String virtualError;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputs)
};

} // namespace zem::tovens
