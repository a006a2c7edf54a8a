/*
 * Each fake port writes into a log held by shared pointer, and FakePorts keeps that same log, so a
 * test can read what happened after the view has destroyed the port. A test fills the device
 * lists, gives the ports to the view with DrumWindowMidiProbe::usePorts, drives the view through
 * the probe and then reads the logs. Input runs the other way: deliver calls the view's own
 * callback in place of a MIDI driver. Opening an identifier again puts a new log in the map, so
 * look the log up again after a reopen.
 */
#pragma once

// MIDI ports of our own for the main-view tests: outputs that record what the
// view queues, sends at once and clears, inputs that only record their state,
// and a probe into the view's MIDI paths.

#include "view/DrumWindow.h"
#include "view/MidiOutputSlot.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zem::tovens::test
{

/** Everything one fake output saw, kept after the view deleted the output. */
struct OutputLog
{
    // positionMs is the buffer's raw sample position; it counts milliseconds only when the block
    // was sent with 1000 positions per second.
    struct Timed
    {
        juce::MidiMessage message;
        int positionMs = 0;          // after the block's start stamp
        double startMs = 0.0;
    };
    // Only a clear empties this list. A message whose time has passed still counts as pending
    // here.
    std::vector<Timed> pending;      // queued and not cleared
    std::vector<Timed> everQueued;   // every queued message, cleared or not
    std::vector<juce::MidiMessage> sentNow;
    std::vector<juce::String> calls; // "queue", "now", "clear", "start", "stop", "delete" in call order
    // The rate of the latest block, 0 until the first one is queued.
    double positionsPerSecond = 0.0;
    bool threadRunning = false;
    bool deleted = false;
};

class FakeOutput final : public MidiOutputSlot
{
public:
    FakeOutput (juce::MidiDeviceInfo d, std::shared_ptr<OutputLog> l) : info (std::move (d)), log (std::move (l)) {}
    ~FakeOutput() override
    {
        // Writing to the log from the destructor works because the log is shared and outlives this
        // object.
        log->deleted = true;
        log->calls.push_back ("delete");
    }

    juce::String getIdentifier() const override { return info.identifier; }
    juce::String getName() const override { return info.name; }
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double positionsPerSecond) override
    {
        log->calls.push_back ("queue");
        log->positionsPerSecond = positionsPerSecond;
        for (const auto m : buffer)
        {
            // The buffer's iterator only refers to the buffer's bytes; getMessage copies them, so
            // the log stays valid once the caller's buffer is gone.
            OutputLog::Timed t { m.getMessage(), m.samplePosition, startMs };
            log->pending.push_back (t);
            log->everQueued.push_back (t);
        }
    }
    void sendMessageNow (const juce::MidiMessage& message) override
    {
        log->calls.push_back ("now");
        log->sentNow.push_back (message);
    }
    void clearAllPendingMessages() override
    {
        log->calls.push_back ("clear");
        // everQueued and sentNow are left alone, so a test can compare what was queued with what
        // survived the clear.
        log->pending.clear();
    }
    void startBackgroundThread() override
    {
        log->calls.push_back ("start");
        log->threadRunning = true;
    }
    void stopBackgroundThread() override
    {
        log->calls.push_back ("stop");
        log->threadRunning = false;
    }

private:
    juce::MidiDeviceInfo info;
    std::shared_ptr<OutputLog> log;
};

struct InputLog
{
    // The receiver given to openInput, not owned. It stays set after the input is deleted, so look
    // at deleted before calling it.
    juce::MidiInputCallback* callback = nullptr;
    bool started = false;
    bool deleted = false;
};

// Delivers nothing by itself: start and stop only flip a flag, and messages come from the test.
class FakeInput final : public MidiInputSlot
{
public:
    FakeInput (juce::String id, std::shared_ptr<InputLog> l) : identifier (std::move (id)), log (std::move (l)) {}
    ~FakeInput() override { log->deleted = true; }
    juce::String getIdentifier() const override { return identifier; }
    void start() override { log->started = true; }
    void stop() override { log->started = false; }

private:
    juce::String identifier;
    std::shared_ptr<InputLog> log;
};

/** Ports that exist only in the test; every opened port gets a fresh log. */
class FakePorts final : public MidiPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> outputs, inputs;
    // Looked up at each open and shared by outputs and inputs, so a test can make a port fail or
    // recover between two opens. Virtual outputs ignore it.
    std::set<juce::String> failing;              // identifiers that fail to open
    bool virtualPortsSupported = true;
    juce::String virtualPortFailure = "the ALSA sequencer cannot be opened: No such file or directory";
    std::map<juce::String, std::shared_ptr<OutputLog>> outputLogs; // by identifier, the last opened
    std::shared_ptr<OutputLog> virtualLog;
    std::map<juce::String, std::shared_ptr<InputLog>> inputLogs;

    juce::Array<juce::MidiDeviceInfo> outputDevices() override { return outputs; }
    juce::Array<juce::MidiDeviceInfo> inputDevices() override { return inputs; }

    std::unique_ptr<MidiOutputSlot> openOutput (const juce::String& identifier) override
    {
        // A failed open makes no log, and a log from an earlier open of this identifier stays in
        // the map.
        if (failing.count (identifier) > 0)
            return {};
        auto log = std::make_shared<OutputLog>();
        outputLogs[identifier] = log;
        // The identifier doubles as the name. The device lists are not consulted, so an identifier
        // that is not listed opens too.
        return std::make_unique<FakeOutput> (juce::MidiDeviceInfo { identifier, identifier }, log);
    }
    std::unique_ptr<MidiOutputSlot> createVirtualOutput (const juce::String& name, juce::String& whyNot) override
    {
        if (! virtualPortsSupported)
        {
            // whyNot is written only on failure; on success the caller's string stays as it was.
            whyNot = virtualPortFailure;
            return {};
        }
        virtualLog = std::make_shared<OutputLog>();
        // MidiDeviceInfo takes the name first, so the port carries the requested name and the
        // fixed identifier "virtual".
        return std::make_unique<FakeOutput> (juce::MidiDeviceInfo { name, "virtual" }, virtualLog);
    }
    std::unique_ptr<MidiInputSlot> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
        if (failing.count (identifier) > 0)
            return {};
        auto log = std::make_shared<InputLog>();
        log->callback = &callback;
        inputLogs[identifier] = log;
        return std::make_unique<FakeInput> (identifier, log);
    }
};

} // namespace zem::tovens::test

namespace zem::tovens
{

/** The view's MIDI members and paths, for the tests. */
struct DrumWindowMidiProbe
{
    // Held by reference: the window must outlive the probe.
    DrumWindow& w;

    MidiSection& section() { return w.parts().settings.midiSection; }

    // Both parts get the new ports before the lists are refreshed, so the refresh runs with them
    // in place. A part the view does not have is skipped, but both lists are refreshed all the
    // same.
    void usePorts (MidiPorts& ports)
    {
        if (w.parts().midiOutputs != nullptr)
            w.parts().midiOutputs->usePorts (ports);
        if (w.parts().clockInput != nullptr)
            w.parts().clockInput->usePorts (ports);
        section().refreshOutputList();
        section().refreshInputList();
    }

    juce::ComboBox& outputBox() { return section().midiOutputBox; }
    juce::ComboBox& inputBox() { return section().midiInputBox; }
    juce::ComboBox& clockSourceBox() { return section().clockSourceBox; }
    juce::ToggleButton& virtualPortSwitch() { return section().virtualPortToggle; }
    juce::Label& statusLabel() { return section().midiInStatusLabel; }
    zem::ui::RefreshButton& outputRefresh() { return section().midiOutputRefresh; }
    zem::ui::RefreshButton& inputRefresh() { return section().midiInputRefresh; }
    SettingsSection& midiSection() { return section(); }
    juce::Component& voicesPage() { return w.parts().voices.content; }
    /** The page itself, shown or hidden as a whole. */
    VoicesPage& voices() { return w.parts().voices; }
    VoicesCard& voicesCard() { return w.parts().voices.voicesCard; }
    zem::ui::ValueStepper& gridStart() { return w.parts().voices.gridStartStepper; }
    // voice counts from 0 and must be a valid row; the cast would turn a negative one into a huge
    // index.
    zem::ui::ValueStepper& channelStepper (int voice) { return w.parts().voices.voiceRows[(size_t) voice].channel; }
    juce::Button& channelButton (int voice, int b) { return w.parts().voices.voiceRows[(size_t) voice].channelButtons[(size_t) b]; }
    zem::ui::RingKnob& gateKnob (int voice) { return w.parts().voices.voiceRows[(size_t) voice].gate; }
    zem::ui::RingKnob& velocityKnob (int voice) { return w.parts().voices.voiceRows[(size_t) voice].velocity; }
    zem::ui::RingKnob& tempoKnob() { return w.parts().header.tempoKnob; }
    std::array<std::uint16_t, RingModel::ringCount>& ringPadMasks() { return w.state().ringPadMasks; }
    int& centrePad() { return w.state().centrePad; }
    [[nodiscard]] juce::String outputId() const { return w.parts().midiOutputs != nullptr ? w.parts().midiOutputs->openDeviceId() : juce::String(); }
    [[nodiscard]] juce::String inputId() const { return w.parts().clockInput != nullptr ? w.parts().clockInput->openDeviceId() : juce::String(); }
    [[nodiscard]] bool hasOutput() const { return w.parts().midiOutputs != nullptr && w.parts().midiOutputs->hasDevice(); }
    [[nodiscard]] bool hasSecondOutput() const { return w.parts().midiOutputs != nullptr && w.parts().midiOutputs->hasVirtualPort(); }
    [[nodiscard]] bool hasInput() const { return w.parts().clockInput != nullptr && w.parts().clockInput->hasDevice(); }
    [[nodiscard]] int clockSource() const { return w.clockSource(); }

    void layoutVoices (juce::Rectangle<int> area) { w.parts().voices.layoutPage ({}, area); }
    void refreshChannelSection() { w.parts().voices.refreshChannelSection(); }
    void refreshBadges() { w.parts().voices.refreshVoiceBadges(); }
    void refreshOutputs() { section().refreshOutputList(); }
    void refreshInputs() { section().refreshInputList(); }
    void silence() { if (w.parts().midiOutputs != nullptr) w.parts().midiOutputs->silence(); }
    // Takes the sequencer's path with a delay in seconds, while sendPad goes straight to the
    // outputs and counts in milliseconds.
    void sendHit (const PadHit& hit, double delaySeconds) { w.sequencerOutput().sendHitNotes (hit, delaySeconds); }
    void sendPad (int pad, int channel, float velocity, double gateMs, double delayMs)
    {
        if (w.parts().midiOutputs != nullptr)
            w.parts().midiOutputs->sendPadNote (pad, channel, velocity, gateMs, delayMs);
    }
    // Passes no channel, gate or delay, so the outputs' shorter overload settles them.
    void sendPad (int pad, float velocity)
    {
        if (w.parts().midiOutputs != nullptr)
            w.parts().midiOutputs->sendPadNote (pad, velocity);
    }
    void setClockSource (int source) { section().setClockSource (source); }
    void updateStatus()
    {
        section().updateStatus();
        w.updateTempoArc();
    }
    juce::MidiInputCallback* callback() { return w.parts().clockInput != nullptr ? &w.parts().clockInput->callback() : nullptr; }
    /** As the MIDI thread delivers it. */
    void deliver (const juce::MidiMessage& m)
    {
        // The handler gets a null source and has run by the time deliver returns. Without a clock
        // input the message is dropped.
        if (auto* c = callback())
            c->handleIncomingMidiMessage (nullptr, m);
    }
};

} // namespace zem::tovens
