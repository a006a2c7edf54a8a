// The pad grid headless: layout, hit zones, gestures and drops through
// synthetic events, flash decay by calling the timer, and painted pixels.
#include "view/DrumPadWidget.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/Profiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using zem::ui::test::WidgetTest;

namespace
{

// Each callback of the grid writes one line to the log, so a test can check which callbacks fired,
// their arguments and their order in one comparison. Events go straight to the mouse handlers,
// without a window on screen.
class DrumPadWidgetTest : public WidgetTest
{
protected:
    DrumPadWidgetTest()
    {
        grid.setSize (560, 460);
        grid.onPadPressed = [this] (int p) { log.push_back ("press " + juce::String (p)); };
        grid.onPadReleased = [this] (int p) { log.push_back ("release " + juce::String (p)); };
        grid.onPadSelected = [this] (int p) { log.push_back ("select " + juce::String (p)); };
        grid.onPadMuteChanged = [this] (int p, bool m) { log.push_back ("mute " + juce::String (p) + " " + (m ? "on" : "off")); };
        grid.onPadSoloChanged = [this] (int p, bool s) { log.push_back ("solo " + juce::String (p) + " " + (s ? "on" : "off")); };
        grid.onRingMarkerChanged = [this] (int p, int r, int s) {
            log.push_back ("ring " + juce::String (p) + " " + juce::String (r) + " " + juce::String (s));
        };
        grid.onSampleDropped = [this] (int p, const juce::File& f) { log.push_back ("drop " + juce::String (p) + " " + f.getFullPathName()); };
        grid.onPadSwap = [this] (int a, int b) { log.push_back ("swap " + juce::String (a) + " " + juce::String (b)); };
    }

    juce::Point<int> bodyOf (int pad) const
    {
        // Left of the name, below the markers, above the corners: plain pad body.
        const auto r = grid.padBounds[(size_t) pad];
        return { r.getX() + 4, r.getCentreY() };
    }

    void down (juce::Point<int> at) { grid.mouseDown (mouse (grid, at.toFloat(), left())); }
    // The press point goes along with each drag event, so the grid can tell how far the mouse has
    // moved from it.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        grid.mouseDrag (mouse (grid, to.toFloat(), left(), from.toFloat(), true));
    }
    // No button is held any more at the release, hence the empty modifiers.
    void up (juce::Point<int> from, juce::Point<int> at) { grid.mouseUp (mouse (grid, at.toFloat(), {}, from.toFloat(), true)); }

    /** Press, drag through the points, release at the last. */
    void gesture (juce::Point<int> from, std::vector<juce::Point<int>> path)
    {
        down (from);
        for (auto p : path)
            drag (from, p);
        // An empty path makes a plain click, released where it was pressed.
        up (from, path.empty() ? from : path.back());
    }

    // Hands over the log and empties it, so each check sees just the events since the last one.
    std::vector<juce::String> takeLog() { return std::exchange (log, {}); }

    DrumPadWidget grid;
    std::vector<juce::String> log;
};

using Strings = std::vector<juce::String>;

} // namespace

TEST_F (DrumPadWidgetTest, StartsWithTheDefaultNamesAndNoGesture)
{
    EXPECT_EQ (grid.pads[0].name, "Kick");
    EXPECT_EQ (grid.pads[9].name, "Lo Tom 2");
    EXPECT_EQ (grid.pads[15].name, "Crash 2");
    EXPECT_EQ (grid.selectedPad, 0);
    EXPECT_EQ (grid.hoverPad, -1);
    EXPECT_EQ (grid.pressedPad, -1);
    EXPECT_EQ (grid.dragSourcePad, -1);
    EXPECT_FALSE (grid.dropsEnabled);
    EXPECT_FALSE (grid.padDragEnabled);
    EXPECT_TRUE (grid.isOpaque());
    EXPECT_FALSE (grid.getWantsKeyboardFocus());
}

TEST_F (DrumPadWidgetTest, LaysOutFourRowsFromTheBottomWithTheRemainderInTheBottomRow)
{
    grid.setSize (401, 303); // W 389, H 291: cells 97 x 72, three pixels of remainder
    // A column starts at 6 + c * 97 + 3 and a pad is 97 - 6 = 91 wide, so pad 15 sits at 6 + 291 +
    // 3 = 300. Rows count from the bottom: pads 12 to 15 are on top.
    EXPECT_EQ (grid.padBounds[12], juce::Rectangle<int> (9, 9, 91, 66));    // top left
    EXPECT_EQ (grid.padBounds[15], juce::Rectangle<int> (300, 9, 91, 66));  // top right
    EXPECT_EQ (grid.padBounds[4], juce::Rectangle<int> (9, 153, 91, 66));
    EXPECT_EQ (grid.padBounds[0], juce::Rectangle<int> (9, 225, 91, 72));   // bottom row is taller
    // The bottom row runs down to the outer margin: 225 + 72 = 297. The other rows leave a gutter
    // of six pixels, as 153 + 66 = 219 and the bottom row starts at 225.
    EXPECT_EQ (grid.padBounds[3].getBottom(), 303 - 6);

    EXPECT_EQ (grid.padAt ({ 10, 10 }), 12);
    EXPECT_EQ (grid.padAt ({ 300, 296 }), 3);
    EXPECT_EQ (grid.padAt ({ 100, 100 }), -1); // the 6-pixel gutter between columns
    EXPECT_EQ (grid.padAt ({ 5, 5 }), -1);
}

TEST_F (DrumPadWidgetTest, TinyGridsGiveEmptyPadsWithoutNegativeSizes)
{
    grid.setSize (39, 20); // cellW 6, cellH 2
    // The width is 6 - 6 = 0, and in the upper rows the height would be 2 - 6 = -4, which is held
    // at 0.
    for (const auto& r : grid.padBounds)
    {
        EXPECT_EQ (r.getWidth(), 0);
        EXPECT_EQ (r.getHeight(), 0);
    }
    // The bottom row would start at 6 + 3 * 2 + 3 = 15, past the end at 14.
    EXPECT_EQ (grid.padBounds[0].getY(), 6 + 8); // top capped at y + 6 + H
    grid.setSize (0, 0);
    EXPECT_EQ (grid.padAt ({ 0, 0 }), -1);
    (void) render (grid); // paints without fault
}

TEST_F (DrumPadWidgetTest, MarkerSizeAndGapFollowThePadWidth)
{
    // The row of four markers and three gaps is centred on the pad. The sizes fit 16 percent of
    // the width held within 16 to 26: 125 gives 20, and 200 gets 26 instead of 32. At width 48 the
    // row is 73 wide, so left0 is 24 - 36 = -12, outside the pad.
    struct Case { int width, size, gap, left0; };
    for (const auto& c : { Case { 48, 16, 3, 24 - (9 + 64) / 2 }, Case { 100, 16, 3, 50 - (9 + 64) / 2 },
                           Case { 125, 20, 3, 62 - (9 + 80) / 2 }, Case { 150, 24, 4, 75 - (12 + 96) / 2 },
                           Case { 200, 26, 4, 100 - (12 + 104) / 2 } })
    {
        const auto m = DrumPadWidget::markerLayout ({ 0, 10, c.width, 80 });
        EXPECT_EQ (m.size, c.size) << c.width;
        EXPECT_EQ (m.gap, c.gap) << c.width;
        EXPECT_EQ (m.left0, c.left0) << c.width;
        EXPECT_EQ (m.top, 15);
    }
}

TEST_F (DrumPadWidgetTest, ABodyClickSelectsFlashesAndPlays)
{
    down (bodyOf (6));
    // Selection is reported before the press, so an owner has the pad selected by the time it
    // plays.
    EXPECT_EQ (takeLog(), (Strings { "select 6", "press 6" }));
    EXPECT_EQ (grid.selectedPad, 6);
    EXPECT_EQ (grid.pressedPad, 6);
    EXPECT_FLOAT_EQ (grid.pads[6].flash, 1.0f);
    EXPECT_TRUE (grid.isTimerRunning());
    up (bodyOf (6), bodyOf (6));
    EXPECT_EQ (takeLog(), (Strings { "release 6" }));
    EXPECT_EQ (grid.pressedPad, -1);

    down (bodyOf (6)); // already selected: played only
    EXPECT_EQ (takeLog(), (Strings { "press 6" }));

    down ({ 2, 2 }); // outside every pad
    EXPECT_TRUE (takeLog().empty());
    EXPECT_EQ (grid.pressedPad, -1);
}

TEST_F (DrumPadWidgetTest, CornersToggleOnlyTheirFlag)
{
    const auto r = grid.padBounds[5];
    // A click in a corner stops at the flag: the pad is neither selected nor played, and does not
    // flash.
    down (DrumPadWidget::soloCorner (r).getCentre());
    EXPECT_EQ (takeLog(), (Strings { "solo 5 on" }));
    EXPECT_TRUE (grid.pads[5].soloed);
    EXPECT_FALSE (grid.pads[5].muted);
    EXPECT_EQ (grid.selectedPad, 0);
    EXPECT_EQ (grid.pressedPad, -1);
    EXPECT_FLOAT_EQ (grid.pads[5].flash, 0.0f);

    down (DrumPadWidget::muteCorner (r).getCentre());
    down (DrumPadWidget::muteCorner (r).getCentre());
    EXPECT_EQ (takeLog(), (Strings { "mute 5 on", "mute 5 off" }));

    grid.setPadMuted (5, true); // setters never report
    grid.setPadSoloed (5, false);
    EXPECT_TRUE (takeLog().empty());
    EXPECT_TRUE (grid.pads[5].muted);
}

TEST_F (DrumPadWidgetTest, MarkerClicksReportTheNextStateTheOwnerApplies)
{
    const auto m = DrumPadWidget::markerLayout (grid.padBounds[2]);
    // The centre of the second marker: one marker and one gap to the right of the first, then half
    // a marker.
    const juce::Point<int> marker1 { m.left0 + (m.size + m.gap) + m.size / 2, m.top + m.size / 2 };

    for (int i = 0; i < 3; ++i)
        down (marker1); // nobody applies the report: the same state each time
    EXPECT_EQ (takeLog(), (Strings { "ring 2 1 1", "ring 2 1 1", "ring 2 1 1" }));

    // Plays the owner, which turns the reported state into masks: for ring 1 the bit is 2, so
    // state 1 gives masks 2 and 0, state 2 gives 0 and 2, and state 0 clears both. The grid works
    // out the next state from these masks, which is why the cycle moves on only now.
    grid.onRingMarkerChanged = [this] (int p, int r, int s) {
        log.push_back (juce::String (s));
        const auto bit = 1 << r;
        const auto ring = (grid.pads[(size_t) p].ringMask & ~bit) | (s == 1 ? bit : 0);
        const auto invert = (grid.pads[(size_t) p].invertMask & ~bit) | (s == 2 ? bit : 0);
        grid.setPadRouting (p, ring, invert);
    };
    for (int i = 0; i < 3; ++i)
        down (marker1);
    EXPECT_EQ (takeLog(), (Strings { "1", "2", "0" }));
    EXPECT_EQ (grid.selectedPad, 0); // a marker click neither selects nor plays
}

TEST_F (DrumPadWidgetTest, MarkerHitZonesShareTheGapsBetweenMarkers)
{
    grid.setSize (4 * 206 + 12, 460); // pads 200 wide: markers 26, gap 4
    grid.onRingMarkerChanged = [this] (int, int r, int) { log.push_back ("ring " + juce::String (r)); };
    grid.onPadPressed = [this] (int) { log.push_back ("body"); };
    // Cleared so that a body click logs one entry; an empty callback is allowed.
    grid.onPadSelected = nullptr;
    const auto m = DrumPadWidget::markerLayout (grid.padBounds[12]);
    // The offsets below hold for 26-pixel markers with 4-pixel gaps, so another size ends the test
    // here.
    ASSERT_EQ (m.size, 26);
    const int y = m.top + 3;
    // Each marker owns half of the gap on either side: zone r runs from left0 + 30r - 2 to left0 +
    // 30r + 27, so offset 28 belongs to ring 1. Outside the first and last zone, and right below
    // the markers, a click hits the body.
    struct Case { juce::Point<int> at; const char* expected; };
    for (const auto& c : { Case { { m.left0 - 3, y }, "body" }, Case { { m.left0 - 2, y }, "ring 0" },
                           Case { { m.left0 + 27, y }, "ring 0" }, Case { { m.left0 + 28, y }, "ring 1" },
                           Case { { m.left0 + 3 * 30 + 27, y }, "ring 3" }, Case { { m.left0 + 3 * 30 + 28, y }, "body" },
                           Case { { m.left0 + 5, m.top + m.size }, "body" } })
    {
        down (c.at);
        EXPECT_EQ (takeLog(), (Strings { c.expected })) << c.at.toString();
    }
}

TEST_F (DrumPadWidgetTest, RoutingKeepsFourBitsAndSettersIgnoreOtherPads)
{
    // Only bits 0 to 3 stand for rings: 0x1F keeps 0xF, while 0x30 has none of them and becomes 0.
    grid.setPadRouting (4, 0x1F, 0x30);
    EXPECT_EQ (grid.pads[4].ringMask, 0xF);
    EXPECT_EQ (grid.pads[4].invertMask, 0x0);

    // Pads are numbered 0 to 15. The setters drop other numbers, so nothing changes and flashPad
    // does not start the timer.
    grid.setPadName (16, "x");
    grid.setPadLoaded (-1, true);
    grid.setPadRouting (99, 1, 1);
    grid.flashPad (16);
    grid.setSelectedPad (16);
    EXPECT_EQ (grid.selectedPad, 0);
    EXPECT_FALSE (grid.isTimerRunning());
    grid.setSelectedPad (9);
    EXPECT_EQ (grid.selectedPad, 9);
    EXPECT_TRUE (takeLog().empty());
}

TEST_F (DrumPadWidgetTest, AFlashDecaysOverEightTicksAndThenStopsTheTimer)
{
    grid.flashPad (3);
    // Transparent stands for a flash without a colour of its own.
    EXPECT_TRUE (grid.pads[3].flashColour.isTransparent());
    EXPECT_TRUE (grid.isTimerRunning());
    EXPECT_EQ (grid.getTimerInterval(), 33);
    for (int tick = 1; tick <= 4; ++tick)
        grid.timerCallback();
    grid.flashPadWithColour (8, juce::Colours::red); // a later hit keeps the timer going
    EXPECT_EQ (grid.pads[8].flashColour, juce::Colours::red);
    for (int tick = 5; tick <= 7; ++tick)
        grid.timerCallback();
    // Each tick takes 0.14: after seven ticks 0.02 is left, and the eighth would reach -0.12 but
    // stops at 0.
    EXPECT_NEAR (grid.pads[3].flash, 1.0f - 7 * 0.14f, 1e-5f);
    grid.timerCallback();
    EXPECT_EQ (grid.pads[3].flash, 0.0f);
    EXPECT_TRUE (grid.isTimerRunning());
    // Pad 8 was lit after tick 4, so it has had four ticks by now. Three more leave it 0.02; the
    // next one ends it and, with no flash left, the timer.
    for (int tick = 0; tick < 3; ++tick)
        grid.timerCallback();
    EXPECT_GT (grid.pads[8].flash, 0.0f);
    grid.timerCallback();
    EXPECT_EQ (grid.pads[8].flash, 0.0f);
    EXPECT_FALSE (grid.isTimerRunning());
}

TEST_F (DrumPadWidgetTest, PadDragSwapsOnlyWhenReleasedOverAnotherPad)
{
    grid.padDragEnabled = true;
    const auto from = bodyOf (2);
    // Three pixels past the right edge is the middle of the six-pixel gutter, where padAt finds no
    // pad.
    const auto gutter = juce::Point<int> (grid.padBounds[2].getRight() + 3, from.y);
    struct Case { const char* name; std::vector<juce::Point<int>> path; Strings expected; };
    // The release is reported in each case, and before a swap, so the owner sees the press ended
    // before the pads change places.
    const std::vector<Case> cases {
        { "five pixels", { from + juce::Point<int> (5, 0) }, { "release 2" } },
        { "onto pad 9", { from + juce::Point<int> (10, 0), bodyOf (9) }, { "release 2", "swap 2 9" } },
        { "back onto itself", { bodyOf (9), from + juce::Point<int> (1, 0) }, { "release 2" } },
        { "between pads", { from + juce::Point<int> (10, 0), gutter }, { "release 2" } },
        { "outside the grid", { from + juce::Point<int> (10, 0), { 900, 900 } }, { "release 2" } },
    };
    for (const auto& c : cases)
    {
        gesture (from, c.path);
        auto events = takeLog();
        // Only the first gesture selects pad 2, since it stays selected for the others; without
        // this filter the first case would need a longer list.
        events.erase (std::remove_if (events.begin(), events.end(), [] (auto& s) { return s.startsWith ("press") || s.startsWith ("select"); }),
                      events.end());
        EXPECT_EQ (events, c.expected) << c.name;
        EXPECT_EQ (grid.dragSourcePad, -1) << c.name;
        EXPECT_EQ (grid.hoverPad, -1) << c.name;
        EXPECT_EQ (grid.pressedPad, -1) << c.name;
    }

    down (from); // mid-drag state: source, hover and position follow the mouse
    drag (from, bodyOf (9));
    EXPECT_EQ (grid.dragSourcePad, 2);
    EXPECT_EQ (grid.hoverPad, 9);
    EXPECT_EQ (grid.dragPosition, bodyOf (9));
    (void) render (grid); // the drag chip paints over the grid
    up (from, bodyOf (9));

    grid.padDragEnabled = false;
    takeLog();
    gesture (from, { from + juce::Point<int> (10, 0), bodyOf (9) });
    EXPECT_EQ (takeLog(), (Strings { "press 2", "release 2" }));
}

TEST_F (DrumPadWidgetTest, DesktopDropsTakeTheFirstSoundFileOnThePadUnderTheMouse)
{
    const auto at3 = grid.padBounds[3].getCentre();
    // The text file is passed over, the first sound file is taken whatever the case of its
    // extension, and the third is ignored.
    const juce::StringArray kick { "/samples/notes.txt", "/samples/KICK.WAV", "/samples/snare.wav" };
    EXPECT_FALSE (grid.isInterestedInFileDrag (kick)); // drops are off until the owner enables them
    grid.setDropsEnabled (true);

    // A null expected text means that the drop must report nothing.
    struct Case { juce::StringArray files; bool interested; const char* expected; };
    for (const auto& c : { Case { kick, true, "drop 3 /samples/KICK.WAV" },
                           Case { { "/samples/._kick.wav" }, false, nullptr },
                           Case { { "/samples/readme.txt" }, false, nullptr },
                           Case { { "kick.wav" }, false, nullptr }, // not a full path
                           Case { { "/samples/Loop.Flac", "/samples/b.ogg" }, true, "drop 3 /samples/Loop.Flac" } })
    {
        EXPECT_EQ (grid.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");
        // The handlers are called for refused files too: the pad under the mouse lights up all the
        // same, and filesDropped makes its own check of the list.
        grid.fileDragEnter (c.files, at3.x, at3.y);
        EXPECT_EQ (grid.hoverPad, 3);
        grid.filesDropped (c.files, at3.x, at3.y);
        EXPECT_EQ (grid.hoverPad, -1);
        EXPECT_EQ (takeLog(), c.expected ? Strings { c.expected } : Strings {}) << c.files.joinIntoString (",");
    }

    const auto gutter = grid.padBounds[3].getTopLeft() - juce::Point<int> (3, 0);
    grid.fileDragEnter (kick, at3.x, at3.y);
    grid.fileDragMove (kick, gutter.x, gutter.y);
    EXPECT_EQ (grid.hoverPad, -1);
    grid.fileDragMove (kick, at3.x, at3.y);
    grid.filesDropped (kick, gutter.x, gutter.y); // between pads: nothing, highlight gone
    EXPECT_EQ (grid.hoverPad, -1);
    EXPECT_TRUE (takeLog().empty());

    grid.fileDragEnter (kick, at3.x, at3.y);
    grid.fileDragExit (kick);
    EXPECT_EQ (grid.hoverPad, -1);
}

TEST_F (DrumPadWidgetTest, LibraryDragsNeedTheSampleDescription)
{
    // No source component is given, so the grid has to decide by the text alone.
    auto details = [this] (const juce::String& text, juce::Point<int> at) {
        return juce::DragAndDropTarget::SourceDetails (text, nullptr, at);
    };
    const auto at7 = grid.padBounds[7].getCentre();
    grid.setDropsEnabled (true);

    EXPECT_TRUE (grid.isInterestedInDragSource (details ("zem-sample:/lib/Snare 01.wav", at7)));
    // Refused in turn: no path after the prefix, no prefix, another prefix, a prefix not at the
    // start, and a relative path.
    for (const auto* text : { "zem-sample:", "/lib/a.wav", "sample:/lib/a.wav", "x zem-sample:/lib/a.wav", "zem-sample:lib/a.wav" })
        EXPECT_FALSE (grid.isInterestedInDragSource (details (text, at7))) << text;
    // Only the leading prefix is cut off; the same text further on belongs to the path.
    EXPECT_EQ (DrumPadWidget::libraryFile (juce::var ("zem-sample:/a/zem-sample:b.wav")), juce::File ("/a/zem-sample:b.wav"));

    grid.itemDragEnter (details ("zem-sample:/lib/Snare 01.wav", at7));
    EXPECT_EQ (grid.hoverPad, 7);
    grid.itemDropped (details ("zem-sample:/lib/Snare 01.wav", at7));
    EXPECT_EQ (grid.hoverPad, -1);
    // A library item that is no sound file adds nothing to the log, so one drop line is left.
    grid.itemDropped (details ("zem-sample:/lib/notes.txt", at7));
    EXPECT_EQ (takeLog(), (Strings { "drop 7 /lib/Snare 01.wav" }));

    grid.itemDragMove (details ("zem-sample:/lib/a.wav", at7));
    grid.itemDragExit (details ("zem-sample:/lib/a.wav", at7));
    EXPECT_EQ (grid.hoverPad, -1);
}

TEST_F (DrumPadWidgetTest, DisablingDropsRefusesDragsAndClearsTheHighlightAtOnce)
{
    grid.setDropsEnabled (true);
    const auto at = grid.padBounds[10].getCentre();
    grid.fileDragEnter ({ "/s/a.wav" }, at.x, at.y);
    // Without a highlight to begin with, the check after disabling would prove nothing.
    ASSERT_EQ (grid.hoverPad, 10);
    // The grid has to clear the highlight itself, as no exit event comes here.
    grid.setDropsEnabled (false);
    EXPECT_EQ (grid.hoverPad, -1);
    EXPECT_FALSE (grid.isInterestedInFileDrag ({ "/s/a.wav" }));
    EXPECT_FALSE (grid.isInterestedInDragSource ({ "zem-sample:/s/a.wav", nullptr, at }));
    grid.filesDropped ({ "/s/a.wav" }, at.x, at.y); // a drop that arrives anyway is ignored
    grid.itemDropped ({ "zem-sample:/s/a.wav", nullptr, at });
    EXPECT_TRUE (takeLog().empty());
}

TEST_F (DrumPadWidgetTest, IsSampleFileIsTheSharedTest)
{
    // The last extension decides, in upper or lower case: k.wav.txt is text, and a file named wav
    // has no extension. Names that begin with ._ are refused in spite of theirs.
    struct Case { const char* path; bool sample; };
    for (const auto& c : { Case { "/a/k.wav", true }, Case { "/a/K.AIFF", true }, Case { "/a/k.aif", true },
                           Case { "/a/k.mp3", true }, Case { "/a/._k.wav", false }, Case { "/a/k.wav.txt", false },
                           Case { "/a/wav", false } })
        EXPECT_EQ (DrumPadWidget::isSampleFile (juce::File (c.path)), c.sample) << c.path;
    EXPECT_FALSE (DrumPadWidget::isSampleFile (juce::File()));
}

TEST_F (DrumPadWidgetTest, PaintsFillsFlashSelectionAndHighlightInTheThemeColours)
{
    const auto& c = colours();
    // Each state gets its own pad, so each pixel checked below depends on a single effect.
    grid.setPadLoaded (1, true);
    grid.setSelectedPad (5);
    grid.flashPadWithColour (2, juce::Colours::red);
    grid.setDropsEnabled (true);
    grid.fileDragEnter ({ "/s/a.wav" }, grid.padBounds[6].getCentreX(), grid.padBounds[6].getCentreY());
    grid.setPadRouting (0, 0b0001, 0b0010);
    const auto image = render (grid);

    // Samples a pad six pixels in from its left edge at half height, where its fill is painted.
    auto at = [&] (int pad) { return image.getPixelAt (bodyOf (pad).x + 2, bodyOf (pad).y); };
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (3, 3), c.shellWindow));
    EXPECT_TRUE (zem::ui::test::nearly (at (0), c.shellElevated));
    EXPECT_TRUE (zem::ui::test::nearly (at (1), c.shellCard));
    // A full flash of 1.0 mixes in 85 percent of its colour, so the pad's own fill still shows
    // through.
    EXPECT_TRUE (zem::ui::test::nearly (at (2), c.shellElevated.interpolatedWith (juce::Colours::red, 0.85f)));
    EXPECT_TRUE (zem::ui::test::nearly (at (6), zem::ui::test::blended (c.shellElevated, c.shellControlActive.withAlpha (0.55f))));
    const auto sel = grid.padBounds[5];
    // Two pixels inside the edge is where the frame of the selected pad is drawn.
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (sel.getX() + 2, sel.getCentreY()), c.shellAccent));

    // Ring 0 drives pad 0 (a filled marker); ring 1 is inverted (the lower right half filled).
    const auto m = DrumPadWidget::markerLayout (grid.padBounds[0]);
    const auto series = [] (int r) { return zem::ui::ThemeManager::instance().colour ("series." + std::to_string (r)); };
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (m.left0 + m.size / 2, m.top + m.size / 2), series (0)));
    const int x1 = m.left0 + m.size + m.gap;
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (x1 + m.size - 5, m.top + m.size - 5), series (1)));
    EXPECT_TRUE (zem::ui::test::nearly (image.getPixelAt (x1 + 4, m.top + 4), c.shellCard));
}

TEST_F (DrumPadWidgetTest, PictureOfTheGrid)
{
    zem::ui::ThemeManager::instance().resetToDefault();
    zem::ui::resetActiveLegacyColours(); // the shipped look, not the test colours
    grid.setSize (560, 460);
    const char* names[] { "Kick 909", "Snare Tight", "Clap Room", "Closed Hat", "Open Hat", "Rim", "Long Sample Name From The Library", "Low Tom" };
    for (int p = 0; p < 8; ++p)
    {
        grid.setPadName (p, names[p]);
        grid.setPadLoaded (p, true);
    }
    // Bit r of a mask is ring r: pad 1 follows ring 1 and has ring 2 inverted, pad 2 follows all
    // four, and pad 3 has ring 3 inverted.
    grid.setPadRouting (0, 0b0001, 0);
    grid.setPadRouting (1, 0b0010, 0b0100);
    grid.setPadRouting (2, 0b1111, 0);
    grid.setPadRouting (3, 0, 0b1000);
    grid.setPadMuted (4, true);
    grid.setPadSoloed (5, true);
    grid.setSelectedPad (1);
    grid.flashPad (2);
    grid.flashPadWithColour (9, zem::ui::ThemeManager::instance().colour ("series.2"));
    grid.setDropsEnabled (true);
    grid.fileDragEnter ({ "/s/a.wav" }, grid.padBounds[13].getCentreX(), grid.padBounds[13].getCentreY());
    savePicture (render (grid), "pad_grid");

    // Removes the drop highlight on pad 13, so the second picture shows just the highlight of the
    // pad drag.
    grid.fileDragExit ({});
    grid.padDragEnabled = true;
    down (bodyOf (6));
    drag (bodyOf (6), bodyOf (11));
    // Painted between press and release, as the grid forgets the drag on mouse up.
    savePicture (render (grid), "pad_grid_drag");
    up (bodyOf (6), bodyOf (11));
}

TEST_F (DrumPadWidgetTest, CostlyMethodsOpenTheirNamedZones)
{
    grid.setDropsEnabled (true);
    grid.setSize (400, 300);
    (void) render (grid);
    down (bodyOf (1));
    grid.timerCallback();
    // Point (1, 1) lies outside every pad, so the zone has to open even when a drop hits nothing.
    grid.filesDropped ({ "/s/a.wav" }, 1, 1);
    grid.itemDropped ({ "zem-sample:/s/a.wav", nullptr, { 1, 1 } });

    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* n = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (n);
    for (const auto* zone : { "DrumPadWidget::resized", "DrumPadWidget::paint", "DrumPadWidget::mouseDown",
                              "DrumPadWidget::timerCallback", "DrumPadWidget::filesDropped", "DrumPadWidget::itemDropped" })
        EXPECT_EQ (names.count (zone), 1u) << zone;
}

TEST_F (DrumPadWidgetTest, TheRealTimerFadesAFlashAndStopsItself)
{
    grid.flashPad (12);
    // Eight ticks of 33 ms take about 264 ms; the five seconds leave room for a slow machine and
    // end the loop if the timer never stops.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (grid.isTimerRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (grid.isTimerRunning());
    EXPECT_EQ (grid.pads[12].flash, 0.0f);
}
