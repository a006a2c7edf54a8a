/*
 * Draws and edits four step rings, each with its own steps, hits, rotation and multiplier, and
 * keeps its own copy of those values. A stepper edit writes into that copy, brings the dependent
 * values and ranges back in line where needed, repaints and reports through onChange; values
 * coming from the owner take the same clamping but report nothing. One layout routine both
 * measures and places, and painting and tooltips reuse the rectangles it stored. Anything that
 * changes a width or a visible control must therefore run the layout again before the next paint.
 * Playback moves only a step number, which repaints two cells per strip.
 */
#include "view/RingStepCard.h"

#include "engine/RingModel.h"
#include "engine/RingPatternMath.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zem::ui
{

namespace
{
    constexpr int margin = 14;           // card edge to content, px
    constexpr int itemGap = 14;          // between header items and between steppers
    constexpr int stepperHeight = 28;
    constexpr int labelHeight = 16;
    // One wrapped line of steppers takes a 16 px label and a 28 px stepper, 44 px in all, so a
    // step of 52 leaves 8 px before the next line's labels.
    constexpr int stepperLineStep = 28 + 24;
    constexpr int stepperTextWidth = 36;
    // Caps the cells when the longest ring is short; the width left over is filled with dimmed
    // repeats of each ring.
    constexpr float maxCellWidth = 30.0f;
    constexpr const char* seriesTokens[4] { "series.0", "series.1", "series.2", "series.3" };
    // Same order as Row::labels and as the steppers gathered in layout, since paint pairs text and
    // area by index.
    const char* const labelTexts[4] { "Steps", "Hits", "Rotate", "Multiply" };

    // The lower bound of 1 keeps the range 1..maximum from ever being empty, even for a step count
    // below 2.
    [[nodiscard]] int multiplyMaximum (int steps) noexcept { return std::max (steps - 1, 1); }

    // Steps must be clamped first because the other limits derive from them. With at least 2
    // steps, steps - 1 is never below 0, which std::clamp needs for a valid range. For example 40
    // steps, 40 hits, rotation 32 and multiplier 50 become 32, 32, 31 and 31.
    [[nodiscard]] RingStepCard::RingValues clamped (RingStepCard::RingValues v) noexcept
    {
        v.steps = std::clamp (v.steps, RingStepCard::minSteps, RingStepCard::maxSteps);
        v.beats = std::clamp (v.beats, 0, v.steps);
        v.rotate = std::clamp (v.rotate, 0, v.steps - 1);
        v.multiply = v.multiply < 1 ? 1 : std::min (v.multiply, multiplyMaximum (v.steps));
        return v;
    }

    // Builds an unrotated configuration with multiplier 1, so choosing one also resets those two
    // values of each ring.
    [[nodiscard]] RingStepCard::ModeOption option (const char* name, std::array<int, 4> steps, std::array<int, 4> beats)
    {
        RingStepCard::ModeOption o;
        o.name = name;
        for (size_t r = 0; r < 4; ++r)
            o.rings[r] = { steps[r], beats[r], 0, 1 };
        return o;
    }
} // namespace

// Sets up what does not depend on the ring's values. The ranges of hits, rotation and multiplier
// follow the step count and are set in refreshSteppers; the chip tips are replaced by ones naming
// the ring in bindRow.
RingStepCard::Row::Row()
{
    for (auto* s : { &stepsStepper, &beatsStepper, &rotateStepper, &multiplyStepper })
        s->setTextWidth (stepperTextWidth);
    stepsStepper.setRange (minSteps, maxSteps);
    multiplyStepper.setValueFormatter ([] (int v) { return "x" + juce::String (v); });
    mute.setTooltip ("Mute");
    solo.setTooltip ("Solo");
}

// The rows must be created and bound before setRingValues, which goes through refreshSteppers and
// dereferences each of them. The first built-in option fills the rings directly rather than
// through chooseMode, so nothing is reported during construction.
RingStepCard::RingStepCard()
{
    modes.setCompact (true);
    addAndMakeVisible (modes);
    addAndMakeVisible (accent);
    addAndMakeVisible (triplet);
    accent.setToggleState (true, juce::dontSendNotification);

    for (int r = 0; r < ringCount; ++r)
    {
        rows[static_cast<size_t> (r)] = std::make_unique<Row>();
        bindRow (r);
    }

    modes.onChange = [this] (int i) { chooseMode (i); };
    accent.onClick = [this] { edited(); };
    triplet.onClick = [this] { edited(); };

    modeOptions = builtInModeOptions();
    juce::StringArray names;
    for (const auto& o : modeOptions)
        names.add (o.name);
    modes.setItems (names);
    setRingValues (modeOptions.front().rings);
    modes.setSelectedIndex (0, false);
}

RingStepCard::~RingStepCard() = default;

// The two lists run ring by ring: "Native" has 3 hits in 8 steps, 5 in 12, 5 in 16 and 7 in 24,
// which line up again after 48 steps.
std::vector<RingStepCard::ModeOption> RingStepCard::builtInModeOptions()
{
    return { option ("Native", { 8, 12, 16, 24 }, { 3, 5, 5, 7 }),
             option ("Prime", { 7, 11, 16, 23 }, { 3, 4, 5, 9 }),
             option ("Doubles", { 4, 8, 16, 32 }, { 1, 3, 4, 8 }),
             option ("All 16", { 16, 16, 16, 16 }, { 4, 4, 4, 4 }) };
}

// Connects a row's controls to one element of rings. The callbacks hold a reference to that
// element, which stays valid because the array is a member of a card that cannot be copied;
// setRingValues must go on assigning into the array for the same reason.
void RingStepCard::bindRow (int r)
{
    auto& rw = *rows[static_cast<size_t> (r)];
    auto& v = rings[static_cast<size_t> (r)];
    for (juce::Component* c : std::initializer_list<juce::Component*> { &rw.stepsStepper, &rw.beatsStepper, &rw.rotateStepper, &rw.mute, &rw.solo })
        addAndMakeVisible (c);
    // Added without being shown, matching multiplyVisible, which starts as false.
    addChildComponent (rw.multiplyStepper);

    // A shorter ring pulls its other values down with it: going from 16 to 8 steps turns 12 hits,
    // rotation 10 and multiplier 15 into 8, 7 and 7. The steppers are then refreshed, as their
    // ranges have changed too, before the owner hears of the edit.
    rw.stepsStepper.onChange = [this, &v] (int n) {
        v.steps = n;
        v.beats = std::min (v.beats, n);
        v.rotate = std::min (v.rotate, n - 1);
        v = clamped (v);
        // The rings no longer match a named configuration once steps or hits are edited by hand,
        // so no segment stays selected.
        modes.setSelectedIndex (-1, false);
        refreshSteppers();
        edited();
    };
    // Takes the number as it comes, relying on the 0..steps range that refreshSteppers gave this
    // stepper.
    rw.beatsStepper.onChange = [this, &v] (int n) {
        v.beats = n;
        modes.setSelectedIndex (-1, false);
        edited();
    };
    // Rotation and multiplier have no values depending on them and leave the chosen mode selected.
    rw.rotateStepper.onChange = [this, &v] (int n) { v.rotate = n; edited(); };
    rw.multiplyStepper.onChange = [this, &v] (int n) { v.multiply = n; edited(); };
    rw.mute.onClick = [this] { edited(); };
    rw.solo.onClick = [this] { edited(); };

    const auto ring = "ring " + juce::String (r + 1);
    rw.stepsStepper.setTooltip ("Steps of " + ring);
    rw.beatsStepper.setTooltip ("Hits of " + ring + ", spread evenly over its steps");
    rw.rotateStepper.setTooltip ("Turns the hits of " + ring + " by whole steps");
    rw.multiplyStepper.setTooltip ("Multiplies the hit positions of " + ring + ", reordering them around it");
    rw.mute.setTooltip ("Mute " + ring);
    rw.solo.setTooltip ("Solo " + ring);
}

// Repeats paint's geometry through pillBounds and the same offsets, so a change of position there
// has to be made here as well. The texts depend on the triplet switch: a cycle of 48 steps is "3
// Bars" without triplets and "2 Bars" with them.
std::vector<PartTooltipClient::Part> RingStepCard::tooltipParts()
{
    // The cycle badge and each ring's length, where paint puts them.
    const bool triplets = triplet.getToggleState();
    const auto cycle = cycleLength();
    const auto cycleText = barText (cycle, triplets);
    const auto width = static_cast<float> (getWidth());
    const auto badge = pillBounds (cycleText, width - 14.0f, 28.0f);
    const auto cycleWordWidth = textWidth (uiFont (11.0f), "Cycle") + 4.0f;
    // Widened to the left to take in the word "Cycle", which paint draws 4 px before the badge.
    std::vector<Part> parts { { badge.withLeft (badge.getX() - 4.0f - cycleWordWidth).getSmallestIntegerContainer(),
                                "Cycle: the rings line up again after " + cycleText + " (" + juce::String (cycle) + " steps)" } };
    for (int r = 0; r < ringCount; ++r)
    {
        const auto& rw = *rows[static_cast<size_t> (r)];
        const auto steps = rings[static_cast<size_t> (r)].steps;
        const auto text = barText (steps, triplets);
        parts.push_back ({ pillBounds (text, static_cast<float> (rw.mute.getX()) - 10.0f, rw.bounds.toFloat().getY() + 21.0f)
                               .getSmallestIntegerContainer(),
                           "Ring " + juce::String (r + 1) + " lasts " + text + " (" + juce::String (steps) + " steps)" });
    }
    return parts;
}

// Common end of the edits made by steppers, chips and switches. The whole card is repainted
// because one ring's length also affects the cycle badge and the cell width in the other strips.
void RingStepCard::edited()
{
    repaint();
    if (onChange)
        onChange();
}

void RingStepCard::setRingValues (const std::array<RingValues, ringCount>& values)
{
    for (size_t r = 0; r < rings.size(); ++r)
        rings[r] = clamped (values[r]);
    refreshSteppers();
    repaint();
}

// Pushes the ring values into the controls. Each range is set before its value, so that a value is
// applied under the limits of the new step count, and the false argument keeps this from being
// reported as an edit.
void RingStepCard::refreshSteppers()
{
    for (size_t r = 0; r < rings.size(); ++r)
    {
        const auto& v = rings[r];
        auto& rw = *rows[r];
        rw.stepsStepper.setValue (v.steps, false);
        rw.beatsStepper.setRange (0, v.steps);
        rw.beatsStepper.setValue (v.beats, false);
        rw.rotateStepper.setRange (0, v.steps - 1);
        rw.rotateStepper.setValue (v.rotate, false);
        rw.multiplyStepper.setRange (1, multiplyMaximum (v.steps));
        rw.multiplyStepper.setValue (v.multiply, false);
    }
}

// Leaves the ring values as they are and reports nothing. The names are read from modeOptions,
// since the argument has been moved from by then, and the layout runs again because the header's
// width and wrapping depend on the segments.
void RingStepCard::setModeOptions (std::vector<ModeOption> options)
{
    modeOptions = std::move (options);
    juce::StringArray names;
    for (const auto& o : modeOptions)
        names.add (o.name);
    modes.setItems (names);
    modes.setSelectedIndex (-1, false);
    modes.setVisible (! modeOptions.empty());
    resized();
    repaint();
}

// An index outside the list, such as -1, changes nothing and reports nothing. The repaint comes
// from setRingValues, so onChange is called directly instead of through edited.
void RingStepCard::chooseMode (int index)
{
    if (index < 0 || index >= static_cast<int> (modeOptions.size()))
        return;
    setRingValues (modeOptions[static_cast<size_t> (index)].rings);
    // Selects the segment here too, for calls that do not come from the control itself.
    modes.setSelectedIndex (index, false);
    if (onChange)
        onChange();
}

void RingStepCard::setCurrentStep (int step)
{
    if (step == currentStep)
        return;
    // Only each strip's playing cell moves: its old and new outlines, 2 px
    // wide around the cell, with a pixel of antialiasing.
    const int longest = longestRing();
    for (int r = 0; r < ringCount; ++r)
    {
        const auto& rw = *rows[static_cast<size_t> (r)];
        const int n = std::max (rings[static_cast<size_t> (r)].steps, 1);
        // Wraps the running step into the ring, negative numbers included: with 16 steps, -1 gives
        // -1 + 16 = 15. paintStrip must wrap the same way, or the repainted cells would not be
        // those that change.
        const int from = ((currentStep % n) + n) % n, to = ((step % n) + n) % n;
        // A jump by a multiple of the ring's length lands on the same cell, as from 0 to 16 in a
        // ring of 8.
        if (from == to)
            continue;
        for (const int cell : { from, to })
            repaint (cellRect (rw.strip, longest, cell).expanded (4.0f).getSmallestIntegerContainer());
    }
    // Stored after the loop, which still needs the old step; repaint only marks areas, so painting
    // already sees the new one.
    currentStep = step;
}

// Hiding the stepper keeps the ring's multiplier value; the flag tells layout whether to reserve
// room for a fourth stepper.
void RingStepCard::setMultiplyVisible (bool shouldBeVisible)
{
    multiplyVisible = shouldBeVisible;
    for (auto& rw : rows)
        rw->multiplyStepper.setVisible (shouldBeVisible);
    resized();
    repaint();
}

// Hiding the switch does not turn it off: its state still decides between 16 and 24 steps per bar.
void RingStepCard::setTripletVisible (bool shouldBeVisible)
{
    triplet.setVisible (shouldBeVisible);
    resized();
    repaint();
}

// Inline puts each strip on the ring's name line, between name and length badge; otherwise it lies
// below the steppers and makes the row taller.
void RingStepCard::setInlineStrips (bool shouldBeInline)
{
    inlineStrips = shouldBeInline;
    resized();
    repaint();
}

// Takes effect only together with inline strips, as layout checks both flags.
void RingStepCard::setCentredSteppers (bool shouldBeCentred)
{
    if (centredSteppers == shouldBeCentred)
        return;
    centredSteppers = shouldBeCentred;
    resized();
    repaint();
}

void RingStepCard::setFillHeight (bool shouldFill)
{
    if (fillHeight == shouldFill)
        return;
    fillHeight = shouldFill;
    resized();
    repaint();
}

ToggleChip& RingStepCard::muteChip (int ring) noexcept { return row (ring).mute; }
ToggleChip& RingStepCard::soloChip (int ring) noexcept { return row (ring).solo; }
ValueStepper& RingStepCard::beatsStepper (int ring) noexcept { return row (ring).beatsStepper; }

// An index out of range gives the nearest ring, so -1 yields the first and 7 the fourth.
RingStepCard::Row& RingStepCard::row (int ring) noexcept
{
    return *rows[static_cast<size_t> (std::clamp (ring, 0, ringCount - 1))];
}

// Reduces the length to a fraction of a bar by the greatest common divisor. 12 steps of 16 share 4
// and give "3/4 Bar"; 32 share 16, leaving a denominator of 1, and give "2 Bars"; 12 steps with
// triplets give "1/2 Bar".
juce::String RingStepCard::barText (int lengthSteps, bool triplets)
{
    const int perBar = triplets ? 24 : 16;
    const int d = std::max (std::gcd (lengthSteps, perBar), 1);
    const int whole = lengthSteps / d;
    if (perBar / d == 1)
        return juce::String (whole) + (whole == 1 ? " Bar" : " Bars");
    return juce::String (whole) + "/" + juce::String (perBar / d) + " Bar";
}

// The clamping keeps each step count in 2..32, so the result is never 0 and stays below 32^4 =
// 1048576, well within an int.
int RingStepCard::cycleLength() const noexcept
{
    int cycle = 1;
    for (const auto& v : rings)
        cycle = std::lcm (cycle, v.steps);
    return cycle;
}

int RingStepCard::longestRing() const noexcept
{
    int longest = minSteps;
    for (const auto& v : rings)
        longest = std::max (longest, v.steps);
    return longest;
}

// Cell width follows the longest ring, so equal steps stand above each other in all strips. In a
// strip 320 px wide with a longest ring of 16, a cell takes 20 px: cell 3 starts 60 px in and is
// 18 px wide after its 2 px gap. The 8 px taken off the height leave room for the beat ticks.
juce::Rectangle<float> RingStepCard::cellRect (juce::Rectangle<int> strip, int longest, int cell) noexcept
{
    const auto n = static_cast<float> (std::max (longest, minSteps));
    const auto c = std::min (static_cast<float> (strip.getWidth()) / n, maxCellWidth);
    const auto gap = c >= 10.0f ? 2.0f : 1.0f;
    return { static_cast<float> (strip.getX()) + static_cast<float> (cell) * c, static_cast<float> (strip.getY()),
             c - gap, static_cast<float> (strip.getHeight() - 8) };
}

// Equals the longest ring until the width cap applies: 600 px for 16 steps would give 37.5 px
// cells, is capped at 30 and holds 20 cells.
int RingStepCard::cellCount (juce::Rectangle<int> strip, int longest) noexcept
{
    const auto sw = static_cast<float> (strip.getWidth());
    const auto c = std::min (sw / static_cast<float> (std::max (longest, minSteps)), maxCellWidth);
    // The 0.01 makes up for a quotient rounded just below a whole number, which would otherwise
    // lose the last cell; a strip without width has no cells.
    return c > 0.0f ? static_cast<int> (std::floor (sw / c + 0.01f)) : 0;
}

std::vector<float> RingStepCard::stripLevels (int ring) const
{
    const auto& v = rings[static_cast<size_t> (std::clamp (ring, 0, ringCount - 1))];
    if (levelSource)
    {
        auto levels = levelSource (ring);
        // Cuts or pads the source's levels with silence to exactly one per step, since paintStrip
        // indexes them by step without checking.
        levels.resize (static_cast<size_t> (v.steps), 0.0f);
        return levels;
    }
    const auto pattern = zem::tovens::RingPatternMath::evenPattern (v.beats, v.steps, v.rotate, accent.getToggleState());
    return { pattern.levels.begin(), pattern.levels.begin() + std::clamp (v.steps, 0, maxSteps) };
}

int RingStepCard::naturalHeight (int width)
{
    return layout (width, false);
}

void RingStepCard::resized()
{
    ZEM_PROFILE_ZONE ("RingStepCard::resized");
    layout (getWidth(), true);
}

// Places the controls and stores the row rectangles when place is true; otherwise it only computes
// the height and changes no member, so measuring another width cannot disturb what is shown.
int RingStepCard::layout (int width, bool place)
{
    ZEM_PROFILE_ZONE ("RingStepCard::layout");

    // Header: mode segments, Accent (counted even while hidden) and Triplet.
    struct Item { juce::Component* c; int w; bool segments; };
    std::vector<Item> items;
    if (! modeOptions.empty())
        items.push_back ({ &modes, modes.getPreferredWidth(), true });
    items.push_back ({ &accent, accent.getPreferredWidth(), false });
    if (triplet.isVisible())
        items.push_back ({ &triplet, triplet.getPreferredWidth(), false });

    int sum = 0;
    for (const auto& item : items)
        sum += item.w + itemGap;
    const auto tW = static_cast<int> (textWidth (uiFont (18.0f), title));
    // The header shares the title's line if the items fit beside it. With a title of 50 px and
    // items summing to 300 px, that needs a width of at least 536; below it they start under the
    // title at y 44 and wrap.
    const bool isInline = ! (width - tW - 186 < sum);
    int x = isInline ? tW + 42 : margin;
    int y = isInline ? 14 : 44;
    bool firstOnLine = true;
    for (const auto& item : items)
    {
        // The first item never wraps, so one wider than the card does not leave an empty line
        // above it.
        if (! isInline && ! firstOnLine && x + item.w > width - margin)
        {
            x = margin;
            y += 36;
        }
        // Segments are 26 px high and switches 24; the offsets of 1 and 2 centre both at y + 14.
        if (place)
            item.c->setBounds (item.segments ? juce::Rectangle<int> (x, y + 1, item.w, 26) : juce::Rectangle<int> (x, y + 2, item.w, 24));
        x += item.w + itemGap;
        firstOnLine = false;
    }
    if (place)
        headerInline = isInline;

    // Rows, one column.
    const int rowX = margin;
    const int rowW = std::max (width - 2 * margin, 1);
    const int cw = std::max (rowW - 20, 1);
    // One name's width serves for all rows, so that the inline strips start at the same x.
    const auto tR = static_cast<int> (textWidth (uiFont (15.0f), "Ring 4"));

    int gap = 0, firstShift = 0;
    if (place && fillHeight)
    {
        // Measures the natural height by calling itself with place false, which skips this branch
        // and ends the recursion. The extra 10 px stand for the last row's bottom padding:
        // stretched rows end 4 px above the card's edge, and their content 14 px above it.
        const int slack = getHeight() + 10 - layout (width, false);
        if (slack > 0)
        {
            gap = slack / 4;
            // The first row takes what the three gaps leave, including the remainder of the
            // division: a slack of 47 gives gaps of 11 and a shift of 47 - 33 = 14. Without slack
            // the rows keep their natural positions.
            firstShift = slack - 3 * gap;
        }
    }
    if (place)
        rowGap = gap;

    int rowY = (isInline ? 42 : y + 36) + firstShift;
    int lastTop = rowY, lastHeight = 0;
    for (int r = 0; r < ringCount; ++r)
    {
        auto& rw = *rows[static_cast<size_t> (r)];
        if (r > 0)
            rowY += gap;

        std::vector<ValueStepper*> steppers { &rw.stepsStepper, &rw.beatsStepper, &rw.rotateStepper };
        if (multiplyVisible)
            steppers.push_back (&rw.multiplyStepper);

        int flowX = rowX + 10;
        if (inlineStrips && centredSteppers)
        {
            // Starting at minus one gap cancels the gap counted after the last stepper. Three
            // steppers of 100 px make 328, so in 400 px they move right by 36; if they do not fit
            // on one line they stay left-aligned and wrap.
            int total = -itemGap;
            for (auto* s : steppers)
                total += std::min (s->getPreferredWidth(), cw) + itemGap;
            if (total <= cw)
                flowX += (cw - total) / 2;
        }
        int lineX = flowX, lineTop = rowY + 40;
        bool first = true;
        for (size_t i = 0; i < steppers.size(); ++i)
        {
            const int iw = std::min (steppers[i]->getPreferredWidth(), cw);
            if (! first && lineX + iw > rowX + 10 + cw)
            {
                lineX = flowX;
                lineTop += stepperLineStep;
            }
            if (place)
            {
                rw.labels[i] = { lineX, lineTop, iw, labelHeight };
                steppers[i]->setBounds (lineX, lineTop + labelHeight, iw, stepperHeight);
            }
            lineX += iw + itemGap;
            first = false;
        }
        const int flowBottom = lineTop + labelHeight + stepperHeight;

        juce::Rectangle<int> strip;
        int height = 0;
        if (inlineStrips)
        {
            // Ends 168 px before the row's right edge, which leaves 88 px up to the length badge's
            // right end, 10 px before the mute chip.
            strip = { rowX + tR + 44, rowY + 7, std::max (rowW - tR - 212, 1), 28 };
            height = flowBottom - rowY + 10;
        }
        else
        {
            strip = { rowX + 10, flowBottom + 8, cw, 32 };
            height = strip.getBottom() - rowY + 10;
        }

        if (place)
        {
            rw.bounds = { rowX, rowY, rowW, height };
            rw.strip = strip;
            if (! multiplyVisible)
                rw.labels[3] = {};
            rw.solo.setBounds (rowX + rowW - 38, rowY + 10, 28, 22);
            rw.mute.setBounds (rowX + rowW - 70, rowY + 10, 28, 22);
        }
        lastTop = rowY;
        lastHeight = height;
        rowY += height;
    }
    return lastTop + lastHeight + margin; // the natural height when measuring
}

// A ring is greyed when muted, or when some ring is soloed and this one is not. Mute wins over the
// ring's own solo.
juce::Colour RingStepCard::rowColour (int ring) const
{
    bool anySolo = false;
    for (const auto& rw : rows)
        anySolo = anySolo || rw->solo.getToggleState();
    const auto& rw = *rows[static_cast<size_t> (ring)];
    const auto colour = ThemeManager::instance().colour (seriesTokens[ring]);
    const bool silent = rw.mute.getToggleState() || (anySolo && ! rw.solo.getToggleState());
    return silent ? colour.withSaturation (0.0f) : colour;
}

// Shared by painting and tooltips so that both agree on the badge's place. It grows leftwards from
// its right edge, with 8 px of padding on each side of the text.
juce::Rectangle<float> RingStepCard::pillBounds (const juce::String& text, float right, float centreY)
{
    const auto w = textWidth (monoFont (12.0f).boldened(), text) + 16.0f;
    return { right - w, centreY - 10.0f, w, 20.0f };
}

void RingStepCard::paintPill (juce::Graphics& g, const juce::String& text, float right, float centreY) const
{
    const auto& legacy = activeLegacyColours();
    const auto font = monoFont (12.0f).boldened();
    const auto pill = pillBounds (text, right, centreY);
    if (! g.clipRegionIntersects (pill.getSmallestIntegerContainer().expanded (2)))
        return;
    g.setColour (legacy.shellBorder.withMultipliedAlpha (0.6f));
    // Moved in by half a pixel so that the 1 px outline falls on whole pixels instead of blurring
    // over two.
    g.drawRoundedRectangle (pill.reduced (0.5f), 10.0f, 1.0f);
    g.setColour (legacy.shellText);
    g.setFont (font);
    drawUnshortenedText (g, text, pill, juce::Justification::centred);
}

void RingStepCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("RingStepCard::paint");
    // While the transport plays only the strips' playing cells repaint: each
    // text, pill and strip is drawn only where the clip reaches it (the texts
    // are as wide as their areas, so no glyph of one lies outside it).
    const auto& legacy = activeLegacyColours();
    const auto bounds = getLocalBounds().toFloat();
    const auto width = static_cast<float> (getWidth());
    // Tests the area with 2 px to spare, so antialiased edges are not left out of a partial
    // repaint.
    auto reached = [&g] (juce::Rectangle<float> r) { return g.clipRegionIntersects (r.getSmallestIntegerContainer().expanded (2)); };

    g.setColour (legacy.shellCard);
    g.fillRect (bounds);
    g.setColour (legacy.shellBorder);
    drawOutline (g, bounds, 3.0f);

    if (reached ({ 0.0f, 10.0f, width, 36.0f }))
    {
        const auto titleFont = uiFont (18.0f);
        const auto tW = textWidth (titleFont, title);
        g.setColour (legacy.shellText);
        g.setFont (titleFont);
        drawUnshortenedText (g, title, { 14.0f, 14.0f, tW + 2.0f, 28.0f }, juce::Justification::centredLeft);

        const bool triplets = triplet.getToggleState();
        const auto cycleText = barText (cycleLength(), triplets);
        const auto pillFont = monoFont (12.0f).boldened();
        const auto pillWidth = textWidth (pillFont, cycleText) + 16.0f;
        paintPill (g, cycleText, width - 14.0f, 28.0f);
        const auto smallFont = uiFont (11.0f);
        const auto cycleWordWidth = textWidth (smallFont, "Cycle") + 4.0f;
        g.setColour (legacy.shellTextDim);
        g.setFont (smallFont);
        drawUnshortenedText (g, "Cycle", { width - 14.0f - pillWidth - 4.0f - cycleWordWidth, 18.0f, cycleWordWidth, 20.0f },
                             juce::Justification::centredRight);
    }

    const bool triplets = triplet.getToggleState();
    const auto smallFont = uiFont (11.0f);
    const auto ringFont = uiFont (15.0f);
    for (int r = 0; r < ringCount; ++r)
    {
        const auto& rw = *rows[static_cast<size_t> (r)];
        const auto row = rw.bounds.toFloat();
        const auto half = static_cast<float> (rowGap) / 2.0f;

        g.setColour (legacy.shellBorder.withMultipliedAlpha (0.35f));
        // The separator runs through the middle of the gap above the row, and the first row has
        // none.
        if (r > 0 && rw.bounds.getY() > rows[0]->bounds.getY())
            g.fillRect (row.getX(), row.getY() - half, row.getWidth(), 1.0f);
        if (rw.bounds.getX() > margin)
            g.fillRect (row.getX(), row.getY() - half, 1.0f, row.getHeight());

        const auto colour = rowColour (r);
        const auto inner = std::max (row.getWidth() - 20.0f, 0.0f);
        // On a very narrow row the marker's share and the space after it shrink, so the name's
        // offset never exceeds the row's inner width.
        const auto d = std::min (inner, 10.0f);
        g.setColour (colour);
        g.fillRect (row.getX() + 10.0f + (d - 10.0f) / 2.0f, row.getY() + 16.0f, 10.0f, 10.0f);

        const auto ringText = "Ring " + juce::String (r + 1);
        const juce::Rectangle<float> ringTextArea (row.getX() + 10.0f + d + std::min (inner - d, 8.0f), row.getY() + 10.0f,
                                                   textWidth (ringFont, ringText) + 2.0f, 22.0f);
        if (reached (ringTextArea))
        {
            g.setColour (legacy.shellText);
            g.setFont (ringFont);
            drawUnshortenedText (g, ringText, ringTextArea, juce::Justification::centredLeft);
        }

        // Centred 21 px below the row's top, in line with the ring's name and the chips, which
        // span 10 to 32.
        paintPill (g, barText (rings[static_cast<size_t> (r)].steps, triplets), static_cast<float> (rw.mute.getX()) - 10.0f,
                   row.getY() + 21.0f);

        // The labels read top-left from their areas and may run past them to the right, never out of their rows.
        g.setColour (legacy.shellTextDim);
        g.setFont (smallFont);
        for (int i = 0; i < (multiplyVisible ? 4 : 3); ++i)
        {
            const auto label = rw.labels[static_cast<size_t> (i)].toFloat();
            // Tested as far as the card's right edge, because a label may be drawn beyond its own
            // area.
            if (reached ({ label.getX(), label.getY(), width - label.getX(), std::max (label.getHeight(), smallFont.getHeight()) }))
                drawUnshortenedText (g, labelTexts[i], label, juce::Justification::topLeft);
        }

        if (reached (rw.strip.toFloat().expanded (3.0f)))
            paintStrip (g, r, colour);
    }
}

// Draws the ring's own cells at full strength and fills the rest of the strip with dimmed repeats.
// The order matters: the playing outline reaches 2 px beyond its cell and is drawn last, so that
// neighbouring cells do not cover it.
void RingStepCard::paintStrip (juce::Graphics& g, int ring, juce::Colour colour) const
{
    const auto& legacy = activeLegacyColours();
    const auto& rw = *rows[static_cast<size_t> (ring)];
    const auto strip = rw.strip;
    const int n = rings[static_cast<size_t> (ring)].steps;
    const int longest = longestRing();
    const auto levels = stripLevels (ring);
    const int count = cellCount (strip, longest);
    const bool triplets = triplet.getToggleState();
    const int beat = triplets ? 6 : 4;
    const int bar = triplets ? 24 : 16;

    for (int i = 0; i < count; ++i)
    {
        const bool first = i < n;
        const auto cell = cellRect (strip, longest, i);
        // A cell, its level and its beat tick below it; a step repaints two cells of a strip.
        if (! g.clipRegionIntersects (juce::Rectangle<float>::leftTopRightBottom (cell.getX() - 1.0f, cell.getY() - 1.0f, cell.getRight() + 1.0f,
                                                                                  (float) strip.getBottom() + 1.0f)
                                          .getSmallestIntegerContainer()))
            continue;
        g.setColour (legacy.shellElevated.withMultipliedAlpha (first ? 1.0f : 0.5f));
        g.fillRect (cell);
        g.setColour (legacy.shellText.withMultipliedAlpha (first ? 0.18f : 0.08f));
        g.drawRect (cell, 1.0f);

        // Repeats read the ring's levels again: in a ring of 12, cell 14 shows step 2.
        const auto v = levels[static_cast<size_t> (i % n)];
        if (v > 0.0f)
        {
            const auto h = std::max (cell.getHeight() - 2.0f, 0.0f);
            g.setColour (colour.withMultipliedAlpha (first ? 1.0f : 0.3f));
            // Fills from the bottom by the level's share of the height: in a 20 px cell, a level
            // of 0.5 gives 9 px starting 10 px below the cell's top.
            g.fillRect (cell.getX() + 1.0f, cell.getY() + 1.0f + h - h * v, std::max (cell.getWidth() - 2.0f, 0.0f), h * v);
        }
        if (i % beat == 0)
        {
            // Ticks count from the strip's start and do not restart with a repeat, so a ring of 12
            // has short ones at 4, 8 and 12 and a tall one at 16.
            const auto tick = (i % bar == 0) ? 6.0f : 3.0f;
            g.setColour (legacy.shellTextDim.withMultipliedAlpha (first ? 0.8f : 0.35f));
            g.fillRect (cell.getX(), static_cast<float> (strip.getBottom()) - tick, 1.5f, tick);
        }
    }
    // Marks where the ring ends and its repeats begin, in the gap before the first repeated cell.
    if (count > n)
    {
        g.setColour (legacy.shellTextDim);
        g.fillRect (cellRect (strip, longest, n).getX() - 2.0f, static_cast<float> (strip.getY()), 1.5f, static_cast<float> (strip.getHeight() - 8));
    }

    const int playing = ((currentStep % n) + n) % n;
    g.setColour (legacy.shellText);
    g.drawRect (cellRect (strip, longest, playing).expanded (2.0f), 2.0f);
}

} // namespace zem::ui
