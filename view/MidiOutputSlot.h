#pragma once

// The main view's MIDI devices behind small interfaces, so the view's note and
// clock rules can be checked without a device: an open output with its timed
// send queue, an open input, and the system's port list that opens them.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace zem::tovens
{

/** One open MIDI output and its background send thread. The message thread
    queues and clears; the send thread emits each queued message at its time
    stamp. Implementations guard their queue with their own lock. */
class MidiOutputSlot
{
public:
    virtual ~MidiOutputSlot() = default;

    [[nodiscard]] virtual juce::String getIdentifier() const = 0;
    [[nodiscard]] virtual juce::String getName() const = 0;

    /** Queues every message of the buffer at startMs + position x 1000 / positionsPerSecond
        (milliseconds on the high-resolution counter), in time order. */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double positionsPerSecond) = 0;
    /** Sends at once, past the queue. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    /** Drops every message still waiting in the queue. */
    virtual void clearAllPendingMessages() = 0;

    virtual void startBackgroundThread() = 0;
    virtual void stopBackgroundThread() = 0;
};

/** One open MIDI input delivering to its callback on the MIDI thread once started. */
class MidiInputSlot
{
public:
    /** Stops the input first. */
    virtual ~MidiInputSlot() = default;

    [[nodiscard]] virtual juce::String getIdentifier() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** The MIDI ports of the system as the view lists and opens them. Message thread. */
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;

    [[nodiscard]] virtual juce::Array<juce::MidiDeviceInfo> outputDevices() = 0;
    [[nodiscard]] virtual juce::Array<juce::MidiDeviceInfo> inputDevices() = 0;

    /** The device with this identifier, or null when it cannot be opened. */
    [[nodiscard]] virtual std::unique_ptr<MidiOutputSlot> openOutput (const juce::String& identifier) = 0;
    /** A new port of this program that other programs can read from (ALSA and
        CoreMIDI); null where it cannot be made, with the system's reason in
        `whyNot` (one sentence without its full stop). */
    [[nodiscard]] virtual std::unique_ptr<MidiOutputSlot> createVirtualOutput (const juce::String& name, juce::String& whyNot) = 0;
    /** The input with this identifier delivering to the callback (not started), or null. */
    [[nodiscard]] virtual std::unique_ptr<MidiInputSlot> openInput (const juce::String& identifier,
                                                                    juce::MidiInputCallback& callback) = 0;

    /** JUCE's devices. */
    [[nodiscard]] static MidiPorts& system();
};

/** A JUCE output as a slot (null for null); stops its send thread when deleted. */
[[nodiscard]] std::unique_ptr<MidiOutputSlot> wrapMidiOutput (std::unique_ptr<juce::MidiOutput> output);
/** A JUCE input as a slot (null for null). */
[[nodiscard]] std::unique_ptr<MidiInputSlot> wrapMidiInput (std::unique_ptr<juce::MidiInput> input);

} // namespace zem::tovens
