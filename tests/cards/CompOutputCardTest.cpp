/*
 * Drives CompOutputCard by setting its controls, feeding it levels and stepping its clock by hand,
 * then reads back its members or its rendered pixels. Levels travel in two stages: setLevels
 * stores cleaned targets, and advance eases the smoothed values towards them and writes the
 * results into two ring histories. The fixture counts onChange calls, which separates reporting
 * changes from silent ones. Button clicks need drainMessages before their effect can be read, and
 * hiding a control takes effect on the layout at the next resize.
 */
#include "cards/CompOutputCard.h"
#include "dsp/MasterMeterSnapshot.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>
#include <limits>

using namespace zem::ui;

namespace
{
struct CompOutputCardTest : zem::ui::test::WidgetTest
{
    CompOutputCard card;
    int changes = 0;

    CompOutputCardTest() { card.onChange = [this] { ++changes; }; }

    /** Ticks of 60 ms from a clock starting at 0. */
    void run (int ticks)
    {
        // Stepping from the card's own lastTickMs keeps one continuous clock, so a second run
        // carries on where the first stopped.
        for (int i = 0; i < ticks; ++i)
            card.advance (card.lastTickMs + 60.0);
    }
};
} // namespace

TEST_F (CompOutputCardTest, BuiltStateAndLayout)
{
    EXPECT_EQ (card.getWidth(), 440);
    EXPECT_EQ (card.getHeight(), 420);
    EXPECT_EQ (card.orderNumber, 4);
    EXPECT_FALSE (card.autoGainSwitch.getToggleState());
    EXPECT_EQ (card.outputKnob.getValueText(), "0.0 dB");
    EXPECT_EQ (card.widthKnob.getValueText(), "100%");
    EXPECT_EQ (card.ceilingKnob.getValueText(), "-0.3 dB");
    card.outputKnob.setValue (1.5, false);
    EXPECT_EQ (card.outputKnob.getValueText(), "+1.5 dB");
    EXPECT_EQ (card.waveformCount, 0);
    // Unused history slots must read as silence; zeros would stand for a loud 0 dB.
    for (float v : card.inputHistory)
        ASSERT_EQ (v, -60.0f);

    EXPECT_EQ (card.meterArea, juce::Rectangle<int> (14, 54, 412, 248));
    EXPECT_EQ (card.autoGainSwitch.getRight(), 426);
    EXPECT_EQ (card.autoGainSwitch.getY(), 17);
    EXPECT_EQ (card.autoGainSwitch.getHeight(), 24);
    // The 412-pixel row splits into slots of 137, 137 and 138. A 72-pixel knob centred in each
    // starts at 14 + 32 = 46, 14 + 137 + 32 = 183 and 14 + 274 + 33 = 321.
    EXPECT_EQ (card.outputKnob.getBounds(), juce::Rectangle<int> (46, 314, 72, 92));
    EXPECT_EQ (card.widthKnob.getBounds(), juce::Rectangle<int> (183, 314, 72, 92));
    EXPECT_EQ (card.ceilingKnob.getBounds(), juce::Rectangle<int> (321, 314, 72, 92));

    // Width hidden: two knobs share the row. Short cards give a 60-pixel picture.
    card.widthKnob.setVisible (false);
    // The 132 pixels below the heading go to a 60-pixel picture, a 12-pixel gap and the 60 that
    // remain for the knobs, which are 92 high on the full card.
    card.setSize (440, 200); // inner height 172, R = 132
    EXPECT_EQ (card.meterArea, juce::Rectangle<int> (14, 54, 412, 60));
    EXPECT_EQ (card.outputKnob.getBounds(), juce::Rectangle<int> (14 + 67, 126, 72, 60));
    // The two 14-pixel margins alone exceed 20 pixels, so the area has to come out empty rather
    // than negative.
    card.setSize (20, 20);
    EXPECT_TRUE (card.meterArea.isEmpty());
}

TEST_F (CompOutputCardTest, LevelsSmoothWithAThreeTenthsSecondConstant)
{
    card.setLevels (-10.0f, -4.0f, -3.0f);
    EXPECT_EQ (card.smoothedInput, -60.0f); // only stored
    run (5); // 0.3 s
    // Each 60 ms tick scales the distance to the target by exp (-0.2), and five of them make exp
    // (-1). The input therefore ends at -10 - 50 / e, about -28.4 dB, and the output at about
    // -24.6 dB.
    EXPECT_NEAR (card.smoothedInput, -10.0f - 50.0f / std::exp (1.0f), 1.0e-3f);
    EXPECT_NEAR (card.smoothedOutput, -4.0f - 56.0f / std::exp (1.0f), 1.0e-3f);
    // The index names the next slot to write, so the newest entry is one behind it, and it holds
    // the value after that tick's smoothing.
    EXPECT_EQ (card.historyWriteIndex, 5);
    EXPECT_EQ (card.inputHistory[4], card.smoothedInput);
    EXPECT_EQ (card.outputHistory[4], card.smoothedOutput);

    // A one-second gap counts as 0.1 s; a clock going backwards as none.
    const float before = card.smoothedInput;
    card.advance (card.lastTickMs + 1000.0);
    EXPECT_NEAR (card.smoothedInput, -10.0f + (before + 10.0f) * std::exp (-0.1f / 0.3f), 1.0e-3f);
    const float held = card.smoothedInput;
    card.advance (card.lastTickMs - 500.0);
    EXPECT_EQ (card.smoothedInput, held);
}

TEST_F (CompOutputCardTest, HistoryWrapsAfterFourHundredEightyTicks)
{
    for (int i = 0; i < CompOutputCard::historyLength; ++i)
    {
        // The falling input gives the slots different values, from 0 down towards -48 dB, so a
        // stale slot 0 would not pass for a fresh one.
        card.setLevels ((float) -i / 10.0f, 0.0f, -60.0f);
        card.advance (card.lastTickMs + 60.0);
    }
    EXPECT_EQ (card.historyWriteIndex, 0); // slot 0 is the oldest again
    card.advance (card.lastTickMs + 60.0);
    EXPECT_EQ (card.historyWriteIndex, 1);
    EXPECT_EQ (card.inputHistory[0], card.smoothedInput);
}

TEST_F (CompOutputCardTest, NonFiniteLevelsNeverReachTheHistory)
{
    // Even plus infinity becomes -120 dB, so a broken reading counts as silence and not as a loud
    // peak.
    card.setLevels (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity());
    EXPECT_EQ (card.inputLevel, -120.0f);
    EXPECT_EQ (card.outputLevel, -120.0f);
    EXPECT_EQ (card.peakLevel, -120.0f);
    run (20);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (std::isfinite (card.inputHistory[(size_t) i]) && std::isfinite (card.outputHistory[(size_t) i]));
}

TEST_F (CompOutputCardTest, LimitLampAndLevelScale)
{
    struct Case
    {
        float peak, ceiling;
        bool lit;
    };
    // The lamp comes on slightly before the ceiling is reached: 0.5 dB below lights it, 0.7 dB
    // below does not, and a peak above the ceiling does.
    for (const auto& c : { Case { -0.8f, -0.3f, true }, Case { -1.0f, -0.3f, false }, Case { -5.0f, -6.0f, true } })
    {
        card.ceilingKnob.setValue (c.ceiling, false);
        card.setLevels (-20.0f, -20.0f, c.peak);
        EXPECT_EQ (card.isLimiting(), c.lit) << c.peak;
    }
    EXPECT_EQ (CompOutputCard::levelFraction (-60.0f), 0.0f);
    // The 36 dB from -60 to -24 fill the lower half and the 27 dB up to +3 the upper half, which
    // gives loud levels more room per dB.
    EXPECT_EQ (CompOutputCard::levelFraction (-24.0f), 0.5f);
    EXPECT_EQ (CompOutputCard::levelFraction (3.0f), 1.0f);
}

TEST_F (CompOutputCardTest, UserChangesReport)
{
    card.outputKnob.setValue (2.0, true);
    card.ceilingKnob.setValue (-1.0, true);
    card.autoGainSwitch.triggerClick();
    drainMessages(); // clicks arrive as messages
    EXPECT_EQ (changes, 3);
    // With false as the second argument the knob moves without reporting, so the count stays at 3.
    card.outputKnob.setValue (0.0, false);
    EXPECT_EQ (changes, 3);
}

TEST_F (CompOutputCardTest, NarrowPictureShowsOnlyItsFrameAndLowOneTheWaveform)
{
    // Setting the area directly bypasses the layout. It lasts as long as nothing resizes the card
    // before the render.
    card.meterArea = { 14, 54, 150, 200 }; // inner width 126
    card.setLevels (-6.0f, -3.0f, -1.0f);
    run (50);
    auto image = render (card);
    for (int x = 20; x < 160; x += 7)
        EXPECT_PIXEL (image, x, 150, colours().shellElevated);
    EXPECT_PIXEL (image, 60, 100, colours().shellElevated);

    card.meterArea = { 14, 54, 412, 100 }; // inner 388 x 80: the low picture
    std::vector<float> samples (1024);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.9f * std::sin ((float) i * 0.05f);
    card.pushWaveform (samples.data(), (int) samples.size());
    image = render (card);
    const int panelX = 14 + 12 + 388 - 118; // the waveform panel at the right, 118 wide
    // A pixel just inside the panel's corner has the panel's own fill, which differs from the
    // shellElevated picture around it.
    EXPECT_PIXEL (image, panelX + 2, 54 + 10 + 2, colours().shellCard);
    card.pushWaveform (nullptr, 0);
    EXPECT_EQ (card.waveformCount, 0);
}

TEST_F (CompOutputCardTest, PicturesWithLiveLevels)
{
    juce::Component parent;
    ZemLookAndFeel look;
    card.orderNumber = 3;
    parent.setSize (card.getWidth(), card.getHeight());
    parent.addAndMakeVisible (card);
    parent.setLookAndFeel (&look);

    // A song-like run of meter snapshots: the output rides 3 dB over the input and peaks near the ceiling.
    std::vector<float> samples (1024);
    // 600 ticks exceed the history length, so the picture also covers a ring that has wrapped.
    for (int t = 0; t < 600; ++t)
    {
        zem::dsp::MasterMeterSnapshot snap;
        const float phrase = std::sin ((float) t * 0.031f) * 6.0f + std::sin ((float) t * 0.17f) * 2.0f;
        snap.inputLevel = -18.0f + phrase;
        snap.outputLevel = snap.inputLevel + 3.0f;
        snap.peak = t % 90 < 20 ? -0.5f : -4.0f;
        card.setLevels (snap.inputLevel, snap.outputLevel, snap.peak);
        card.advance (card.lastTickMs + 60.0);
    }
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.8f * std::sin ((float) i * 0.06f) * std::sin ((float) i * 0.004f) + 0.15f * std::sin ((float) i * 0.9f);
    card.pushWaveform (samples.data(), (int) samples.size());
    // The loop ends at t = 599, where 599 % 90 = 59 selects the -4 dB peak and leaves the lamp
    // dark. This call changes the peak and keeps both levels.
    card.setLevels (card.inputLevel, card.outputLevel, -0.4f); // a peak at the ceiling lights "Limit"
    card.autoGainSwitch.setToggleState (true, juce::dontSendNotification);
    savePicture (render (parent), "comp_output_card_full");

    card.setSize (440, 250);
    parent.setSize (440, 250);
    card.widthKnob.setVisible (false);
    // The knob was hidden after setSize had already laid out three knobs, so the row must be laid
    // out again for two.
    card.resized();
    savePicture (render (parent), "comp_output_card_low");
    // The look is a local and dies before the parent does, so it is detached first.
    parent.setLookAndFeel (nullptr);
}
