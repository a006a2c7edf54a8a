/*
 * Checks the rules a stutter follows, without any audio: how settings are cleaned, on which steps
 * an automatic stutter fires, and when each repeat starts, how long, loud and high it is and which
 * way it plays. Times and lengths are in beats, while automatic decisions count steps, four to a
 * beat and sixteen to a bar. A decision depends only on the settings, the step and the division
 * passed in, so firingSteps can walk a range of steps and list those that fire. The repeat
 * functions write into the caller's array and return how many events they wrote.
 */
#include "dsp/Stutter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace zem::dsp::stutter;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

std::vector<std::int64_t> firingSteps (const AutoSettings& a, std::int64_t endStep)
{
    std::vector<std::int64_t> steps;
    AutoTrigger t;
    // Begins one bar before step 0, so a decision that fired on a negative step would appear in
    // the lists compared below.
    for (std::int64_t s = -16; s < endStep; ++s)
        if (autoTriggerAt (a, s, 3, t))
            steps.push_back (s);
    return steps;
}
} // namespace

TEST (StutterSettings, SanitizeReplacesNonFiniteAndClamps)
{
    // A finite value outside its range moves to the nearest end, so a gate of 0 becomes 0.1 and a
    // mix of 2 becomes 1. A non-finite one takes the default instead, and an unknown reverse mode
    // becomes 0, not the highest mode.
    Settings in;
    in.gate = 0.0f;
    in.pitch = -20.0f;
    in.filter = fnan;
    in.mix = 2.0f;
    in.reverse = 7;
    in.decay = -inf;
    in.ramp = inf;
    const Settings out = sanitize (in);
    EXPECT_FLOAT_EQ (out.gate, 0.1f);
    EXPECT_FLOAT_EQ (out.pitch, -12.0f);
    EXPECT_FLOAT_EQ (out.filter, 0.0f);
    EXPECT_FLOAT_EQ (out.mix, 1.0f);
    EXPECT_EQ (out.reverse, 0);
    EXPECT_FLOAT_EQ (out.decay, 0.0f);
    EXPECT_FLOAT_EQ (out.ramp, 0.0f);   // infinity takes the default, not the top of the range

    in = {};
    // Gate and mix default to 1, so a broken value leaves the stutter fully open and fully wet
    // rather than silent.
    in.gate = inf;
    in.mix = fnan;
    in.pitch = fnan;
    const Settings out2 = sanitize (in);
    EXPECT_FLOAT_EQ (out2.gate, 1.0f);
    EXPECT_FLOAT_EQ (out2.mix, 1.0f);
    EXPECT_FLOAT_EQ (out2.pitch, 0.0f);
}

TEST (StutterSettings, SanitizeAutoSnapsToTheOfferedChoices)
{
    struct Case { std::int32_t every; float length; std::uint8_t target; std::int32_t chance;
                  std::int32_t everyOut; float lengthOut; std::uint8_t targetOut; std::int32_t chanceOut; };
    // Values snap down to the next choice: every to 1, 2 or 4, so 3 gives 2, and length to 0.5, 1
    // or 2, so 1.9 gives 1. Unlike the settings above, an infinite length goes to the end of the
    // range on its side, and NaN gives 0.5. An unknown target becomes 0, and chance is clamped to
    // 0 to 100.
    const Case cases[] = {
        { 3, 1.9f, 5, 150, 2, 1.0f, 0, 100 },
        { 0, 0.7f, 2, -5, 1, 0.5f, 2, 0 },
        { 9, 2.0f, 1, 60, 4, 2.0f, 1, 60 },
        { -4, fnan, 3, 0, 1, 0.5f, 0, 0 },
        { 4, inf, 0, 100, 4, 2.0f, 0, 100 },
        { 2, -inf, 0, 1, 2, 0.5f, 0, 1 },
    };
    for (const auto& c : cases)
    {
        AutoSettings a;
        a.enabled = true;
        a.seed = -77;
        a.every = c.every;
        a.length = c.length;
        a.target = c.target;
        a.chance = c.chance;
        const AutoSettings out = sanitizeAuto (a);
        EXPECT_EQ (out.every, c.everyOut) << c.every;
        EXPECT_FLOAT_EQ (out.length, c.lengthOut) << c.length;
        EXPECT_TRUE (std::isfinite (out.length));
        EXPECT_EQ (out.target, c.targetOut);
        EXPECT_EQ (out.chance, c.chanceOut);
        EXPECT_TRUE (out.enabled);
        EXPECT_EQ (out.seed, -77);
    }
}

TEST (StutterAuto, DecisionsReproduceTheWorkedHashes)
{
    // h mod 100 of bars 0..7 with seed 0, recomputed from the rule.
    const std::uint32_t expected[] = { 99, 75, 61, 94, 94, 96, 32, 12 };
    for (std::uint32_t bar = 0; bar < 8; ++bar)
        EXPECT_EQ (mixHash (bar ^ 0x5BD1E995u) % 100u, expected[bar]) << bar;

    AutoSettings a;
    a.enabled = true;
    a.every = 1;
    a.length = 1.0f;
    a.target = 0;
    a.chance = 60;
    a.seed = 0;
    // A bar fires when its value above is below the chance. Under 60 only bars 6 (32) and 7 (12)
    // qualify, while bar 2 just misses with 61. A length of one beat puts the decision at step 12,
    // giving 6 x 16 + 12 = 108 and 7 x 16 + 12 = 124.
    EXPECT_EQ (firingSteps (a, 128), (std::vector<std::int64_t> { 108, 124 }));

    AutoTrigger t;
    // Target 0 keeps the division passed in, here 5, for the early and the later repeats.
    ASSERT_TRUE (autoTriggerAt (a, 108, 5, t));
    EXPECT_DOUBLE_EQ (t.length, 1.0);
    EXPECT_EQ (t.division, 5);
    EXPECT_EQ (t.laterDivision, 5);

    // Every decision fires; each falls on step 12 of its bar.
    a.chance = 100;
    a.target = targetRandom;
    // With a random target the division comes from the bar's hash, so the 3 passed in below has no
    // influence on it.
    const std::uint8_t divisions[] = { 2, 1, 4, 3, 6, 4, 5, 6 };
    for (int bar = 0; bar < 8; ++bar)
    {
        for (int s = 0; s < 16; ++s)
        {
            const bool fired = autoTriggerAt (a, bar * 16 + s, 3, t);
            EXPECT_EQ (fired, s == 12) << bar << " " << s;
            if (fired)
            {
                EXPECT_EQ (t.division, divisions[bar]) << bar;
                EXPECT_EQ (t.laterDivision, t.division);
            }
        }
    }
}

TEST (StutterAuto, EveryAndLengthPlaceTheDecision)
{
    AutoSettings a;
    a.enabled = true;
    a.chance = 100;
    a.every = 2;
    a.length = 1.0f;
    // The stutter ends together with its group of bars: two bars are 32 steps, less 4 for one
    // beat, which gives 28 and then one decision every 32 steps. Likewise four bars give 64 - 4 =
    // 60, and lengths of 2 and 0.5 beats in one bar give 16 - 8 = 8 and 16 - 2 = 14.
    EXPECT_EQ (firingSteps (a, 96), (std::vector<std::int64_t> { 28, 60, 92 }));
    a.every = 4;
    EXPECT_EQ (firingSteps (a, 160), (std::vector<std::int64_t> { 60, 124 }));
    a.every = 1;
    a.length = 2.0f;
    EXPECT_EQ (firingSteps (a, 48), (std::vector<std::int64_t> { 8, 24, 40 }));
    a.length = 0.5f;
    EXPECT_EQ (firingSteps (a, 48), (std::vector<std::int64_t> { 14, 30, 46 }));

    // Off, no chance, or before the transport's start: never.
    a.chance = 0;
    EXPECT_TRUE (firingSteps (a, 256).empty());
    a.chance = 100;
    a.enabled = false;
    EXPECT_TRUE (firingSteps (a, 256).empty());
}

TEST (StutterAuto, BuildTargetGoesTwoDivisionsFiner)
{
    AutoSettings a;
    a.enabled = true;
    a.every = 1;
    a.chance = 100;
    a.target = targetBuild;
    AutoTrigger t;
    ASSERT_TRUE (autoTriggerAt (a, 12, 3, t));
    EXPECT_EQ (t.division, 3);
    // Two divisions finer than 3 is 5, which halves the repeat from 0.25 to 0.125 beats. From 6
    // the step stops at 7, the last entry of the table.
    EXPECT_EQ (t.laterDivision, 5);
    ASSERT_TRUE (autoTriggerAt (a, 28, 6, t));
    EXPECT_EQ (t.laterDivision, 7);
    EXPECT_EQ (finerDivision (7, 2), 7);
}

TEST (StutterAuto, SeedWrapsAndStaysDeterministic)
{
    AutoSettings a;
    a.enabled = true;
    a.every = 1;
    a.chance = 50;
    // The lowest 32-bit value has no positive counterpart, so negating it or multiplying it as a
    // signed number would overflow.
    a.seed = std::numeric_limits<std::int32_t>::min();
    // 64 bars at a chance of 50 should fire about 32 times, so an empty list would point to a
    // broken hash rather than bad luck.
    const auto first = firingSteps (a, 16 * 64);
    EXPECT_EQ (first, firingSteps (a, 16 * 64));
    EXPECT_FALSE (first.empty());
    a.seed = 1;
    EXPECT_NE (first, firingSteps (a, 16 * 64));
}

TEST (StutterShape, RepeatLengthGainAndReverse)
{
    Settings s;
    s.ramp = 1.0f;
    EXPECT_DOUBLE_EQ (s.repeatLength (0.25, 0), 0.25);
    // At full ramp each repeat is half as long as the one before, down to a floor of 1/32 beat:
    // 0.25, 0.125, 0.0625, 0.03125, and then no shorter.
    EXPECT_DOUBLE_EQ (s.repeatLength (0.25, 1), 0.125);
    EXPECT_DOUBLE_EQ (s.repeatLength (0.25, 3), 0.03125);
    EXPECT_DOUBLE_EQ (s.repeatLength (0.25, 9), 0.03125);
    EXPECT_DOUBLE_EQ (s.repeatLength (0.01, 4), 0.01);   // a base below the floor keeps its length

    s.decay = 1.0f;
    EXPECT_FLOAT_EQ (s.repeatGain (0), 1.0f);
    // Full decay multiplies the gain by 0.15 per repeat, so repeat 2 has 0.15 x 0.15 = 0.0225.
    EXPECT_FLOAT_EQ (s.repeatGain (1), 0.15f);
    EXPECT_FLOAT_EQ (s.repeatGain (2), 0.0225f);

    s.reverse = 1;
    // Mode 1 reverses the odd repeats and mode 2 each one after the first. Repeat 0 stays forward
    // in both, because it is the pass in which the slice is recorded.
    EXPECT_FALSE (s.isReversed (0));
    EXPECT_TRUE (s.isReversed (1));
    EXPECT_FALSE (s.isReversed (2));
    s.reverse = 2;
    EXPECT_FALSE (s.isReversed (0));
    EXPECT_TRUE (s.isReversed (2));
    s.reverse = 3;
    EXPECT_FALSE (s.isReversed (1));
}

TEST (StutterShape, ShapeCountsMatchTheRamp)
{
    std::array<RepeatEvent, 96> ev {};
    Settings s;
    ASSERT_EQ (repeatShape (s, 0.25, 1.0, ev.data(), 96), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (ev[(size_t) i].time, 0.25 * i);
        EXPECT_DOUBLE_EQ (ev[(size_t) i].length, 0.25);
        EXPECT_FLOAT_EQ (ev[(size_t) i].gain, 1.0f);
    }

    s.ramp = 1.0f;
    // The first three repeats take 0.25 + 0.125 + 0.0625 = 0.4375 beats, and the rest have the
    // floor length of 0.03125. One beat leaves room for 0.5625 / 0.03125 = 18 more, 21 in total;
    // two beats leave room for 50, or 53.
    EXPECT_EQ (repeatShape (s, 0.25, 1.0, ev.data(), 96), 21);
    EXPECT_EQ (repeatShape (s, 0.25, 2.0, ev.data(), 96), 53);
    EXPECT_EQ (repeatShape (s, 0.25, 2.0, ev.data(), 10), 10);

    // A base length of zero would not move the time forward, and NaN fails every comparison, so
    // such input must give no events before a loop over time begins.
    EXPECT_EQ (repeatShape (s, 0.0, 2.0, ev.data(), 96), 0);
    EXPECT_EQ (repeatShape (s, -1.0, 2.0, ev.data(), 96), 0);
    EXPECT_EQ (repeatShape (s, std::nan (""), 2.0, ev.data(), 96), 0);
    EXPECT_EQ (repeatShape (s, 0.25, 2.0, ev.data(), 0), 0);
    EXPECT_EQ (repeatShape (s, 0.25, 2.0, nullptr, 96), 0);
    EXPECT_EQ (repeatShape (s, 0.25, std::nan (""), ev.data(), 96), 0);
}

TEST (StutterShape, RepeatPitchIsBoundedInShapeAndEvents)
{
    std::array<RepeatEvent, 96> ev {};
    Settings s;
    s.pitch = 12.0f;
    s.ramp = 1.0f;
    const int n = repeatShape (s, 0.25, 2.0, ev.data(), 96);
    ASSERT_EQ (n, 53);
    EXPECT_FLOAT_EQ (ev[0].pitch, 0.0f);
    EXPECT_FLOAT_EQ (ev[1].pitch, 12.0f);
    // Each repeat adds 12 semitones: 36 at repeat 3 is still within the bound, and repeat 4 would
    // be 48 and takes the bound itself.
    EXPECT_FLOAT_EQ (ev[3].pitch, 36.0f);
    EXPECT_FLOAT_EQ (ev[4].pitch, maxRepeatPitchSemitones);
    EXPECT_FLOAT_EQ (ev[52].pitch, maxRepeatPitchSemitones);

    s.pitch = -40.0f;   // sanitised to -12 first
    // The repeat starting at 1.5 beats is number 3 + (1.5 - 0.4375) / 0.03125 = 37, so the whole
    // window lies far past the point where the pitch reaches its bound.
    const int m = repeatEventsBetween (s, 0.25, 1.5, 2.0, ev.data(), 96);
    ASSERT_GT (m, 0);
    for (int i = 0; i < m; ++i)
        EXPECT_FLOAT_EQ (ev[(size_t) i].pitch, -maxRepeatPitchSemitones);
}

TEST (StutterShape, EventsBetweenListRepeatsInTheWindow)
{
    std::array<RepeatEvent, 64> ev {};
    Settings s;
    // The window includes its start and excludes its end: the repeat at 0.25 counts and the one at
    // 1.0 does not.
    ASSERT_EQ (repeatEventsBetween (s, 0.25, 0.25, 1.0, ev.data(), 64), 3);
    EXPECT_DOUBLE_EQ (ev[0].time, 0.25);
    EXPECT_DOUBLE_EQ (ev[1].time, 0.5);
    EXPECT_DOUBLE_EQ (ev[2].time, 0.75);

    s.ramp = 0.5f;
    s.reverse = 1;
    ASSERT_GE (repeatEventsBetween (s, 0.25, 0.5, 1.0, ev.data(), 64), 1);
    // A ramp of 0.5 shortens each repeat to three quarters of the last. Repeat 2 starts at 0.4375,
    // before the window, so the first event is repeat 3 at 0.25 + 0.1875 + 0.140625 = 0.578125.
    EXPECT_DOUBLE_EQ (ev[0].time, 0.578125);
    EXPECT_TRUE (ev[0].reversed);   // repeat 3

    EXPECT_EQ (repeatEventsBetween (s, 0.25, 1.0, 1.0, ev.data(), 64), 0);
    EXPECT_EQ (repeatEventsBetween (s, 0.25, 1.0, 0.5, ev.data(), 64), 0);
    EXPECT_EQ (repeatEventsBetween (s, 0.0, 0.0, 1.0, ev.data(), 64), 0);
    EXPECT_EQ (repeatEventsBetween (s, 0.25, 0.0, 1.0, nullptr, 64), 0);
    EXPECT_EQ (repeatEventsBetween (s, 0.25, std::nan (""), 1.0, ev.data(), 64), 0);

    // A huge window stops at the repeat limit instead of running on.
    Settings plain;
    std::vector<RepeatEvent> many (5000);
    // The window would hold four billion repeats, more than an int can count. The array is larger
    // than the limit, so it is the limit and not the capacity that ends the list.
    EXPECT_EQ (repeatEventsBetween (plain, 0.25, 0.0, 1e9, many.data(), 5000), maxRepeatIndex - 1);
}

TEST (StutterTables, DivisionsAndGrids)
{
    // Entries 2, 4 and 6 are triplets, each two thirds of the entry before it: 0.5 x 2/3 = 1/3.
    const double beats[] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.0 / 12.0, 0.0625 };
    for (std::uint8_t i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ (divisionBeats (i), beats[i]);
    // An index past the table gives a quarter of a beat, the same as entry 3, so a damaged setting
    // still yields a usable length.
    EXPECT_DOUBLE_EQ (divisionBeats (9), 0.25);
    EXPECT_DOUBLE_EQ (divisionBeats (255), 0.25);

    EXPECT_DOUBLE_EQ (quantizeBeats (0), 0.25);
    EXPECT_DOUBLE_EQ (quantizeBeats (1), 0.5);
    EXPECT_DOUBLE_EQ (quantizeBeats (2), 1.0);
    EXPECT_DOUBLE_EQ (quantizeBeats (3), 4.0);
    EXPECT_DOUBLE_EQ (quantizeBeats (7), 0.25);
}
