#include "cards/ReverbCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using zem::ui::ReverbCard;

namespace
{
std::unique_ptr<zem::dsp::PlateReverb> reverbAt24k()
{
    auto r = zem::dsp::PlateReverb::create();
    r->prepare (ReverbCard::analysisRate);
    return r;
}

float largest (const std::vector<float>& v) { return *std::max_element (v.begin(), v.end()); }

const ReverbCard::Params defaults { 60.0, 2.5, 20.0, 7000.0, 120.0 };
} // namespace

TEST (ReverbAnalysis, HasItsDimensionsAndIsNormalisedToTheLoudest)
{
    auto reverb = reverbAt24k();
    const auto a = ReverbCard::analyse (*reverb, defaults, 3.145f);
    EXPECT_EQ (a.params, defaults);
    EXPECT_FLOAT_EQ (a.seconds, 3.145f);
    ASSERT_EQ (a.leftDb.size(), 240u);
    ASSERT_EQ (a.rightDb.size(), 240u);
    ASSERT_EQ (a.brightness.size(), 240u);
    ASSERT_EQ (a.spectra.size(), 24u);
    for (const auto& row : a.spectra)
        ASSERT_EQ (row.size(), 56u);

    // The loudest column of both sides is 0 dB; the tail has fallen by far more than 40 dB.
    EXPECT_FLOAT_EQ (std::max (largest (a.leftDb), largest (a.rightDb)), 0.0f);
    EXPECT_LT (a.leftDb.back(), -40.0f);
    EXPECT_LT (a.rightDb.back(), -40.0f);
    for (const auto b : a.brightness)
    {
        EXPECT_GE (b, 0.0f);
        EXPECT_LE (b, 1.0f);
    }
    float loudestBand = -1000.0f;
    for (const auto& row : a.spectra)
        loudestBand = std::max (loudestBand, largest (row));
    EXPECT_LE (loudestBand, 0.0f); // smoothing can only lower the peak
    EXPECT_GT (loudestBand, -6.0f);
}

TEST (ReverbAnalysis, IsAPureFunctionOfItsArguments)
{
    auto first = reverbAt24k(), second = reverbAt24k();
    const ReverbCard::Params p { 35.0, 1.2, 80.0, 3000.0, 300.0 };
    const auto a = ReverbCard::analyse (*first, p, 2.0f);
    (void) ReverbCard::analyse (*first, defaults, 5.0f); // leaves nothing behind in the reverb
    const auto b = ReverbCard::analyse (*first, p, 2.0f);
    const auto c = ReverbCard::analyse (*second, p, 2.0f);
    for (const auto* other : { &b, &c })
    {
        EXPECT_EQ (a.leftDb, other->leftDb);
        EXPECT_EQ (a.rightDb, other->rightDb);
        EXPECT_EQ (a.brightness, other->brightness);
        EXPECT_EQ (a.spectra, other->spectra);
    }
}

TEST (ReverbAnalysis, ColumnsSpanTheDurationSoThePreDelayIsSilent)
{
    // 200 ms of pre-delay over T = 1.5 s: columns are 150 samples (6.25 ms), so the first 32 hear nothing.
    auto reverb = reverbAt24k();
    const auto a = ReverbCard::analyse (*reverb, { 60.0, 0.3, 200.0, 7000.0, 120.0 }, 1.5f);
    for (int i = 0; i < 31; ++i)
        EXPECT_LT (a.leftDb[(size_t) i], -100.0f) << "column " << i;
    EXPECT_GT (*std::max_element (a.leftDb.begin() + 32, a.leftDb.begin() + 60), -20.0f);

    // The same settings over 14 s: 1400-sample columns, the pre-delay falls inside the first four.
    const auto wide = ReverbCard::analyse (*reverb, { 60.0, 0.3, 200.0, 7000.0, 120.0 }, 14.0f);
    EXPECT_LT (wide.leftDb[0], -100.0f);
    EXPECT_GT (wide.leftDb[4], -20.0f);
}

TEST (ReverbAnalysis, FramesBeyondTheRenderAreSilentRows)
{
    // Decay 0.3 s over 1.5 s renders 2048 + 36,000 samples; frames from 1.6 s on see only zeros
    // (-140 dB before normalisation), so those rows are flat and equal.
    auto reverb = reverbAt24k();
    const auto a = ReverbCard::analyse (*reverb, { 60.0, 0.3, 0.0, 7000.0, 120.0 }, 1.5f);
    const auto& last = a.spectra.back();
    for (const auto level : last)
        EXPECT_FLOAT_EQ (level, last.front());
    EXPECT_EQ (a.spectra[22], last);
    EXPECT_LT (last.front(), -60.0f);
    EXPECT_GT (largest (a.spectra.front()), last.front() + 40.0f);
}

TEST (ReverbAnalysis, DampingDarkensTheTail)
{
    auto reverb = reverbAt24k();
    const auto bright = ReverbCard::analyse (*reverb, { 60.0, 2.5, 20.0, 20000.0, 120.0 }, 3.145f);
    const auto dark = ReverbCard::analyse (*reverb, { 60.0, 2.5, 20.0, 1000.0, 120.0 }, 3.145f);
    EXPECT_GT (bright.brightness[120], dark.brightness[120] + 0.05f);
}

TEST (ReverbAnalysis, LongestSettingsAndOddDurationsStayBounded)
{
    auto reverb = reverbAt24k();
    const auto a = ReverbCard::analyse (*reverb, { 100.0, 20.0, 250.0, 20000.0, 20.0 }, 14.0f);
    EXPECT_EQ (a.leftDb.size(), 240u);
    EXPECT_FLOAT_EQ (std::max (largest (a.leftDb), largest (a.rightDb)), 0.0f);

    // A duration outside 0..20 s (never asked by the card) is taken within it.
    for (const float t : { -1.0f, std::nanf (""), 0.0f })
    {
        const auto b = ReverbCard::analyse (*reverb, defaults, t);
        EXPECT_EQ (b.seconds, 0.0f);
        EXPECT_EQ (b.leftDb.size(), 240u);
        for (const auto v : b.leftDb)
            EXPECT_TRUE (std::isfinite (v));
    }
}
