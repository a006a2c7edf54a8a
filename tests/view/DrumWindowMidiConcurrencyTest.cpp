#include "MidiTestSupport.h"
#include "WindowTestSupport.h"

#include <atomic>
#include <thread>

using namespace zem::tovens;
using namespace zem::tovens::test;

class DrumWindowMidiConcurrencyTest : public WindowTest
{
};

// The MIDI thread feeds clock messages into the view while the message thread
// switches the clock source, checks for a lost clock and writes the status
// line: the callback may touch only the clock's atomics and the view's
// constants, which the thread sanitizer checks here.
TEST_F (DrumWindowMidiConcurrencyTest, ClockInputRunsBesideTheMessageThread)
{
    FakeHost h (true);
    FakePorts ports;
    ports.inputs.add (juce::MidiDeviceInfo ("Clock One", "in-1"));
    auto w = makeWindow (h);
    DrumWindowMidiProbe probe { *w };
    probe.usePorts (ports);
    probe.setClockSource (1);
    ASSERT_TRUE (probe.hasInput());

    constexpr int rounds = 4000;
    std::atomic<bool> go { false };
    std::atomic<int> delivered { 0 };
    std::thread midiThread ([&]
    {
        while (! go.load (std::memory_order_acquire))
            std::this_thread::yield();
        for (int i = 0; i < rounds; ++i)
        {
            switch (i % 100)
            {
                case 0: probe.deliver (juce::MidiMessage::midiStart()); break;
                case 40: probe.deliver (juce::MidiMessage::midiStop()); break;
                case 41: probe.deliver (juce::MidiMessage::songPositionPointer (i % 1024)); break;
                case 42: probe.deliver (juce::MidiMessage::midiContinue()); break;
                default: probe.deliver (juce::MidiMessage::midiClock()); break;
            }
            delivered.fetch_add (1, std::memory_order_relaxed);
        }
    });

    go.store (true, std::memory_order_release);
    int ticks = 0;
    while (delivered.load (std::memory_order_relaxed) < rounds)
    {
        probe.updateStatus();
        h.transportClock.checkForLostClock (TransportClock::nowSeconds());
        if (++ticks % 50 == 0)
            probe.setClockSource (ticks % 100 == 0 ? 1 : 0);
    }
    midiThread.join();

    // Afterwards the clock still follows the input as before.
    probe.setClockSource (1);
    probe.deliver (juce::MidiMessage::midiStart());
    probe.deliver (juce::MidiMessage::midiClock());
    EXPECT_TRUE (h.transportClock.isRunning());
    EXPECT_TRUE (h.transportClock.isClockPresent());
    EXPECT_NEAR (h.transportClock.getPosition(), 1.0 / 24.0, 1e-12);
    probe.updateStatus();
    EXPECT_TRUE (probe.statusLabel().getText().startsWith ("MIDI In: running  "));
}
