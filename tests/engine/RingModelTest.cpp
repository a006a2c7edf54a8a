/*
 * Checks the ring data model against worked values, an independent reference and its own edge
 * cases. A ring's steps, onsets, rotation and multiplier index go through hitSteps to a sorted
 * list of step numbers, compared with literal lists and with a second pattern builder. The integer
 * helpers are tested on their own. Further tests cover how edits pull fields into range, how a
 * preset rewrites a model, how names are cut, what mute and solo leave audible, and how stutter
 * settings are swapped.
 */
#include "engine/RingModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zem::tovens;

namespace
{
// Writes the fields directly, past the clamping setters, so the tests can hand hitSteps values out
// of range.
RingSettings ring (int n, int k, int rotate = 0, int multIndex = 0)
{
    RingSettings r;
    r.n = n;
    r.k = k;
    r.rotate = rotate;
    r.multIndex = multIndex;
    return r;
}

// Independent reference: Bjorklund's algorithm, which builds a maximally even
// k-in-n pattern by repeatedly pairing the remainder groups with the leading ones.
std::vector<bool> bjorklund (int k, int n)
{
    // The two early returns also protect the sizes below: with k above n, n - k would turn into a
    // huge size_t.
    if (k <= 0)
        return std::vector<bool> ((size_t) n, false);
    if (k >= n)
        return std::vector<bool> ((size_t) n, true);
    // a holds the leading groups, b the remainder. For k 3, n 8: three [1] and five [0] become
    // three [10] and two [0], then two [100] and one [10], which reads 10010010.
    std::vector<std::vector<bool>> a ((size_t) k, std::vector<bool> { true });
    std::vector<std::vector<bool>> b ((size_t) (n - k), std::vector<bool> { false });
    // With one remainder group or none there is nothing left to spread. Equal counts, as in 4 of
    // 8, pair off completely and leave b empty.
    while (b.size() > 1)
    {
        const size_t pairs = std::min (a.size(), b.size());
        std::vector<std::vector<bool>> joined, rest;
        for (size_t i = 0; i < pairs; ++i)
        {
            auto g = a[i];
            g.insert (g.end(), b[i].begin(), b[i].end());
            joined.push_back (g);
        }
        for (size_t i = pairs; i < a.size(); ++i)
            rest.push_back (a[i]);
        for (size_t i = pairs; i < b.size(); ++i)
            rest.push_back (b[i]);
        a = joined;
        b = rest;
    }
    std::vector<bool> out;
    for (const auto& g : a)
        out.insert (out.end(), g.begin(), g.end());
    for (const auto& g : b)
        out.insert (out.end(), g.begin(), g.end());
    return out;
}

// Tries the shifts of y in turn, because the same pattern may start at different points: hits 0,
// 2, 5 of 8 match 0, 3, 6 at shift 6. Two empty patterns count as equal.
bool isRotationOf (const std::vector<bool>& x, const std::vector<bool>& y)
{
    if (x.size() != y.size())
        return false;
    const size_t n = x.size();
    for (size_t shift = 0; shift < n; ++shift)
    {
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = x[i] == y[(i + shift) % n];
        if (same)
            return true;
    }
    return n == 0;
}
} // namespace

TEST (RingSettings, HitStepsFollowTheWorkedExamples)
{
    struct Case { RingSettings r; std::vector<int> hits; };
    // The base hits are i * 8 / 3 rounded down: 0, 2, 5. Index 2 means multiplier 3, so they
    // become 0, 6, 15 and, modulo 8, 0, 6, 7. Rotation wraps modulo n too: -1, 7 and -9 all give
    // 1, 4, 7, and 1000000001 acts as 1. Step counts 0 and 33 give no hits.
    const Case cases[] = {
        { ring (8, 3), { 0, 2, 5 } },
        { ring (8, 3, 0, 2), { 0, 6, 7 } },
        { ring (8, 3, 1), { 1, 3, 6 } },
        { ring (8, 3, -1), { 1, 4, 7 } },
        { ring (8, 3, 7), { 1, 4, 7 } },
        { ring (8, 3, -9), { 1, 4, 7 } },
        { ring (8, 3, 1000000001), { 1, 3, 6 } },
        { ring (8, 4, 0, 1), { 0, 4 } },                    // multiplier 2 folds onto fewer hits
        { ring (24, 7), { 0, 3, 6, 10, 13, 17, 20 } },
        { ring (8, 3, 0, 9), ring (8, 3, 0, 6).hitSteps() }, // index past the end is multiplier 7
        { ring (8, 3, 0, -4), { 0, 2, 5 } },
        { ring (8, 40), { 0, 1, 2, 3, 4, 5, 6, 7 } },       // more onsets than steps fill the ring
        { ring (8, 0), {} },
        { ring (0, 3), {} },
        { ring (33, 3), {} },
        { ring (1, 1), { 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.r.hitSteps(), c.hits) << "n " << c.r.n << " k " << c.r.k << " r " << c.r.rotate
                                           << " m " << c.r.multIndex;
    // The multiplier is index + 1, held between 1 and n - 1; a one-step ring still gets 1.
    EXPECT_EQ (ring (8, 3, 0, 9).multiplier(), 7);
    EXPECT_EQ (ring (1, 1, 0, 5).multiplier(), 1);
    EXPECT_EQ (ring (32, 8, 0, 30).multiplier(), 31);
}

TEST (RingSettings, HitStepsIntoRespectsTheArray)
{
    int out[40];
    // -7 cannot be a step number, so a place that still holds it was not written.
    std::fill (std::begin (out), std::end (out), -7);
    const auto r = ring (32, 31);
    EXPECT_EQ (r.hitStepsInto (out, 0), 0);
    EXPECT_EQ (out[0], -7);
    EXPECT_EQ (r.hitStepsInto (nullptr, 32), 0);
    // A short array takes the first hits that fit, here 5 of 31, and place 5 stays untouched.
    EXPECT_EQ (r.hitStepsInto (out, 5), 5);
    EXPECT_EQ (out[5], -7);
    EXPECT_EQ (ring (32, 32).hitStepsInto (out, 40), 32);
    EXPECT_EQ (out[32], -7);
}

TEST (RingSettings, EveryLengthAndOnsetCountIsMaximallyEven)
{
    for (int n = 2; n <= 32; ++n)
    {
        for (int k = 0; k <= n; ++k)
        {
            for (int rotate : { 0, 3, -5 })
            {
                const auto hits = ring (n, k, rotate).hitSteps();
                ASSERT_EQ ((int) hits.size(), k) << n << "/" << k;
                ASSERT_TRUE (std::is_sorted (hits.begin(), hits.end()));
                if (k == 0)
                    continue;

                int smallest = n, largest = 0;
                for (size_t i = 0; i < hits.size(); ++i)
                {
                    // The last gap runs round the end of the ring: for 0, 2, 5 of 8 it is 0 + 8 -
                    // 5 = 3, and a lone hit gets a gap of n.
                    const int next = i + 1 < hits.size() ? hits[i + 1] : hits[0] + n;
                    smallest = std::min (smallest, next - hits[i]);
                    largest = std::max (largest, next - hits[i]);
                }
                EXPECT_LE (largest - smallest, 1) << n << "/" << k;

                std::vector<bool> pattern ((size_t) n, false);
                for (int h : hits)
                    pattern[(size_t) h] = true;
                // Gap sizes alone do not settle evenness: five hits in 8 with gaps 2 2 2 1 1 pass
                // the check above, yet the reference spreads them as 2 1 2 1 2.
                EXPECT_TRUE (isRotationOf (pattern, bjorklund (k, n))) << n << "/" << k;
            }
        }
    }
}

TEST (Rings, HelperArithmetic)
{
    EXPECT_EQ (rings::gcd (0, 12), 12);
    EXPECT_EQ (rings::gcd (12, 0), 12);
    EXPECT_EQ (rings::gcd (12, 18), 6);
    EXPECT_EQ (rings::lcm (4, 6), 12);
    EXPECT_EQ (rings::lcm (0, 6), 0);
    EXPECT_EQ (rings::multiplierChoices (5), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (rings::multiplierChoices (1), (std::vector<int> { 1 }));
    EXPECT_EQ (rings::multiplierChoices (1 << 30).size(), 31u);
    EXPECT_EQ (rings::unitMultipliers (12), (std::vector<int> { 1, 5, 7, 11 }));
    EXPECT_TRUE (rings::unitMultipliers (1).empty());

    EXPECT_EQ (rings::evenSteps (3, 8), (std::vector<int> { 0, 2, 5 }));
    EXPECT_EQ (rings::transformSteps ({ 0, 2, 5 }, 8, 3, 0), (std::vector<int> { 0, 6, 7 }));
    int out[4];
    // Where hitStepsInto gives the first part of a result that does not fit, these helpers return
    // 0: five hits for four places here, two hits for one place below.
    EXPECT_EQ (rings::evenStepsInto (5, 8, out, 4), 0);
    EXPECT_EQ (rings::evenStepsInto (0, 8, out, 4), 0);
    EXPECT_EQ (rings::evenStepsInto (3, 0, out, 4), 0);
    const int in[] = { 0, 4 };
    EXPECT_EQ (rings::transformStepsInto (in, 2, 8, 2, 0, out, 4), 1);   // both fold onto 0
    EXPECT_EQ (rings::transformStepsInto (in, 2, 8, 1, 0, out, 1), 0);
}

TEST (RingSettings, EditsClampToWhatTheStepCountAllows)
{
    // Start: 8 steps, 5 onsets, rotation 7, multiplier x7 (index 6).
    struct Case { const char* edit; int value; int n, k, rotate, multIndex; };
    // The limits follow from the step count n: onsets 1 to n - 1, rotation 0 to n - 1, multiplier
    // index 0 to n - 2. Shrinking to 3 steps therefore pulls the others to 2, 2 and 1, while
    // growing leaves them alone. hitSteps accepts a full ring, but setOnsets stops one short of
    // it.
    const Case cases[] {
        { "steps",      3,  3, 2, 2, 1 },
        { "steps",      1,  2, 1, 1, 0 },
        { "steps",      40, 32, 5, 7, 6 },
        { "onsets",     50, 8, 7, 7, 6 },
        { "onsets",     0,  8, 1, 7, 6 },
        { "rotation",   -3, 8, 5, 0, 6 },
        { "rotation",   8,  8, 5, 7, 6 },
        { "multiplier", 99, 8, 5, 7, 6 },
        { "multiplier", -1, 8, 5, 7, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.edit) + " " + std::to_string (c.value));
        RingSettings r;
        r.n = 8;
        r.k = 5;
        r.rotate = 7;
        r.multIndex = 6;
        const std::string edit = c.edit;
        if (edit == "steps")         r.setSteps (c.value);
        else if (edit == "onsets")   r.setOnsets (c.value);
        else if (edit == "rotation") r.setRotation (c.value);
        else                         r.setMultiplierIndex (c.value);
        EXPECT_EQ (r.n, c.n);
        EXPECT_EQ (r.k, c.k);
        EXPECT_EQ (r.rotate, c.rotate);
        EXPECT_EQ (r.multIndex, c.multIndex);
    }

    // A ring that holds fields out of range (a raw copy) is brought back as a whole.
    RingSettings wild;
    wild.n = 0;
    wild.k = 9;
    wild.rotate = -4;
    wild.multIndex = 12;
    wild.clampToSteps();
    // n rises from 0 to 2, and the other fields are held to the limits of that corrected n, not of
    // the old one.
    EXPECT_EQ (wild.n, 2);
    EXPECT_EQ (wild.k, 1);
    EXPECT_EQ (wild.rotate, 0);
    EXPECT_EQ (wild.multIndex, 0);

    for (const int n : { -5, 0, 1, 2, 3, 8, 32, 33, 1 << 30 })
        EXPECT_EQ (rings::multiplierCount (n), static_cast<int> (rings::multiplierChoices (n).size())) << n;
}

TEST (RingModel, DefaultsThenDoublesPreset)
{
    RingModel m;
    EXPECT_EQ (m.configName(), "native");
    EXPECT_EQ (m.rings[0].note, 39);
    EXPECT_EQ (m.rings[3].note, 42);
    EXPECT_EQ (m.stutterAuto.every, 2);
    EXPECT_EQ (m.stutterAuto.chance, 60);

    const RingModel before = m;
    m.applyPreset (rings::presetByName ("doubles"));
    const int steps[] = { 4, 8, 16, 32 }, onsets[] = { 1, 3, 4, 8 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (m.rings[(size_t) i].n, steps[i]);
        EXPECT_EQ (m.rings[(size_t) i].k, onsets[i]);
    }
    EXPECT_EQ (m.centre.rate, 4);
    EXPECT_EQ (m.anchor, -1);
    EXPECT_EQ (m.configName(), "doubles");

    // Everything else keeps its value.
    RingModel expected = before;
    for (int i = 0; i < 4; ++i)
    {
        expected.rings[(size_t) i].n = steps[i];
        expected.rings[(size_t) i].k = onsets[i];
    }
    expected.setConfigName ("doubles");
    EXPECT_TRUE (m == expected);
}

TEST (RingModel, ApplyPresetClampsAndKeepsRouting)
{
    RingModel m;
    m.rings[1].rotate = 5;
    m.rings[1].multIndex = 3;
    m.rings[1].pads = 0x12;
    m.bpm = 99.0;
    // Onset counts 40 and 0 become 7 and 1 in rings of 8, and rate 14 is held at 10. Rotation and
    // multiplier index go back to 0, while pads and tempo stay.
    RingPreset p { { 8, 8, 8, 8 }, { 40, 0, 2, 2 }, 3, 14, "abcdefghijklmnopqrst" };
    m.applyPreset (p);
    EXPECT_EQ (m.rings[0].k, 7);
    EXPECT_EQ (m.rings[1].k, 1);
    EXPECT_EQ (m.rings[1].rotate, 0);
    EXPECT_EQ (m.rings[1].multIndex, 0);
    EXPECT_EQ (m.rings[1].pads, 0x12u);
    EXPECT_EQ (m.centre.rate, 10);
    EXPECT_EQ (m.anchor, 3);
    EXPECT_DOUBLE_EQ (m.bpm, 99.0);
    EXPECT_EQ (m.configName(), "abcdefghijklmno");
}

TEST (RingModel, PresetLookup)
{
    EXPECT_EQ (rings::presetByName ("triple").rate, 5);
    EXPECT_EQ (rings::presetByName ("allprime").steps[2], 13);
    // Names match exactly, including case and spaces; the unknown ones here fall back to the prime
    // preset.
    for (const char* name : { "Doubles", "", "prime", "ALL8", "native " })
    {
        EXPECT_EQ (rings::presetByName (name).name, "prime") << name;
        EXPECT_EQ (rings::presetByName (name).anchor, 2);
    }
    EXPECT_EQ (rings::doublesPreset().name, "doubles");
    EXPECT_EQ (rings::presetByName ("native").steps, (std::array<int, 4> { 8, 12, 16, 24 }));
}

TEST (RingModel, ConfigNameIsCutToFifteenBytes)
{
    RingModel m;
    m.setConfigName ("abcdefghijklmnopqrst");
    EXPECT_EQ (m.configName(), "abcdefghijklmno");
    EXPECT_EQ (m.config[15], '\0');
    m.setConfigName ("");
    EXPECT_EQ (m.configName(), "");
    // 14 ASCII bytes then a two-byte character: the character does not fit whole.
    m.setConfigName ("abcdefghijklmn\xC3\xA9z");
    // 14 + 2 bytes exceed the 15 available, so the character is dropped whole and the z after it
    // is not pulled forward. Below, 13 + 2 fits exactly and the z is cut.
    EXPECT_EQ (m.configName(), "abcdefghijklmn");
    m.setConfigName ("abcdefghijklm\xC3\xA9z");
    EXPECT_EQ (m.configName(), "abcdefghijklm\xC3\xA9");
}

TEST (RingModel, MuteAndSoloDecideAudibility)
{
    RingModel m;
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE (m.ringAudible (m.rings[(size_t) r]));
    EXPECT_TRUE (m.centreAudible (m.centre));

    // A solo silences whatever is not soloed, across rings and centre alike; several solos sound
    // together, and mute beats solo.
    m.rings[2].solo = true;
    EXPECT_FALSE (m.ringAudible (m.rings[0]));
    EXPECT_TRUE (m.ringAudible (m.rings[2]));
    EXPECT_FALSE (m.centreAudible (m.centre));
    m.centre.solo = true;
    EXPECT_TRUE (m.centreAudible (m.centre));
    m.rings[2].mute = true;
    EXPECT_FALSE (m.ringAudible (m.rings[2]));

    RingModel c;
    c.centre.solo = true;
    EXPECT_TRUE (c.centreAudible (c.centre));
    EXPECT_FALSE (c.ringAudible (c.rings[1]));
    c.centre.mute = true;
    EXPECT_FALSE (c.centreAudible (c.centre));
}

TEST (RingModel, StutterSetupReplacesTheFiveFields)
{
    RingModel m;
    StutterSetup s;
    s.stutter.gate = 0.5f;
    s.stutterStart = 3;
    s.stutterAuto.enabled = true;
    s.stutterLatch = true;
    s.stutterRate = 6;
    // This field lies outside the setup, so setStutterSetup must leave it at 2.
    m.heldStutterDivision = 2;
    m.setStutterSetup (s);
    EXPECT_TRUE (m.stutterSetup() == s);
    EXPECT_FLOAT_EQ (m.stutter.gate, 0.5f);
    EXPECT_EQ (m.heldStutterDivision, 2);
}
