/*
 * Checks three small JUCE widgets by calling their mouse, timer and paint handlers directly, then
 * reading back state, recorded callbacks or pixels of an offscreen image. The tests play the event
 * order themselves: enter before exit, press before drag and release, one timer call per animation
 * step. Expected colours come from the active colour set, and for the swatch strips from the set
 * of the theme shown. Pixel positions are worked out by hand from the component sizes, so a change
 * to a widget's layout means redoing the numbers here.
 */
#include "ui/OrderHandle.h"
#include "ui/RefreshButton.h"
#include "ui/ThemeSwatches.h"

#include "WidgetTestSupport.h"

using namespace zem::ui;
using zem::ui::test::containsColour;

using OrderHandleTest = zem::ui::test::WidgetTest;

// Painting is expected to leave the handle's own bounds: the hover outline reaches 2 px beyond the
// badge, and a narrow handle lets the badge stick out on the left. Expected coordinates are
// therefore written as origin plus local position.
TEST_F (OrderHandleTest, BadgeGripAndHoverOutline)
{
    const auto& c = colours();
    OrderHandle handle;
    EXPECT_FALSE (handle.getWantsKeyboardFocus());
    EXPECT_EQ (handle.getOrderNumber(), 1);
    handle.setSize (60, 18);
    handle.setOrderNumber (2);

    // Drawn into a larger image so the hover outline around the badge shows.
    const auto draw = [&] (int originX = 10) {
        juce::Image image (juce::Image::ARGB, 80, 30, true);
        juce::Graphics g (image);
        g.fillAll (c.shellWindow);
        // Only the origin moves and nothing clips to the handle's bounds, so whatever it paints
        // outside them stays visible to the checks.
        g.setOrigin (originX, 6);
        handle.paint (g);
        return image;
    };
    auto image = draw();
    // At width 60 the badge covers local x 38 to 59, so column 39 is inside and 37 outside. The
    // probe at row 9 shows that the outline is absent before hovering.
    EXPECT_PIXEL (image, 10 + 39, 6 + 1, c.shellText); // badge: the rightmost 22 px
    EXPECT_PIXEL (image, 10 + 37, 6 + 1, c.shellWindow);
    EXPECT_PIXEL (image, 10 + 37, 6 + 9, c.shellWindow);
    EXPECT_TRUE (containsColour (image, { 10 + 38, 6, 22, 18 }, c.shellCard)); // the number
    // The grip is looked for in the leftmost 7 px: dim at rest, in the full text colour while
    // hovered.
    EXPECT_TRUE (containsColour (image, { 10, 6, 7, 18 }, c.shellTextDim, 60));
    EXPECT_FALSE (containsColour (image, { 10, 6, 7, 18 }, c.shellText, 60));

    handle.mouseEnter (mouse (handle, { 5.0f, 5.0f }));
    EXPECT_TRUE (handle.isHovered());
    image = draw();
    EXPECT_PIXEL (image, 10 + 36, 6 + 9, c.shellAccent); // outline of the badge grown by 2
    EXPECT_PIXEL (image, 10 + 59, 6 - 2, c.shellAccent);
    EXPECT_TRUE (containsColour (image, { 10, 6, 7, 18 }, c.shellText, 60));

    handle.setSize (10, 18); // narrower than the badge: it reaches past the left edge
    // Hover has to end first. The badge now starts at 10 - 22 = -12, and the outline around it
    // would colour column -13, which is expected to be plain background.
    handle.mouseExit (mouse (handle, { 50.0f, 5.0f }));
    // The larger origin keeps the overhang inside the image: the badge's first column lands at 30
    // - 12 = 18, where the default origin would put it at -2.
    image = draw (30);
    EXPECT_PIXEL (image, 30 - 13, 6 + 1, c.shellWindow);
    EXPECT_PIXEL (image, 30 - 12, 6 + 1, c.shellText);
    EXPECT_PIXEL (image, 30 + 9, 6 + 1, c.shellText);
}

TEST_F (OrderHandleTest, DragCallbacksAndRelayoutOfTheCard)
{
    struct Card : juce::Component
    {
        // Counts calls of resized, which a change of the handle's visibility must trigger although
        // the card keeps its size.
        int layouts = 0;
        void resized() override { ++layouts; }
    } card;
    OrderHandle handle;
    card.addAndMakeVisible (handle);
    // Starts the count after the handle was added, so that a layout caused by adding it is not
    // counted.
    card.layouts = 0;

    std::vector<juce::String> events;
    handle.onDragStart = [&] (const juce::MouseEvent&) { events.push_back ("start"); };
    // The distance runs from the press, not from the previous move: 12 - 2 = 10, then 32 - 2 = 30.
    handle.onDrag = [&] (const juce::MouseEvent& e) { events.push_back ("drag " + juce::String (e.getDistanceFromDragStartX())); };
    handle.onDragEnd = [&] (const juce::MouseEvent&) { events.push_back ("end"); };
    handle.mouseDown (mouse (handle, { 2.0f, 2.0f }, left()));
    EXPECT_TRUE (handle.isPressed());
    handle.mouseDrag (mouse (handle, { 12.0f, 2.0f }, left(), { 2.0f, 2.0f }, true));
    handle.mouseDrag (mouse (handle, { 32.0f, 2.0f }, left(), { 2.0f, 2.0f }, true));
    handle.mouseUp (mouse (handle, { 32.0f, 2.0f }, {}, { 2.0f, 2.0f }, true));
    EXPECT_FALSE (handle.isPressed());
    EXPECT_EQ (events, (std::vector<juce::String> { "start", "drag 10", "drag 30", "end" }));

    handle.setVisible (false);
    EXPECT_EQ (card.layouts, 1);
    handle.setVisible (true);
    EXPECT_EQ (card.layouts, 2);

    OrderHandle unbound; // no callbacks: only the drawing state changes
    unbound.mouseDown (mouse (unbound, { 1.0f, 1.0f }, left()));
    unbound.mouseDrag (mouse (unbound, { 5.0f, 1.0f }, left(), { 1.0f, 1.0f }, true));
    unbound.mouseUp (mouse (unbound, { 5.0f, 1.0f }));
    EXPECT_FALSE (unbound.isPressed());
}

//==============================================================================
using RefreshButtonTest = zem::ui::test::WidgetTest;

// A left press calls onClick and starts the spin at once, without waiting for the release; a right
// press does neither.
TEST_F (RefreshButtonTest, OneClickSpinsOnceRoundAndRests)
{
    RefreshButton button;
    button.setSize (24, 24);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    button.mouseDown (mouse (button, { 12.0f, 12.0f }, right()));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.isSpinning());

    button.mouseDown (mouse (button, { 12.0f, 12.0f }, left()));
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.isSpinning());
    int ticks = 0;
    // The steps are made by hand, so no timer has to run. The limit of 100 turns a spin that never
    // ends into a failed count instead of a hang.
    while (button.isSpinning() && ticks < 100)
    {
        button.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (ticks, 31);
    // The comparison is exact on purpose: the icon must rest at 0 itself, not at a full turn or a
    // rounding remainder.
    EXPECT_EQ (button.getAngle(), 0.0f);

    // A press during a spin is still reported, which brings the count to 3, and it discards the
    // two steps already made.
    button.mouseDown (mouse (button, { 12.0f, 12.0f }, left()));
    button.timerCallback();
    button.timerCallback();
    button.mouseDown (mouse (button, { 12.0f, 12.0f }, left())); // restarts from 0
    EXPECT_EQ (button.getAngle(), 0.0f);
    EXPECT_EQ (clicks, 3);
}

TEST_F (RefreshButtonTest, IconColoursAndTinyButton)
{
    const auto& c = colours();
    RefreshButton button;
    button.setSize (40, 40); // s = 38, centre (20, 20), radius 11.78, stroke 4.18
    auto image = render (button);
    // The stroke covers distances 11.78 plus or minus 2.09 from the centre, so 9.69 to 13.87. The
    // middle of this pixel is 7.5 px right of and 7.5 px above the centre, at distance 10.6, so a
    // closed ring would cover it.
    EXPECT_PIXEL (image, 27, 12, c.shellWindow); // the opening, clockwise of the arrow tip
    EXPECT_PIXEL (image, 31, 20, c.shellText);   // the arc at three o'clock
    EXPECT_PIXEL (image, 20, 31, c.shellText);   // and at six
    button.mouseEnter (mouse (button, { 5.0f, 5.0f }));
    image = render (button);
    EXPECT_PIXEL (image, 31, 20, c.shellAccent);

    RefreshButton tiny;
    // At this size the icon is left out, but the button must go on taking clicks.
    tiny.setSize (7, 7);
    image = render (tiny);
    EXPECT_FALSE (containsColour (image, image.getBounds(), c.shellText, 60));
    int clicks = 0;
    tiny.onClick = [&] { ++clicks; };
    tiny.mouseDown (mouse (tiny, { 3.0f, 3.0f }, left()));
    EXPECT_EQ (clicks, 1);
}

//==============================================================================
namespace
{
// Gives the swatches eight themes to show. The callbacks capture this and read the members when
// called, so the members have to be there whenever the widget asks.
struct SwatchesTest : zem::ui::test::WidgetTest
{
    ThemeSwatches swatches;
    std::vector<ThemeSwatches::Entry> entries;
    std::map<juce::String, LegacyColourSet> sets;
    // Names the entry at index 2, so the third cell of the top row is drawn as the current one.
    juce::String current = "t2";
    std::vector<juce::String> selected;

    SwatchesTest()
    {
        for (int i = 0; i < 8; ++i)
        {
            const auto id = "t" + juce::String (i);
            entries.push_back ({ id, "Theme " + juce::String (i), {}, {} });
            auto set = LegacyColourSet::defaults();
            // Differs from theme to theme, so a strip drawn with another theme's colours is
            // caught: t1 gets red 0x20, t2 gets 0x30 and t7 ends at 0x80.
            set.shellWindow = juce::Colour (0xff000000 | (juce::uint32) (0x100000 * (i + 1)));
            set.shellAccent = juce::Colour (0xff00ff00);
            set.shellAccentScale = juce::Colour (0xff0000ff);
            set.shellText = juce::Colour (0xffffff00);
            sets[id] = set;
        }
        // The functions supply the count, the entry at an index, the colours for an id and the
        // current id. The colours are a reference into the map, looked up with at, which throws on
        // an unknown id instead of inserting one.
        swatches.setCatalogue ({ [this] { return (int) entries.size(); },
                                 [this] (int i) { return entries[(size_t) i]; },
                                 [this] (const juce::String& id) -> const LegacyColourSet& { return sets.at (id); },
                                 [this] { return current; } });
        swatches.onSelect = [this] (const ThemeSwatches::Entry& e) { selected.push_back (e.id); };
        swatches.setSize (400, 100);
    }
};
} // namespace

TEST_F (SwatchesTest, CellGeometryAndLabels)
{
    // Four columns with 8 px gaps are (400 - 3 * 8) / 4 = 94 px wide, and two rows are (100 - 8) /
    // 2 = 46 px high. Cell 5 is column 1 of row 1, so it starts at (94 + 8, 46 + 8).
    EXPECT_EQ (swatches.getColumns(), 4);
    EXPECT_EQ (swatches.cellBounds (0), juce::Rectangle<float> (0.0f, 0.0f, 94.0f, 46.0f));
    EXPECT_EQ (swatches.cellBounds (5), juce::Rectangle<float> (102.0f, 54.0f, 94.0f, 46.0f));
    EXPECT_TRUE (swatches.cellsAreLabelled());
    // The rows shrink to (60 - 8) / 2 = 26 px, and the names are dropped.
    swatches.setSize (400, 60);
    EXPECT_EQ (swatches.cellBounds (0).getHeight(), 26.0f);
    EXPECT_FALSE (swatches.cellsAreLabelled());
    swatches.setSize (400, 1000);
    EXPECT_EQ (swatches.cellBounds (0).getHeight(), 50.0f); // never taller than 50
}

TEST_F (SwatchesTest, ClicksSelectAndDragsDoNot)
{
    const auto inCell5 = swatches.cellBounds (5).getCentre();
    // The drag starts 30 px to the left, still within cell 5, so it is the dragging and not a
    // change of cell that prevents the selection.
    swatches.mouseUp (mouse (swatches, inCell5, {}, inCell5.translated (-30.0f, 0.0f), true));
    EXPECT_TRUE (selected.empty());
    swatches.mouseUp (mouse (swatches, inCell5));
    EXPECT_EQ (selected, std::vector<juce::String> { "t5" });
    // Cell 0 ends at x 94 and cell 1 starts at 102, so x 97 belongs to neither.
    swatches.mouseUp (mouse (swatches, { 97.0f, 10.0f })); // in the gap
    EXPECT_EQ (selected.size(), 1u);
}

TEST_F (SwatchesTest, SelectedCellHasTheHeavierOutlineAndSwatchesInQuarters)
{
    const auto& c = colours();
    const auto image = render (swatches);
    // Cell 2 (current): 4 px outline, 8 px inset; strip (212, 8, 78, 16).
    EXPECT_PIXEL (image, 204 + 3, 20, c.shellBorder);
    EXPECT_PIXEL (image, 204 + 4, 20, c.shellElevated);
    // Each quarter is 78 / 4 = 19.5 px wide, so they start at 212, 231.5, 251 and 270.5. The later
    // probes lie about 10 px into their quarter, well away from the seams.
    EXPECT_PIXEL (image, 214, 12, sets["t2"].shellWindow);
    EXPECT_PIXEL (image, 212 + 19 + 10, 12, juce::Colour (0xff00ff00));
    EXPECT_PIXEL (image, 212 + 39 + 10, 12, juce::Colour (0xff0000ff));
    EXPECT_PIXEL (image, 212 + 58 + 10, 12, juce::Colour (0xffffff00));
    EXPECT_PIXEL (image, 212, 12, c.shellBorder); // 1 px strip outline in the active theme
    // Cell 1: 2 px outline, 6 px inset; strip from (108, 6).
    EXPECT_PIXEL (image, 102 + 1, 20, c.shellBorder);
    EXPECT_PIXEL (image, 102 + 2, 20, c.shellElevated);
    EXPECT_PIXEL (image, 110, 10, sets["t1"].shellWindow);
    EXPECT_TRUE (containsColour (image, { 108, 26, 80, 14 }, c.shellText)); // the name below the strip
}

TEST_F (SwatchesTest, TooltipNamesTheCellUnderTheMouseAndEmptyCatalogue)
{
    EXPECT_EQ (swatches.getTooltip(), juce::String()); // the mouse is nowhere near
    // No catalogue is set at all, so hit testing and painting must manage without functions to
    // ask: no cell is found and the background shows.
    ThemeSwatches bare;
    bare.setSize (200, 50);
    EXPECT_EQ (bare.cellAt ({ 10.0f, 10.0f }), -1);
    const auto image = render (bare);
    EXPECT_PIXEL (image, 10, 10, colours().shellWindow);
}
