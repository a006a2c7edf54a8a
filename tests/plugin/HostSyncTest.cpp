// The sequencer locked to the host's transport, checked as a host sees it:
// a play head, the MIDI events of every block at their samples and the audio.
#include "PluginTestHost.h"

#include "engine/DrumEngine.h"
#include "engine/RingSequencer.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using zem::test::HostRun;
using zem::test::TestPlayHead;
using zem::test::TimedMidi;
using zem::tovens::RingModel;
using zem::tovens::RingSequencer;
using zem::tovens::ZemTovensAudioProcessor;

namespace
{
constexpr double rate = 48000.0;

/** A pad sample that starts at full level on its first sample: an onset is its first sample. */
void writeClick (const juce::File& file)
{
    juce::AudioBuffer<float> click (1, 480);
    click.clear();
    for (int i = 0; i < 48; ++i)
        click.setSample (0, i, 0.8f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (click, 0, click.getNumSamples()));
}

/** Ring 0 alone plays pad 0 on 15 of 16 steps, on channels 1, 3, 7 and 16. */
RingModel oneRing (double swing)
{
    RingModel m;
    for (auto& r : m.rings)
        r.pads = 0;
    m.rings[0].n = 16;
    m.rings[0].k = 15;
    m.rings[0].pads = 1;
    m.rings[0].sends = 0x40 | 0x8000;
    m.centre.mute = true;
    m.accentOn = false;
    m.swing = swing;
    return m;
}

/** Every ring and the centre on every pad and every extra channel. */
RingModel densest()
{
    RingModel m;
    for (auto& r : m.rings)
    {
        r.pads = 0xFFFF;
        r.padInverts = 0xFFFF;
        r.sends = 0xFFC0;
        r.gate = 100;
    }
    m.centre.rate = RingSequencer::centreRateCount - 1;
    m.centre.sends = 0xFFC0;
    m.centre.gate = 100;
    return m;
}

void useModel (ZemTovensAudioProcessor& p, const RingModel& m)
{
    {
        const std::lock_guard lock (p.liveModelMutex());
        p.getLiveModel() = m;
    }
    p.publishSettings();
}

struct Processor
{
    zem::test::ScopedPackFolder pack;
    std::unique_ptr<ZemTovensAudioProcessor> p;

    explicit Processor (int blockSize = 512)
    {
        writeClick (pack.folder().getChildFile ("click.wav"));
        p = std::make_unique<ZemTovensAudioProcessor>();
        p->setRateAndBufferSizeDetails (rate, blockSize); // as the VST3 wrapper does
        p->prepareToPlay (rate, blockSize);
    }
};

/** Swung start of a step, worked out here: odd steps move by (2 swing - 1) / 4 beat. */
double stepBeat (std::int64_t step, double swing)
{
    return static_cast<double> (step) * 0.25 + ((step & 1) != 0 ? (2.0 * swing - 1.0) * 0.25 : 0.0);
}

/** (sample, channel, note, velocity) of every note-on the model's steps give
    for a host playing from `startBeat` at a steady tempo for `samples`. */
std::multiset<std::tuple<std::int64_t, int, int, int>> expectedNoteOns (const RingModel& m, double startBeat,
                                                                        double bpm, std::int64_t samples)
{
    const auto samplesPerBeat = rate * 60.0 / bpm;
    const RingSequencer sequencer (m);
    std::multiset<std::tuple<std::int64_t, int, int, int>> expected;
    std::array<zem::tovens::PadHit, RingSequencer::maxPadHitsPerStep> hits {};
    const auto first = static_cast<std::int64_t> (std::floor (startBeat * 4.0)) - 2;
    const auto last = static_cast<std::int64_t> (std::ceil ((startBeat + samples / samplesPerBeat) * 4.0)) + 2;
    for (auto j = first; j <= last; ++j)
    {
        const auto at = (stepBeat (j, m.swing) - startBeat) * samplesPerBeat;
        if (at < -0.5 || at >= static_cast<double> (samples) - 0.5)
            continue;
        const auto count = sequencer.collectPadHits (j, hits.data(), static_cast<int> (hits.size()));
        for (int i = 0; i < count; ++i)
        {
            const auto mask = sequencer.midiChannelMask (hits[(size_t) i]);
            for (int c = 0; c < 16; ++c)
                if ((mask & (1u << c)) != 0)
                    expected.insert ({ std::max<std::int64_t> (0, std::llround (at)), c + 1,
                                       m.padBaseNote + hits[(size_t) i].pad,
                                       RingSequencer::midiVelocity (hits[(size_t) i].velocity) });
        }
    }
    return expected;
}

std::multiset<std::tuple<std::int64_t, int, int, int>> noteOnsOf (const HostRun& run)
{
    std::multiset<std::tuple<std::int64_t, int, int, int>> got;
    for (const auto& e : run.noteOns())
        got.insert ({ e.sample, e.message.getChannel(), e.message.getNoteNumber(), e.message.getVelocity() });
    return got;
}

std::int64_t firstSound (const HostRun& run, std::int64_t from = 0)
{
    for (auto i = static_cast<std::size_t> (from); i < run.audio.size(); ++i)
        if (std::abs (run.audio[i]) > 1.0e-6f)
            return static_cast<std::int64_t> (i);
    return -1;
}

} // namespace

TEST (HostSync, TheReportedLatencyIsHowLateAHitSounds)
{
    // With the master-bus processor's saturation off its output is its input
    // 15 samples late (the crossovers add no delay of their own; the
    // oversampling filters' faint first echo would come earlier); with the
    // processor off a hit sounds on its step.
    for (const bool busOn : { true, false })
    {
        SCOPED_TRACE (busOn ? "master bus on" : "master bus off");
        Processor fixture;
        auto& p = *fixture.p;
        // Off, then as asked: switched on, the processor starts from its settings, not gliding to them.
        auto bus = p.getEngine()->busSettings().masterBus;
        bus.on = false;
        bus.saturationOn = false;
        p.getEngine()->setMasterBus (bus);
        bus.on = busOn;
        p.getEngine()->setMasterBus (bus);
        p.refreshLatency();
        EXPECT_EQ (p.getLatencySamples(), busOn ? 15 : 0);

        const auto model = oneRing (0.5);
        useModel (p, model);
        TestPlayHead head;
        HostRun run;
        run.play (p, head, 40, 512);
        const auto expected = expectedNoteOns (model, 0.0, head.bpm, run.samples);
        ASSERT_FALSE (expected.empty());
        EXPECT_EQ (firstSound (run), std::get<0> (*expected.begin()) + p.getLatencySamples());
    }
}

TEST (HostSync, StepsSoundAndGoOutAtTheirSampleOffsets)
{
    struct Case { double bpm, swing; int block; double start; const char* what; };
    const Case cases[] {
        { 120.0, 0.5, 512, 0.0, "straight, step 0 at offset 0 of the first block" },
        { 120.0, 0.75, 512, 0.0, "swing 0.75: step 1 at beat 0.375, step 2 at 0.5" },
        { 119.0, 0.5, 512, 0.25 - 511.5 / (rate * 60.0 / 119.0), "a step at n - 0.5 samples plays at offset 0 of the next block" },
        { 97.0, 0.6, 333, -0.3, "a first step in the middle of a block, odd tempo and block" },
        { 174.0, 0.5, 64, 3.9, "small blocks at a fast tempo, started late" },
    };
    // What the engine's own path adds (the master bus's oversampling): a hit at
    // offset 0 of a block sounds this many samples later.
    std::int64_t latency = -1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor fixture (c.block);
        auto& p = *fixture.p;
        const auto model = oneRing (c.swing);
        useModel (p, model);
        TestPlayHead head;
        head.bpm = c.bpm;
        head.ppq = c.start;
        HostRun run;
        const auto blocks = static_cast<int> (2.0 * rate / c.block);
        run.play (p, head, blocks, c.block);

        const auto expected = expectedNoteOns (model, c.start, c.bpm, run.samples);
        ASSERT_FALSE (expected.empty());
        EXPECT_EQ (noteOnsOf (run), expected);

        // The pad sounds at the first step's sample exactly.
        if (latency < 0)
        {
            latency = firstSound (run);
            ASSERT_GE (latency, 0);
            ASSERT_LT (latency, 32);
        }
        EXPECT_EQ (firstSound (run), std::get<0> (*expected.begin()) + latency);

        // Every note ends after the ring's gate: 60 % of its step.
        const auto samplesPerBeat = rate * 60.0 / c.bpm;
        const RingSequencer seq (model);
        int ended = 0;
        for (const auto& on : run.noteOns())
        {
            const auto off = std::find_if (run.midi.begin(), run.midi.end(), [&] (const TimedMidi& e)
            {
                return e.sample >= on.sample && e.message.isNoteOff() && e.message.getChannel() == on.message.getChannel()
                    && e.message.getNoteNumber() == on.message.getNoteNumber();
            });
            if (off == run.midi.end())
                continue; // still sounding at the end of the run
            const auto beat = static_cast<double> (on.sample) / samplesPerBeat + c.start;
            auto step = static_cast<std::int64_t> (std::floor (beat * 4.0 + 0.01));
            if (std::abs ((stepBeat (step, c.swing) - beat) * samplesPerBeat) > 1.0)
                --step; // a swung odd step
            const auto gateSamples = 0.6 * seq.stepLength (step) * samplesPerBeat;
            EXPECT_NEAR (static_cast<double> (off->sample - on.sample), gateSamples, 1.5) << "note-on at " << on.sample;
            ++ended;
        }
        EXPECT_GT (ended, 0);
    }
}

TEST (HostSync, AHitGoesOutOnChannelOneItsVoicesChannelAndEachSwitchedOnChannel)
{
    Processor fixture;
    auto& p = *fixture.p;
    auto model = oneRing (0.5);
    model.rings[0].sends = 0;
    model.rings[2] = model.rings[0];
    model.rings[2].pads = 1u << 5;
    model.rings[2].sends = 0x40 | 0x8000;
    model.padBaseNote = 40;
    useModel (p, model);
    TestPlayHead head;
    HostRun run;
    run.play (p, head, 1, 512);
    std::multiset<std::pair<int, int>> got;
    for (const auto& e : run.noteOns())
        if (e.sample == 0)
            got.insert ({ e.message.getChannel(), e.message.getNoteNumber() });
    const std::multiset<std::pair<int, int>> expected { { 1, 40 }, { 3, 40 }, { 1, 45 }, { 5, 45 }, { 7, 45 }, { 16, 45 } };
    EXPECT_EQ (got, expected);
}

TEST (HostSync, CentreSubHitsPastTheBlockEndComeInTheNextBlockAndFlashTheCentre)
{
    Processor fixture (256);
    auto& p = *fixture.p;
    RingModel model;
    for (auto& r : model.rings)
        r.pads = 0;
    model.centre.pad = 3;
    model.centre.rate = RingSequencer::centreRateCount - 1; // four hits a step
    model.swing = 0.5;
    useModel (p, model);
    ASSERT_EQ (RingSequencer::centreRate (model.centre.rate).hitsPerStep, 4);
    TestPlayHead head;
    HostRun run;
    run.play (p, head, 47, 256); // one step is 6000 samples
    head.playing = false;
    run.play (p, head, 1, 256);

    std::vector<std::int64_t> ch1;
    for (const auto& e : run.noteOns())
        if (e.message.getChannel() == 1)
            ch1.push_back (e.sample);
    ASSERT_GE (ch1.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (static_cast<double> (ch1[i]), 1500.0 * static_cast<double> (i), 1.0) << i;
    EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");

    // Kept sub-hits are reported as centre hits.
    std::array<zem::tovens::HostPadHit, 64> pads {};
    int flashes = 0;
    for (int got; (got = p.drainPadHits (pads.data(), 64)) > 0;)
        for (int i = 0; i < got; ++i)
        {
            EXPECT_EQ (pads[(size_t) i].pad, 3);
            EXPECT_EQ (pads[(size_t) i].ring, -1);
            ++flashes;
        }
    EXPECT_EQ (flashes, static_cast<int> (ch1.size()));
    std::array<std::int32_t, 64> cells {};
    int centreFlashes = 0;
    for (int got; (got = p.drainRingHits (cells.data(), 64)) > 0;)
        for (int i = 0; i < got; ++i)
        {
            EXPECT_TRUE (zem::tovens::ringcells::isDrawn (cells[(size_t) i]));
            centreFlashes += cells[(size_t) i] == zem::tovens::ringcells::centre ? 1 : 0;
        }
    // Each of the three steps once, and each of the six kept sub-hits once per
    // channel it went out on (1 and the centre's 2).
    EXPECT_EQ (centreFlashes, 3 + 6 * 2);
}

TEST (HostSync, StoppingEndsEveryNoteAtOnceAndStopsTheStutter)
{
    Processor fixture;
    auto& p = *fixture.p;
    auto model = oneRing (0.5);
    model.heldStutterDivision = 3;  // a held stutter key
    useModel (p, model);
    TestPlayHead head;
    HostRun run;
    run.play (p, head, 200, 512);   // a bit over four beats
    ASSERT_TRUE (p.isHostSynced());
    EXPECT_GE (p.getStutterRate(), 0);
    EXPECT_GE (p.getStutterBeats(), 0.0);
    ASSERT_NE (p.getEngine(), nullptr);
    EXPECT_TRUE (p.getEngine()->core.stutterState().isBusy());
    ASSERT_GT (p.pendingNoteOffCount(), 0);
    const auto pending = p.pendingNoteOffCount();

    head.playing = false;
    const auto stopAt = run.samples;
    run.play (p, head, 1, 512);
    int offsAtStop = 0;
    for (const auto& e : run.midi)
        if (e.sample >= stopAt)
        {
            EXPECT_TRUE (e.message.isNoteOff());
            EXPECT_EQ (e.sample, stopAt);
            ++offsAtStop;
        }
    EXPECT_EQ (offsAtStop, pending);
    EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");
    EXPECT_FALSE (p.isHostSynced());
    EXPECT_EQ (p.getStutterRate(), -1);
    EXPECT_EQ (p.getStutterBeats(), -1.0);
    EXPECT_EQ (p.getStutterStep(), -1);

    // Stopped: no steps, the stutter fades out and the pads ring out to silence.
    const auto eventsAtStop = run.midi.size();
    run.play (p, head, 200, 512);
    EXPECT_EQ (run.midi.size(), eventsAtStop);
    EXPECT_FALSE (p.getEngine()->core.stutterState().isBusy());
    float tail = 0.0f;
    for (auto i = run.audio.size() - 4800; i < run.audio.size(); ++i)
        tail = std::max (tail, std::abs (run.audio[i]));
    EXPECT_LT (tail, 1.0e-4f);
}

TEST (HostSync, LoopsJumpsAndTempoChangesPlayEveryStepOnceAtItsSample)
{
    Processor fixture (480);
    auto& p = *fixture.p;
    const auto model = oneRing (0.5);
    useModel (p, model);

    // The host's timeline: beats 0..8 at 120 BPM, a loop back to 0, two beats,
    // a jump to beat 20.1, then 90 BPM from there.
    struct Block { double ppq, bpm; std::int64_t start; };
    std::vector<Block> timeline;
    TestPlayHead head;
    HostRun run;
    std::vector<std::pair<std::int64_t, int>> jumps; // sample, notes sounding
    run.play (p, head, 400, 480, [&] (int b)
    {
        if (b == 200 || b == 300)
        {
            head.ppq = b == 200 ? 0.0 : 20.1;
            jumps.push_back ({ run.samples, p.pendingNoteOffCount() });
        }
        if (b == 320) head.bpm = 90.0;
        timeline.push_back ({ head.ppq, head.bpm, run.samples });
    });

    // What the host expects: each step whose sample falls into a block, once.
    std::multiset<std::tuple<std::int64_t, int, int, int>> expected;
    const RingSequencer sequencer (model);
    std::array<zem::tovens::PadHit, RingSequencer::maxPadHitsPerStep> hits {};
    for (const auto& b : timeline)
    {
        const auto spb = rate * 60.0 / b.bpm;
        for (auto j = static_cast<std::int64_t> (b.ppq * 4.0) - 2; j < static_cast<std::int64_t> (b.ppq * 4.0) + 4; ++j)
        {
            const auto u = (stepBeat (j, 0.5) - b.ppq) * spb;
            if (u < -0.5 || u >= 479.5)
                continue;
            const auto count = sequencer.collectPadHits (j, hits.data(), static_cast<int> (hits.size()));
            for (int i = 0; i < count; ++i)
                for (int c : { 1, 3, 7, 16 })
                    expected.insert ({ b.start + std::max<std::int64_t> (0, std::llround (u)), c, 36,
                                       RingSequencer::midiVelocity (hits[(size_t) i].velocity) });
        }
    }
    EXPECT_EQ (noteOnsOf (run), expected);

    // At a jump every sounding note ends at the block's first sample, before anything new.
    for (const auto& [at, sounding] : jumps)
    {
        int offs = 0;
        for (const auto& e : run.midi)
        {
            if (e.sample != at)
                continue;
            if (e.message.isNoteOn())
                break;
            ++offs;
        }
        EXPECT_EQ (offs, sounding) << "jump at " << at;
    }
    head.playing = false;
    run.play (p, head, 1, 480);
    EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");
}

TEST (HostSync, TheDensestStepsLeaveNoNoteWithoutItsNoteOff)
{
    struct Case { double bpm; int block; };
    // The second overflows the note-off list: the oldest notes end early.
    for (const auto& c : { Case { 120.0, 128 }, Case { 999.0, 8192 } })
    {
        SCOPED_TRACE (c.block);
        Processor fixture (c.block);
        auto& p = *fixture.p;
        useModel (p, densest());
        TestPlayHead head;
        head.bpm = c.bpm;
        HostRun run;
        run.play (p, head, static_cast<int> (rate / c.block), c.block);
        EXPECT_LE (p.pendingNoteOffCount(), ZemTovensAudioProcessor::maxPendingNoteOffs);
        EXPECT_GT (run.noteOns().size(), 1000u);
        head.playing = false;
        run.play (p, head, 1, c.block);
        EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");
        EXPECT_EQ (p.pendingNoteOffCount(), 0);
    }
}

TEST (HostSync, AuditionsSendNotesOnlyForPadsThatSound)
{
    Processor fixture;
    auto& p = *fixture.p;
    auto model = oneRing (0.5);
    model.rings[0].pads = 0;
    model.padMute[2] = true;
    useModel (p, model);
    TestPlayHead head;
    head.playing = false;
    HostRun run;

    // Stopped: the note and its note-off in the same block; a muted pad sends nothing.
    p.auditionPad (2, 0.5f);
    p.auditionPad (4, 0.5f);
    run.play (p, head, 1, 512);
    ASSERT_EQ (run.midi.size(), 2u);
    EXPECT_TRUE (run.midi[0].message.isNoteOn());
    EXPECT_EQ (run.midi[0].message.getNoteNumber(), 40);
    EXPECT_EQ (run.midi[0].message.getVelocity(), 64);
    EXPECT_EQ (run.midi[0].sample, 0);
    EXPECT_TRUE (run.midi[1].message.isNoteOff());
    EXPECT_EQ (run.midi[1].sample, 511);

    // Playing: the note-off a sixteenth after the end of the block just sequenced.
    head.playing = true;
    run.play (p, head, 4, 512);
    const auto at = run.samples;
    p.auditionPad (4, 1.0f);
    run.play (p, head, 40, 512);
    ASSERT_EQ (run.midi.size(), 4u);
    EXPECT_EQ (run.midi[2].sample, at);
    EXPECT_NEAR (static_cast<double> (run.midi[3].sample), static_cast<double> (at + 512 + 6000), 1.0); // 0.25 beat = 6000 samples
    EXPECT_TRUE (run.midi[3].message.isNoteOff());
}

TEST (HostSync, NoPositionOrNoTempoCountsAsStoppedAndHostMidiPassesThrough)
{
    Processor fixture;
    auto& p = *fixture.p;
    useModel (p, oneRing (0.5));
    TestPlayHead head;
    for (auto setUp : { +[] (TestPlayHead& h) { h.bpm = 0.0; }, +[] (TestPlayHead& h) { h.reportsPosition = false; } })
    {
        head = {};
        setUp (head);
        HostRun run;
        run.play (p, head, 10, 512);
        EXPECT_TRUE (run.midi.empty());
        EXPECT_FALSE (p.isHostSynced());
    }

    head = {};
    head.ppq = 2.0;
    p.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The host's input: a controller at the block's first sample (where the
    // step's notes go too), one in the middle and one at the end.
    for (const auto at : { 0, 100, 511 })
        midi.addEvent (juce::MidiMessage::controllerEvent (5, 7, at / 5), at);
    p.processBlock (buffer, midi);
    int found = 0, notes = 0, lastTime = -1;
    bool noteAtZero = false;
    for (const auto meta : midi)
    {
        EXPECT_GE (meta.samplePosition, lastTime); // in time order
        lastTime = meta.samplePosition;
        const auto message = meta.getMessage();
        if (message.isController())
        {
            EXPECT_EQ (message.getChannel(), 5);
            EXPECT_EQ (message.getControllerValue(), meta.samplePosition / 5);
            if (meta.samplePosition == 0)
            {
                EXPECT_FALSE (noteAtZero) << "the host's event comes first among those of its time";
            }
            ++found;
        }
        else if (message.isNoteOn())
        {
            noteAtZero = noteAtZero || meta.samplePosition == 0;
            ++notes;
        }
    }
    EXPECT_EQ (found, 3);
    EXPECT_EQ (notes, 4);
    EXPECT_TRUE (p.isHostSynced());
    EXPECT_EQ (p.getHostStep(), 8);
    EXPECT_DOUBLE_EQ (p.getHostStepPosition(), 8.0);
}

TEST (HostSync, ReleasingResourcesEndsTheSoundingNotesInTheNextBlock)
{
    Processor fixture;
    auto& p = *fixture.p;
    useModel (p, oneRing (0.5));
    TestPlayHead head;
    HostRun run;
    run.play (p, head, 3, 512);
    ASSERT_GT (p.pendingNoteOffCount(), 0);
    p.releaseResources();
    p.prepareToPlay (rate, 512);
    head.ppq = 10.0;
    run.play (p, head, 50, 512);
    head.playing = false;
    run.play (p, head, 1, 512);
    EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");
}

TEST (HostSync, ALoopEndInsideABlockWrapsToTheLoopsFirstStepAtItsSample)
{
    // A host looping beats 0..0.9 (steps 0 to 3): with blocks of 512 the loop
    // end falls inside blocks, with 480 exactly between two.
    for (const int block : { 512, 480 })
    {
        SCOPED_TRACE (block);
        Processor fixture (block);
        auto& p = *fixture.p;
        const auto model = oneRing (0.5);
        useModel (p, model);
        TestPlayHead head;
        head.looping = true;
        head.loopStart = 0.0;
        head.loopEnd = 0.9;
        HostRun run;
        run.play (p, head, 200, block);

        const auto pass = static_cast<std::int64_t> (0.9 * rate / 2.0); // 0.9 beat at 120 BPM
        const auto once = expectedNoteOns (model, 0.0, 120.0, pass);
        ASSERT_EQ (once.size(), 4u * 4u) << "steps 0..3, four channels each";
        std::multiset<std::tuple<std::int64_t, int, int, int>> expected;
        for (std::int64_t start = 0; start < run.samples; start += pass)
            for (auto [at, channel, note, velocity] : once)
                if (start + at < run.samples)
                    expected.insert ({ start + at, channel, note, velocity });
        EXPECT_EQ (noteOnsOf (run), expected) << "every pass the same, from the loop's first step at its sample";
        EXPECT_EQ (zem::test::repeatedNoteOns (run.midi), "");

        head.playing = false;
        run.play (p, head, 1, block);
        EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");
    }
}

TEST (HostSync, BypassEndsEverySoundingNoteInItsBlockAndPassesTheHostsMidi)
{
    Processor fixture;
    auto& p = *fixture.p;
    auto model = oneRing (0.5);
    model.rings[0].gate = 100;
    useModel (p, model);
    TestPlayHead head;
    HostRun run;
    run.play (p, head, 20, 512);
    const auto sounding = p.pendingNoteOffCount();
    ASSERT_GT (sounding, 0);

    // The host bypasses the plug-in; its own MIDI is in the block.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (9, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (9, 7, 64), 300);
    p.processBlockBypassed (buffer, midi);
    int offs = 0, hostEvents = 0;
    for (const auto meta : midi)
    {
        const auto message = meta.getMessage();
        if (message.getChannel() == 9)
            ++hostEvents;
        else if (message.isNoteOff() && meta.samplePosition == 0)
            ++offs;
        else
            ADD_FAILURE() << message.getDescription() << " at " << meta.samplePosition;
    }
    EXPECT_EQ (hostEvents, 2) << "the host's MIDI passes through";
    EXPECT_EQ (offs, sounding) << "every sounding note ends in the bypassed block";
    EXPECT_EQ (p.pendingNoteOffCount(), 0);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    // While bypassed: nothing of ours, not even a pad played in the view.
    p.auditionPad (0, 1.0f);
    for (int b = 0; b < 10; ++b)
    {
        midi.clear();
        p.processBlockBypassed (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
    }

    // Back: the steps go on from where the host is, balanced.
    HostRun after;
    head.ppq += 11 * 512 / rate * 2.0;
    after.play (p, head, 100, 512);
    EXPECT_FALSE (after.noteOns().empty());
    head.playing = false;
    after.play (p, head, 1, 512);
    EXPECT_EQ (zem::test::unbalancedNotes (after.midi), "");
}

TEST (HostSync, ANoteSoundingOnAChannelEndsBeforeItStartsAgain)
{
    // Rings of different lengths on one pad with full gates, a centre of four
    // hits per step on it, and a pad played in the view in between: the same
    // note again and again on channel 1.
    Processor fixture (256);
    auto& p = *fixture.p;
    RingModel m;
    for (auto& r : m.rings)
    {
        r.pads = 1;
        r.gate = 100;
    }
    m.rings[0].n = 4;  m.rings[0].k = 3;
    m.rings[1].n = 3;  m.rings[1].k = 2;
    m.rings[2].n = 5;  m.rings[2].k = 4;
    m.rings[3].n = 7;  m.rings[3].k = 5;
    m.centre.pad = 0;
    m.centre.rate = RingSequencer::centreRateCount - 1;
    m.centre.gate = 100;
    m.swing = 0.6;
    useModel (p, m);
    TestPlayHead head;
    HostRun run;
    run.play (p, head, 400, 256, [&] (int b)
    {
        if (b % 7 == 3)
            p.auditionPad (0, 0.8f);
    });
    ASSERT_GT (run.noteOns().size(), 200u);
    EXPECT_EQ (zem::test::repeatedNoteOns (run.midi), "");
    head.playing = false;
    run.play (p, head, 1, 256);
    EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");

    // The densest steps too.
    Processor dense (128);
    useModel (*dense.p, densest());
    TestPlayHead h;
    HostRun r;
    r.play (*dense.p, h, 400, 128);
    EXPECT_EQ (zem::test::repeatedNoteOns (r.midi), "");
}
