/*
 * Adapts JUCE's MIDI devices to the MidiPorts, MidiOutputSlot and MidiInputSlot interfaces. The
 * ports object opens a JUCE device and hands it to a wrap function, which passes null on as null,
 * so the slots use their device without checking it. Each slot owns its device and stops it before
 * letting it go. When a virtual port cannot be made, the ALSA build repeats the request itself to
 * get an error text.
 */
#include "view/MidiOutputSlot.h"

#if defined(__linux__) && __has_include(<alsa/asoundlib.h>)
 #include <alsa/asoundlib.h>
 #define ZEM_HAS_ALSA 1
#else
 #define ZEM_HAS_ALSA 0
#endif

namespace zem::tovens
{

namespace
{
/** Why JUCE made no port of this name (it says nothing itself): the
    system's own answer to the same request. */
juce::String whyNoVirtualPort ([[maybe_unused]] const juce::String& name)
{
#if ZEM_HAS_ALSA
    snd_seq_t* seq = nullptr;
    // ALSA returns a negative error code, which snd_strerror turns into words. No handle was
    // opened on this path, so there is nothing to close.
    if (const int error = snd_seq_open (&seq, "default", SND_SEQ_OPEN_OUTPUT, 0); error < 0)
        return "the ALSA sequencer cannot be opened: " + juce::String (snd_strerror (error));
    // The READ and SUBS_READ capabilities let other programs subscribe to what the port sends.
    const int port = snd_seq_create_simple_port (seq, name.toRawUTF8(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // A result of 0 or more is a port number: this second attempt worked, so there is no error to
    // report and a general text stands in.
    juce::String why = port < 0 ? "the ALSA sequencer makes no new port: " + juce::String (snd_strerror (port))
                                : juce::String ("the system gave no reason");
    // The port was made only to provoke the error, so it goes again before the handle closes.
    if (port >= 0)
        snd_seq_delete_simple_port (seq, port);
    snd_seq_close (seq);
    return why;
#elif JUCE_MAC || JUCE_IOS
    return "CoreMIDI made no new port";
#else
    return "this system offers programs no MIDI ports of their own";
#endif
}

class JuceMidiOutputSlot final : public MidiOutputSlot
{
public:
    explicit JuceMidiOutputSlot (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}
    // Stops the send thread while the device still exists; the pointer is non-null because
    // wrapMidiOutput filters null out.
    ~JuceMidiOutputSlot() override { output->stopBackgroundThread(); }

    juce::String getIdentifier() const override { return output->getIdentifier(); }
    juce::String getName() const override { return output->getName(); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double positionsPerSecond) override
    {
        // JUCE's queue needs its thread running; without it the messages would pile up unsent.
        if (output->isBackgroundThreadRunning())
            output->sendBlockOfMessages (buffer, startMs, positionsPerSecond);
    }
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    void clearAllPendingMessages() override { output->clearAllPendingMessages(); }
    void startBackgroundThread() override { output->startBackgroundThread(); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class JuceMidiInputSlot final : public MidiInputSlot
{
public:
    explicit JuceMidiInputSlot (std::unique_ptr<juce::MidiInput> i) : input (std::move (i)) {}
    ~JuceMidiInputSlot() override { input->stop(); }

    juce::String getIdentifier() const override { return input->getIdentifier(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class SystemMidiPorts final : public MidiPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> outputDevices() override { return juce::MidiOutput::getAvailableDevices(); }
    juce::Array<juce::MidiDeviceInfo> inputDevices() override { return juce::MidiInput::getAvailableDevices(); }

    std::unique_ptr<MidiOutputSlot> openOutput (const juce::String& identifier) override
    {
        // The slot comes back with its send thread not yet started; until the caller starts it,
        // sendBlockOfMessages drops its buffers.
        return wrapMidiOutput (juce::MidiOutput::openDevice (identifier));
    }
    std::unique_ptr<MidiOutputSlot> createVirtualOutput (const juce::String& name, juce::String& whyNot) override
    {
        auto port = wrapMidiOutput (juce::MidiOutput::createNewDevice (name));
        // whyNot is written only on failure; after success it keeps whatever the caller had in it.
        if (port == nullptr)
            whyNot = whyNoVirtualPort (name);
        return port;
    }
    std::unique_ptr<MidiInputSlot> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
        // JUCE keeps the callback's address, so the callback must outlive the returned slot.
        return wrapMidiInput (juce::MidiInput::openDevice (identifier, &callback));
    }
};
} // namespace

std::unique_ptr<MidiOutputSlot> wrapMidiOutput (std::unique_ptr<juce::MidiOutput> output)
{
    if (output == nullptr)
        return {};
    return std::make_unique<JuceMidiOutputSlot> (std::move (output));
}

std::unique_ptr<MidiInputSlot> wrapMidiInput (std::unique_ptr<juce::MidiInput> input)
{
    if (input == nullptr)
        return {};
    return std::make_unique<JuceMidiInputSlot> (std::move (input));
}

MidiPorts& MidiPorts::system()
{
    // Built on the first call and kept until the program exits, so the pointers that other classes
    // take to it as their default stay valid.
    static SystemMidiPorts ports;
    return ports;
}

} // namespace zem::tovens
