/*
 * Checks a sixteen-channel mixer: its value texts, typed input, callbacks, layout, repaints and
 * drawn colours. The fixture turns each callback into one line of text in a shared list, so a test
 * can compare order, count and arguments together. User input such as typing, clicking or
 * double-clicking must add a line, while the mixer's setters must change knob and label without
 * adding one. Typed text is parsed, clamped and snapped by the knob before it is reported and
 * written back to the label. Clicks and the return key are delivered as messages, so those tests
 * drain the queue before they look at the result.
 */
#include "cards/MixerWidget.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include "ui/Profiling.h"

#include <cmath>
#include <set>
#include <string>

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
/** Stands in for the image cache of a component and records what gets invalidated. */
struct RecordingCache : juce::CachedComponentImage
{
    // Both pointers refer to variables of the test and must be set before the cache is attached.
    // The counts live outside because the component owns the cache and deletes it.
    std::vector<juce::Rectangle<int>>* areas = nullptr;
    int* whole = nullptr;
    void paint (juce::Graphics&) override {}
    // Returning true lets JUCE carry on with the repaint after the cache has been told; false
    // would end it here.
    bool invalidateAll() override { ++*whole; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas->push_back (area); return true; }
    void releaseResources() override {}
};

struct MixerWidgetTest : zem::ui::test::WidgetTest
{
    MixerWidget mixer;
    juce::StringArray calls;

    MixerWidgetTest()
    {
        // This size fixes the numbers used in the layout tests: strips 81 wide and rows 61 high
        // with sixteen channels.
        mixer.setBounds (0, 0, 1380, 420);
        mixer.onVolume = [this] (int ch, double db) { calls.add ("volume " + juce::String (ch) + " " + juce::String (db, 2)); };
        mixer.onPan = [this] (int ch, double p) { calls.add ("pan " + juce::String (ch) + " " + juce::String (p, 2)); };
        // The first number is the channel, the second the send: 0 for A and 1 for B.
        mixer.onSend = [this] (int ch, int s, double v) {
            calls.add ("send " + juce::String (ch) + " " + juce::String (s) + " " + juce::String (v, 2));
        };
        // Four decimals, because the value is a position from 0 to 1 and the default 0.5663 would
        // be cut to 0.57 with two.
        mixer.onCutoff = [this] (int ch, double v) { calls.add ("cutoff " + juce::String (ch) + " " + juce::String (v, 4)); };
        mixer.onFilter = [this] (int ch, bool on) { calls.add ("filter " + juce::String (ch) + (on ? " on" : " off")); };
        mixer.onMute = [this] (int ch, bool on) { calls.add ("mute " + juce::String (ch) + (on ? " on" : " off")); };
        mixer.onSolo = [this] (int ch, bool on) { calls.add ("solo " + juce::String (ch) + (on ? " on" : " off")); };
    }

    /** Types into a value label and leaves it as a click elsewhere does (the typed text is kept). */
    void type (int ch, int kind, const juce::String& text)
    {
        // The kind doubles as the index into the strip's value labels. If the editor does not
        // open, the assertion below leaves this helper only, not the calling test.
        auto& label = mixer.strip (ch).valueLabels[(size_t) kind];
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (text, false);
        label.hideEditor (false);
    }

    juce::String labelText (int ch, int kind) const { return mixer.strip (ch).valueLabels[(size_t) kind].getText(); }
};
} // namespace

TEST_F (MixerWidgetTest, ValueTexts)
{
    struct Case
    {
        int kind;
        double value;
        const char* text;
    };
    // The lowest volume reads as -inf, and -0.01 must lose its sign instead of showing "-0.0".
    // Cutoff is a position on a logarithmic scale, 20 * 1000^v Hz, so 0.5663 is about 999.8 Hz.
    // That rounds to 1000 and therefore already reads "1.0k"; the last two rows pin the switch
    // between 999.4 and 999.5 Hz.
    const Case cases[] {
        { MixerWidget::volumeKind, -60.0, "-inf" },   { MixerWidget::volumeKind, -59.5, "-59.5" },
        { MixerWidget::volumeKind, 6.0, "6.0" },      { MixerWidget::volumeKind, -6.0, "-6.0" },
        { MixerWidget::volumeKind, -0.01, "0.0" },    { MixerWidget::panKind, 0.004, "C" },
        { MixerWidget::panKind, -0.25, "L25" },       { MixerWidget::panKind, 1.0, "R100" },
        { MixerWidget::sendAKind, 0.0, "0%" },        { MixerWidget::sendBKind, 1.0, "100%" },
        { MixerWidget::sendAKind, 0.333, "33%" },     { MixerWidget::cutoffKind, 0.0, "20" },
        { MixerWidget::cutoffKind, 0.5663, "1.0k" },  { MixerWidget::cutoffKind, 1.0, "20.0k" },
        { MixerWidget::cutoffKind, std::log (999.4 / 20.0) / std::log (1000.0), "999" },
        { MixerWidget::cutoffKind, std::log (999.5 / 20.0) / std::log (1000.0), "1.0k" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MixerWidget::valueText (c.kind, c.value), c.text) << "kind " << c.kind << " value " << c.value;
}

TEST_F (MixerWidgetTest, TypedTextsAreReadForTheirKnob)
{
    // An empty result means the text cannot be read, which is different from a number that is out
    // of range and gets clamped.
    struct Case
    {
        int kind;
        const char* typed;
        std::optional<double> result;
    };
    // Inverse of the cutoff scale, from hertz to knob position: 2500 Hz gives log (125) / log
    // (1000), about 0.699.
    const auto hz = [] (double f) { return std::log (f / 20.0) / std::log (1000.0); };
    // Case, spaces and units do not matter, and numbers beyond the range end at its limit. For
    // pan, a number below 1 is a fraction and one from 1 up is a percentage, so "0.5" and "50"
    // both give 0.5 while "1" gives 0.01. An L makes the result negative. A unit without a number,
    // such as "db", "%" or "khz", is unreadable.
    const Case cases[] {
        { MixerWidget::volumeKind, "-3 dB", -3.0 },    { MixerWidget::volumeKind, " -3DB ", -3.0 },
        { MixerWidget::volumeKind, "-100", -60.0 },    { MixerWidget::volumeKind, "inf", -60.0 },
        { MixerWidget::volumeKind, "-INF", -60.0 },    { MixerWidget::volumeKind, "12", 6.0 },
        { MixerWidget::volumeKind, "abc", {} },         { MixerWidget::volumeKind, "db", {} },
        { MixerWidget::volumeKind, "   ", {} },         { MixerWidget::panKind, "r0.5", 0.5 },
        { MixerWidget::panKind, "50", 0.5 },           { MixerWidget::panKind, "0.5", 0.5 },
        { MixerWidget::panKind, "L50", -0.5 },         { MixerWidget::panKind, "l 50", -0.5 },
        { MixerWidget::panKind, "1", 0.01 },           { MixerWidget::panKind, "Centre", 0.0 },
        { MixerWidget::panKind, "center", 0.0 },       { MixerWidget::panKind, "C", 0.0 },
        { MixerWidget::panKind, "R250", 1.0 },         { MixerWidget::panKind, "left", {} },
        { MixerWidget::sendAKind, "250%", 1.0 },       { MixerWidget::sendBKind, "40 %", 0.4 },
        { MixerWidget::sendAKind, "-5", 0.0 },         { MixerWidget::sendAKind, "%", {} },
        { MixerWidget::cutoffKind, "2.5k", hz (2500) }, { MixerWidget::cutoffKind, "2.5 kHz", hz (2500) },
        { MixerWidget::cutoffKind, "2500", hz (2500) }, { MixerWidget::cutoffKind, "2500Hz", hz (2500) },
        { MixerWidget::cutoffKind, "5", 0.0 },         { MixerWidget::cutoffKind, "99k", 1.0 },
        { MixerWidget::cutoffKind, "khz", {} },
    };
    for (const auto& c : cases)
    {
        const auto got = MixerWidget::parseValue (c.kind, c.typed);
        // Has to be an ASSERT: the comparison below dereferences the expected result, which is
        // only valid when both sides agree that there is one.
        ASSERT_EQ (got.has_value(), c.result.has_value()) << "kind " << c.kind << " typed " << c.typed;
        if (got)
        {
            // The cutoff results come from logarithms, so they are compared with a tolerance
            // instead of exactly.
            EXPECT_NEAR (*got, *c.result, 1e-9) << "kind " << c.kind << " typed " << c.typed;
        }
    }
}

TEST_F (MixerWidgetTest, BuiltWithDefaultsTooltipsAndRoles)
{
    auto& st = mixer.strip (3);
    EXPECT_DOUBLE_EQ (st.volume.getValue(), -6.0);
    EXPECT_DOUBLE_EQ (st.volume.defaultValue, -6.0);
    EXPECT_DOUBLE_EQ (st.volume.getInterval(), 0.5);
    EXPECT_DOUBLE_EQ (st.cutoff.getValue(), 0.5663);
    EXPECT_DOUBLE_EQ (st.pan.getMinimum(), -1.0);
    EXPECT_EQ (st.volume.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (st.volume.getTooltip(), "Channel volume in decibels");
    EXPECT_EQ (st.sendB.getTooltip(), "Send B level");
    EXPECT_EQ (st.filterButton.getTooltip(), "Enable this channel's filter");
    EXPECT_EQ (st.pan.getProperties()["zemMixerRole"].toString(), "pan");
    EXPECT_EQ (st.soloButton.getProperties()["zemMixerRole"].toString(), "solo");
    // A cached image on the knob means that it is drawn from a buffer and painted anew only after
    // it is invalidated.
    EXPECT_NE (st.volume.getCachedComponentImage(), nullptr);
    // Unclipped painting tells JUCE not to set a clip region for the button, so its drawing has to
    // stay within its own bounds.
    EXPECT_TRUE (st.muteButton.isPaintingUnclipped());
    EXPECT_EQ (labelText (3, MixerWidget::volumeKind), "-6.0");
    EXPECT_EQ (labelText (3, MixerWidget::cutoffKind), "1.0k");
    EXPECT_EQ (st.valueLabels[0].getTooltip(), "Click to type a value");
    EXPECT_TRUE (st.valueLabels[0].isEditableOnSingleClick());
    EXPECT_FALSE (st.valueLabels[0].isEditableOnDoubleClick());

    const auto& label = st.valueLabels[2];
    EXPECT_EQ (label.findColour (juce::Label::textColourId), colours().shellText);
    EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId), colours().shellCard);
    EXPECT_EQ (label.findColour (juce::Label::outlineWhenEditingColourId), colours().shellAccent);
    EXPECT_TRUE (label.findColour (juce::Label::outlineColourId).isTransparent());

    // One send name serves the whole mixer, so the tooltip is read on the last strip to show that
    // the change reaches it. Only sends 0 and 1 exist; naming send 2 is ignored and leaves "Send
    // B" as it was.
    mixer.setSendName (0, "Aux A");
    EXPECT_EQ (mixer.strip (15).sendA.getTooltip(), "Aux A level");
    mixer.setSendName (2, "Nothing");
    EXPECT_EQ (mixer.getSendName (1), "Send B");
}

TEST_F (MixerWidgetTest, TypedValueSnapsToTheStepAndReportsOnce)
{
    // The volume step is 0.5 dB, and -6.3 lies nearer to -6.5 than to -6.0. The callback and the
    // label must both carry the snapped value, not the typed one.
    type (2, MixerWidget::volumeKind, "-6.3");
    ASSERT_EQ (calls.size(), 1);
    EXPECT_EQ (calls[0], "volume 2 -6.50");
    EXPECT_EQ (labelText (2, MixerWidget::volumeKind), "-6.5");

    type (2, MixerWidget::cutoffKind, "2.5 kHz");
    // The number is cut off before comparing, since the reported knob position is not what matters
    // here; the label below shows that the frequency arrived.
    EXPECT_EQ (calls[1].upToLastOccurrenceOf (" ", false, false), "cutoff 2");
    EXPECT_EQ (labelText (2, MixerWidget::cutoffKind), "2.5k");

    type (2, MixerWidget::panKind, "L50");
    type (2, MixerWidget::sendBKind, "250%");
    EXPECT_EQ (calls[2], "pan 2 -0.50");
    EXPECT_EQ (calls[3], "send 2 1 1.00");
    EXPECT_EQ (labelText (2, MixerWidget::panKind), "L50");
}

// Text that cannot be parsed leaves the knob where it was and calls nothing; the label goes back
// to the text of the knob's value.
TEST_F (MixerWidgetTest, UnreadableTextRestoresTheLabel)
{
    type (0, MixerWidget::volumeKind, "abc");
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_EQ (labelText (0, MixerWidget::volumeKind), "-6.0");
    EXPECT_DOUBLE_EQ (mixer.strip (0).volume.getValue(), -6.0);
}

TEST_F (MixerWidgetTest, ReturnInTheEditorCommitsAndTheEditorIsSetUp)
{
    auto& label = mixer.strip (1).valueLabels[MixerWidget::sendAKind];
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 2)); // all of "0%"
    EXPECT_EQ (editor->getLeftIndent(), 1);
    EXPECT_EQ (editor->getTopIndent(), 0);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centredLeft);
    EXPECT_TRUE (editor->getFont().isBold());

    // A refresh while typing leaves the label alone.
    editor->setText ("4", false);
    // The setter still applies to the knob, but the label must not be rewritten, or the text being
    // typed would be lost.
    mixer.setSend (1, 0, 0.2);
    ASSERT_TRUE (label.isBeingEdited());
    EXPECT_EQ (editor->getText(), "4");

    // The editor handles return through a posted message, hence the drain. The label deletes its
    // editor when editing ends, so the editor pointer must not be used after this.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    drainMessages();
    EXPECT_FALSE (label.isBeingEdited());
    ASSERT_EQ (calls.size(), 1);
    // The typed 4 is read as 4 percent and replaces the 0.2 set during editing.
    EXPECT_EQ (calls[0], "send 1 0 0.04");
    EXPECT_EQ (label.getText(), "4%");
}

TEST_F (MixerWidgetTest, DoubleClickResetsAndReports)
{
    auto& knob = mixer.strip (5).cutoff;
    // Moved without a notification, so that the only entry in the list is the one from the reset.
    knob.setValue (0.9, juce::dontSendNotification);
    // The reset already takes place on the mouse-down of a double click; no mouse-up is needed.
    // Unlike a setter it counts as user input and reports the default value.
    knob.mouseDown (mouse (knob, { 5.0f, 5.0f }, left(), { -1.0f, -1.0f }, false, 2));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5663);
    ASSERT_EQ (calls.size(), 1);
    EXPECT_EQ (calls[0], "cutoff 5 0.5663");
    EXPECT_EQ (labelText (5, MixerWidget::cutoffKind), "1.0k");
}

TEST_F (MixerWidgetTest, SettersNeverCallBackAndIgnoreOtherChannels)
{
    // Setters snap as typing does: -12.2 ends at -12.0 on the 0.5 dB step.
    mixer.setVolume (4, -12.2);
    mixer.setPan (4, -0.25);
    mixer.setSend (4, 1, 0.5);
    mixer.setCutoff (4, 1.0);
    mixer.setMute (4, true);
    mixer.setSolo (4, true);
    mixer.setFilterEnabled (4, true);
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_DOUBLE_EQ (mixer.strip (4).volume.getValue(), -12.0);
    EXPECT_EQ (labelText (4, MixerWidget::volumeKind), "-12.0");
    EXPECT_EQ (labelText (4, MixerWidget::panKind), "L25");
    EXPECT_EQ (labelText (4, MixerWidget::sendBKind), "50%");
    EXPECT_EQ (labelText (4, MixerWidget::cutoffKind), "20.0k");
    EXPECT_TRUE (mixer.strip (4).muteButton.getToggleState());
    EXPECT_TRUE (mixer.strip (4).filterEnabled);

    // With eight channels the valid indices are 0 to 7. The strips beyond them still exist, so the
    // test can read channels 8 and 12 to see that they kept their defaults. A negative channel and
    // send index 2 are ignored in the same way.
    mixer.setChannelCount (8);
    mixer.setVolume (8, 0.0);
    mixer.setVolume (-1, 0.0);
    mixer.setSend (0, 2, 1.0);
    mixer.setMute (12, true);
    EXPECT_DOUBLE_EQ (mixer.strip (8).volume.getValue(), -6.0);
    EXPECT_DOUBLE_EQ (mixer.strip (0).sendA.getValue(), 0.0);
    EXPECT_FALSE (mixer.strip (12).muteButton.getToggleState());
}

TEST_F (MixerWidgetTest, ButtonsFlipTheirStateAndReport)
{
    auto& st = mixer.strip (7);
    st.muteButton.triggerClick();
    // The queue is drained between the two mute clicks, so the first has flipped the state before
    // the second starts. The callback receives the new state, which gives "on" and then "off".
    drainMessages();
    st.muteButton.triggerClick();
    drainMessages();
    st.soloButton.triggerClick();
    st.filterButton.triggerClick();
    drainMessages();
    EXPECT_EQ (calls.joinIntoString (", "), "mute 7 on, mute 7 off, solo 7 on, filter 7 on");
    EXPECT_FALSE (st.muteButton.getToggleState());
    EXPECT_TRUE (st.soloButton.getToggleState());
    EXPECT_TRUE (st.filterEnabled);
    EXPECT_TRUE (st.filterButton.getToggleState());
}

TEST_F (MixerWidgetTest, ChannelCountIsClampedAndHidesStrips)
{
    // The count is held between 1 and 16. A single channel takes the whole width to the right of
    // the 76 pixel caption column, and its neighbours hide both knobs and value labels.
    mixer.setChannelCount (0);
    EXPECT_EQ (mixer.getChannelCount(), 1);
    EXPECT_TRUE (mixer.strip (0).volume.isVisible());
    EXPECT_FALSE (mixer.strip (1).volume.isVisible());
    EXPECT_FALSE (mixer.strip (1).valueLabels[0].isVisible());
    EXPECT_EQ (mixer.stripWidth(), 1380 - 76);

    mixer.setChannelCount (40);
    EXPECT_EQ (mixer.getChannelCount(), 16);
    EXPECT_TRUE (mixer.strip (15).soloButton.isVisible());
    EXPECT_TRUE (mixer.strip (15).valueLabels[4].isVisible());
}

TEST_F (MixerWidgetTest, LayoutPlacesKnobsLabelsAndButtons)
{
    const auto sw = (1380 - 76) / 16; // 81
    const auto rh = (420 - 112) / 5;  // 61
    // Asked from the widget instead of written as a number; the expected positions below are built
    // on it.
    const auto lw = MixerWidget::labelColumnWidth();
    ASSERT_EQ (mixer.stripWidth(), sw);
    ASSERT_EQ (mixer.rowHeight(), rh);
    // The knob is square and takes the smallest of three limits: the strip width left after the
    // label column and 14 pixels, the row height less 4 (57 here), and 40.
    const auto side = std::min ({ sw - lw - 14, rh - 4, 40 });
    // Below 16 the strip would hide its labels, and the positions expected here would not apply.
    ASSERT_GE (side, 16);

    // For channel 2 this is 76 + 162 + 40 = 278. Knob and label are centred on it as a pair, with
    // 4 pixels between them.
    const auto centre = 76 + sw * 2 + sw / 2;
    const auto& st = mixer.strip (2);
    const auto pairLeft = centre - (side + 4 + lw) / 2;
    EXPECT_EQ (st.pan.getBounds(), juce::Rectangle<int> (pairLeft, 46 + rh + (rh - side) / 2, side, side));
    EXPECT_EQ (st.valueLabels[1].getBounds(), juce::Rectangle<int> (pairLeft + side + 4, 46 + rh + (rh - 18) / 2, lw, 18));
    // Mute and solo sit on either side of the centre with 4 pixels between them, from 248 to 276
    // and 280 to 308. The 60 pixel filter button above spans exactly the same width.
    EXPECT_EQ (st.muteButton.getBounds(), juce::Rectangle<int> (centre - 28 - 2, 5 * rh + 76, 28, 22));
    EXPECT_EQ (st.soloButton.getBounds(), juce::Rectangle<int> (centre + 2, 5 * rh + 76, 28, 22));
    EXPECT_EQ (st.filterButton.getBounds(), juce::Rectangle<int> (centre - 30, 5 * rh + 48, 60, 22));
    EXPECT_EQ (mixer.badgeArea (2), juce::Rectangle<int> (centre - 14, 10, 28, 28));
}

TEST_F (MixerWidgetTest, NarrowStripsHideTheLabelsAndShrinkTheKnobs)
{
    const auto lw = MixerWidget::labelColumnWidth();
    mixer.setSize (76 + 16 * (lw + 29), 420); // one pixel short of the label column plus 30
    const auto sw = mixer.stripWidth();
    ASSERT_EQ (sw, lw + 29);
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_FALSE (mixer.strip (0).valueLabels[(size_t) kind].isVisible());
    // Without labels the knob may use the strip width less 10, and it is centred alone.
    const auto k = std::min ({ sw - 10, mixer.rowHeight() - 4, 40 });
    EXPECT_EQ (mixer.strip (0).volume.getWidth(), k);
    EXPECT_EQ (mixer.strip (0).volume.getBounds().getCentreX(), 76 + sw / 2);

    // One more pixel per strip brings the labels back, and the knob gets what is left: lw + 30 -
    // lw - 14 = 16.
    mixer.setSize (76 + 16 * (lw + 30), 420);
    EXPECT_TRUE (mixer.strip (0).valueLabels[0].isVisible());
    EXPECT_EQ (mixer.strip (0).volume.getWidth(), 16);

    mixer.setSize (100, 60); // tiny: no crash, knobs at least 8 px, buttons without width
    // The height formula would be negative here, (60 - 112) / 5, so the row height stops at its
    // minimum of 14. The strips are (100 - 76) / 16 = 1 pixel wide, which leaves the knob at its
    // minimum too.
    EXPECT_EQ (mixer.rowHeight(), 14);
    EXPECT_EQ (mixer.strip (0).volume.getWidth(), 8);
    EXPECT_EQ (mixer.strip (0).muteButton.getWidth(), 0);
    (void) render (mixer);
}

TEST_F (MixerWidgetTest, ActivityRepaintsOnlyTheBadgeAndOnlyOnChange)
{
    std::vector<juce::Rectangle<int>> areas;
    int whole = 0;
    // Handed over to the mixer below, which deletes it when the cached image is replaced.
    auto* cache = new RecordingCache;
    cache->areas = &areas;
    cache->whole = &whole;
    mixer.setVisible (true); // repaints only reach a visible component
    mixer.setCachedComponentImage (cache); // itself a whole repaint
    whole = 0;

    mixer.setChannelActivity (3, 0.5f, juce::Colours::red);
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_EQ (areas[0], mixer.badgeArea (3));
    mixer.setChannelActivity (3, 0.5f, juce::Colours::red);
    // Only this call changes anything: 7 is clamped to 1, which differs from 0.5. The repeats
    // before and after it match the stored state, and channel 20 does not exist, so the total is
    // two repaints.
    mixer.setChannelActivity (3, 7.0f, juce::Colours::red);
    mixer.setChannelActivity (3, 1.0f, juce::Colours::red); // same as the clamped 7
    mixer.setChannelActivity (20, 1.0f, juce::Colours::red);
    EXPECT_EQ (areas.size(), 2u);
    EXPECT_FLOAT_EQ (mixer.strip (3).activityLevel, 1.0f);
    EXPECT_EQ (whole, 0);

    // A new tap text repaints the whole mixer; setting the same text again must not.
    mixer.setSendTapText (0, "Pre Fader");
    mixer.setSendTapText (0, "Pre Fader");
    EXPECT_EQ (whole, 1);
    // The mixer outlives this test body, so the cache has to go before the variables that it
    // points to.
    mixer.setCachedComponentImage (nullptr);
}

TEST_F (MixerWidgetTest, BadgeBlendsTowardsTheActivityColourWithAReadableNumber)
{
    // The badge colour runs from the card colour at level 0 to the activity colour at level 1, so
    // black at 0.5 must land half way between them. Channel 3 gets no activity and shows the plain
    // card colour.
    mixer.setChannelActivity (0, 1.0f, juce::Colour (0xffffffff));
    mixer.setChannelActivity (1, 1.0f, {}); // transparent: the accent
    mixer.setChannelActivity (2, 0.5f, juce::Colour (0xff000000));
    const auto image = render (mixer);
    const auto& c = colours();
    const auto b0 = mixer.badgeArea (0), b1 = mixer.badgeArea (1), b2 = mixer.badgeArea (2), b3 = mixer.badgeArea (3);
    // Four pixels in from the corner lies inside the border and clear of the number, so the sample
    // shows the fill alone.
    EXPECT_PIXEL (image, b0.getX() + 4, b0.getY() + 4, juce::Colour (0xffffffff));
    EXPECT_PIXEL (image, b1.getX() + 4, b1.getY() + 4, c.shellAccent);
    EXPECT_PIXEL (image, b2.getX() + 4, b2.getY() + 4, c.shellCard.interpolatedWith (juce::Colours::black, 0.5f));
    EXPECT_PIXEL (image, b3.getX() + 4, b3.getY() + 4, c.shellCard);
    EXPECT_PIXEL (image, b3.getX(), b3.getY() + 10, c.shellBorder);
    // On white the light text gives way to a dark number; on the card it stays "shell.text".
    EXPECT_TRUE (containsColour (image, b0.reduced (3), juce::Colour (0xffffffff).contrasting (0.95f), 40));
    // The badge is reduced by 3 to keep its border out of the search. The tolerance is there
    // because text edges are blended with the background.
    EXPECT_TRUE (containsColour (image, b3.reduced (3), c.shellText, 8));
    EXPECT_PIXEL (image, 1, 200, c.shellBorder);
}

TEST_F (MixerWidgetTest, ButtonsDrawTheirRoleColours)
{
    auto& st = mixer.strip (0);
    mixer.setMute (0, true);
    mixer.setSolo (0, true);
    mixer.setFilterEnabled (0, true);
    mixer.setMute (1, false);
    const auto image = render (mixer);
    const auto& c = colours();
    // A point 3 pixels inside the corner, past the border and away from the letter. Bounds are
    // relative to the mixer, so they serve as image coordinates.
    const auto inside = [&] (juce::Component& b) { return b.getBounds().getTopLeft() + juce::Point<int> (3, 3); };
    EXPECT_PIXEL (image, inside (st.muteButton).x, inside (st.muteButton).y, c.shellAccentAlert);
    EXPECT_PIXEL (image, inside (st.soloButton).x, inside (st.soloButton).y, c.shellControlActive);
    EXPECT_PIXEL (image, inside (st.filterButton).x, inside (st.filterButton).y, c.shellFilterCurve);
    const auto& off = mixer.strip (1).muteButton;
    EXPECT_PIXEL (image, off.getX() + 3, off.getY() + 3, c.shellControlInactive);
    EXPECT_PIXEL (image, off.getX(), off.getY() + 10, c.shellControlBorder);
    // The border also depends on the state: an active button is outlined in the text colour, an
    // inactive one in the control border colour.
    EXPECT_PIXEL (image, st.muteButton.getX(), st.muteButton.getY() + 10, c.shellText);
}

TEST_F (MixerWidgetTest, KnobArcsTakeTheirSeriesColour)
{
    auto& st = mixer.strip (0);
    mixer.setVolume (0, 6.0);   // full arc
    mixer.setPan (0, 0.0);      // no arc
    const auto image = render (mixer);
    const auto series0 = ThemeManager::instance().colour ("series.0");
    const auto v = st.volume.getBounds();
    // The ring's right edge, half way down: inside the value arc.
    const auto ringX = v.getRight() - (int) std::ceil (0.065 * v.getWidth()) - 1;
    EXPECT_PIXEL (image, ringX, v.getCentreY(), series0);
    const auto p = st.pan.getBounds();
    // Pan draws its arc from the centre, so at 0 its series colour must not appear anywhere in the
    // knob.
    EXPECT_FALSE (containsColour (image, p, ThemeManager::instance().colour ("series.1"), 3));
}

TEST_F (MixerWidgetTest, Pictures)
{
    resetActiveLegacyColours();
    ZemLookAndFeel lnf;
    mixer.setLookAndFeel (&lnf);
    mixer.setSendName (0, "Aux A");
    mixer.setSendName (1, "Aux B");
    mixer.setSendTapText (0, "Pre Fader");
    mixer.setSendTapText (1, "Post Fader");
    const juce::Colour pads[] { juce::Colour (0xffe04038), juce::Colour (0xff30c060), juce::Colour (0xff3b92f0), {} };
    for (int ch = 0; ch < 16; ++ch)
    {
        // The loop spreads the values over the full ranges: channel 0 has volume -60 and pan -1,
        // channel 15 has -60 + 66 = 6 and -1 + 2 = 1.
        mixer.setVolume (ch, -60.0 + ch * 4.4);
        mixer.setPan (ch, -1.0 + ch / 7.5);
        mixer.setSend (ch, 0, ch / 15.0);
        mixer.setSend (ch, 1, 1.0 - ch / 15.0);
        mixer.setCutoff (ch, ch / 15.0);
        // Levels repeat every five channels and colours every four, so no two of the sixteen
        // badges share the same pair. The empty fourth colour shows the accent instead.
        mixer.setChannelActivity (ch, (float) (ch % 5) / 4.0f, pads[ch % 4]);
    }
    mixer.setMute (2, true);
    mixer.setSolo (5, true);
    mixer.setFilterEnabled (5, true);
    mixer.setFilterEnabled (9, true);
    savePicture (render (mixer), "mixer_sixteen");

    mixer.setChannelCount (6);
    mixer.setSize (720, 330);
    savePicture (render (mixer), "mixer_six_short");
    // The fixture's mixer outlives lnf and must release it first.
    mixer.setLookAndFeel (nullptr);
}

TEST_F (MixerWidgetTest, PaintLayoutAndLookOpenTheirZones)
{
    mixer.setMute (0, true);
    // Triggers lookAndFeelChanged without a new look-and-feel; the size below differs from the
    // fixture's so that resized runs as well.
    mixer.sendLookAndFeelChange();
    mixer.setSize (1300, 400);
    (void) render (mixer);
    std::set<std::string> names;
    // Zones are collected from the table shared by the process, up to its current count, and
    // entries without a name are passed over.
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    for (const char* zone : { "MixerWidget::paint", "MixerWidget::resized", "MixerWidget::applyColours",
                              "MixerWidget::lookAndFeelChanged", "MixerWidget::drawButton",
                              "MixerWidget::drawButtonText", "MixerWidget::drawKnob" })
        EXPECT_EQ (names.count (zone), 1u) << zone;
}
