#include "view/MidiOutputSlot.h"

namespace zem::tovens
{

namespace
{
class JuceMidiOutputSlot final : public MidiOutputSlot
{
public:
    explicit JuceMidiOutputSlot (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}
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
        return wrapMidiOutput (juce::MidiOutput::openDevice (identifier));
    }
    std::unique_ptr<MidiOutputSlot> createVirtualOutput (const juce::String& name) override
    {
        return wrapMidiOutput (juce::MidiOutput::createNewDevice (name));
    }
    std::unique_ptr<MidiInputSlot> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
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
    static SystemMidiPorts ports;
    return ports;
}

} // namespace zem::tovens
