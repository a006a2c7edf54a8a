/*
 * Checks how typed text becomes a control's value, and how the text field that takes it behaves.
 * parseQuantity() is tested alone for the number and unit it reads; parseValue() is tested against
 * a Range, whose format function turns a value into the displayed text and so settles how a bare
 * number is understood. Small formatters give the ranges their displays. The later tests open
 * editors on plain components and follow them to a commit or a cancel. A single editor is current
 * at a time, so each of those tests closes its last one or deletes its target.
 */
#include "ui/ValueEntry.h"

#include "WidgetTestSupport.h"
#include "ui/CardDrawing.h"

#include <cmath>

using namespace zem::ui;
using Kind = ValueEntry::UnitKind;
using zem::ui::test::WidgetTest;

// Values come back in base units: "2.5khz" gives 2500 (hertz) and "250 ms" gives 0.25 (seconds),
// while percent, decibels, semitones and cents keep the typed number. Reading stops where the
// number stops making sense, without failing: "1.2.3" gives 1.2, and "1e3" gives 1 because
// exponents are not read.
TEST (ValueEntryParse, QuantityReadsNumberAndUnit)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
        Kind kind;
        // Also false when the letters after the number name no known unit, as in "7 apples".
        bool hasUnit;
    };
    const Case cases[] {
        { "2,5 kHz", true, 2500.0, Kind::frequency, true },
        { "2.5khz", true, 2500.0, Kind::frequency, true },
        { ".5", true, 0.5, Kind::none, false },
        { "1.2.3", true, 1.2, Kind::none, false },
        { "  -12 dB ", true, -12.0, Kind::decibels, true },
        { "+3 st", true, 3.0, Kind::semitones, true },
        { "250 ms", true, 0.25, Kind::time, true },
        { "2 S", true, 2.0, Kind::time, true },
        { "4 secs", true, 4.0, Kind::time, true },
        { "40 %", true, 40.0, Kind::percent, true },
        { "-7 ct", true, -7.0, Kind::cents, true },
        { "5 cents", true, 5.0, Kind::cents, true },
        { "1 k", true, 1000.0, Kind::frequency, true },
        { "3 h z", true, 3.0, Kind::frequency, true }, // spaces inside the unit are removed
        { "7 apples", true, 7.0, Kind::none, false },
        { "1e3", true, 1.0, Kind::none, false },
        { "5.", true, 5.0, Kind::none, false },
        { "", false, 0.0, Kind::none, false },
        { "-abc", false, 0.0, Kind::none, false },
        { "-", false, 0.0, Kind::none, false },
        { ".", false, 0.0, Kind::none, false },
        { "kHz", false, 0.0, Kind::none, false },
    };
    for (const auto& c : cases)
    {
        const auto q = ValueEntry::parseQuantity (c.text);
        EXPECT_EQ (q.ok, c.ok) << c.text;
        // After a failed read only ok is compared; the value, kind and hasUnit columns of such
        // rows are not looked at.
        if (! c.ok)
            continue;
        EXPECT_DOUBLE_EQ (q.value, c.value) << c.text;
        EXPECT_EQ (q.kind, c.kind) << c.text;
        EXPECT_EQ (q.hasUnit, c.hasUnit) << c.text;
    }
}

namespace
{
/** Whole hertz below 1000, kilohertz with one decimal above. */
juce::String cutoffText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

// The current value picks the unit on display: 2000 shows "2.0 kHz" and 500 shows "500 Hz". Rows
// that type a bare number depend on that choice.
ValueEntry::Range cutoff (double current)
{
    return { 20.0, 20000.0, 0.0, current, cutoffText };
}

// The value is in seconds but shows in milliseconds, 0.25 as "250 ms", so a bare 300 must come
// back as 0.3.
juce::String timeText (double seconds)
{
    return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";
}

/** A curved display: the control's 0..1 shows as 0..100 along x squared. */
juce::String curvedText (double x)
{
    // 0.5 shows "25.00" and 1 shows "100.00". No single factor leads from the text back to x,
    // unlike the percent and millisecond displays.
    return juce::String (x * x * 100.0, 2);
}

const juce::StringArray divisions { "1/16", "1/8", "Beat", "Bar" };
juce::String divisionText (double x)
{
    // Rounds to the nearest step, 2.0 giving "Beat", and clamps the index so that a value past
    // either end still has a text.
    return divisions[juce::jlimit (0, divisions.size() - 1, juce::roundToInt (x))];
}

juce::String levelText (double db)
{
    // Each level from -99 down shows the same "-inf", so the text fits many values; the table
    // expects the range's minimum, -100, for it.
    return db <= -99.0 ? juce::String ("-inf") : juce::String (db, 1) + " dB";
}
} // namespace

// The typed unit may differ from the one on display. Frequency and time convert as reciprocals: "4
// Hz" on the delay is 1 / 4 = 0.25 s, and "500 ms" on the rate is 1 / 0.5 = 2 Hz. Decibels have no
// such path to a time or a percentage, so they give no value.
TEST (ValueEntryParse, ValueFollowsTheControlsDisplay)
{
    struct Case
    {
        const char* what;
        const char* typed;
        ValueEntry::Range range;
        // Empty means the text must be refused; a readable number outside the range is clamped
        // instead.
        std::optional<double> expected;
    };
    // The control runs from 0 to 1 but shows 0 to 100, so 40 must come back as 0.4, and 150 reads
    // as 1.5 and is held at 1.
    const ValueEntry::Range percent { 0.0, 1.0, 0.0, 0.5, [] (double x) { return percentText (x * 100.0); } };
    const ValueEntry::Range delay { 0.001, 2.0, 0.0, 0.25, timeText };
    const ValueEntry::Range rate { 0.1, 20.0, 0.0, 2.0, frequencyText };
    // With "2.0 kHz" on display a bare 30 counts as kilohertz and clamps to 20000, yet a bare 1000
    // counts as hertz. With "500 Hz" on display a bare 2, below the 20 Hz minimum, becomes 2 kHz.
    // Where the display shows no number at all ("Off"), the typed number is the value itself.
    const Case cases[] {
        { "kilo suffix", "1k", cutoff (2000.0), 1000.0 },
        { "spelled unit", "1 kHz", cutoff (2000.0), 1000.0 },
        { "hertz", "1000 Hz", cutoff (2000.0), 1000.0 },
        { "comma", "1,5 kHz", cutoff (2000.0), 1500.0 },
        { "point", "1.5 kHz", cutoff (2000.0), 1500.0 },
        { "spaces around", "   1.5 kHz  ", cutoff (2000.0), 1500.0 },
        { "second separator", "1.5.7 kHz", cutoff (2000.0), 1500.0 },
        { "bare 30 on a kHz display: 30 kHz clamped", "30", cutoff (2000.0), 20000.0 },
        { "bare 1000 on a kHz display: 1000 Hz", "1000", cutoff (2000.0), 1000.0 },
        { "bare 2 on a Hz display: 2 kHz", "2", cutoff (500.0), 2000.0 },
        { "bare 300 on a Hz display", "300", cutoff (500.0), 300.0 },
        { "below range clamps", "5 Hz", cutoff (500.0), 20.0 },
        { "exact display text", "2.0 kHz", cutoff (2000.0), 2000.0 },
        { "percent display", "40", percent, 0.4 },
        { "percent with sign", "40%", percent, 0.4 },
        { "percent beyond", "150", percent, 1.0 },
        { "decibels on a percent display", "5 dB", percent, std::nullopt },
        { "decibels on a time display", "5 dB", delay, std::nullopt },
        { "milliseconds", "300 ms", delay, 0.3 },
        { "seconds on a ms display", "1.5 s", delay, 1.5 },
        { "bare number read as ms", "300", delay, 0.3 },
        { "frequency typed on a time display", "4 Hz", delay, 0.25 },
        { "time typed on a frequency display", "500 ms", rate, 2.0 },
        { "no digits", "fast", delay, std::nullopt },
        { "empty", "   ", delay, std::nullopt },
        { "step text without a number", "bar", { 0.0, 3.0, 1.0, 0.0, divisionText }, 3.0 },
        { "step text with two numbers", "1/8", { 0.0, 3.0, 1.0, 3.0, divisionText }, 1.0 },
        { "spacing and case of a step text", " B E A T ", { 0.0, 3.0, 1.0, 0.0, divisionText }, 2.0 },
        { "display of the minimum", "-INF", { -100.0, 6.0, 0.0, 0.0, levelText }, -100.0 },
        { "level in decibels", "-6 dB", { -100.0, 6.0, 0.0, 0.0, levelText }, -6.0 },
        { "no format: plain number", "0.25", { 0.0, 1.0, 0.0, 0.5, {} }, 0.25 },
        { "reversed range", "0.25", { 1.0, 0.0, 0.0, 0.5, {} }, 0.25 },
        { "no number shown anywhere: number used as is", "2", { 0.0, 3.0, 0.0, 0.0, [] (double) { return juce::String ("Off"); } }, 2.0 },
        { "no number shown anywhere: clamped", "9", { 0.0, 3.0, 0.0, 0.0, [] (double) { return juce::String ("Off"); } }, 3.0 },
    };
    for (const auto& c : cases)
    {
        const auto v = ValueEntry::parseValue (c.typed, c.range);
        // ASSERT leaves the test at the first mismatch, so *v below is not read from an empty
        // optional.
        ASSERT_EQ (v.has_value(), c.expected.has_value()) << c.what;
        if (c.expected)
        {
            // The tolerance is relative above 1 and absolute below it: 2e-5 for 20000, 1e-9 for
            // 0.25.
            EXPECT_NEAR (*v, *c.expected, 1e-9 * std::max (1.0, std::abs (*c.expected))) << c.what;
        }
    }
}

TEST (ValueEntryParse, NonProportionalDisplayIsInvertedByBisection)
{
    // Two decimals limit how finely x can be found again. Near 0.5 the display moves by 100 per
    // unit of x, so 0.01 on display is about 0.0001 in x, well inside the 1e-3 allowed below.
    const ValueEntry::Range curved { 0.0, 1.0, 0.0, 0.5, curvedText };
    const auto v = ValueEntry::parseValue ("25", curved);
    ASSERT_TRUE (v.has_value());
    EXPECT_NEAR (*v, 0.5, 1e-3); // 0.5 squared shows 25
    // The display runs from 0 to 100, so -3 and 400 lie beyond it and must give the exact ends of
    // the range, not a value close to them.
    const auto low = ValueEntry::parseValue ("-3", curved);
    ASSERT_TRUE (low.has_value());
    EXPECT_EQ (*low, 0.0);
    const auto high = ValueEntry::parseValue ("400", curved);
    ASSERT_TRUE (high.has_value());
    EXPECT_EQ (*high, 1.0);
}

TEST (ValueEntryParse, ManyStepsSkipStepCandidatesButMatchTheEnds)
{
    // Counts formatter calls, which shows from outside whether parseValue() tried the text of each
    // step.
    int formatted = 0;
    const ValueEntry::Range fine { 0.0, 1000.0, 1.0, 500.0, [&formatted] (double x) {
                                      ++formatted;
                                      return x == 0.0 ? juce::String ("Off") : juce::String ("Step ") + juce::String (juce::roundToInt (x));
                                  } };
    // "Off" is the text of the minimum and "Step 500" that of the current value; both match
    // regardless of case. Comparing the optional with a number also fails if it is empty.
    EXPECT_EQ (ValueEntry::parseValue ("off", fine), 0.0);
    EXPECT_EQ (ValueEntry::parseValue ("step 500", fine), 500.0);
    // Reset so that the limit below covers the "step 17" call alone.
    formatted = 0;
    // 1000 steps: "step 17" is not matched as a display text (no candidate
    // loop); it falls through to the number reading.
    const auto v = ValueEntry::parseValue ("step 17", fine);
    // Trying each step would format about 1000 texts. The number reading then finds nothing
    // either, since the text starts with a word, so the result is empty.
    EXPECT_LT (formatted, 100);
    EXPECT_FALSE (v.has_value());
}

TEST (ValueEntryParse, EndlessDigitsClampToTheTop)
{
    // 400 nines exceed the largest double, about 1.8e308, so the reading becomes infinity and must
    // still clamp to 20000.
    const auto digits = juce::String::repeatedString ("9", 400);
    EXPECT_TRUE (std::isinf (ValueEntry::parseQuantity (digits).value));
    EXPECT_EQ (ValueEntry::parseValue (digits + " Hz", cutoff (500.0)), 20000.0);
    // The opposite end: 1e-401 is below the smallest double above zero and reads as 0.
    EXPECT_EQ (ValueEntry::parseQuantity ("0." + juce::String::repeatedString ("0", 400) + "1").value, 0.0);
}

// Doubles near 1e17 are 16 apart, so a step of 1 is rounded away. A walk that waits for the
// candidate to pass the maximum would not end here.
TEST (ValueEntryParse, StepTooSmallForTheValuesEndsTheCandidateWalk)
{
    // 1e17 + 1 == 1e17 in doubles: adding the step never moves the candidate.
    const ValueEntry::Range huge { 1e17, 1e17 + 256.0, 1.0, 1e17, [] (double) { return juce::String ("Same"); } };
    EXPECT_EQ (ValueEntry::parseValue ("Other", huge), std::nullopt);
    EXPECT_EQ (ValueEntry::parseValue ("same", huge), 1e17);
}

// The editor keeps the area's centre when it has to grow: { 20, 10, 30, 16 } is centred on (35,
// 18), so 48 by 20 starts at (11, 8). Only then is it moved inside the target, and a target
// smaller than 48 by 20 limits the size as well.
TEST (ValueEntryPlacement, EditorIsAtLeast48By20AndInsideTheTarget)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int w, h;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { { 20, 10, 30, 16 }, 200, 100, { 11, 8, 48, 20 } },
        { { 0, 0, 30, 16 }, 200, 100, { 0, 0, 48, 20 } },     // pushed back inside at the top left
        { { 180, 90, 30, 16 }, 200, 100, { 152, 80, 48, 20 } }, // and at the bottom right
        { { 5, 5, 30, 16 }, 40, 18, { 0, 0, 40, 18 } },       // smaller target: its own size
        { { 10, 10, 80, 30 }, 200, 100, { 10, 10, 80, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ValueEntry::editorBounds (c.area, c.w, c.h), c.expected) << c.area.toString();
}

//==============================================================================
using ValueEntryEditor = WidgetTest;

TEST_F (ValueEntryEditor, OpensPrefilledOverTheTargetAndCommitsOrCancels)
{
    juce::Component target;
    target.setSize (120, 60);
    std::vector<double> commits;
    ValueEntry::edit (target, { 30, 20, 30, 16 }, { 0.0, 1.0, 0.0, 0.5, [] (double x) { return percentText (x * 100.0); } },
                      [&] (double v) { commits.push_back (v); });

    auto* editor = ValueEntry::currentEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getParentComponent(), &target);
    EXPECT_EQ (editor->getText(), "50%");
    // Centred on (45, 28), the middle of the area, and widened to the minimum size.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (21, 18, 48, 20));
    EXPECT_TRUE (editor->isVisible());

    editor->setText ("25");
    // Cancelling drops the typed 25. The editor stops being current and leaves the target at once,
    // without waiting for the message queue.
    editor->close (false);
    EXPECT_TRUE (commits.empty());
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
    EXPECT_EQ (target.getNumChildComponents(), 0);

    ValueEntry::edit (target, { 30, 20, 30, 16 }, { 0.0, 1.0, 0.0, 0.5, [] (double x) { return percentText (x * 100.0); } },
                      [&] (double v) { commits.push_back (v); });
    // A SafePointer turns null when the component is deleted, so the deletion can be observed
    // below without touching freed memory.
    juce::Component::SafePointer<ValueEntry::Editor> second (ValueEntry::currentEditor());
    second->setText ("25");
    second->close (true);
    second->close (true); // a closed editor ignores further requests
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_DOUBLE_EQ (commits[0], 0.25);

    drainMessages();
    EXPECT_EQ (second.getComponent(), nullptr); // deleted through the message queue
}

// The last callback receives the reading before clamping: "150%" reports 1.5 and commits 1. "40"
// is inside the range, so it commits 0.4 and reports nothing.
TEST_F (ValueEntryEditor, AReadingPastTheRangeIsToldAsReadThenCommittedClamped)
{
    juce::Component target;
    target.setSize (120, 60);
    std::vector<double> commits, outside;
    const auto open = [&] (const juce::String& text) {
        ValueEntry::edit (target, { 30, 20, 30, 16 }, { 0.0, 1.0, 0.0, 0.5, [] (double x) { return percentText (x * 100.0); } },
                          [&] (double v) { commits.push_back (v); }, [&] (double typed) { outside.push_back (typed); });
        ValueEntry::currentEditor()->setText (text);
        ValueEntry::currentEditor()->close (true);
    };
    open ("150%");
    open ("40");
    open ("-20");
    EXPECT_EQ (commits, (std::vector<double> { 1.0, 0.4, 0.0 }));
    ASSERT_EQ (outside.size(), 2u);
    EXPECT_DOUBLE_EQ (outside[0], 1.5);
    EXPECT_DOUBLE_EQ (outside[1], -0.2);
}

// Without a matching display text or a number there is nothing to commit, so closing with true
// acts like a cancel.
TEST_F (ValueEntryEditor, UnreadableTextChangesNothing)
{
    juce::Component target;
    target.setSize (120, 60);
    int commits = 0;
    ValueEntry::edit (target, { 0, 0, 60, 20 }, { 0.0, 1.0, 0.0, 0.5, {} }, [&] (double) { ++commits; });
    ValueEntry::currentEditor()->setText ("loud");
    ValueEntry::currentEditor()->close (true);
    EXPECT_EQ (commits, 0);
}

TEST_F (ValueEntryEditor, OpeningAnotherCommitsTheFirstBeforeTheSecondShows)
{
    juce::Component a, b;
    a.setSize (100, 40);
    b.setSize (100, 40);
    std::vector<juce::String> log;
    // The callback records whether an editor is current while it runs. It must find none: the
    // first is already gone and the second not yet there.
    ValueEntry::open (a, { 0, 0, 60, 20 }, "1", [&] (const juce::String& t) {
        log.push_back ("a:" + t + (ValueEntry::currentEditor() == nullptr ? " none open" : " other open"));
    });
    ValueEntry::currentEditor()->setText ("7");
    ValueEntry::open (b, { 0, 0, 60, 20 }, "2", [&] (const juce::String& t) { log.push_back ("b:" + t); });
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0], "a:7 none open");
    EXPECT_EQ (a.getNumChildComponents(), 0);
    ASSERT_NE (ValueEntry::currentEditor(), nullptr);
    EXPECT_EQ (ValueEntry::currentEditor()->getParentComponent(), &b);
    // Cancelled, so the second callback adds nothing to the log.
    ValueEntry::currentEditor()->close (false);
}

TEST_F (ValueEntryEditor, DeletedTargetNeverReceivesACommit)
{
    int commits = 0;
    // Held by pointer so that the target can be deleted while its editor is open.
    auto target = std::make_unique<juce::Component>();
    target->setSize (100, 40);
    ValueEntry::open (*target, { 0, 0, 60, 20 }, "3", [&] (const juce::String&) { ++commits; });
    juce::Component::SafePointer<ValueEntry::Editor> editor (ValueEntry::currentEditor());
    target.reset();
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
    // The editor outlives its target for a while: it is closed and detached at once, but deleted
    // only when the queue runs. A commit asked for in between must do nothing.
    ASSERT_NE (editor.getComponent(), nullptr);
    EXPECT_TRUE (editor->isClosed());
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    editor->close (true);
    EXPECT_EQ (commits, 0);
    drainMessages();
    EXPECT_EQ (editor.getComponent(), nullptr);
}

TEST_F (ValueEntryEditor, EditorColoursComeFromTheTheme)
{
    juce::Component target;
    target.setSize (100, 40);
    // No commit callback is given, so the editor is closed with false at the end.
    ValueEntry::open (target, { 0, 0, 60, 20 }, "3", {});
    auto* e = ValueEntry::currentEditor();
    EXPECT_EQ (e->findColour (juce::TextEditor::backgroundColourId),
               ThemeManager::instance().colour ("textEditor.backgroundActive"));
    // Text and selection keep "shell.text" and white where they read at 4.5:1, else turn legible.
    const auto background = e->findColour (juce::TextEditor::backgroundColourId);
    EXPECT_EQ (e->findColour (juce::TextEditor::textColourId), legibleTextOn (background, colours().shellText, 4.5f));
    EXPECT_EQ (e->findColour (juce::TextEditor::highlightedTextColourId),
               legibleTextOn (colours().shellAccent, juce::Colours::white, 4.5f));
    // Checks the contrast itself, apart from the comparison with legibleTextOn() above, which
    // would also hold if that function chose badly.
    EXPECT_GE (contrastRatio (e->findColour (juce::TextEditor::textColourId), background), 4.5f);
    EXPECT_EQ (e->findColour (juce::TextEditor::focusedOutlineColourId), colours().shellAccent);
    EXPECT_EQ (e->getFont().getTypefaceName(), monoFont (13.0f).getTypefaceName());
    e->close (false);
}
