// Paints every kit widget in its states, in the default theme, into
// build/pictures/<widget>.png so that each can be looked at.
#include "ui/CardDrawing.h"
#include "ui/OrderHandle.h"
#include "ui/RefreshButton.h"
#include "ui/RingKnob.h"
#include "ui/RuledButton.h"
#include "ui/SegmentedControl.h"
#include "ui/SelectBox.h"
#include "ui/SwitchToggle.h"
#include "ui/ToggleChip.h"
#include "ui/ThemeSwatches.h"
#include "ui/ValueEntry.h"
#include "ui/ValueStepper.h"
#include "ui/ZemLookAndFeel.h"

#include "WidgetTestSupport.h"

#include <functional>

using namespace zem::ui;

namespace
{
/** A board of widgets over "shell.window", with extra drawing on top. */
struct PictureTest : zem::ui::test::WidgetTest
{
    juce::Component board;
    // Owns the widgets; the board only shows them.
    juce::OwnedArray<juce::Component> parts;
    // Run by save() in the order they were added, after the widgets are painted. They stay in the
    // list, so a second save() draws them again.
    std::vector<std::function<void (juce::Graphics&)>> overlays;
    std::unique_ptr<ZemLookAndFeel> lnf;

    // The base constructor has just made distinctColours() active. The set is switched back before
    // the look and feel is created, so that any active colours its constructor reads are the
    // default ones.
    PictureTest()
    {
        resetActiveLegacyColours(); // pictures show the default theme
        lnf = std::make_unique<ZemLookAndFeel>();
    }

    // An editor may still be open, so it is cancelled first. The board must let go of the look and
    // feel here because lnf, declared last, is destroyed before the board. The base destructor
    // then runs the message queue, which deletes the closed editor.
    ~PictureTest() override
    {
        if (auto* e = ValueEntry::currentEditor())
            e->close (false);
        board.setLookAndFeel (nullptr);
        parts.clear();
    }

    // Takes ownership of c and returns it, so that a call can be chained onto the new widget.
    // Until the next place(), parts.getLast() is the same widget.
    template <typename C>
    C& place (C* c, int x, int y, int w, int h)
    {
        parts.add (c);
        board.addAndMakeVisible (c);
        c->setBounds (x, y, w, h);
        return *c;
    }

    /** Draws with the origin at (x, y). */
    void at (int x, int y, std::function<void (juce::Graphics&)> paint)
    {
        // Nothing is drawn yet: the function is kept until save(), so whatever it refers to must
        // live until then. The saved state undoes the shift of origin, which would otherwise add
        // up from one overlay to the next.
        overlays.push_back ([x, y, paint] (juce::Graphics& g) {
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (x, y);
            paint (g);
        });
    }

    void caption (int x, int y, const juce::String& text)
    {
        // The text is captured by value, as the caller's string may be gone by the time of
        // painting. It is drawn in a box 600 wide, so the picture's edge can cut it off.
        at (x, y, [text] (juce::Graphics& g) {
            g.setColour (activeLegacyColours().shellTextDim);
            g.setFont (uiFont (10.0f));
            g.drawText (text, 0, 0, 600, 12, juce::Justification::centredLeft, false);
        });
    }

    // Compares no pixels: the picture is for the eye, and savePicture() fails the test only if the
    // file cannot be opened or written.
    void save (const juce::String& name, int w, int h)
    {
        board.setSize (w, h);
        board.setLookAndFeel (lnf.get()); // after the children exist, so each gets lookAndFeelChanged
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            // The inner scope ends the Graphics before the image is written, so that all drawing
            // has reached it.
            juce::Graphics g (image);
            g.fillAll (activeLegacyColours().shellWindow);
            // The board paints nothing of its own, so the window colour filled in above shows
            // between the widgets.
            board.paintEntireComponent (g, true);
            for (auto& overlay : overlays)
                overlay (g);
        }
        savePicture (image, name);
    }
};
} // namespace

TEST_F (PictureTest, RingKnob)
{
    const double values[] { 0.0, 0.35, 1.0 };
    for (int i = 0; i < 3; ++i)
        place (new RingKnob ("Mix"), 10 + i * 80, 20, 72, 92).setValue (values[i], false);
    place (new RingKnob ("Highlighted"), 250, 20, 72, 92).setHighlighted (true);
    // setHighlighted() ended the chain above, so the same knob is reached again through parts,
    // which knows it only as a Component.
    parts.getLast()->setComponentID ("h");
    static_cast<RingKnob*> (parts.getLast())->setValue (0.6, false);
    auto& cutoff = place (new RingKnob ("Cutoff"), 330, 20, 72, 92);
    // A range of 20 to 20000 with no step; the last argument asks for the logarithmic scale named
    // in the caption.
    cutoff.setRange (20.0, 20000.0, 0.0, true);
    cutoff.setValueFormatter (frequencyText);
    cutoff.setValue (2000.0, false);
    auto& disabled = place (new RingKnob ("Disabled"), 410, 20, 72, 92);
    disabled.setValue (0.7, false);
    disabled.setEnabled (false);
    auto& coloured = place (new RingKnob ("Long label that wraps"), 490, 20, 72, 92);
    // Passes a function instead of a colour, so the active set is read whenever the knob asks.
    coloured.setArcColourSource ([] { return activeLegacyColours().shellReverbCurve; });
    coloured.setValue (0.8, false);
    auto& compact = place (new RingKnob ("Pitch"), 10, 140, 140, 40);
    compact.setCompact (true);
    compact.setRange (-24.0, 24.0, 1.0, false);
    compact.setValue (7.0, false);
    // The width of 140 was only for placing; the final one is asked for after compact mode, range
    // and value are set.
    compact.setSize (compact.getPreferredWidth(), 40);
    place (new RingKnob ("Short"), 200, 140, 72, 38).setValue (0.5, false);
    caption (10, 4, "0, 0.35, 1, highlighted, log Hz, disabled, colour source");
    caption (10, 124, "compact; 38 px high (texts only)");
    save ("ring_knob", 580, 200);
}

TEST_F (PictureTest, ValueEntry)
{
    auto& knob = place (new RingKnob ("Cutoff"), 10, 20, 72, 92);
    knob.setRange (20.0, 20000.0, 0.0, true);
    knob.setValueFormatter (frequencyText);
    knob.setValue (2000.0, false);
    // The entry is left open, so that the first picture shows it over the knob.
    knob.openValueEntry();
    auto& stepper = place (new ValueStepper (false), 100, 40, 124, 26);
    stepper.setValue (4, false);
    save ("value_entry_knob", 240, 120);
    // The entry has to survive save(), which resizes the board and changes its look and feel;
    // otherwise the next step would have nothing to commit.
    ASSERT_NE (ValueEntry::currentEditor(), nullptr);
    // This entry stays open to the end of the test, and the fixture's destructor cancels it.
    stepper.openValueEntry(); // commits the knob's entry first
    save ("value_entry_stepper", 240, 120);
}

TEST_F (PictureTest, RuledButton)
{
    // One button serves all seven states. It sits outside the picture so that the board's own
    // painting of it does not show.
    auto& b = place (new RuledButton ("Load Kit"), -200, -200, 100, 28); // drawn below through its look
    struct State
    {
        const char* name;
        bool active, enabled, highlighted, down;
    };
    // Hover and press are passed to the drawing calls as flags, so no mouse is needed. Both "down"
    // rows are highlighted too, as a pressed button has the mouse over it.
    const State states[] { { "idle", false, true, false, false },   { "hover", false, true, true, false },
                           { "down", false, true, true, true },     { "active", true, true, false, false },
                           { "active hover", true, true, true, false }, { "active down", true, true, true, true },
                           { "disabled", false, false, false, false } };
    int x = 10;
    for (const auto& s : states)
    {
        caption (x, 4, s.name);
        // The state is set inside the overlay because the overlays all run later, in save(); set
        // in the loop, the last row would apply to every picture. s is copied for the same reason,
        // while b is owned by parts and may be referred to.
        at (x, 20, [&b, s] (juce::Graphics& g) {
            b.setActive (s.active);
            b.setEnabled (s.enabled);
            // The look is asked for while painting, when save() has already given lnf to the board
            // and the button can inherit it.
            b.getLookAndFeel().drawButtonBackground (g, b, {}, s.highlighted, s.down);
            b.getLookAndFeel().drawButtonText (g, b, s.highlighted, s.down);
        });
        x += 110;
    }
    // Seven states, 110 apart from x = 10, make the picture 780 wide.
    save ("ruled_button", x, 60);
}

TEST_F (PictureTest, SelectBox)
{
    auto& chosen = place (new SelectBox(), 10, 20, 160, 26);
    // Item ids count from 1, so id 2 selects "Warm". That leaves 0 for "nothing selected", the
    // state of the next box.
    chosen.addItemList ({ "Clean", "Warm", "Crunch", "Fuzz" }, 1);
    chosen.setSelectedId (2);
    auto& empty = place (new SelectBox(), 180, 20, 160, 26);
    empty.addItemList ({ "Clean", "Warm" }, 1);
    empty.setTextWhenNothingSelected ("Choose a style");
    auto& disabled = place (new SelectBox(), 350, 20, 160, 26);
    disabled.addItemList ({ "Clean" }, 1);
    disabled.setSelectedId (1);
    disabled.setEnabled (false);
    place (new SelectBox(), 520, 20, 30, 26);
    caption (10, 4, "selected, nothing selected, disabled, 30 px");

    caption (10, 60, "popup: background, ticked, hovered, plain, separator, disabled");
    auto* look = &chosen.getLookAndFeel();
    // A real popup would open a window of its own, so its background and rows are drawn straight
    // into the picture.
    at (10, 76, [look] (juce::Graphics& g) {
        g.reduceClipRegion (0, 0, 204, 128); // the background fills its whole window
        look->drawPopupMenuBackground (g, 204, 128);
        const struct
        {
            bool separator, active, highlighted, ticked;
            const char* text;
        } rows[] { { false, true, false, true, "Warm" },   { false, true, true, false, "Crunch" },
                   { false, true, false, false, "Clean" }, { true, true, false, false, "" },
                   { false, false, true, false, "Fuzz (disabled)" } };
        // The rows start 4 px down and take 4 x 24 + 10 = 106 px, so they end at 110 inside the
        // 128 px background.
        int y = 4;
        for (const auto& r : rows)
        {
            const int h = r.separator ? 10 : 24;
            look->drawPopupMenuItem (g, { 2, y, 200, h }, r.separator, r.active, r.highlighted, r.ticked, false,
                                     r.text, {}, nullptr, nullptr);
            y += h;
        }
    });
    save ("select_box", 570, 220);
}

TEST_F (PictureTest, SegmentedControl)
{
    const juce::StringArray filters { "Low Pass", "High Pass", "Band Pass" };
    auto& normal = place (new SegmentedControl (filters, 0), 10, 20, 330, 32);
    // The segment rectangles follow from the size, so the event can be aimed only after place()
    // has set the bounds. Its position is relative to the control.
    normal.mouseMove (mouse (normal, { normal.segmentRectangles()[2].getCentreX(), 10.0f }));
    auto& compact = place (new SegmentedControl ({ "Waterfall", "Bloom", "Room" }, 1), 10, 70, 240, 26);
    compact.setCompact (true);
    // An index of -1 selects no segment.
    place (new SegmentedControl (filters, -1), 10, 110, 330, 32);
    auto& disabled = place (new SegmentedControl (filters, 1), 10, 150, 330, 32);
    disabled.setEnabled (false);
    auto& narrow = place (new SegmentedControl (filters, 2), 10, 200, 160, 28);
    // One pixel less than the segments need, which is the widest size that still gives the
    // drop-down list.
    narrow.setSize (narrow.getPreferredWidth() - 1, 28);
    caption (10, 4, "normal with hover on the third");
    caption (10, 56, "compact");
    caption (10, 98, "none selected");
    caption (10, 184, "disabled; then too narrow: drop-down list");
    save ("segmented_control", 360, 240);
}

TEST_F (PictureTest, SwitchToggle)
{
    // Kept outside the picture and painted through the overlays below, once for each state.
    auto& s = place (new SwitchToggle ("Key Tracking"), -300, -300, 150, 24);
    struct State
    {
        const char* name;
        bool on, enabled, highlighted;
    };
    const State states[] { { "off", false, true, false }, { "off, hover", false, true, true }, { "on", true, true, false },
                           { "on, hover", true, true, true }, { "disabled off", false, false, false },
                           { "disabled on", true, false, false } };
    int y = 10;
    for (const auto& st : states)
    {
        caption (10, y + 6, st.name);
        at (100, y, [&s, st] (juce::Graphics& g) {
            // No notification, as only the look matters. Both properties are set for each row
            // because the switch keeps what the row before left behind.
            s.setToggleState (st.on, juce::dontSendNotification);
            s.setEnabled (st.enabled);
            s.paintButton (g, st.highlighted, false);
        });
        y += 30;
    }
    // A switch without a label, shown on the board itself below the six rows, at y = 10 + 6 x 30 =
    // 190.
    auto& bare = place (new SwitchToggle(), 10, y, 36, 24);
    bare.setToggleState (true, juce::dontSendNotification);
    save ("switch_toggle", 260, y + 34);
}

TEST_F (PictureTest, ValueStepper)
{
    // The constructor flag selects the buttons: false for plus and minus signs, true for arrows.
    auto& signs = place (new ValueStepper (false), 10, 20, 124, 26);
    signs.setValue (4, false);
    auto& arrows = place (new ValueStepper (true), 150, 20, 124, 26);
    arrows.setRange (0, 3);
    // The range of 0 to 3 set above matches the four texts. The chosen text is returned by value,
    // so the temporary array may vanish afterwards.
    arrows.setValueFormatter ([] (int v) { return juce::StringArray { "1/16", "1/8", "Beat", "Bar" }[v]; });
    arrows.setValue (2, false);
    auto& top = place (new ValueStepper (false), 10, 70, 124, 26);
    top.setValue (10, false);
    // In a stepper 124 wide, x = 110 is over the plus at the right end. The value is already at
    // the maximum, so the hover has to show dimmed.
    top.mouseMove (mouse (top, { 110.0f, 13.0f }));
    auto& hover = place (new ValueStepper (false), 150, 70, 124, 26);
    hover.setRange (-24, 24);
    // Only positive values get a sign added: 7 shows "+7 st", while -7 brings its own minus.
    hover.setValueFormatter ([] (int v) { return (v > 0 ? "+" : "") + juce::String (v) + " st"; });
    hover.setValue (7, false);
    hover.mouseMove (mouse (hover, { 110.0f, 13.0f }));
    auto& disabled = place (new ValueStepper (true), 10, 120, 124, 26);
    disabled.setValue (3, false);
    disabled.setEnabled (false);
    auto& squeezed = place (new ValueStepper (false), 150, 120, 130, 26);
    // 5 shows "Chance 50%", a text too long for the room between the buttons.
    squeezed.setValueFormatter ([] (int v) { return "Chance " + juce::String (v * 10) + "%"; });
    squeezed.setValue (5, false);
    caption (10, 4, "signs; arrows with texts");
    caption (10, 54, "at maximum, plus hovered (dim); plus hovered");
    caption (10, 104, "disabled; long text squeezed");
    save ("value_stepper", 290, 160);
}

TEST_F (PictureTest, ToggleChip)
{
    struct Chip
    {
        const char* text;
        int style;
        bool on, enabled, highlighted;
    };
    const Chip chips[] { { "M", 0, false, true, false }, { "M", 0, false, true, true }, { "M", 0, true, true, false },
                         { "S", 1, false, true, false }, { "S", 1, true, true, false }, { "S", 1, true, false, false },
                         { "M", 0, true, false, false } };
    int x = 10;
    for (const auto& c : chips)
    {
        // Text and style are fixed by the constructor, so each row needs its own chip. parts owns
        // it, and the overlay's reference stays valid after the loop moves on.
        auto& chip = place (new ToggleChip (c.text, c.style), -100, -100, 22, 18);
        at (x, 20, [&chip, c] (juce::Graphics& g) {
            chip.setToggleState (c.on, juce::dontSendNotification);
            chip.setEnabled (c.enabled);
            chip.paintButton (g, c.highlighted, false);
        });
        x += 32;
    }
    caption (10, 4, "M off, hover, on; S off, on, disabled; M disabled");
    // Seven chips, 32 apart, end at x = 234, and 10 more give the right margin.
    save ("toggle_chip", x + 10, 50);
}

TEST_F (PictureTest, OrderHandleAndRefreshButton)
{
    place (new OrderHandle(), 10, 20, 80, 18);
    auto& two = place (new OrderHandle(), 110, 20, 80, 18);
    two.setOrderNumber (2);
    // Calls the handler directly, so the hover does not depend on where the real mouse is.
    two.mouseEnter (mouse (two, { 5.0f, 5.0f }));
    place (new OrderHandle(), 240, 20, 10, 18).setOrderNumber (3);
    caption (10, 4, "order 1; 2 hovered; 3 narrower than its badge");

    place (new RefreshButton(), 10, 70, 24, 24);
    // Since C++17 place() is evaluated before the arguments of mouseEnter(), so parts.getLast() is
    // already this button.
    place (new RefreshButton(), 50, 70, 24, 24).mouseEnter (mouse (*parts.getLast(), { 5.0f, 5.0f }));
    auto& spinning = place (new RefreshButton(), 90, 70, 24, 24);
    // The press is followed by timer calls made by hand, because no message loop runs here to
    // deliver them.
    spinning.mouseDown (mouse (spinning, { 5.0f, 5.0f }, left()));
    for (int i = 0; i < 8; ++i)
        spinning.timerCallback();
    place (new RefreshButton(), 130, 70, 40, 40);
    place (new RefreshButton(), 190, 70, 7, 7);
    caption (10, 54, "refresh: rest, hovered, mid-spin, 40 px, 7 px (nothing)");
    save ("order_handle_refresh_button", 280, 120);
}

TEST_F (PictureTest, ThemeSwatches)
{
    // Four made-up themes standing in for the catalogue.
    struct Theme
    {
        ThemeSwatches::Entry entry;
        LegacyColourSet colours;
    };
    // Shared because the widgets keep the catalogue's functions until the fixture is destroyed,
    // after this function's locals are gone.
    auto themes = std::make_shared<std::vector<Theme>>();
    const juce::uint32 windows[] { 0xff0f0f16, 0xfff2efe6, 0xff1b2a1b, 0xff2a1020, 0xff101828, 0xff303030 };
    const juce::uint32 accents[] { 0xffe0a830, 0xffc03020, 0xff60d070, 0xffff4fa0, 0xff40a0ff, 0xffd0d0d0 };
    // The second name is far too long for its swatch, which shows how a label is fitted.
    const char* names[] { "Natural", "Paper Studio With A Very Long Name", "Moss", "Neon", "Harbour", "Slate" };
    for (int i = 0; i < 6; ++i)
    {
        auto set = LegacyColourSet::defaults();
        set.shellWindow = juce::Colour (windows[i]);
        set.shellAccent = juce::Colour (accents[i]);
        // Theme 1 has a light window and so needs dark text; the other five are dark with light
        // text.
        set.shellText = juce::Colour (i == 1 ? 0xff202020 : 0xffe8e8f2);
        themes->push_back ({ { "theme" + juce::String (i), names[i], {}, {} }, set });
    }
    // The functions give the number of themes, the entry at an index, the colours for an id and
    // the current id. Colours are returned by reference into the vector, which holds because it no
    // longer grows once the loop is done.
    const ThemeSwatches::Catalogue catalogue { [themes] { return (int) themes->size(); },
                                               [themes] (int i) { return (*themes)[(size_t) i].entry; },
                                               [themes] (const juce::String& id) -> const LegacyColourSet& {
                                                   for (auto& t : *themes)
                                                       if (t.entry.id == id)
                                                           return t.colours;
                                                   // An unknown id gets the first theme's colours. The
                                                   // vector holds six themes, so front() is valid.
                                                   return themes->front().colours;
                                               },
                                               [] { return juce::String ("theme1"); } };
    // Both widgets use the same catalogue and differ only in height, which decides whether there
    // is room for labels.
    place (new ThemeSwatches(), 10, 20, 400, 100).setCatalogue (catalogue);
    place (new ThemeSwatches(), 10, 150, 400, 60).setCatalogue (catalogue);
    caption (10, 4, "400 x 100: labelled, theme 2 current");
    caption (10, 134, "400 x 60: swatches only");
    save ("theme_swatches", 420, 220);
}

TEST_F (PictureTest, CardDrawing)
{
    // The panel of 300 by 140, drawn from (10, 10), leaves an even margin of 10 in a picture of
    // 320 by 160.
    at (10, 10, [] (juce::Graphics& g) {
        drawCardPanel (g, { 0.0f, 0.0f, 300.0f, 140.0f });
        const auto w = drawCardHeading (g, "Reverb", { 14.0f, 10.0f, 200.0f, 24.0f });
        // The heading returns its width, so the label can start 8 px after the text, whatever the
        // font measures.
        drawCardLabel (g, "SIZE", { 14.0f + w + 8.0f, 10.0f, 80.0f, 24.0f });
        // Chosen around the points where the format may change: below 1, just under 1000, and
        // above it.
        const double freqs[] { 0.5, 440.0, 999.4, 2000.0, 12500.0 };
        float y = 44.0f;
        for (auto f : freqs)
        {
            drawCardLabel (g, "FREQ " + frequencyText (f), { 14.0f, y, 200.0f, 14.0f });
            y += 16.0f;
        }
        // percentText() takes the number as shown, 42.4 and not 0.424.
        drawCardLabel (g, "MIX " + percentText (42.4), { 160.0f, 44.0f, 120.0f, 14.0f });
    });
    save ("card_drawing", 320, 160);
}
