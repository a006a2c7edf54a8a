/*
 * Drives a card that collects loop export options and checks its values, texts, layout and
 * callbacks. The tests push state in through setOptions, setCycle, setAudioMode or the child
 * widgets, then read it back through getOptions and the widgets' own texts and bounds. The ideal
 * height depends on the audio mode and on whether a length note shows, so a test that needs the
 * new layout calls setSize with getIdealHeight after such a change. The callbacks stay empty until
 * a test binds them.
 */
#include "cards/LoopExportCard.h"
#include "ui/Profiling.h"
#include "ui/ValueEntry.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <set>
#include <string>

using namespace zem::ui;

namespace
{
struct LoopExportCardTest : zem::ui::test::WidgetTest
{
    LoopExportCard card;
    std::vector<LoopExportCard::Options> exports;
    int cancels = 0;

    LoopExportCardTest() { card.setBounds (0, 0, 460, card.getIdealHeight()); }

    // Called by a test, not by the constructor, so keys can first be sent to a card whose
    // callbacks are still empty. Each export stores a copy of its options, so both the count and
    // the values can be read afterwards.
    void bind()
    {
        card.onExport = [this] (const LoopExportCard::Options& o) { exports.push_back (o); };
        card.onCancel = [this] { ++cancels; };
    }
};
} // namespace

TEST_F (LoopExportCardTest, StartsWithTheRecordDefaults)
{
    EXPECT_EQ (card.getOptions(), LoopExportCard::Options {});
    EXPECT_EQ (card.getIdealHeight(), 366);
    EXPECT_EQ (card.repeatsStepper.getValueText(), "3");
    EXPECT_EQ (card.barsStepper.getValueText(), "Cycle (2 Bars)");
    EXPECT_EQ (card.format.getSelectedIndex(), 1);
    EXPECT_EQ (card.tail.getTooltip(), "Let reverb and delay ring out after the last loop, ending on a beat");
    EXPECT_EQ (card.midiSwitch.getTooltip(), "Also save the notes as a MIDI file beside the audio");
}

TEST_F (LoopExportCardTest, OptionsRoundTripAndClamp)
{
    LoopExportCard::Options o;
    o.repeats = 5;
    o.bars = 12;
    o.withFx = false;
    o.letTailRingOut = false;
    o.normalize = true;
    o.bitDepth = 32;
    o.midiFile = false;
    card.setOptions (o);
    EXPECT_EQ (card.getOptions(), o);
    EXPECT_EQ (card.format.getSelectedIndex(), 2);
    o.bitDepth = 16;
    card.setOptions (o);
    EXPECT_EQ (card.getOptions(), o);

    // Values outside the range are corrected rather than refused: 12 repeats become 8, 99 bars
    // become 64, and a depth of 20, which matches no item, becomes 24.
    o.repeats = 12;
    o.bitDepth = 20;
    o.bars = 99;
    card.setOptions (o);
    EXPECT_EQ (card.repeatsStepper.getValueText(), "8");
    EXPECT_EQ (card.format.getItems()[card.format.getSelectedIndex()], "24-Bit");
    EXPECT_EQ (card.getOptions().bitDepth, 24);
    EXPECT_EQ (card.getOptions().bars, 64);
    o.repeats = -3;
    card.setOptions (o);
    EXPECT_EQ (card.getOptions().repeats, 1);
}

TEST_F (LoopExportCardTest, CycleDecidesWhetherTheWholeCycleCanBeChosen)
{
    // The cycle is given in bars. A minimum of 0 keeps the stepper value 0 available, which means
    // the whole cycle; a minimum of 1 leaves only a bar count to choose.
    struct Case
    {
        double cycle;
        bool selection;
        int value, minimum;
        const char* text;
    };
    // The limit of 64 is inclusive and has no tolerance: 64.0 still offers the whole cycle, while
    // 64.0000001 falls back to the proposed 16 bars. Zero and negative cycles read as one bar.
    const Case cases[] {
        { 2.0, false, 0, 0, "Cycle (2 Bars)" },   { 80.0, true, 16, 1, "16 Bars" },
        { 0.0, false, 0, 0, "Cycle (1 Bar)" },    { -4.0, false, 0, 0, "Cycle (1 Bar)" },
        { 2.5, false, 0, 0, "Cycle (2.50 Bars)" }, { 64.0, false, 0, 0, "Cycle (64 Bars)" },
        { 64.0000001, true, 16, 1, "16 Bars" },
    };
    for (const auto& c : cases)
    {
        // The arguments are the cycle, the longest export and the proposed length. One card runs
        // through the cases in turn, so the value 16 left by the 80-bar case must return to 0 when
        // the next cycle fits.
        card.setCycle (c.cycle, 64, 16);
        EXPECT_EQ (card.hasBarSelection(), c.selection) << c.cycle;
        EXPECT_EQ (card.barsStepper.getValue(), c.value) << c.cycle;
        EXPECT_EQ (card.barsStepper.getMinimum(), c.minimum) << c.cycle;
        EXPECT_EQ (card.barsStepper.getMaximum(), 64) << c.cycle;
        EXPECT_EQ (card.barsStepper.getValueText(), c.text) << c.cycle;
    }

    card.setCycle (80.0, 64, 16);
    // With an 80-bar cycle the whole cycle cannot be chosen, so 0 is raised to the minimum of 1.
    // The proposed length is held to the same range below: 0 gives 1 and 500 gives 64.
    card.barsStepper.setValue (0, true);
    EXPECT_EQ (card.barsStepper.getValue(), 1);
    card.setCycle (80.0, 64, 0);
    EXPECT_EQ (card.barsStepper.getValue(), 1);
    card.setCycle (80.0, 64, 500);
    EXPECT_EQ (card.barsStepper.getValue(), 64);
    EXPECT_EQ (card.barsStepper.getValueText(), "64 Bars");
    card.barsStepper.setValue (1, false);
    EXPECT_EQ (card.barsStepper.getValueText(), "1 Bar");

    // The text rounds to two decimals before it picks its form, so 1.0000001 reads as a whole
    // number and takes the singular.
    EXPECT_EQ (LoopExportCard::barsText (1.0000001), "1 Bar");
    EXPECT_EQ (LoopExportCard::barsText (3.333), "3.33 Bars");
}

TEST_F (LoopExportCardTest, ACycleOrATypedLengthPastTheLongestExportIsNamedUnderTheLength)
{
    // A running total that is never reset, so a repeated or needless callback shows up at the next
    // check.
    int heightChanges = 0;
    card.onIdealHeightChanged = [&heightChanges] { ++heightChanges; };
    // Goes through the stepper's own entry editor, because setValue would skip the typed-text path
    // that produces the note. A failed ASSERT_NE returns from this lambda only, and the test
    // carries on.
    const auto typeLength = [this] (const juce::String& text) {
        card.barsStepper.openValueEntry();
        auto* editor = ValueEntry::currentEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text);
        editor->close (true);
    };

    // A 70-bar cycle: the card proposes the longest export and says why.
    card.setCycle (70.0, 64, 64);
    EXPECT_EQ (card.getLengthNote(), "Cycle: 70 bars; an export holds at most 64");
    EXPECT_EQ (card.barsStepper.getValueText(), "64 Bars");
    // The note adds its own height and a gap of 8.
    EXPECT_EQ (card.getIdealHeight(), LoopExportCard::audioHeight + LoopExportCard::noteHeight + 8);
    EXPECT_EQ (heightChanges, 1);
    card.setSize (460, card.getIdealHeight());
    // The note takes a line of its own between the length and the effects, and the rows still end above the buttons.
    EXPECT_GE (card.effects.getY(), card.barsStepper.getBottom() + LoopExportCard::noteHeight + 8);
    EXPECT_LE (card.midiSwitch.getBottom(), card.exportButton.getY());

    // Typed past it: held at 64, with the same note.
    typeLength ("70");
    EXPECT_EQ (card.barsStepper.getValue(), 64);
    // When the cycle itself is too long, its note takes precedence over the one for a typed
    // length. The note was already showing, so the height stays the same and no callback follows.
    EXPECT_EQ (card.getLengthNote(), "Cycle: 70 bars; an export holds at most 64");
    EXPECT_EQ (heightChanges, 1);

    // A short cycle: no note until a typed length goes past the longest export.
    card.setCycle (2.0, 64, 64);
    EXPECT_EQ (card.getLengthNote(), "");
    EXPECT_EQ (card.getIdealHeight(), LoopExportCard::audioHeight);
    EXPECT_EQ (heightChanges, 2);
    typeLength ("70");
    EXPECT_EQ (card.barsStepper.getValue(), 64);
    EXPECT_EQ (card.barsStepper.getValueText(), "64 Bars");
    EXPECT_EQ (card.getLengthNote(), "70 bars typed; an export holds at most 64");
    EXPECT_EQ (heightChanges, 3);
    typeLength ("12"); // inside the range: the note goes
    EXPECT_EQ (card.barsStepper.getValue(), 12);
    EXPECT_EQ (card.getLengthNote(), "");
    EXPECT_EQ (heightChanges, 4);
    typeLength ("99");
    card.barsStepper.stepBy (-1, true); // moving off the limit ends the note too
    EXPECT_EQ (card.barsStepper.getValue(), 63);
    EXPECT_EQ (card.getLengthNote(), "");
    // Two changes since the last count: typing 99 brought the note back, and stepping from 64 to
    // 63 removed it.
    EXPECT_EQ (heightChanges, 6);

    // A fractional cycle reads with two decimals.
    card.setCycle (70.5, 64, 64);
    EXPECT_EQ (card.getLengthNote(), "Cycle: 70.50 bars; an export holds at most 64");
}

TEST_F (LoopExportCardTest, MidiOnlyModeHidesTheAudioRowsAndAlwaysWritesMidi)
{
    // Switched off first, so that the true read after setAudioMode (false) can only come from the
    // mode and not from the switch.
    card.midiSwitch.setToggleState (false, juce::dontSendNotification);
    EXPECT_FALSE (card.getOptions().midiFile);
    card.setAudioMode (false);
    card.setSize (460, card.getIdealHeight());
    EXPECT_EQ (card.getIdealHeight(), 176);
    EXPECT_TRUE (card.getOptions().midiFile);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &card.effects, &card.tail, &card.normalizeSwitch,
                                                                        &card.format, &card.midiSwitch })
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (card.barsStepper.isVisible());
    ASSERT_EQ (card.captions().size(), 2u);
    EXPECT_EQ (card.captions()[1].text, "Length");
    EXPECT_EQ (card.exportButton.getBottom(), 176 - 14);
    EXPECT_GE (card.exportButton.getY(), card.barsStepper.getBottom());

    card.setAudioMode (true);
    card.setSize (460, card.getIdealHeight());
    EXPECT_EQ (card.captions().size(), 7u);
    EXPECT_TRUE (card.format.isVisible());
}

TEST_F (LoopExportCardTest, LayoutRowsAndButtons)
{
    const char* texts[] { "Loops", "Length", "Effects", "Tail", "Level", "Format", "MIDI" };
    ASSERT_EQ (card.captions().size(), 7u);
    // Rows start at 50 and repeat every 38 pixels. The seventh starts at 50 + 38 * 6 = 278 and
    // ends at 308, above the buttons, which start at 324.
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (card.captions()[(size_t) i].text, texts[i]);
        EXPECT_EQ (card.captions()[(size_t) i].area, juce::Rectangle<int> (14, 50 + 38 * i, 104, 30));
    }
    // Controls start where the caption column ends, 14 + 104 = 118. The stepper is 28 high in a 30
    // high row, hence one pixel lower than the caption.
    EXPECT_EQ (card.repeatsStepper.getBounds(), juce::Rectangle<int> (118, 51, card.repeatsStepper.getPreferredWidth(), 28));
    EXPECT_EQ (card.tail.getBounds().getY(), 50 + 38 * 3 + 3);
    EXPECT_EQ (card.format.getWidth(), std::min (card.format.getPreferredWidth(), 460 - 28 - 104));
    // The last row ends above the buttons.
    EXPECT_LE (card.midiSwitch.getBottom(), card.exportButton.getY());
    // The buttons are placed from the right: 460 less a margin of 14 gives 446, so export spans
    // 350 to 446 and cancel ends 8 pixels before it.
    EXPECT_EQ (card.exportButton.getBounds(), juce::Rectangle<int> (446 - 96, 366 - 14 - 28, 96, 28));
    EXPECT_EQ (card.cancelButton.getRight(), 446 - 96 - 8);
}

TEST_F (LoopExportCardTest, ReturnExportsEscapeCancels)
{
    // Return and escape count as handled even with no callback set; calling an empty std::function
    // would throw.
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (card.keyPressed (key ('x')));

    bind();
    card.repeatsStepper.setValue (6, false);
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::returnKey)));
    ASSERT_EQ (exports.size(), 1u);
    EXPECT_EQ (exports[0].repeats, 6);
    EXPECT_TRUE (card.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (cancels, 1);
    card.exportButton.triggerClick();
    card.cancelButton.triggerClick();
    // triggerClick only posts a message, so the clicks have no effect until the queue is drained.
    drainMessages();
    EXPECT_EQ (exports.size(), 2u);
    EXPECT_EQ (cancels, 2);
}

TEST_F (LoopExportCardTest, Pictures)
{
    resetActiveLegacyColours();
    ZemLookAndFeel lnf;
    card.setLookAndFeel (&lnf);
    card.setCycle (4.0, 64, 16);
    savePicture (render (card), "loop_export_card_audio");
    card.setCycle (70.0, 64, 64);
    card.setSize (460, card.getIdealHeight());
    savePicture (render (card), "loop_export_card_long_cycle");
    card.setCycle (80.0, 64, 16);
    card.setAudioMode (false);
    card.setSize (460, card.getIdealHeight());
    savePicture (render (card), "loop_export_card_midi");
    // The card is a fixture member and outlives lnf, so it must let go of it before lnf is
    // destroyed.
    card.setLookAndFeel (nullptr);
}

TEST_F (LoopExportCardTest, PaintAndLayoutOpenTheirZones)
{
    // The width must differ from the fixture's 460, since JUCE calls resized only when the size
    // really changes.
    card.setSize (420, card.getIdealHeight());
    (void) render (card);
    std::set<std::string> names;
    // The zone table is shared by the whole process, so it may hold other names too. Entries
    // without a name are skipped, and the set folds duplicates, which makes count 0 or 1.
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    EXPECT_EQ (names.count ("LoopExportCard::paint"), 1u);
    EXPECT_EQ (names.count ("LoopExportCard::resized"), 1u);
}

TEST_F (LoopExportCardTest, TinySizesLayOutAndPaintWithoutFault)
{
    for (const bool audio : { true, false })
    {
        card.setAudioMode (audio);
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (30, 30), juce::Point<int> (200, 366), juce::Point<int> (460, 100) })
        {
            card.setSize (size.x, size.y);
            EXPECT_GE (card.exportButton.getWidth(), 0);
            // The right margin of 14 holds as long as there is room: 200 wide allows up to 186. At
            // width 0 the bound is 14, because the button may collapse at the left margin but not
            // move past it.
            EXPECT_LE (card.exportButton.getRight(), std::max (size.x - 14, 14));
            (void) render (card);
        }
    }
}
