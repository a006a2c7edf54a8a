/*
 * Drives the sample preview state, its play button and its volume bar through direct calls, with a
 * fake in place of the code that makes the sound. SamplePreview asks for playback through
 * callbacks, and FakeOwner records those requests and supplies the position that each poll reads.
 * Most preview tests call poll() by hand, and one lets the timer do it through the message loop.
 * The volume bar tests pin the mapping between pixels, decibels and text, then the mouse, wheel
 * and key input built on it. The last test paints both controls into an image.
 */
#include "library/PreviewControls.h"
#include "library/SamplePreview.h"

#include "LibraryTestSupport.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

using zem::ui::PlayButton;
using zem::ui::SamplePreview;
using zem::ui::VolumeBar;

namespace
{

/** The owner's side, as fakes: records what the library asked for. */
struct FakeOwner
{
    juce::StringArray forward, reversed;
    int stops = 0;
    // Negative means there is no position to report, which a poll counts as a miss.
    double position = -1.0;
    int positionCalls = 0;
    std::vector<bool> playing;
    juce::StringArray rowRepaints;
    int waveRepaints = 0;

    // The lambdas capture this, so the fake has to stay at the same address while the preview can
    // still call them. Passing false leaves that callback empty, which is the condition two of the
    // tests need.
    void bind (SamplePreview& preview, bool withReverse = true, bool withPosition = true)
    {
        preview.onPreview = [this] (const juce::File& f) { forward.add (f.getFullPathName()); };
        if (withReverse)
            preview.onPreviewReversed = [this] (const juce::File& f) { reversed.add (f.getFullPathName()); };
        if (withPosition)
            preview.getPreviewPosition = [this] {
                ++positionCalls;
                return position;
            };
        preview.onStopPreview = [this] { ++stops; };
        preview.onPlayingChanged = [this] (bool p) { playing.push_back (p); };
        preview.repaintWaveArea = [this] { ++waveRepaints; };
        preview.repaintRowsOf = [this] (const juce::String& path) { rowRepaints.add (path); };
    }
};

class SamplePreviewTest : public ::testing::Test
{
protected:
    // Declared first so that JUCE is set up before the preview and its timer are created, and shut
    // down only after they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    SamplePreview preview;
    FakeOwner owner;
    juce::File kick { "/samples/kick.wav" };
    juce::File snare { "/samples/snare.wav" };
};

} // namespace

TEST_F (SamplePreviewTest, StartAsksTheOwnerAndShowsThePreview)
{
    owner.bind (preview);
    preview.start (kick, false);
    EXPECT_EQ (owner.forward, juce::StringArray (kick.getFullPathName()));
    EXPECT_TRUE (preview.isShown());
    EXPECT_TRUE (preview.isPolling());
    EXPECT_EQ (owner.playing, std::vector<bool> ({ true }));

    preview.start (snare, true); // replaces the running one, no stop in between
    EXPECT_EQ (owner.reversed, juce::StringArray (snare.getFullPathName()));
    EXPECT_TRUE (preview.isReversed());
    EXPECT_EQ (owner.stops, 0);
    // Starting snare over kick adds no second entry, because onPlayingChanged reports a change of
    // state and not each start.
    EXPECT_EQ (owner.playing.size(), 1u);
}

TEST_F (SamplePreviewTest, ReversedRequestPlaysForwardWithoutAReverseCallback)
{
    owner.bind (preview, false);
    preview.start (kick, true);
    EXPECT_FALSE (preview.isReversed());
    EXPECT_EQ (owner.forward.size(), 1);
}

TEST_F (SamplePreviewTest, ReversedPositionIsMirrored)
{
    owner.bind (preview);
    owner.position = 0.25;
    preview.start (kick, false);
    EXPECT_DOUBLE_EQ (preview.displayedPosition(), 0.25);
    preview.start (kick, true);
    // A reversed preview shows 1 - position, so 0.25 becomes 0.75.
    EXPECT_DOUBLE_EQ (preview.displayedPosition(), 0.75);
    owner.position = -1.0;
    // The negative marker must skip the mirroring; otherwise -1 would show as 2.
    EXPECT_DOUBLE_EQ (preview.displayedPosition(), -1.0);
}

TEST_F (SamplePreviewTest, TheFourthNegativeAnswerInARowEndsTheDisplay)
{
    owner.bind (preview);
    preview.start (kick, false);
    owner.position = -1.0;
    // Three misses are tolerated. The message loop is not run here, so the timer adds no polls of
    // its own and the count is exact.
    for (int i = 0; i < 3; ++i)
        preview.poll();
    EXPECT_TRUE (preview.isShown());
    owner.position = 0.5; // one good answer restarts the count
    preview.poll();
    EXPECT_EQ (preview.misses(), 0);
    owner.position = -1.0;
    // Six misses have been seen in total by the end of this loop, yet the preview is still shown
    // because the good answer split them into two runs of three.
    for (int i = 0; i < 3; ++i)
        preview.poll();
    EXPECT_TRUE (preview.isShown());
    preview.poll();
    EXPECT_FALSE (preview.isShown());
    EXPECT_FALSE (preview.isPolling());
    EXPECT_EQ (owner.playing, std::vector<bool> ({ true, false }));
    EXPECT_EQ (owner.stops, 0); // ran out by itself: the owner is not told to stop
    EXPECT_EQ (owner.rowRepaints[owner.rowRepaints.size() - 1], kick.getFullPathName()); // the playhead row is cleared
}

TEST_F (SamplePreviewTest, WithoutAPositionSourceThePreviewEndsAfterFourPolls)
{
    owner.bind (preview, true, false);
    preview.start (kick, false);
    EXPECT_EQ (preview.displayedPosition(), -1.0);
    for (int i = 0; i < 4; ++i)
        preview.poll();
    EXPECT_FALSE (preview.isShown());
}

TEST_F (SamplePreviewTest, TheTimerDrivesThePollAt30Ms)
{
    owner.bind (preview);
    owner.position = -1.0;
    preview.start (kick, false);
    // Nothing calls poll() directly here, so the display can end only if the message loop delivers
    // timer callbacks.
    ASSERT_TRUE (zem::test::pumpUntil ([&] { return ! preview.isShown(); }, 3000));
    EXPECT_FALSE (preview.isPolling());
}

TEST_F (SamplePreviewTest, PollRepaintsTheRowThatLostThePlayhead)
{
    owner.bind (preview);
    owner.position = 0.1;
    preview.start (kick, false);
    preview.poll();
    preview.start (snare, false);
    // Cleared after the second start so that only the last poll's rows are compared: the new
    // playhead row first, then the one it left. waveRepaints is not cleared, so its 2 covers the
    // whole test.
    owner.rowRepaints.clear();
    preview.poll();
    EXPECT_EQ (owner.rowRepaints, juce::StringArray (snare.getFullPathName(), kick.getFullPathName()));
    EXPECT_EQ (owner.waveRepaints, 2);
}

TEST_F (SamplePreviewTest, StopTellsTheOwnerAndTheTimerEndsOnItsNextTick)
{
    owner.bind (preview);
    owner.position = 0.3;
    preview.start (kick, false);
    preview.stop();
    EXPECT_EQ (owner.stops, 1);
    EXPECT_FALSE (preview.isShown());
    // stop() hides the preview at once but leaves the timer running; the next poll finds nothing
    // shown and ends it, without reporting a second change to false.
    EXPECT_TRUE (preview.isPolling());
    preview.poll();
    EXPECT_FALSE (preview.isPolling());
    EXPECT_EQ (owner.playing, std::vector<bool> ({ true, false }));
}

TEST_F (SamplePreviewTest, VolumeIsClampedToItsRange)
{
    EXPECT_EQ (preview.volumeDb(), -6.0f);
    preview.setVolumeDb (20.0f);
    EXPECT_EQ (preview.volumeDb(), 6.0f);
    preview.setVolumeDb (-100.0f);
    EXPECT_EQ (preview.volumeDb(), -60.0f);
}

TEST (PlayButton, TitleFollowsThePlayingFlag)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlayButton button;
    EXPECT_EQ (button.getName(), "Play");
    EXPECT_EQ (button.getTitle(), "Play");
    button.setPlaying (true);
    EXPECT_EQ (button.getTitle(), "Stop");
    button.setPlaying (false);
    EXPECT_EQ (button.getTitle(), "Play");
}

TEST (VolumeBar, FormatsDecibels)
{
    // CharPointer_UTF8 is needed because juce::String's plain char constructor expects ASCII only.
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    struct Case
    {
        float db;
        juce::String text;
    };
    // Values that round to zero lose their sign, so both 0.04 and -0.04 read "0.0 dB". Only the
    // bottom of the range gets the special text; -59.9 is still written as a number.
    const Case cases[] = { { 3.5f, "+3.5 dB" },      { -6.0f, minus + "6.0 dB" }, { 0.04f, "0.0 dB" },
                           { -0.04f, "0.0 dB" },    { 6.0f, "+6.0 dB" },         { 0.0f, "0.0 dB" },
                           { -60.0f, minus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e dB")) },
                           { -59.9f, minus + "59.9 dB" } };
    for (const auto& c : cases)
        EXPECT_EQ (VolumeBar::formatDb (c.db), c.text) << c.db;
}

class VolumeBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.setSize (58 + 6 + 300, 30); // usable length 300
        bar.onChange = [this] (float v) { changes.push_back (v); };
    }
    juce::ScopedJuceInitialiser_GUI gui;
    VolumeBar bar;
    std::vector<float> changes;
};

// The scale has two straight parts that meet at x 103. The first 100 pixels cover 36 dB (0.36 dB
// each) and the other 200 cover 30 dB (0.15 dB each), so -42, halfway through the lower part, sits
// at 3 + 50 = 53.
TEST_F (VolumeBarTest, ScaleHasMinusTwentyFourAtOneThird)
{
    EXPECT_FLOAT_EQ (bar.dbToX (-60.0f), 3.0f);
    EXPECT_FLOAT_EQ (bar.dbToX (-24.0f), 103.0f);
    EXPECT_FLOAT_EQ (bar.dbToX (6.0f), 303.0f);
    EXPECT_FLOAT_EQ (bar.dbToX (-42.0f), 53.0f);

    struct Case
    {
        float x, db;
    };
    // Positions beyond either end clamp. Inside, the result is rounded to half decibels: 106.4 is
    // 3.4 pixels past -24, giving -23.49, which becomes -23.5.
    for (const auto& c : { Case { 3.0f, -60.0f }, Case { 0.0f, -60.0f }, Case { 103.0f, -24.0f },
                           Case { 303.0f, 6.0f }, Case { 400.0f, 6.0f }, Case { 283.0f, 3.0f },
                           Case { 106.4f, -23.5f }, Case { 262.6f, 0.0f } /* -0.06 dB snaps to 0 */ })
    {
        // Neighbouring cases can expect the same value, so the bar is moved away first; a setFromX
        // that did nothing would then fail.
        bar.setValueDb (-30.0f, juce::dontSendNotification);
        bar.setFromX (c.x);
        EXPECT_EQ (bar.getValueDb(), c.db) << c.x;
    }
}

TEST_F (VolumeBarTest, DraggedValuesLandOnHalfDecibelSteps)
{
    // The 1.37 step gives raw values that mostly fall between half decibels, so the rounding is
    // really exercised.
    for (float x = 3.0f; x <= 303.0f; x += 1.37f)
    {
        bar.setFromX (x);
        const float v = bar.getValueDb();
        EXPECT_EQ (v * 2.0f, std::round (v * 2.0f)) << x;
    }
}

TEST_F (VolumeBarTest, MouseWheelAndKeysStepByOneDecibelWithinTheRange)
{
    // By position, x 50 would be about -43 dB; a double click ignores it and resets to 0.
    bar.mouseDoubleClick (zem::test::mouseAt (bar, { 50.0f, 15.0f }));
    EXPECT_EQ (bar.getValueDb(), 0.0f);
    EXPECT_EQ (VolumeBar::formatDb (bar.getValueDb()), "0.0 dB");

    bar.mouseDown (zem::test::mouseAt (bar, { 3.0f, 15.0f }));
    EXPECT_EQ (bar.getValueDb(), -60.0f);
    bar.mouseDrag (zem::test::mouseAt (bar, { 103.0f, 15.0f }));
    EXPECT_EQ (bar.getValueDb(), -24.0f);

    // Deltas of 0.2 and 0.3 both move the value by exactly 1 dB, so only the direction counts. The
    // two wheel axes work in opposite senses.
    bar.mouseWheelMove (zem::test::mouseAt (bar, {}), zem::test::wheel (0.0f, 0.2f));
    EXPECT_EQ (bar.getValueDb(), -23.0f);
    bar.mouseWheelMove (zem::test::mouseAt (bar, {}), zem::test::wheel (0.3f, 0.0f));
    EXPECT_EQ (bar.getValueDb(), -24.0f);

    bar.setValueDb (4.0f);
    // From 4 dB the first two presses reach 6 and the other two change nothing, yet keyPressed
    // still returns true, so a key at the limit counts as handled.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (bar.keyPressed (juce::KeyPress (i % 2 == 0 ? juce::KeyPress::upKey : juce::KeyPress::rightKey)));
    EXPECT_EQ (bar.getValueDb(), 6.0f);
    bar.setValueDb (-58.5f);
    // -58.5 goes to -59.5, and the next full step would pass the end, so it stops at -60.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (bar.keyPressed (juce::KeyPress (i % 2 == 0 ? juce::KeyPress::downKey : juce::KeyPress::leftKey)));
    EXPECT_EQ (bar.getValueDb(), -60.0f);
    // Returning false lets JUCE offer the key to other components.
    EXPECT_FALSE (bar.keyPressed (juce::KeyPress ('a')));

    // Every change is reported once; a silent set and a clamped no-op are not.
    const auto reported = changes.size();
    bar.setValueDb (1.0f, juce::dontSendNotification);
    // This call is not silent, but the bar already holds 1.0, so there is no change to report and
    // the last reported value stays the -60 from the keys.
    bar.setValueDb (1.0f);
    EXPECT_EQ (changes.size(), reported);
    EXPECT_EQ (changes.back(), -60.0f);
}

TEST (PreviewControls, Picture)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
    PlayButton idle, playing;
    playing.setPlaying (true);
    VolumeBar bars[3];
    const float values[] = { -6.0f, -60.0f, 6.0f };
    juce::Image image (juce::Image::ARGB, 300, 150, true);
    juce::Graphics g (image);
    g.fillAll (zem::ui::activeLegacyColours().shellWindow);
    for (auto [button, x] : { std::pair { &idle, 10 }, std::pair { &playing, 50 } })
    {
        button->setBounds (x, 10, 30, 30);
        // setOrigin is relative to the current origin, so it must be undone after each control;
        // otherwise the second button would be drawn at 60, 20 instead of 50, 10.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (x, 10);
        button->paintEntireComponent (g, true);
    }
    for (int i = 0; i < 3; ++i)
    {
        // Rows 28 high at a spacing of 32 leave 4 pixels between bars, and the last ends at 142,
        // inside the 150 pixel image.
        bars[i].setBounds (10, 50 + i * 32, 280, 28);
        bars[i].setValueDb (values[i], juce::dontSendNotification);
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (10, 50 + i * 32);
        bars[i].paintEntireComponent (g, true);
    }
    zem::test::writePicture (image, "preview_controls");
}
