/*
 * Exercises the sample pad card: the owner's setters, the edits a user makes, both layouts, and
 * painting. The fixture loads a one-second wave and records each pad the card reports, so a test
 * can tell silent owner writes from user edits and see what a report carries. Edits through the
 * header, the steppers, the inspector or the pan bar all end in one stored pad, which is reported
 * whole. The region within the sample is limited by its length, so the sample has to be set before
 * a pad whose end should survive.
 */
#include "cards/SamplePadCard.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include "ui/Profiling.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
/** A decaying 48 kHz drum hit of a second. */
std::shared_ptr<SampleWave> drumWave (int frames = 48000)
{
    std::vector<float> mono ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        mono[(size_t) i] = std::exp (-i / 9000.0f) * std::sin (i * 0.013f + 3.0f * std::exp (-i / 2000.0f));
    return SampleWave::fromMono (mono.data(), frames, 48000.0);
}

struct SamplePadCardTest : zem::ui::test::WidgetTest
{
    SamplePadCard card;
    std::vector<SamplePadCard::Pad> changes;

    SamplePadCardTest()
    {
        card.onChange = [this] (const SamplePadCard::Pad& p) { changes.push_back (p); };
        card.setSampleData (drumWave());
        card.setSampleLength (0, 48000);
    }

    void clickSegment (SegmentedControl& s, int index)
    {
        const auto r = s.segmentRectangles()[(size_t) index];
        // The press alone selects a segment; no release is sent.
        s.mouseDown (mouse (s, r.getCentre(), left()));
    }

    juce::Image renderCard() { return render (card); }
};
} // namespace

TEST_F (SamplePadCardTest, BuiltEmptyAtItsSize)
{
    // A new card instead of the fixture's, which already has a sample.
    SamplePadCard fresh;
    EXPECT_EQ (fresh.getWidth(), 560);
    EXPECT_EQ (fresh.getHeight(), 330);
    EXPECT_EQ (fresh.getPad(), SamplePadCard::Pad {});
    EXPECT_EQ (fresh.getPadNumber(), 1);
    // -1 stands for no MIDI note.
    EXPECT_EQ (fresh.getMidiNote(), -1);
    EXPECT_TRUE (fresh.isPanVisible());
    EXPECT_EQ (fresh.getLayoutMode(), 0);
    EXPECT_TRUE (fresh.inspector.getCaption().isEmpty());
    for (auto* s : { &fresh.direction, &fresh.type, &fresh.chokeGroup, &fresh.voices })
    {
        EXPECT_TRUE (s->isCompact());
        EXPECT_EQ (s->getSelectedIndex(), 0);
    }
    EXPECT_EQ (fresh.pitchStepper.getValueText(), "0 st");
    EXPECT_EQ (fresh.pitchStepper.largeStep, 12);
    EXPECT_EQ (fresh.fineStepper.largeStep, 1);
    EXPECT_EQ (fresh.fineStepper.getMinimum(), -100);
    EXPECT_EQ (SamplePadCard::stepperText (12, "st"), "+12 st");
    EXPECT_EQ (SamplePadCard::stepperText (-7, "ct"), "-7 ct");
}

TEST_F (SamplePadCardTest, SetPadClampsSilentlyAndShowsTheValues)
{
    SamplePadCard::Pad p;
    p.params.start = 1000;
    p.params.end = 90000; // past the sample
    p.params.gain = -3.0f;
    p.params.reverse = true;
    p.params.playMode = 2;
    p.pitch = 30;
    p.fine = -150;
    p.choke = 7;
    p.poly = true;
    p.pan = 2.0f;
    card.setPad (p);

    // The owner already knows what it has set, so setPad() must stay silent even when it changes
    // the values; a report here could send an owner round in a loop.
    EXPECT_TRUE (changes.empty());
    const auto& stored = card.getPad();
    EXPECT_EQ (stored.pitch, 24);
    EXPECT_EQ (stored.fine, -100);
    EXPECT_EQ (stored.choke, 4);
    EXPECT_FLOAT_EQ (stored.pan, 1.0f);
    EXPECT_EQ (stored.params.start, 1000);
    EXPECT_EQ (stored.params.end, 48000);
    // The card keeps the region as the inspector limited it, not as it was passed in. If the two
    // differed, the next edit would report values the user had never seen.
    EXPECT_EQ (stored.params, card.inspector.getParams());
    EXPECT_EQ (card.pitchStepper.getValueText(), "+24 st");
    EXPECT_EQ (card.fineStepper.getValueText(), "-100 ct");
    EXPECT_EQ (card.direction.getSelectedIndex(), 1);
    EXPECT_EQ (card.type.getSelectedIndex(), 2);
    EXPECT_EQ (card.chokeGroup.getSelectedIndex(), 4);
    EXPECT_EQ (card.voices.getSelectedIndex(), 1);
    EXPECT_FLOAT_EQ (card.getPanBar().getValue(), 1.0f);

    // A pad already in range comes back as it went in.
    SamplePadCard::Pad q;
    q.params.start = 200;
    q.params.end = 30000;
    q.params.attack = 5.0;
    q.params.release = 40.0;
    q.params.playMode = 1;
    q.pitch = -7;
    q.fine = 33;
    q.choke = 2;
    q.pan = -0.25f;
    card.setPad (q);
    // Owners may save and restore pads, so every field has to survive the round trip unchanged,
    // including those for which the card has only an indirect display.
    EXPECT_EQ (card.getPad(), q);

    // A damaged pan reads as centre.
    q.pan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so an ordinary clamp would let it through; it needs a case
    // of its own.
    card.setPad (q);
    EXPECT_FLOAT_EQ (card.getPad().pan, 0.0f);
    EXPECT_TRUE (changes.empty());
}

TEST_F (SamplePadCardTest, ShorterSampleReclampsTheStoredRegion)
{
    SamplePadCard::Pad p;
    p.params.start = 100;
    p.params.end = 40000;
    card.setPad (p);
    // The end drops from 40000 to 20000 here, then to 8000 when a shorter wave arrives. The second
    // step needs no call to setSampleLength(), as the wave brings its own length. Neither step is
    // a user edit, so nothing is reported.
    card.setSampleLength (0, 20000);
    EXPECT_EQ (card.getPad().params.end, 20000);
    card.setSampleData (drumWave (8000));
    EXPECT_EQ (card.getPad().params.end, 8000);
    EXPECT_TRUE (changes.empty());
}

TEST_F (SamplePadCardTest, ControlsReportTheWholePad)
{
    clickSegment (card.direction, 1);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_TRUE (changes[0].params.reverse);
    EXPECT_TRUE (card.inspector.getParams().reverse);
    // Selecting the same segment again changes nothing and must not be reported.
    clickSegment (card.direction, 1); // already selected
    EXPECT_EQ (changes.size(), 1u);

    clickSegment (card.type, 1);
    clickSegment (card.chokeGroup, 3);
    clickSegment (card.voices, 1);
    card.pitchStepper.setValue (5, true);
    card.fineStepper.setValue (-20, true);
    // One report from the direction and five from the controls above. Each carries the full pad,
    // so the last one contains all six edits.
    ASSERT_EQ (changes.size(), 6u);
    const auto& last = changes.back();
    EXPECT_EQ (last.params.playMode, 1);
    EXPECT_TRUE (last.params.reverse);
    EXPECT_EQ (last.choke, 3);
    EXPECT_TRUE (last.poly);
    EXPECT_EQ (last.pitch, 5);
    EXPECT_EQ (last.fine, -20);
    EXPECT_EQ (last, card.getPad());
}

TEST_F (SamplePadCardTest, InspectorEditsReplaceTheRegionAndRefreshTheControls)
{
    auto params = card.getPad().params;
    params.start = 4000;
    params.reverse = true;
    // Calls the callback as the inspector would after an edit. The card has to take over the whole
    // region and also bring its own controls into line, here the direction switch.
    card.inspector.onChange (params);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].params.start, 4000);
    EXPECT_EQ (card.direction.getSelectedIndex(), 1);
}

TEST_F (SamplePadCardTest, PanBarSnapsRoundsAndResets)
{
    auto& bar = card.getPanBar();
    ASSERT_EQ (bar.getWidth(), 160); // stacked layout: right block less the caption
    // The last 40 pixels of the bar are not track, which leaves 120. The pan is x / 60 - 1, so 60
    // is centre and each pixel is worth about 0.017.
    const auto trackWidth = bar.getWidth() - 40.0f;
    // Two pixels right of centre give 0.033, which snaps to 0. The pan was 0 already, so nothing
    // is reported.
    bar.mouseDown (mouse (bar, { trackWidth / 2.0f + 2.0f, 10.0f }, left()));
    EXPECT_TRUE (changes.empty()); // within 0.04 of centre: stays 0
    // x = 45 gives 45 / 60 - 1 = -0.25.
    bar.mouseDown (mouse (bar, { trackWidth * 0.375f, 10.0f }, left()));
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_FLOAT_EQ (changes[0].pan, -0.25f);
    EXPECT_EQ (SamplePadCard::PanBar::valueText (bar.getValue()), "L 25");
    // Positions beyond the track are limited: -50 would give about -1.83 and becomes -1, and 1000
    // becomes 1. Each drag changes the value and so reports once.
    bar.mouseDrag (mouse (bar, { -50.0f, 10.0f }, left(), { 30.0f, 10.0f }, true));
    bar.mouseDrag (mouse (bar, { 1000.0f, 10.0f }, left(), { 30.0f, 10.0f }, true));
    ASSERT_EQ (changes.size(), 3u);
    EXPECT_FLOAT_EQ (changes[1].pan, -1.0f);
    EXPECT_FLOAT_EQ (changes[2].pan, 1.0f);
    EXPECT_EQ (SamplePadCard::PanBar::valueText (1.0f), "R 100");
    // 0.4 percent rounds to 0, and 0 reads as centre, not as "R 0".
    EXPECT_EQ (SamplePadCard::PanBar::valueText (0.004f), "C");

    bar.mouseDoubleClick (mouse (bar, { 10.0f, 10.0f }, left()));
    ASSERT_EQ (changes.size(), 4u);
    EXPECT_FLOAT_EQ (changes[3].pan, 0.0f);
    // The pan is at centre already, so a second double click reports nothing.
    bar.mouseDoubleClick (mouse (bar, { 10.0f, 10.0f }, left()));
    EXPECT_EQ (changes.size(), 4u);
}

TEST_F (SamplePadCardTest, MidiNoteIsClampedAndNamed)
{
    EXPECT_EQ (SamplePadCard::noteName (60), "C4");
    EXPECT_EQ (SamplePadCard::noteName (61), "C#4");
    // The octave is note / 12 - 1, rounded down: 60 gives C4 and 0 gives C-1. 127 is 10 x 12 + 7,
    // so it is the G of octave 9.
    EXPECT_EQ (SamplePadCard::noteName (0), "C-1");
    card.setMidiNote (200);
    // Notes above the range are limited to 127, whereas any negative one means no note and is
    // stored as -1.
    EXPECT_EQ (card.getMidiNote(), 127);
    EXPECT_EQ (SamplePadCard::noteName (127), "G9");
    const auto withNote = renderCard();
    card.setMidiNote (-5);
    EXPECT_EQ (card.getMidiNote(), -1);
    const auto withoutNote = renderCard();

    // The note box ("shell.elevated") sits right of the badge only while there is a note.
    const auto header = card.getHeaderArea();
    const juce::Rectangle<int> beside (header.getX() + 30, header.getY(), 60, header.getHeight());
    EXPECT_TRUE (containsColour (withNote, beside, colours().shellElevated, 1));
    EXPECT_FALSE (containsColour (withoutNote, beside, colours().shellElevated, 1));
}

TEST_F (SamplePadCardTest, EmptyNameReadsEmptyInTheDimColour)
{
    const auto header = card.getHeaderArea();
    // The search starts 40 pixels in, to keep the badge at the left end out of it. The fixture
    // sets neither a name nor a note, so the placeholder is the text to be found here.
    const juce::Rectangle<int> nameArea (header.getX() + 40, header.getY(), header.getWidth() - 40, header.getHeight());
    auto image = renderCard();
    EXPECT_TRUE (containsColour (image, nameArea, colours().shellTextDim));
    EXPECT_FALSE (containsColour (image, nameArea, colours().shellText));
    card.setSampleName ("Kick 808 Long");
    image = renderCard();
    EXPECT_TRUE (containsColour (image, nameArea, colours().shellText));
}

TEST_F (SamplePadCardTest, StackedLayout)
{
    // Inner area 14..546 x 14..316; bottom rows at 286 and 248, the inspector between.
    EXPECT_EQ (card.inspector.getBounds(), juce::Rectangle<int> (14, 54, 532, 184));
    EXPECT_EQ (card.captionArea (SamplePadCard::pitchCaption), juce::Rectangle<int> (14, 248, 72, 30));
    EXPECT_EQ (card.captionArea (SamplePadCard::voicesCaption), juce::Rectangle<int> (314, 248, 72, 30));
    EXPECT_EQ (card.captionArea (SamplePadCard::chokeCaption), juce::Rectangle<int> (14, 286, 72, 30));
    EXPECT_EQ (card.captionArea (SamplePadCard::panCaption), juce::Rectangle<int> (314, 286, 72, 30));
    EXPECT_EQ (card.getPanBar().getBounds(), juce::Rectangle<int> (386, 286, 160, 30));
    // Direction stands in the header row without a caption in this layout; its empty rectangle
    // says that there is nothing to draw.
    EXPECT_TRUE (card.captionArea (SamplePadCard::directionCaption).isEmpty());
    EXPECT_EQ (card.type.getRight(), 546);
    EXPECT_EQ (card.type.getHeight(), 26);
    EXPECT_EQ (card.direction.getRight(), card.captionArea (SamplePadCard::typeCaption).getX() - 8);
    EXPECT_EQ (card.getHeaderArea().getRight(), card.direction.getX() - 8);
    EXPECT_EQ (card.pitchStepper.getY(), 249);
    EXPECT_EQ (card.fineStepper.getX(), card.pitchStepper.getRight() + 8);

    card.setPanVisible (false);
    EXPECT_FALSE (card.getPanBar().isVisible());
    EXPECT_TRUE (card.captionArea (SamplePadCard::panCaption).isEmpty());
    // Choke group and pan share a row, so hiding the pan frees no height and everything else has
    // to stay where it was.
    EXPECT_EQ (card.captionArea (SamplePadCard::chokeCaption), juce::Rectangle<int> (14, 286, 72, 30));
    EXPECT_EQ (card.inspector.getBounds(), juce::Rectangle<int> (14, 54, 532, 184));
}

TEST_F (SamplePadCardTest, SideColumnLayout)
{
    card.setLayoutMode (1);
    // The inspector ends at 202 and the captions begin 14 pixels further, at 216. With 72 for the
    // caption, the controls run from 288 to the margin at 546, 258 pixels wide.
    EXPECT_EQ (card.inspector.getBounds(), juce::Rectangle<int> (14, 54, 188, 262));
    EXPECT_EQ (card.getHeaderArea(), juce::Rectangle<int> (14, 14, 532, 30));
    const int rowsTop = 54;
    const SamplePadCard::Caption order[] { SamplePadCard::typeCaption, SamplePadCard::directionCaption,
                                           SamplePadCard::pitchCaption, SamplePadCard::chokeCaption,
                                           SamplePadCard::voicesCaption, SamplePadCard::panCaption };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (card.captionArea (order[i]), juce::Rectangle<int> (216, rowsTop + 38 * i, 72, 30)) << i;
    EXPECT_EQ (card.getPanBar().getBounds(), juce::Rectangle<int> (288, rowsTop + 38 * 5, 258, 30));
    EXPECT_EQ (card.type.getX(), 288);
    // Pitch and fine split the 258 pixels with a gap of 8, 125 each, but do not grow beyond their
    // preferred width.
    EXPECT_EQ (card.pitchStepper.getWidth(), std::min ((258 - 8) / 2, card.pitchStepper.getPreferredWidth()));

    card.setPanVisible (false);
    EXPECT_TRUE (card.captionArea (SamplePadCard::panCaption).isEmpty());
    // Pan is the last row, so the five above it keep their places when it goes.
    EXPECT_EQ (card.captionArea (SamplePadCard::voicesCaption), juce::Rectangle<int> (216, rowsTop + 38 * 4, 72, 30));
}

TEST_F (SamplePadCardTest, Pictures)
{
    resetActiveLegacyColours();
    ZemLookAndFeel lnf;
    card.setLookAndFeel (&lnf);
    SamplePadCard::Pad p;
    p.params.start = 2400;
    p.params.end = 40000;
    p.params.attack = 20.0;
    p.params.release = 200.0;
    p.params.gain = -4.0f;
    p.pitch = 3;
    p.fine = -12;
    p.choke = 1;
    p.pan = -0.25f;
    card.setPadNumber (7);
    card.setMidiNote (42);
    card.setSampleName ("Closed Hat Tight 03");
    card.setPad (p);
    // Frame 12000 lies inside the region from 2400 to 40000, so the play line falls within the
    // part that sounds.
    card.setPlayPosition (12000.0);
    savePicture (renderCard(), "sample_pad_card_stacked");

    card.setLayoutMode (1);
    card.setPanVisible (false);
    card.setSize (760, 330);
    p.params.reverse = true;
    p.params.playMode = 1;
    p.poly = true;
    // The pad was copied into the card earlier, so changes to p show only after it is set again.
    card.setPad (p);
    savePicture (renderCard(), "sample_pad_card_side_column");

    SamplePadCard empty;
    empty.setLookAndFeel (&lnf);
    savePicture (render (empty), "sample_pad_card_empty");
    empty.setLookAndFeel (nullptr);
    // lnf is local and is destroyed before the fixture's card, so the card must not refer to it
    // beyond this point.
    card.setLookAndFeel (nullptr);
}

TEST_F (SamplePadCardTest, PaintAndLayoutOpenTheirZones)
{
    // JUCE calls resized() only when the size really changes, so the width has to differ from the
    // default 560.
    card.setSize (600, 330);
    (void) renderCard();
    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    for (const char* zone : { "SamplePadCard::paint", "SamplePadCard::resized", "SamplePadCard::PanBar::paint" })
        EXPECT_EQ (names.count (zone), 1u) << zone;
}

TEST_F (SamplePadCardTest, TinySizesLayOutAndPaintWithoutFault)
{
    for (const int mode : { 0, 1 })
    {
        card.setLayoutMode (mode);
        // The sizes include ones smaller than the 28 pixels of margin and ones with room in one
        // direction only, where plain subtraction would give negative widths or heights.
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (20, 20), juce::Point<int> (90, 40),
                                 juce::Point<int> (200, 330), juce::Point<int> (560, 60) })
        {
            card.setSize (size.x, size.y);
            // Checked for every child in both layouts, hidden or not, before the card is painted
            // at that size.
            for (juce::Component* c : card.getChildren())
                EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0);
            (void) renderCard();
        }
    }
}
