/*
 * Drives a drum window through fake MIDI ports and checks the notes it queues, how it opens,
 * silences and closes devices, and how incoming clock messages move the transport. A probe reaches
 * the window's controls and send calls, the fake ports keep a log per device that stays readable
 * after the device is gone, and the fake host holds the model and clock the window reads. Tests
 * set the model, act through the probe, then read the logs or labels back. The probe refers to the
 * window, so it has to be dropped before the window is. One test near the end uses the system's
 * own MIDI port and skips itself where there is none.
 */
#include "MidiTestSupport.h"
#include "RingViewTestSupport.h"
#include "WindowTestSupport.h"

#include <gmock/gmock.h>

using namespace zem::tovens;
using namespace zem::tovens::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// A queued message reduced to what the tests compare, so whole lists can be matched with one
// equality check.
struct Note
{
    bool on = true;
    // Channels count from 1, and atMs is the position inside the queued block, not a clock time.
    int channel = 0, note = 0, velocity = 0, atMs = 0;
    bool operator== (const Note&) const = default;
};

// Lets a failed match print readable notes, for example "on ch1 n39 v127 @10".
std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << (n.on ? "on" : "off") << " ch" << n.channel << " n" << n.note << " v" << n.velocity << " @" << n.atMs;
}

// Keeps the queue's order, which the callers compare too. Whatever is not a note-on comes out with
// on set to false, so a note-off has to be told apart by its note and velocity.
std::vector<Note> notesOf (const std::vector<OutputLog::Timed>& queued)
{
    std::vector<Note> notes;
    for (const auto& t : queued)
        notes.push_back ({ t.message.isNoteOn(), t.message.getChannel(), t.message.getNoteNumber(),
                           (int) t.message.getVelocity(), t.positionMs });
    return notes;
}

// Note-offs are skipped, so each sounding copy of a hit counts once, in the order queued.
std::vector<int> noteOnChannels (const std::vector<OutputLog::Timed>& queued)
{
    std::vector<int> channels;
    for (const auto& t : queued)
        if (t.message.isNoteOn())
            channels.push_back (t.message.getChannel());
    return channels;
}

// Looks at the messages sent immediately, not at the queue: an all-notes-off left in the queue
// would not count as silencing. The controller value must be 0 for a message to count.
std::vector<int> allNotesOffChannels (const OutputLog& log)
{
    std::vector<int> channels;
    for (const auto& m : log.sentNow)
        if (m.isAllNotesOff() && m.getControllerValue() == 0)
            channels.push_back (m.getChannel());
    return channels;
}

std::vector<int> channelsOneToSixteen()
{
    std::vector<int> c;
    for (int i = 1; i <= 16; ++i)
        c.push_back (i);
    return c;
}

/** The calls after the last "clear": every all-notes-off lands after the queue was dropped. */
bool silencedAfterClear (const OutputLog& log)
{
    // Searching from the back finds the latest "clear", so earlier sends cannot satisfy the check.
    const auto lastClear = std::find (log.calls.rbegin(), log.calls.rend(), juce::String ("clear"));
    if (lastClear == log.calls.rend())
        return false;
    // Walking from the back up to that "clear" covers exactly the calls made after it.
    const auto nowCount = std::count (log.calls.rbegin(), lastClear, juce::String ("now"));
    // One immediate send per MIDI channel. This counts calls without looking at their content,
    // which is why the tests pair it with allNotesOffChannels.
    return nowCount == 16;
}

juce::Array<juce::MidiDeviceInfo> devices (std::initializer_list<std::pair<const char*, const char*>> list)
{
    juce::Array<juce::MidiDeviceInfo> a;
    for (const auto& [name, id] : list)
        a.add (juce::MidiDeviceInfo (name, id));
    return a;
}

// The gate is in beats, so the length in milliseconds depends on the model's tempo at the time of
// sending.
PadHit hit (int pad, int voice, float velocity, double gateBeats)
{
    PadHit h;
    h.pad = pad;
    h.voice = voice;
    h.velocity = velocity;
    h.gate = gateBeats;
    return h;
}
} // namespace

// Gives each test a fresh window on a host built with true, with two fake outputs and two fake
// inputs listed but none opened.
class DrumWindowMidiTest : public WindowTest
{
protected:
    // The device lists are filled before usePorts, so the boxes already offer them when a test
    // starts.
    void SetUp() override
    {
        WindowTest::SetUp();
        ports.outputs = devices ({ { "Synth A", "out-a" }, { "Synth B", "out-b" } });
        ports.inputs = devices ({ { "Clock One", "in-1" }, { "Clock Two", "in-2" } });
        w = makeWindow (h);
        probe = std::make_unique<DrumWindowMidiProbe> (DrumWindowMidiProbe { *w });
        probe->usePorts (ports);
    }

    // The probe holds a reference to the window and goes first. The window then closes its devices
    // while the fake ports and the host still exist.
    void TearDown() override
    {
        probe.reset();
        w.reset();
        WindowTest::TearDown();
    }

    /** Opens "Synth A" through the output box. */
    OutputLog& openSynthA()
    {
        // Id 1 is "None", so the first device has id 2. The synchronous notification runs the
        // change handler before this returns, and the log looked up next already exists.
        probe->outputBox().setSelectedId (2, juce::sendNotificationSync);
        return *ports.outputLogs.at ("out-a");
    }

    // triggerClick only posts a message, so a click takes effect once the message loop has run.
    // Tests call this before checking what a click did.
    static void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // The host and ports are declared before the window, so they are also destroyed after it if
    // TearDown is not reached.
    FakeHost h { true };
    FakePorts ports;
    std::unique_ptr<DrumWindow> w;
    std::unique_ptr<DrumWindowMidiProbe> probe;
};

//==============================================================================
// MIDI output: notes, channels, timing

TEST_F (DrumWindowMidiTest, HitsGoOutOnChannelOneTheVoiceChannelAndFlaggedExtras)
{
    struct Case
    {
        // -1 is the centre, which owns channel 2; ring index v owns channel v + 3, so voice 3
        // sends on channel 6.
        int voice;
        // Bit n stands for channel n + 1: bits 8 and 11 add channels 9 and 12. Channels 1 to 6 are
        // fixed, so bits 0 to 5 have no effect.
        std::int32_t sends;
        std::vector<int> channels;
    };
    const Case cases[] {
        { -1, 0, { 1, 2 } },
        { 0, 0, { 1, 3 } },
        { 1, (1 << 8) | (1 << 11), { 1, 4, 9, 12 } },
        { 3, (1 << 15) | (1 << 6) | 0x3f, { 1, 6, 7, 16 } },  // bits below channel 7 mean nothing
        { -1, 0xffc0, { 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
    };
    auto& log = openSynthA();
    h.ringModel.bpm = 120.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voice);
        // Clears the flags left by the previous case, so extras can come only from the voice under
        // test.
        for (auto& r : h.ringModel.rings)
            r.sends = 0;
        (c.voice < 0 ? h.ringModel.centre.sends : h.ringModel.rings[(size_t) c.voice].sends) = c.sends;
        log.pending.clear();

        // Pad 3 on the default base note 36 gives note 39, and 0.010 s becomes position 10.
        probe->sendHit (hit (3, c.voice, 1.0f, 0.125), 0.010);

        // All note-ons come first and then the note-offs, both in rising channel order; the match
        // is order-sensitive.
        std::vector<Note> expected;
        for (int ch : c.channels)
            expected.push_back ({ true, ch, 39, 127, 10 });
        for (int ch : c.channels)
            expected.push_back ({ false, ch, 39, 0, 10 + 62 }); // 0.5 s x 0.125 = 62.5 ms -> 62
        EXPECT_THAT (notesOf (log.pending), ElementsAreArray (expected));
    }
    // At 1000 positions per second a position is a millisecond, which the expected times above
    // rely on.
    EXPECT_EQ (log.positionsPerSecond, 1000.0);
    // The block is stamped with the current high-resolution time; the one-second tolerance leaves
    // room for a slow machine.
    EXPECT_NEAR (log.pending.front().startMs, juce::Time::getMillisecondCounterHiRes(), 1000.0);
}

TEST_F (DrumWindowMidiTest, HitVelocityDelayAndLengthFollowTheRoundingRules)
{
    // Times round to the nearest millisecond with halves going to the even number, so 2.5 gives 2
    // but 3.5 gives 4. Velocity is scaled by 127 and kept within 1 to 127: 0.5 gives 63.5 and so
    // 64, while -0.3 ends at 1. The length is gate beats x 60000 / BPM, so 0.25 beats at 120 BPM
    // last 125 ms.
    struct Case
    {
        float velocity;
        double delaySeconds, gateBeats, bpm;
        int velocityOut, delayMs, lengthMs;
    };
    const Case cases[] {
        { 0.004f, 0.0, 0.125, 120.0, 1, 0, 62 },
        { 0.5f, 0.0025, 0.125, 120.0, 64, 2, 62 },       // 2.5 ms -> 2
        { 1.7f, 0.0035, 0.0625, 60.0, 127, 4, 62 },       // 3.5 ms -> 4, 62.5 ms -> 62
        { -0.3f, 0.0045, 0.25, 120.0, 1, 4, 125 },        // 4.5 ms -> 4
        { 1.0f, -0.2, 0.25, 120.0, 127, 0, 125 },         // late: at once
        { 1.0f, 0.0125, 0.0, 120.0, 127, 12, 1 },         // a zero gate still lasts 1 ms
        { 1.0f, 0.0, 0.001, 0.0, 127, 0, 60 },            // tempo below 1 counts as 1 BPM
    };
    auto& log = openSynthA();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        h.ringModel.bpm = c.bpm;
        log.pending.clear();
        probe->sendHit (hit (0, -1, c.velocity, c.gateBeats), c.delaySeconds);
        // A centre hit without extras queues two note-ons and then two note-offs, so entries 0 and
        // 2 are the pair on channel 1.
        ASSERT_EQ (log.pending.size(), 4u);
        EXPECT_EQ (notesOf (log.pending)[0], (Note { true, 1, 36, c.velocityOut, c.delayMs }));
        // The note-off is placed at the rounded delay plus the rounded length, for example 2 + 62
        // = 64 in the second case.
        EXPECT_EQ (notesOf (log.pending)[2], (Note { false, 1, 36, 0, c.delayMs + c.lengthMs }));
    }
}

TEST_F (DrumWindowMidiTest, PadNotesUseTheirChannelNoteAndTimes)
{
    // Unlike a hit, a pad note goes to one channel and takes its gate in milliseconds, so tempo
    // plays no part. The cases cover the limits: pad 15 on base 112 reaches note 127, channel 17
    // becomes 16, a delay of -7 becomes 0, and a gate of 0.4 ms rounds to 0 but is lifted to 1.
    struct Case
    {
        int pad, baseNote, channel;
        float velocity;
        double gateMs, delayMs;
        Note on;
        int lengthMs;
    };
    const Case cases[] {
        { 0, 36, 1, 1.0f, 2.5, 0.5, { true, 1, 36, 127, 0 }, 2 },
        { 15, 112, 5, 0.5f, 3.5, 1.5, { true, 5, 127, 64, 2 }, 4 },
        { 2, 36, 1, 0.9f, 0.4, -7.0, { true, 1, 38, 114, 0 }, 1 },
        { 4, 0, 17, 0.2f, 10.0, 3.0, { true, 16, 4, 25, 3 }, 10 },
    };
    auto& log = openSynthA();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pad);
        h.ringModel.padBaseNote = c.baseNote;
        log.pending.clear();
        probe->sendPad (c.pad, c.channel, c.velocity, c.gateMs, c.delayMs);
        // The expected note-off is the note-on with velocity 0, moved later by the rounded length:
        // the second case ends at 2 + 4 = 6 ms.
        auto off = c.on;
        off.on = false;
        off.velocity = 0;
        off.atMs += c.lengthMs;
        EXPECT_THAT (notesOf (log.pending), ElementsAre (c.on, off));
    }

    // A pad played from the interface: channel 1, one sixteenth at 120 BPM, at once.
    h.ringModel.padBaseNote = 36;
    h.ringModel.bpm = 120.0;
    log.pending.clear();
    probe->sendPad (3, 1.0f);
    // A beat at 120 BPM lasts 500 ms, so a sixteenth is 125 ms. The match also proves that no copy
    // goes to a second channel.
    EXPECT_THAT (notesOf (log.pending), ElementsAre (Note { true, 1, 39, 127, 0 }, Note { false, 1, 39, 0, 125 }));
}

TEST_F (DrumWindowMidiTest, EveryOpenOutputGetsTheSameNotesAtOneStamp)
{
    auto& first = openSynthA();
    // The click is posted, so the port exists only after the drain on the next line.
    probe->virtualPortSwitch().triggerClick();
    drainMessages();
    ASSERT_TRUE (probe->hasSecondOutput());
    ASSERT_TRUE (probe->virtualPortSwitch().getToggleState());
    ASSERT_NE (ports.virtualLog, nullptr);
    EXPECT_TRUE (ports.virtualLog->threadRunning);

    probe->sendHit (hit (5, 2, 0.8f, 0.125), 0.02);
    EXPECT_EQ (notesOf (first.pending), notesOf (ports.virtualLog->pending));
    // Exact equality, not closeness: both outputs must share one stamp, or the same hit would
    // sound at slightly different times on each.
    EXPECT_EQ (first.pending.front().startMs, ports.virtualLog->pending.front().startMs);
    // Voice 2 owns channel 5, and no extra channels are flagged.
    EXPECT_THAT (noteOnChannels (first.pending), ElementsAre (1, 5));

    // Switched off: silenced and gone.
    auto virtualLog = ports.virtualLog;
    probe->virtualPortSwitch().triggerClick();
    drainMessages();
    EXPECT_FALSE (probe->hasSecondOutput());
    // The log is held here separately, so it can still be read once the port itself is deleted.
    EXPECT_TRUE (virtualLog->deleted);
    EXPECT_THAT (allNotesOffChannels (*virtualLog), ElementsAreArray (channelsOneToSixteen()));
}

TEST_F (DrumWindowMidiTest, AVirtualPortThatCannotBeMadeSaysWhyAndStaysOff)
{
    std::vector<std::pair<juce::String, juce::String>> shown;
    // Collects the messages in place of showing them, so the test can count them and check their
    // wording.
    w->setMessageFunction ([&shown] (const juce::String& title, const juce::String& text) { shown.emplace_back (title, text); });
    ports.virtualPortsSupported = false;
    probe->virtualPortSwitch().triggerClick();
    drainMessages();
    EXPECT_FALSE (probe->hasSecondOutput());
    // The switch must fall back to off by itself; left on, it would claim a port that does not
    // exist.
    EXPECT_FALSE (probe->virtualPortSwitch().getToggleState());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].first, "Virtual Port Not Opened");
    EXPECT_EQ (shown[0].second, "ZEM Tovens could not offer its notes on a MIDI port of its own: "
                                "the ALSA sequencer cannot be opened: No such file or directory.");

    // Once the system lets it, the port opens and nothing more is said.
    ports.virtualPortsSupported = true;
    probe->virtualPortSwitch().triggerClick();
    drainMessages();
    EXPECT_TRUE (probe->virtualPortSwitch().getToggleState());
    EXPECT_TRUE (probe->hasSecondOutput());
    // Still the one message from the failed attempt.
    EXPECT_EQ (shown.size(), 1u);
}

TEST_F (DrumWindowMidiTest, TheSystemsPortsNameTheirReasonForNoVirtualPort)
{
    // This machine's own answer: a port, or a reason to show.
    juce::String whyNot;
    auto port = MidiPorts::system().createVirtualOutput (MidiOutputs::virtualPortName, whyNot);
    if (port != nullptr)
        EXPECT_TRUE (whyNot.isEmpty());
    else
        EXPECT_TRUE (whyNot.isNotEmpty()) << "no port and no reason";
    // Without this device node the ALSA sequencer cannot be opened, so the reason has to start
    // with that text. Where the node exists, either outcome above is accepted.
    if (! juce::File ("/dev/snd/seq").exists())
        EXPECT_TRUE (whyNot.startsWith ("the ALSA sequencer cannot be opened: ")) << whyNot;
}

//==============================================================================
// MIDI output: list, opening, closing, silencing

TEST_F (DrumWindowMidiTest, OutputListOpensTheChosenDeviceAndFallsBackToNone)
{
    auto& box = probe->outputBox();
    // "None" plus the two devices; a device's id is its index in the port list plus 2.
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (0), "None");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (2), "Synth B");
    EXPECT_EQ (box.getItemId (2), 3);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getTooltip(), "MIDI device the pad notes go to");
    EXPECT_EQ (probe->outputRefresh().getTooltip(), "Re-scan MIDI outputs");
    EXPECT_EQ (probe->outputBox().getParentComponent(), &probe->midiSection());

    box.setSelectedId (3, juce::sendNotificationSync);
    auto logB = ports.outputLogs.at ("out-b");
    EXPECT_TRUE (logB->threadRunning);
    EXPECT_EQ (probe->outputId(), "out-b");

    // A re-scan keeps the open device selected.
    ports.outputs.insert (0, juce::MidiDeviceInfo ("Synth C", "out-c"));
    probe->refreshOutputs();
    // The new device went in at the front, so Synth B moved from id 3 to id 4. The selection has
    // to follow the device, not its old position.
    EXPECT_EQ (box.getSelectedId(), 4);

    // A device that fails to open: the old one is closed and the box shows "None".
    ports.failing.insert ("out-c");
    // Id 2 is now Synth C, which is set to fail.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (logB->deleted);
    EXPECT_FALSE (probe->hasOutput());
    EXPECT_TRUE (probe->outputId().isEmpty());
    EXPECT_EQ (box.getSelectedId(), 1);

    // A chosen entry that left the list since it was shown counts as "None".
    box.setSelectedId (3, juce::sendNotificationSync);
    // With Synth C in front, id 3 is Synth A, which still opens.
    ASSERT_TRUE (probe->hasOutput());
    // The list is emptied without a re-scan, so the box still offers id 4 for a device that is
    // gone. The handler has to look the choice up in the current list.
    ports.outputs.clearQuick();
    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FALSE (probe->hasOutput());
}

TEST_F (DrumWindowMidiTest, ChoosingNoneDropsQueuedNotesAndSendsAllNotesOffBeforeClosing)
{
    auto& log = openSynthA();
    // Half a second of delay keeps the notes in the queue while the output is being closed.
    probe->sendHit (hit (1, 0, 1.0f, 0.25), 0.5);
    ASSERT_FALSE (log.pending.empty());

    probe->outputBox().setSelectedId (1, juce::sendNotificationSync);

    EXPECT_TRUE (log.pending.empty());
    EXPECT_THAT (allNotesOffChannels (log), ElementsAreArray (channelsOneToSixteen()));
    EXPECT_TRUE (silencedAfterClear (log));
    // The all-notes-off go out before the thread stops for good and the device closes.
    const auto lastNow = std::find (log.calls.rbegin(), log.calls.rend(), juce::String ("now"));
    // The searched range holds the calls made after the last immediate send, so the single
    // "delete" in it proves that the device outlived its all-notes-off.
    EXPECT_EQ (std::count (log.calls.rbegin(), lastNow, juce::String ("delete")), 1);
    EXPECT_FALSE (log.threadRunning);
    EXPECT_TRUE (log.deleted);
    EXPECT_FALSE (probe->hasOutput());
}

TEST_F (DrumWindowMidiTest, SilencingKeepsOutputsOpenAndSending)
{
    auto& log = openSynthA();
    probe->virtualPortSwitch().triggerClick();
    drainMessages();
    ASSERT_TRUE (probe->hasSecondOutput());
    probe->sendHit (hit (1, 0, 1.0f, 0.25), 0.5);

    probe->silence();

    // Silencing has to reach the virtual port as well as the chosen device, and must leave both
    // open with their threads running.
    for (auto* l : { &log, ports.virtualLog.get() })
    {
        EXPECT_TRUE (l->pending.empty());
        EXPECT_THAT (allNotesOffChannels (*l), ElementsAreArray (channelsOneToSixteen()));
        EXPECT_TRUE (silencedAfterClear (*l));
        EXPECT_TRUE (l->threadRunning);
        EXPECT_FALSE (l->deleted);
    }
    probe->sendPad (2, 1.0f);
    // One note-on and one note-off: the output still accepts notes after being silenced.
    EXPECT_EQ (log.pending.size(), 2u);
}

TEST_F (DrumWindowMidiTest, DeletingTheViewWithPendingNotesSilencesEveryOutput)
{
    auto& log = openSynthA();
    probe->virtualPortSwitch().triggerClick();
    drainMessages();
    auto virtualLog = ports.virtualLog;
    ASSERT_NE (virtualLog, nullptr);
    probe->sendHit (hit (1, 0, 1.0f, 0.25), 0.5);
    ASSERT_FALSE (log.pending.empty());

    // The probe refers to the window, so it is dropped before the window is deleted. The logs stay
    // readable and show what the deletion did.
    probe.reset();
    w.reset();

    for (auto* l : { &log, virtualLog.get() })
    {
        EXPECT_TRUE (l->pending.empty());
        EXPECT_THAT (allNotesOffChannels (*l), ElementsAreArray (channelsOneToSixteen()));
        EXPECT_TRUE (silencedAfterClear (*l));
        EXPECT_FALSE (l->threadRunning);
        EXPECT_TRUE (l->deleted);
    }
}

//==============================================================================
// The "MIDI Channel Output" card

TEST_F (DrumWindowMidiTest, VoiceControlsEditTheModelAndPublish)
{
    openSynthA();
    // Edits are counted from here, so publishing done during set-up does not matter.
    const auto published = h.publishCount;

    // The channel stepper is stored and shown; sending keeps its fixed channels.
    probe->channelStepper (2).setValue (7, true);
    // Voice index 0 is the centre, so index 2 is Ring 2, stored at rings[1].
    EXPECT_EQ (h.ringModel.rings[1].channel, 7);
    EXPECT_EQ (probe->channelStepper (2).getValueText(), "Ch 7");
    auto& log = *ports.outputLogs.at ("out-a");
    probe->sendHit (hit (0, 1, 1.0f, 0.25), 0.0);
    // Still channel 4, the fixed channel of ring index 1, although the stepper now says 7.
    EXPECT_THAT (noteOnChannels (log.pending), ElementsAre (1, 4));

    // An extra channel button sets and clears its bit.
    auto& nine = probe->channelButton (2, 4);
    // Columns 0 and 1 are the fixed channels and column 2 starts at channel 7, so column 4 is
    // channel 9, which is bit 8 in the model.
    EXPECT_EQ (nine.getButtonText(), "9");
    EXPECT_EQ (nine.getTooltip(), "Also send Ring 2 on channel 9");
    nine.triggerClick();
    drainMessages();
    EXPECT_EQ (h.ringModel.rings[1].sends, 1 << 8);
    nine.triggerClick();
    drainMessages();
    EXPECT_EQ (h.ringModel.rings[1].sends, 0);

    probe->gateKnob (0).setValue (55.0, true);
    EXPECT_EQ (h.ringModel.centre.gate, 55);
    EXPECT_EQ (probe->gateKnob (0).getValueText(), "55%");
    probe->velocityKnob (4).setValue (100.0, true);
    EXPECT_EQ (h.ringModel.rings[3].level, 100);

    probe->gridStart().setValue (40, true);
    EXPECT_EQ (h.ringModel.padBaseNote, 40);
    EXPECT_EQ (probe->gridStart().getValueText(), "E2");
    probe->gridStart().setValue (500, true);
    // 112 is the highest start at which the sixteenth pad still has a valid note: 112 + 15 = 127.
    EXPECT_EQ (h.ringModel.padBaseNote, 112);

    // One publish per edit: the channel stepper, two button clicks, the gate, the velocity and two
    // changes of the grid start. The clamped value counts as an edit too.
    EXPECT_EQ (h.publishCount - published, 7);
}

TEST_F (DrumWindowMidiTest, FixedChannelButtonsAreOnAndDisabled)
{
    struct Case
    {
        int voice;
        const char* ownText;
        const char* ownTooltip;
    };
    const Case cases[] {
        { 0, "2", "Channel 2 carries only Center" },
        { 1, "3", "Channel 3 carries only Ring 1" },
        { 4, "6", "Channel 6 carries only Ring 4" },
    };
    for (const auto& c : cases)
    {
        auto& first = probe->channelButton (c.voice, 0);
        auto& own = probe->channelButton (c.voice, 1);
        EXPECT_EQ (first.getButtonText(), "1");
        EXPECT_EQ (first.getTooltip(), "Channel 1 carries every voice");
        EXPECT_EQ (own.getButtonText(), c.ownText);
        EXPECT_EQ (own.getTooltip(), c.ownTooltip);
        for (auto* b : { &first, &own })
        {
            EXPECT_TRUE (b->getToggleState());
            // Channel 1 and the voice's own channel cannot be switched off, so their buttons show
            // as on but take no clicks.
            EXPECT_FALSE (b->isEnabled());
        }
        EXPECT_EQ (probe->channelButton (c.voice, 11).getButtonText(), "16");
    }
}

TEST_F (DrumWindowMidiTest, ChannelSectionShowsTheModelWithoutPublishing)
{
    // The model is written directly, behind the controls' backs, so the page is out of date until
    // it is refreshed.
    h.ringModel.rings[3].channel = 12;
    h.ringModel.rings[3].sends = (1 << 6) | (1 << 15);
    h.ringModel.rings[3].gate = 33;
    h.ringModel.rings[3].level = 90;
    h.ringModel.padBaseNote = 60;
    const auto published = h.publishCount;

    probe->refreshChannelSection();

    EXPECT_EQ (probe->channelStepper (4).getValue(), 12);
    EXPECT_TRUE (probe->channelButton (4, 2).getToggleState());   // channel 7
    EXPECT_FALSE (probe->channelButton (4, 3).getToggleState());
    EXPECT_TRUE (probe->channelButton (4, 11).getToggleState());  // channel 16
    EXPECT_EQ (probe->gateKnob (4).getValue(), 33.0);
    EXPECT_EQ (probe->velocityKnob (4).getValue(), 90.0);
    EXPECT_EQ (probe->gridStart().getValueText(), "C4");
    // Refreshing must set the controls without their change handlers publishing, or showing the
    // model would count as editing it.
    EXPECT_EQ (h.publishCount, published);
}

// Bit n of the mask is pad n, and the lowest set bit gives the note name. 0b101010 holds pads 1, 3
// and 5: on base 36 the first is note 37, "C#2", and the other two become "+2". A single pad gets
// no count.
TEST (VoicesCardBadge, NamesTheFirstRoutedPadAndCountsTheRest)
{
    struct Case
    {
        std::uint16_t mask;
        int baseNote;
        const char* text;
    };
    const Case cases[] {
        { 0, 36, "No Pads" },
        { 1, 36, "C2" },
        { 0b101010, 36, "C#2 +2" },
        { 0x8000, 112, "G9" },
        { 0xffff, 0, "C-1 +15" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VoicesCard::badgeText (c.mask, c.baseNote), c.text) << c.mask;
}

TEST_F (DrumWindowMidiTest, VoicesPageLayoutAndBadges)
{
    // Pads 2 and 3 go to Ring 1 and pad 2 to the centre. With base note 36, pad 2 is note 38,
    // hence "D2 +1" and "D2" below.
    probe->ringPadMasks()[0] = 0b1100;
    probe->ringPadMasks()[1] = 0;
    probe->centrePad() = 2;
    probe->layoutVoices ({ 16, 654, 1408, 262 });

    auto& card = probe->voicesCard();
    EXPECT_EQ (probe->voicesPage().getBounds(), juce::Rectangle<int> (16, 654, 1408, 262));
    // The card is placed relative to its page, so it starts at 0, 0 although the page sits at 16,
    // 654.
    EXPECT_EQ (card.getBounds(), juce::Rectangle<int> (0, 0, 1408, 262));
    EXPECT_FALSE (probe->voices().isVisible());
    // 14 is the card's inner margin, also taken off on the left: 1408 - 28 leaves the 1380 used
    // below.
    EXPECT_EQ (probe->gridStart().getRight(), 1408 - 14);
    EXPECT_EQ (probe->gridStart().getHeight(), 28);

    // Inner width 1380: five columns of 260 with 20 between them.
    ASSERT_EQ (card.rows.size(), 5u);
    EXPECT_EQ (card.rows[0].bounds, juce::Rectangle<int> (14, 54, 260, 22));
    // Columns repeat every 260 + 20 = 280.
    EXPECT_EQ (card.rows[4].bounds.getX(), 14 + 4 * 280);
    EXPECT_EQ (card.rows[0].name, "Center");
    EXPECT_EQ (card.rows[2].name, "Ring 2");
    EXPECT_EQ (card.rows[0].badge, "D2");
    EXPECT_EQ (card.rows[1].badge, "D2 +1");
    EXPECT_EQ (card.rows[2].badge, "No Pads");

    // The button block (200 wide) is centred in the column, two rows of six.
    EXPECT_EQ (probe->channelButton (0, 0).getBounds(), juce::Rectangle<int> (44, 76, 30, 24));
    // Index 7 is the second button of the second row: 44 + 34 = 78 across and 76 + 28 = 104 down.
    EXPECT_EQ (probe->channelButton (0, 7).getBounds(), juce::Rectangle<int> (78, 104, 30, 24));
    // Two knobs of 72 with 12 between them take 156, which leaves 52 on each side of the column.
    // Vertically, the two button rows take 52 and a gap of 10 follows, hence 62.
    EXPECT_EQ (probe->gateKnob (0).getBounds(), juce::Rectangle<int> (14 + 52, 76 + 62, 72, 92));
    EXPECT_EQ (probe->velocityKnob (0).getX(), probe->gateKnob (0).getX() + 84);

    // A short page pulls the knobs up by half the shortfall.
    probe->layoutVoices ({ 16, 654, 1408, 200 });
    // The height left under the row headers: 110 here, against the 154 that buttons and knobs need
    // (62 + 92). The shortfall is 44, so the knobs move up by 22 to y 116. At a height of 262
    // there are 172, so nothing moves.
    const int below = 200 - 14 - 30 - 10 - 22 - 14;
    EXPECT_EQ (probe->gateKnob (0).getY(), 76 + 62 - (154 - below) / 2);

    probe->voices().setVisible (true);
    probe->layoutVoices ({ 16, 654, 1408, 262 });
    auto image = paintToImage (*w);
    EXPECT_TRUE (writePng (image, "voices-page.png"));
}

//==============================================================================
// MIDI input and clock source

TEST_F (DrumWindowMidiTest, ClockSourceBoxStartsInternalAndIgnoresTheClockThere)
{
    auto& box = probe->clockSourceBox();
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "Internal");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getItemText (1), "MIDI In");
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getTooltip(), "Where the sequencer's timing comes from");
    EXPECT_EQ (probe->inputBox().getTooltip(), "MIDI device to follow when Clock Source is MIDI In");
    EXPECT_EQ (probe->inputRefresh().getTooltip(), "Re-scan MIDI inputs");

    // The messages go straight to the view's handler with no input open, so it is the Internal
    // source that makes them have no effect.
    probe->deliver (juce::MidiMessage::midiStart());
    probe->deliver (juce::MidiMessage::midiClock());
    probe->deliver (juce::MidiMessage::songPositionPointer (16));
    EXPECT_FALSE (h.transportClock.isClockPresent());
    EXPECT_FALSE (h.transportClock.isRunning());
    EXPECT_EQ (h.transportClock.getPosition(), 0.0);
}

TEST_F (DrumWindowMidiTest, ClockMessagesDriveTheTransportClockUnderMidiIn)
{
    probe->clockSourceBox().setSelectedId (2, juce::sendNotificationSync);
    // The source counts from 0 while the box ids count from 1, so id 2 is source 1.
    ASSERT_EQ (probe->clockSource(), 1);
    ASSERT_EQ (h.transportClock.getMode(), TransportClock::midiIn);

    probe->deliver (juce::MidiMessage::midiStart());
    EXPECT_TRUE (h.transportClock.isRunning());
    EXPECT_TRUE (h.transportClock.isClockPresent());
    for (int i = 0; i < 12; ++i)
        probe->deliver (juce::MidiMessage::midiClock());
    // MIDI clock runs at 24 messages per beat, so 12 of them are half a beat.
    EXPECT_NEAR (h.transportClock.getPosition(), 0.5, 1e-9);

    probe->deliver (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    probe->deliver (juce::MidiMessage::controllerEvent (1, 7, 100));
    // Notes and controllers arrive on the same input but must not move the position.
    EXPECT_NEAR (h.transportClock.getPosition(), 0.5, 1e-9);

    probe->deliver (juce::MidiMessage::midiStop());
    EXPECT_FALSE (h.transportClock.isRunning());
    // Song position: data bytes 0x10, 0x01 -> 144 sixteenths = 36 beats.
    probe->deliver (juce::MidiMessage (0xf2, 0x10, 0x01));
    // The low seven bits come first: 0x10 + 0x01 x 128 = 144 sixteenths, four to a beat. The jump
    // is accepted while the clock is stopped.
    EXPECT_EQ (h.transportClock.getPosition(), 36.0);
    probe->deliver (juce::MidiMessage::midiContinue());
    EXPECT_TRUE (h.transportClock.isRunning());
    probe->deliver (juce::MidiMessage::midiClock());
    // Continue resumes from the position just set, whereas a start would begin again from the top.
    EXPECT_NEAR (h.transportClock.getPosition(), 36.0 + 1.0 / 24.0, 1e-9);
}

TEST_F (DrumWindowMidiTest, StatusLineTellsWhatTheClockDoes)
{
    // The internal case has a running clock with a tempo and still expects an empty line, so the
    // source is decided before the clock's state. A tempo of 98.26 checks the rounding to one
    // decimal.
    struct Case
    {
        const char* what;
        int source;
        bool inputOpen, present, running;
        double tempo;
        const char* text;
    };
    const Case cases[] {
        { "internal", 0, true, true, true, 120.0, "" },
        { "no input", 1, false, false, false, 120.0, "MIDI In: no device selected" },
        { "no clock yet", 1, true, false, false, 120.0, "MIDI In: waiting for clock..." },
        { "running", 1, true, true, true, 120.0, "MIDI In: running  120.0 BPM" },
        { "stopped", 1, true, true, false, 98.26, "MIDI In: stopped  98.3 BPM" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ports.inputs = c.inputOpen ? devices ({ { "Clock One", "in-1" } }) : juce::Array<juce::MidiDeviceInfo>();
        // Each case gets a new window, so an input opened by the previous case cannot carry over.
        // The probe goes first because it refers to the old window.
        probe.reset();
        w.reset();
        w = makeWindow (h);
        probe = std::make_unique<DrumWindowMidiProbe> (DrumWindowMidiProbe { *w });
        probe->usePorts (ports);

        probe->setClockSource (c.source);
        // Choosing MIDI In opens the listed device; on Internal none is opened even though one is
        // listed.
        EXPECT_EQ (probe->hasInput(), c.source == 1 && c.inputOpen);
        // The clock's state is written directly, so the text does not depend on when messages
        // arrive.
        h.transportClock.clockPresent = c.present;
        h.transportClock.running = c.running;
        h.transportClock.tempo = c.tempo;
        probe->updateStatus();
        EXPECT_EQ (probe->statusLabel().getText(), c.text);
    }
}

TEST_F (DrumWindowMidiTest, ChoosingInternalStopsPlaybackAtOnceAndDropsQueuedEvents)
{
    // Playing on the internal clock with a step scheduled ahead of the playhead
    // (the clock stepped by hand: 0.1 s at 120 BPM is beat 0.2, the look-ahead
    // reaches step 1 at beat 0.25), then over to MIDI In.
    auto& sequencer = *w->getStandaloneSequencer();
    // Time moves only when the test changes this value, so the number of scheduled steps does not
    // depend on the machine's speed.
    double ms = 1000.0;
    sequencer.setClocks ({ [&ms] { return ms; } });
    ASSERT_TRUE (sequencer.togglePlay());
    sequencer.advance();
    ms += 100.0;
    sequencer.advance();
    ASSERT_TRUE (sequencer.isAnchored());
    // There must be a step waiting here, or the check for an empty queue at the end would prove
    // nothing.
    ASSERT_GT (sequencer.pendingDisplaySteps(), 0);
    probe->setClockSource (1);
    ASSERT_TRUE (w->isPlaying()) << "MIDI In decides on its next tick";
    // Taken after the switch to MIDI In, so the difference below belongs to choosing Internal
    // alone.
    const auto generation = h.player.getGeneration();

    probe->clockSourceBox().setSelectedId (1, juce::sendNotificationSync);

    EXPECT_EQ (probe->clockSource(), 0);
    EXPECT_EQ (h.transportClock.getMode(), TransportClock::internal);
    EXPECT_FALSE (h.transportClock.isClockPresent());
    EXPECT_FALSE (w->isPlaying());
    // Exactly one step up, so the change of source resets the player once and not repeatedly.
    EXPECT_EQ (h.player.getGeneration(), generation + 1);
    EXPECT_FALSE (sequencer.isAnchored());
    EXPECT_EQ (sequencer.pendingDisplaySteps(), 0);
    EXPECT_TRUE (probe->statusLabel().getText().isEmpty());
}

TEST_F (DrumWindowMidiTest, InputListOpensTheChosenDeviceAndKeepsItAcrossRescans)
{
    auto& box = probe->inputBox();
    // Inputs have no "None" entry, so an id is simply the index plus 1.
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (1), "Clock Two");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_FALSE (probe->hasInput());   // shown, not opened

    box.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (probe->hasInput());
    EXPECT_TRUE (ports.inputLogs.at ("in-2")->started);
    // The view registers its own handler with the device, the same one the other tests feed
    // directly.
    EXPECT_EQ (ports.inputLogs.at ("in-2")->callback, probe->callback());
    EXPECT_EQ (probe->inputId(), "in-2");

    ports.inputs.insert (0, juce::MidiDeviceInfo ("Clock Zero", "in-0"));
    probe->refreshInputs();
    // A device inserted in front moves the open Clock Two from id 2 to id 3.
    EXPECT_EQ (box.getSelectedId(), 3);

    // The open input disappeared: the first device is shown, nothing else opens.
    ports.inputs.removeLast();
    probe->refreshInputs();
    EXPECT_EQ (box.getSelectedId(), 1);
    // The box now shows Clock Zero, but no log exists for it: a re-scan may change what is shown
    // without opening a device.
    EXPECT_EQ (ports.inputLogs.count ("in-0"), 0u);

    // A device that fails to open leaves no input.
    ports.failing.insert ("in-1");
    // The list is now Clock Zero and Clock One, so id 2 is the device set to fail.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (probe->hasInput());
    EXPECT_TRUE (probe->inputId().isEmpty());
    EXPECT_TRUE (ports.inputLogs.at ("in-2")->deleted);

    ports.inputs.clearQuick();
    probe->refreshInputs();
    EXPECT_EQ (box.getNumItems(), 0);
    // An empty box explains itself with this text, since there is no entry to select.
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No MIDI inputs");
}

TEST_F (DrumWindowMidiTest, ChoosingMidiInOpensTheInputTheBoxShows)
{
    // The box shows the first device from the start, but showing it does not open it.
    ASSERT_FALSE (probe->hasInput());
    probe->clockSourceBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (probe->hasInput());
    EXPECT_EQ (probe->inputId(), "in-1");
    EXPECT_EQ (probe->statusLabel().getText(), "MIDI In: waiting for clock...");

    // Back to internal: the input stays open, its clock is ignored.
    probe->clockSourceBox().setSelectedId (1, juce::sendNotificationSync);
    // Keeping the device open means the handler still receives its clock, so the source has to be
    // checked for each message, as the next lines do.
    EXPECT_TRUE (probe->hasInput());
    probe->deliver (juce::MidiMessage::midiStart());
    EXPECT_FALSE (h.transportClock.isRunning());
}

TEST_F (DrumWindowMidiTest, PluginBuildsTheCardButNoPortsAndIgnoresClock)
{
    // Built with false, the host stands for the plugin, where the view leaves its port controls
    // out of the page but keeps the voices card.
    FakeHost plugin (false);
    FakePorts unused;
    unused.outputs = ports.outputs;
    auto view = makeWindow (plugin);
    DrumWindowMidiProbe p { *view };
    p.usePorts (unused);

    EXPECT_EQ (p.outputBox().getParentComponent(), nullptr);
    EXPECT_EQ (p.inputBox().getNumItems(), 0);
    EXPECT_NE (p.voicesCard().getParentComponent(), nullptr);

    // The clock is switched to MIDI In directly, so it would accept a start; that it does not run
    // shows the view holding the message back.
    plugin.transportClock.setMode (TransportClock::midiIn);
    p.deliver (juce::MidiMessage::midiStart());
    EXPECT_FALSE (plugin.transportClock.isRunning());
}

//==============================================================================
// A real port of the system (ALSA sequencer), when this machine has one

namespace
{
// Messages arrive on the MIDI system's thread while the test reads on its own, so both go through
// the same lock.
struct CapturingInput final : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        const juce::ScopedLock lock (guard);
        received.push_back (m);
    }
    // Returns a copy, so the caller can walk the list without holding the lock while more messages
    // arrive.
    std::vector<juce::MidiMessage> snapshot()
    {
        const juce::ScopedLock lock (guard);
        return received;
    }
    juce::CriticalSection guard;
    std::vector<juce::MidiMessage> received;
};
} // namespace

TEST_F (DrumWindowMidiTest, RealPortReceivesTimedPadNotes)
{
    // Declared before the input that calls it, so it is destroyed after that input has closed.
    CapturingInput sink;
    auto input = juce::MidiInput::createNewDevice ("zem-tovens-test-sink", &sink);
    if (input == nullptr)
        GTEST_SKIP() << "no MIDI sequencer on this machine (ALSA snd-seq not loaded)";
    input->start();

    probe->usePorts (MidiPorts::system());
    auto& box = probe->outputBox();
    int id = 0;
    // The system may list the port under a longer name and at any place, so it is searched for by
    // the part the test chose.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i).contains ("zem-tovens-test-sink"))
            id = box.getItemId (i);
    ASSERT_NE (id, 0) << "the test's port is not listed";
    box.setSelectedId (id, juce::sendNotificationSync);
    ASSERT_TRUE (probe->hasOutput());

    h.ringModel.padBaseNote = 36;
    // Pad 4 on base 36 is note 40, sent on channel 1 with a 30 ms gate and a 20 ms delay.
    probe->sendPad (4, 1, 1.0f, 30.0, 20.0);
    // Delivery takes real time, so the loop polls until both messages are there and gives up after
    // two seconds, long before a hang.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2000.0;
    while (sink.snapshot().size() < 2 && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (5);
    const auto got = sink.snapshot();
    // Stops the test here if messages are missing, because the next lines index the first two.
    ASSERT_GE (got.size(), 2u);
    EXPECT_TRUE (got[0].isNoteOn());
    EXPECT_EQ (got[0].getNoteNumber(), 40);
    EXPECT_TRUE (got[1].isNoteOff());

    probe->outputBox().setSelectedId (1, juce::sendNotificationSync);
    // The window has closed the output by now, but the messages still have to travel through the
    // system to the sink.
    juce::Thread::sleep (50);
    int allOff = 0;
    for (const auto& m : sink.snapshot())
        allOff += m.isAllNotesOff() ? 1 : 0;
    // One per channel, which shows on a real port that the silencing is not lost when the device
    // closes.
    EXPECT_EQ (allOff, 16);
}

TEST_F (DrumWindowMidiTest, SettingsPagePictureWithTheMidiRows)
{
    openSynthA();
    probe->clockSourceBox().setSelectedId (2, juce::sendNotificationSync);
    // Set by hand so the picture shows a running clock without any messages being sent.
    h.transportClock.clockPresent = true;
    h.transportClock.running = true;
    h.transportClock.tempo = 128.0;
    probe->updateStatus();
    w->showPage (DrumWindow::Page::settings);

    // A component's own visible flag says nothing about its parents, so this climbs to the window
    // and fails on a hidden or empty ancestor. Reaching null means the component is not inside the
    // window at all. The window itself is not checked.
    const auto shown = [this] (juce::Component& c)
    {
        for (auto* p = &c; p != w.get(); p = p->getParentComponent())
            if (p == nullptr || ! p->isVisible() || p->getBounds().isEmpty())
                return false;
        return true;
    };
    EXPECT_TRUE (shown (probe->outputBox()));
    EXPECT_TRUE (shown (probe->virtualPortSwitch()));
    EXPECT_TRUE (shown (probe->statusLabel()));
    EXPECT_FALSE (probe->voices().isVisible());
    EXPECT_EQ (probe->outputBox().getText(), "Synth A");
    EXPECT_EQ (probe->inputBox().getText(), "Clock One");

    auto image = paintToImage (*w);
    EXPECT_TRUE (writePng (image, "settings-midi.png"));
}
