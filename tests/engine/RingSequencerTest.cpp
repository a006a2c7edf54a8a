/*
 * Checks how a sequencer turns a model of four rings and a centre pulse into pad hits for a given
 * step. The tests change the model and then query the sequencer, which reads the new values at the
 * next call, so nothing needs to be told of a change. Ring hits are worked out first, with the
 * mono choice applied, then spread to pads through the ring masks, and the centre hits follow
 * them. Timing, accents, cycle length and MIDI mapping are checked on the same model.
 */
#include "engine/RingSequencer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace zem::tovens;

namespace
{
// Holds a fresh model for each test. The model must stay declared before the sequencer, because
// members are built in that order and the sequencer is built from it.
struct SequencerFixture : ::testing::Test
{
    RingModel model;
    RingSequencer seq { model };

    // Returns just the hits written: the buffer is first sized to the capacity, then cut to the
    // count that the call reports.
    std::vector<PadHit> hits (std::int64_t step, int capacity = RingSequencer::maxPadHitsPerStep)
    {
        std::vector<PadHit> out ((size_t) capacity);
        out.resize ((size_t) seq.collectPadHits (step, out.data(), capacity));
        return out;
    }

    std::vector<RingHit> ringHits (std::int64_t step)
    {
        std::array<RingHit, 4> out {};
        const int n = seq.ringHitsAtStep (step, out.data(), 4);
        return { out.begin(), out.begin() + n };
    }

    // Spreads k hits over n steps and then turns them later by rotate. For example 3 in 8 gives
    // {0, 2, 5}, and a turn by 1 gives {1, 3, 6}.
    void setRing (int r, int n, int k, int rotate = 0)
    {
        model.rings[(size_t) r].n = n;
        model.rings[(size_t) r].k = k;
        model.rings[(size_t) r].rotate = rotate;
    }
};
} // namespace

TEST_F (SequencerFixture, DefaultModelPlaysOnlyTheCentre)
{
    // The preset must play the same as the untouched model: a centre pulse every fourth step and
    // no pad hits from the rings. The gate of 0.2 beats is 0.8 of a 0.25 beat step.
    for (bool doubles : { false, true })
    {
        if (doubles)
            model.applyPreset (rings::doublesPreset());
        auto h = hits (0);
        ASSERT_EQ (h.size(), 1u);
        EXPECT_EQ (h[0].pad, 0);
        EXPECT_EQ (h[0].voice, -1);
        EXPECT_EQ (h[0].subCount, 1);
        EXPECT_FLOAT_EQ (h[0].velocity, 0.8f);
        EXPECT_DOUBLE_EQ (h[0].gate, 0.2);
        EXPECT_DOUBLE_EQ (h[0].offset, 0.0);
        EXPECT_TRUE (hits (1).empty());
        EXPECT_EQ (hits (4).size(), 1u);
        EXPECT_EQ (hits (-4).size(), 1u);
    }
}

TEST_F (SequencerFixture, CentreSubHitsAndAccents)
{
    // This rate splits a step into four, so sub-hits lie 0.25 / 4 = 0.0625 beats apart. With
    // accents on, only the first keeps full level.
    model.centre.rate = 10;
    model.centre.pad = 7;
    auto h = hits (5);
    ASSERT_EQ (h.size(), 4u);
    const float factors[] = { 1.0f, 0.62f, 0.62f, 0.62f };
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ (h[(size_t) j].pad, 7);
        EXPECT_EQ (h[(size_t) j].sub, j);
        EXPECT_EQ (h[(size_t) j].subCount, 4);
        EXPECT_FLOAT_EQ (h[(size_t) j].velocity, factors[j] * 0.8f);
        EXPECT_DOUBLE_EQ (seq.hitOffsetBeats (h[(size_t) j], 5), 0.0625 * j);
    }
    model.accentOn = false;
    for (const auto& hit : hits (5))
        EXPECT_FLOAT_EQ (hit.velocity, 0.8f);

    float f[4];
    // The return value is the number of factors written, so it never passes the capacity, and a
    // null buffer gives 0.
    EXPECT_EQ (seq.centreHits (5, f, 2), 2);
    EXPECT_EQ (seq.centreHits (5, f, 0), 0);
    EXPECT_EQ (seq.centreHits (5, nullptr, 4), 0);

    // Period rows pulse only on their multiples, negative steps included.
    model.centre.rate = 1;
    EXPECT_EQ (seq.centreHits (12, f, 4), 1);
    EXPECT_EQ (seq.centreHits (-12, f, 4), 1);
    EXPECT_EQ (seq.centreHits (6, f, 4), 0);
    model.centre.rate = 99;   // clamped to the last row
    EXPECT_EQ (seq.centreHits (3, f, 4), 4);
    EXPECT_STREQ (RingSequencer::centreRate (0).label, "\xC3\xB7" "16");
    EXPECT_STREQ (RingSequencer::centreRate (10).label, "\xC3\x97" "4");
}

TEST_F (SequencerFixture, SwingMovesOddSteps)
{
    EXPECT_DOUBLE_EQ (seq.stepStartBeat (3), 0.75);
    EXPECT_DOUBLE_EQ (seq.stepLength (3), 0.25);
    // Swing is the share of a two-step pair that the even step takes. A pair lasts 0.5 beats, so
    // 0.75 gives 0.375 to the even step and 0.125 to the odd one. Pairs still start on the
    // straight grid, which keeps step 2 at 0.5.
    model.swing = 0.75;
    EXPECT_DOUBLE_EQ (seq.stepLength (0), 0.375);
    EXPECT_DOUBLE_EQ (seq.stepLength (1), 0.125);
    EXPECT_DOUBLE_EQ (seq.stepStartBeat (1), 0.375);
    EXPECT_DOUBLE_EQ (seq.stepStartBeat (2), 0.5);
    // Step -1 belongs to the pair that starts at -0.5, so it begins at -0.5 + 0.375. A plain
    // remainder test for 1 would miss it, as -1 % 2 is -1 in C++.
    EXPECT_DOUBLE_EQ (seq.stepStartBeat (-1), -0.125);   // -1 is odd
    EXPECT_DOUBLE_EQ (seq.stepLength (-1), 0.125);
    EXPECT_DOUBLE_EQ (seq.stepStartBeat (1) + seq.stepLength (1), seq.stepStartBeat (2));

    // Gates follow the swung step length.
    model.centre.rate = 7;
    EXPECT_DOUBLE_EQ (hits (0)[0].gate, 0.8 * 0.375);
    EXPECT_DOUBLE_EQ (hits (1)[0].gate, 0.8 * 0.125);

    // A swing that is not a number falls back to straight time, so step 1 starts at 0.25 again.
    model.swing = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ (seq.stepStartBeat (1), 0.25);
}

TEST_F (SequencerFixture, NegativeStepWrapsIntoTheRing)
{
    setRing (0, 8, 3, 2);   // hits {2, 4, 7}
    const auto h = ringHits (-1);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].ring, 0);
    // Step -1 wraps to 7, not to -1. The cells of ring 0 start at 1, so step 7 shows in cell 8.
    EXPECT_EQ (h[0].step, 7);
    EXPECT_EQ (h[0].cell, 8);
}

TEST_F (SequencerFixture, RingViewCells)
{
    setRing (3, 32, 31);
    setRing (0, 4, 1);
    setRing (1, 8, 3, 1);
    setRing (2, 8, 3, 1);
    // Step 8 falls on step 0 of rings 0, 1 and 2. Rings 1 and 2 are turned by one and have no hit
    // there, which leaves rings 0 and 3.
    const auto h = ringHits (8);
    ASSERT_EQ (h.size(), 2u);
    EXPECT_EQ (h[0].cell, 1);
    EXPECT_EQ (h[1].ring, 3);
    // The cells of ring 3 start at 37. Step 8 of 32 comes out 6 cells further on, which fits a
    // scaling onto 24 cells: 8 x 24 / 32 = 6.
    EXPECT_EQ (h[1].cell, 37 + 6);
    setRing (1, 12, 11);
    EXPECT_EQ (ringHits (10)[0].cell, 9 + 10);
}

TEST_F (SequencerFixture, AccentWeightsFollowSharedPowers)
{
    setRing (2, 16, 4);   // {0, 4, 8, 12}
    // The weight runs from 0.42 to 1 with the power of two that a step shares with the ring
    // length. In 16 steps, step 8 shares three of four doublings: 0.42 + 0.58 x 3 / 4 = 0.855.
    // Steps 4 and 12 share two, giving 0.71.
    const float w16[] = { 1.0f, 0.71f, 0.855f, 0.71f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (seq.accentWeight (2, i * 4), w16[i], 1e-6f);

    setRing (0, 8, 3);    // {0, 2, 5}
    EXPECT_NEAR (seq.accentWeight (0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR (seq.accentWeight (0, 2), 0.6133f, 1e-4f);
    EXPECT_NEAR (seq.accentWeight (0, 5), 0.42f, 1e-6f);

    // The scale is set by the strongest hit of the ring. Here no hit shares a factor with 8, so
    // there is nothing to rank and both play at full weight.
    setRing (1, 8, 2, 1); // {1, 5}: every hit coprime with 8
    EXPECT_FLOAT_EQ (seq.accentWeight (1, 1), 1.0f);
    EXPECT_FLOAT_EQ (seq.accentWeight (1, 5), 1.0f);

    // A non-hit step of a rotated ring stays in range.
    setRing (1, 8, 3, 1); // {1, 3, 6}
    // Step 0 shares 8 with the ring length, while the strongest hit, step 6, shares only 2.
    // Without a limit the weight would be 0.42 + 0.58 x 3, well above 1.
    EXPECT_FLOAT_EQ (seq.accentWeight (1, 0), 1.0f);

    model.accentOn = false;
    EXPECT_FLOAT_EQ (seq.accentWeight (0, 5), 1.0f);

    // Ring hits carry the weight into the velocity.
    model.accentOn = true;
    model.rings[0].pads = 1u << 9;
    model.rings[0].level = 100;
    model.rings[0].gate = 50;
    const auto h = hits (5);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].pad, 9);
    EXPECT_EQ (h[0].voice, 0);
    // Velocity is the ring level over 127, times the accent weight of step 5 (0.42), times the 0.8
    // that centre hits carry too. The gate is 50 percent of a 0.25 beat step.
    EXPECT_FLOAT_EQ (h[0].velocity, 100.0f / 127.0f * 0.42f * 0.8f);
    EXPECT_DOUBLE_EQ (h[0].gate, 0.125);
}

TEST_F (SequencerFixture, MonoRingsKeepOneByPriority)
{
    // Rings 0 and 2 hit on step 0, rings 1 and 3 are turned away from it.
    setRing (1, 8, 3, 1);
    setRing (3, 8, 3, 1);
    ASSERT_EQ (ringHits (0).size(), 2u);

    model.monoRings = true;
    model.innerPriority = true;
    auto h = ringHits (0);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].ring, 0);
    model.innerPriority = false;
    EXPECT_EQ (ringHits (0)[0].ring, 2);

    // A muted ring does not take the place of an audible one: ring 0 has priority but ring 2 is
    // kept.
    model.innerPriority = true;
    model.rings[0].mute = true;
    h = ringHits (0);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].ring, 2);

    // None audible: the first listed (inner) or last listed (outer).
    model.rings[2].mute = true;
    EXPECT_EQ (ringHits (0)[0].ring, 0);
    EXPECT_FALSE (ringHits (0)[0].audible);
    model.innerPriority = false;
    EXPECT_EQ (ringHits (0)[0].ring, 2);
}

TEST_F (SequencerFixture, InvertedPadsFillTheSilentSteps)
{
    setRing (0, 8, 3);    // {0, 2, 5}
    model.rings[0].padInverts = 1u << 3;
    model.centre.mute = true;
    std::vector<int> fired;
    for (int s = 0; s < 8; ++s)
        for (const auto& h : hits (s))
            if (h.pad == 3)
                fired.push_back (s);
    EXPECT_EQ (fired, (std::vector<int> { 1, 3, 4, 6, 7 }));

    // Silent down-beats play softer than silent off-beats: 1.42 - weight, clamped.
    EXPECT_FLOAT_EQ (hits (4)[0].velocity, (1.42f - seq.accentWeight (0, 4)) * 0.8f);
    EXPECT_FLOAT_EQ (hits (1)[0].velocity, 1.0f * 0.8f);

    // A hit lost to the mono-rings choice counts as silent.
    setRing (1, 8, 3);
    model.monoRings = true;
    model.innerPriority = false;   // ring 1 wins step 0
    // Ring 0 has a hit on step 0 but loses the choice, so its inverted pad 3 fires there, still
    // under the voice number of ring 0.
    const auto h = hits (0);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].pad, 3);
    EXPECT_EQ (h[0].voice, 0);
}

TEST_F (SequencerFixture, MutedRingIsListedButFiresNothing)
{
    setRing (0, 8, 3);
    model.rings[0].pads = 0x1;
    model.rings[0].padInverts = 0x2;
    model.rings[0].mute = true;
    model.centre.mute = true;
    const auto rh = ringHits (0);
    // Muting keeps the hit in the list with its flag cleared, yet the ring fires neither its pads
    // on hits nor its inverted pads on silent steps.
    ASSERT_EQ (rh.size(), 4u);
    EXPECT_FALSE (rh[0].audible);
    EXPECT_TRUE (rh[1].audible);
    for (int s = 0; s < 8; ++s)
        EXPECT_TRUE (hits (s).empty()) << s;
}

TEST_F (SequencerFixture, PadMuteAndSolo)
{
    setRing (0, 4, 3);
    model.rings[0].pads = 0xFFFF;
    model.centre.pad = 2;
    // One solo silences the pads that are not soloed, whichever source plays them, so the centre
    // on pad 2 is dropped as well.
    model.padSolo[5] = true;
    auto h = hits (0);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].pad, 5);
    EXPECT_EQ (h[0].voice, 0);

    model.centre.pad = 5;
    h = hits (0);
    ASSERT_EQ (h.size(), 2u);
    // Both sources may fire the same pad in one step. They are not merged, and the centre (voice
    // -1) comes after the rings.
    EXPECT_EQ (h[1].voice, -1);

    model.padSolo[5] = false;
    model.padMute[0] = true;
    model.padMute[2] = true;
    model.centre.pad = 0;
    h = hits (0);
    EXPECT_EQ (h.size(), 14u);   // ring pads but 0 and 2; the centre's pad is muted
    for (const auto& hit : h)
        EXPECT_NE (hit.pad, 0);

    // A centre pad of 16 yields no hit and leaves the 16 ring hits as they were.
    model.centre.pad = 16;   // outside the pads: the centre pass stops
    model.padMute = {};
    EXPECT_EQ (hits (0).size(), 16u);
}

TEST_F (SequencerFixture, CapacityBoundsTheOutput)
{
    // With both masks full, a ring fires 16 pads on every step, through one mask on its hits and
    // the other on its silent steps. Four rings and four centre sub-hits make 68, the largest
    // output of a step here.
    for (auto& r : model.rings)
    {
        r.n = 4;
        r.k = 2;
        r.pads = 0xFFFF;
        r.padInverts = 0xFFFF;
    }
    model.centre.rate = 10;
    std::size_t most = 0;
    for (int s = 0; s < 8; ++s)
    {
        const auto all = hits (s, 200);
        most = std::max (most, all.size());
        EXPECT_LE (all.size(), (size_t) RingSequencer::maxPadHitsPerStep);
        const auto some = hits (s, 5);
        ASSERT_EQ (some.size(), std::min<size_t> (5, all.size()));
        // A small buffer gets the first hits of the full list in the same order, not a selection
        // of them.
        for (size_t i = 0; i < some.size(); ++i)
            EXPECT_EQ (some[i].pad, all[i].pad);
    }
    EXPECT_EQ (most, 4u * 16u + 4u);
    EXPECT_EQ (seq.collectPadHits (0, nullptr, 10), 0);
    PadHit one;
    EXPECT_EQ (seq.collectPadHits (0, &one, 0), 0);
}

TEST_F (SequencerFixture, CycleSteps)
{
    struct Case { std::array<int, 4> n; std::int64_t cycle; };
    // The cycle is the least common multiple of the four lengths. For 8, 12, 16 and 24 that is 48.
    // The lengths 32, 31, 29 and 27 share no factor, so it is their product.
    const Case cases[] = {
        { { 8, 12, 16, 24 }, 48 },
        { { 7, 11, 13, 23 }, 23023 },
        { { 4, 8, 16, 32 }, 32 },
        { { 32, 31, 29, 27 }, 776736 },   // the longest cycle four rings can make
        { { 2, 2, 2, 2 }, 2 },
        { { 0, 8, 40, -3 }, 8 },           // counts no ring can have stand for 1
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
            model.rings[(size_t) i].n = c.n[(size_t) i];
        EXPECT_EQ (seq.cycleSteps(), c.cycle);
    }

    // Brute force: no four lengths in 2..32 exceed that cycle.
    std::int64_t longest = 0;
    for (int a = 2; a <= 32; ++a)
        for (int b = a; b <= 32; ++b)
            for (int c = b; c <= 32; ++c)
                for (int d = c; d <= 32; ++d)
                {
                    model.rings[0].n = a;
                    model.rings[1].n = b;
                    model.rings[2].n = c;
                    model.rings[3].n = d;
                    longest = std::max (longest, seq.cycleSteps());
                }
    EXPECT_EQ (longest, 776736);

    // Every step of a cycle repeats one cycle later.
    model.applyPreset (rings::presetByName ("native"));
    for (auto& r : model.rings)
        r.pads = 0x1;
    for (int s = 0; s < 48; ++s)
        EXPECT_EQ (hits (s).size(), hits (s + 48).size()) << s;
}

TEST_F (SequencerFixture, MidiRulesOfTheCallers)
{
    PadHit h;
    h.pad = 3;
    h.voice = 1;
    model.padBaseNote = 40;
    model.rings[1].sends = 0xFFFF;   // bits 0..5 add nothing
    EXPECT_EQ (seq.midiNote (h), 43);
    // Adding the pad to the largest int would overflow, so the base has to be limited before the
    // sum. The note ends at 127, the top of the MIDI range.
    model.padBaseNote = std::numeric_limits<int>::max();
    EXPECT_EQ (seq.midiNote (h), 127);
    model.padBaseNote = 40;
    // Bit 0 is set in every mask here, and the voice sets bit voice + 2: voice 1 gives 0x8, the
    // centre 0x2 and voice 3 0x20. Of the sends only bits 6 to 15 pass.
    EXPECT_EQ (seq.midiChannelMask (h), 0x1u | 0x8u | 0xFFC0u);
    h.voice = -1;
    model.centre.sends = 1 << 6;
    EXPECT_EQ (seq.midiChannelMask (h), 0x1u | 0x2u | 0x40u);
    h.voice = 3;
    model.rings[3].sends = 0;
    EXPECT_EQ (seq.midiChannelMask (h), 0x1u | 0x20u);

    EXPECT_EQ (RingSequencer::midiVelocity (1.0f), 127);
    EXPECT_EQ (RingSequencer::midiVelocity (2.0f), 127);
    EXPECT_EQ (RingSequencer::midiVelocity (0.5f), 64);
    // The lowest velocity is 1, because a MIDI note-on with velocity 0 means note-off. The value
    // 0.5 gives 63.5, which rounds to 64.
    EXPECT_EQ (RingSequencer::midiVelocity (0.0f), 1);
    EXPECT_EQ (RingSequencer::midiVelocity (-1.0f), 1);
    EXPECT_EQ (RingSequencer::midiVelocity (std::numeric_limits<float>::quiet_NaN()), 1);
}
