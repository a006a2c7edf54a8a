/*
 * Shows the ring sequencer and lets the user edit it, with the ring model as the common source for
 * the rings and the centre rate. Handlers change the model inside a RingModelEdit scope, and
 * pattern edits then announce ringPattern; refresh() and the sync methods copy the model back into
 * the controls. The centre pad is the exception: it is kept in the state and goes out through
 * publishRouting. The step card and a hidden row of knobs per ring show the same values.
 * showTransport() and flashCell() move only the display.
 */
#include "view/RingArea.h"

#include "documents/ViewServices.h"
#include "engine/RingModel.h"
#include "theme/LegacyColourSet.h"
#include "ui/TextWidth.h"
#include "view/PadArea.h"
#include "view/PadEdits.h"
#include "view/ViewLooks.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
    constexpr std::array<double, RingModel::ringCount> stepsDefaults { 4.0, 8.0, 16.0, 32.0 };
    constexpr int centreRateCount = RingSequencer::centreRateCount;
    constexpr int padCount = ViewShared::padCount;

    constexpr int panelInset = 14;
    constexpr int ringBandTop = 60;
    constexpr int rowHeight = 28;
    constexpr double ringViewShare = 0.826; // ring view side = (N - 16) / share
    constexpr int stepCardFirstX = 416;

    /** Nearest integer, halves away from zero. */
    int nearest (double v) noexcept { return static_cast<int> (std::lround (v)); }

    // The value is written again whenever the range changes, even if it is the same number,
    // because the old one may not fit the new range. When a ring goes from 16 steps to 8, beats
    // goes from 1..15 to 1..7 and then takes the model's k. With an unchanged range, a difference
    // of 0.0001 or less counts as none.
    void setKnobRangeAndValue (zem::ui::RingKnob& knob, double minimum, double maximum, double value)
    {
        if (knob.getMinimum() != minimum || knob.getMaximum() != maximum)
        {
            knob.setRange (minimum, maximum, 1.0, false);
            knob.setValue (value, false);
        }
        else if (std::abs (knob.getValue() - value) > 0.0001)
        {
            knob.setValue (value, false);
        }
    }

    /** A pad box with its "-" and "+" buttons, which step through the pads and wrap. */
    void buildPadSelector (zem::ui::RuledButton& prev, zem::ui::RuledButton& next, zem::ui::SelectBox& box, int selected,
                           std::function<void (int)> pick)
    {
        prev.setButtonText ("-");
        next.setButtonText ("+");
        box.clear (juce::dontSendNotification);
        for (int p = 0; p < padCount; ++p)
            box.addItem (juce::String (p + 1), p + 1);
        // Item ids are pad + 1 because a JUCE combo box uses 0 for no selection; a negative pad
        // therefore shows an empty box.
        box.setSelectedId (selected < 0 ? 0 : selected + 1, juce::dontSendNotification);

        box.onChange = [&box, pick] {
            if (pick)
                pick (box.getSelectedId() - 1);
        };
        next.onClick = [&box, pick] {
            // Ids run from 1 to 16, so id 16 gives 16 % 16 + 1 = 1 and id 5 gives 6. The box is
            // moved without a notification, otherwise its onChange would call pick a second time.
            const int id = (box.getSelectedId() % padCount) + 1;
            box.setSelectedId (id, juce::dontSendNotification);
            if (pick)
                pick (id - 1);
        };
        prev.onClick = [&box, pick] {
            // Adding 14 is one step back without a negative remainder: id 1 gives 15 % 16 + 1 =
            // 16, and id 5 gives 19 % 16 + 1 = 4.
            const int id = ((box.getSelectedId() + 14) % padCount) + 1;
            box.setSelectedId (id, juce::dontSendNotification);
            if (pick)
                pick (id - 1);
        };
    }
} // namespace

RingArea::RingArea (const ViewContext& context) : PanelBorder (true), ctx (context), steps (context.ringModel)
{
    addAndMakeVisible (cycleBar);
    addAndMakeVisible (ringView);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &centreCaption, &centrePadStepper, &centreRateStepper,
                                                                         &centreMuteChip, &centreSoloChip, &ringStepCard })
        addAndMakeVisible (*c);

    // The routing starts as the model's, centre pad included (a plug-in host
    // may have restored it); the pad grid's markers show it.
    {
        // This copy has to come before buildCentreControls(), which fills the pad box and stepper
        // from ctx.state. The centre pad is clamped to 0..15 on the way.
        const RingModelEdit edit (ctx.host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            ctx.state.ringPadMasks[(size_t) r] = static_cast<std::uint16_t> (ctx.ringModel.rings[(size_t) r].pads);
            ctx.state.ringPadInverts[(size_t) r] = static_cast<std::uint16_t> (ctx.ringModel.rings[(size_t) r].padInverts);
        }
        ctx.state.centrePad = std::clamp<int> (ctx.ringModel.centre.pad, 0, padCount - 1);
    }

    buildCentreControls();
    for (int r = 0; r < RingModel::ringCount; ++r)
        buildRingRow (r);
    wireRingStepCard();
}

// A period of two or more steps is written as a fraction, anything else as hits per step:
// periodSteps 4 gives "1/4", while periodSteps 1 with hitsPerStep 2 gives "2x".
juce::String RingArea::centreRateLabel (int rate)
{
    const auto& row = RingSequencer::centreRate (rate);
    return row.periodSteps >= 2 ? "1/" + juce::String (row.periodSteps) : juce::String (row.hitsPerStep) + "x";
}

//==============================================================================
void RingArea::buildCentreControls()
{
    centreCaption.setText ("Center", juce::dontSendNotification);
    centreCaption.setColour (juce::Label::textColourId, looks::ringSeriesColour (4));

    centrePadStepper.setRange (0, padCount - 1);
    centrePadStepper.wraps = true;
    centrePadStepper.setValueFormatter ([] (int v) { return juce::String (v + 1); });
    centreRateStepper.setRange (0, centreRateCount - 1);
    centreRateStepper.wraps = true;
    centreRateStepper.setValueFormatter ([] (int v) { return centreRateLabel (v); });
    centreMuteChip.setTooltip ("Mute the centre pulse");
    centreSoloChip.setTooltip ("Solo the centre pulse");
    centrePadStepper.setTooltip ("Pad the centre pulse plays");
    centreRateStepper.setTooltip ("How often the centre pulse hits: once every n steps (1/n) or n times a step (nx)");

    int rate = 0;
    {
        const RingModelEdit edit (ctx.host);
        rate = std::clamp (ctx.ringModel.centre.rate, 0, centreRateCount - 1);
        looks::setToggleStateQuietly (centreMuteChip, ctx.ringModel.centre.mute);
        looks::setToggleStateQuietly (centreSoloChip, ctx.ringModel.centre.solo);
    }
    // The stepper has no position for "no pad", so a negative one is shown there as the first pad.
    centrePadStepper.setValue (std::max (ctx.state.centrePad, 0), false);
    centreRateStepper.setValue (rate, false);

    centrePadStepper.onChange = [this] (int v) {
        centrePadBox.setSelectedId (v < 0 ? 0 : v + 1, juce::dontSendNotification);
        centrePadStepper.setValue (std::max (v, 0), false);
        setCentrePad (v);
    };
    centreRateStepper.onChange = [this] (int v) { setCentreRate (v, false, true); };
    centreMuteChip.onClick = [this] {
        const RingModelEdit edit (ctx.host);
        ctx.ringModel.centre.mute = ! ctx.ringModel.centre.mute;
        looks::setToggleStateQuietly (centreMuteChip, ctx.ringModel.centre.mute);
    };
    centreSoloChip.onClick = [this] {
        const RingModelEdit edit (ctx.host);
        ctx.ringModel.centre.solo = ! ctx.ringModel.centre.solo;
        looks::setToggleStateQuietly (centreSoloChip, ctx.ringModel.centre.solo);
    };

    // The hidden companions.
    buildPadSelector (centrePadPrev, centrePadNext, centrePadBox, ctx.state.centrePad, [this] (int p) { setCentrePad (p); });
    centrePadPrev.setTooltip ("Previous pad");
    centrePadNext.setTooltip ("Next pad");
    for (int i = 0; i < centreRateCount; ++i)
        centreRateBox.addItem (centreRateLabel (i), i + 1);
    centreRateBox.setSelectedId (rate + 1, juce::dontSendNotification);
    centreRateBox.onChange = [this] { setCentreRate (centreRateBox.getSelectedId() - 1, false, false); };
    centreRatePrev.setTooltip ("Previous centre divider");
    centreRateNext.setTooltip ("Next centre divider");
    centreRatePrev.onClick = [this] { stepCentreRate (-1); };
    centreRateNext.onClick = [this] { stepCentreRate (1); };

    // addChildComponent leaves them invisible, unlike addAndMakeVisible; they still hold values
    // and keep their handlers.
    for (auto* c : std::initializer_list<juce::Component*> { &centrePadBox, &centrePadPrev, &centrePadNext,
                                                             &centreRateBox, &centreRatePrev, &centreRateNext })
        addChildComponent (c);
}

// publishRouting gets nothing but ctx, so the new pad must be in the state before the call.
void RingArea::setCentrePad (int pad)
{
    ctx.state.centrePad = pad;
    padedits::publishRouting (ctx);
}

void RingArea::setCentreRate (int rate, bool moveStepper, bool moveBox)
{
    // A rate outside the list is pulled to its nearest end: an empty box passes 0 - 1 = -1, which
    // becomes 0. The two flags say which controls are moved along with the model.
    const int index = std::clamp (rate, 0, centreRateCount - 1);
    {
        const RingModelEdit edit (ctx.host);
        ctx.ringModel.centre.rate = index;
        if (moveBox)
            centreRateBox.setSelectedId (index + 1, juce::dontSendNotification);
        if (moveStepper)
            centreRateStepper.setValue (index, false);
        ctx.host.publishRingModel();
    }
    ctx.announce (ViewChange::ringPattern); // a preset sets the rate too
}

void RingArea::stepCentreRate (int delta)
{
    int rate = 0;
    {
        const RingModelEdit edit (ctx.host);
        rate = ctx.ringModel.centre.rate;
    }
    // Adding the count keeps the sum from going negative, so -1 from entry 0 lands on the last
    // entry and +1 from the last on 0. The buttons show no rate themselves, so both the stepper
    // and the box are moved. The edit above has ended by now; setCentreRate() opens its own.
    setCentreRate ((rate + delta + centreRateCount) % centreRateCount, true, true);
}

void RingArea::showCentrePad()
{
    const int pad = ctx.state.centrePad;
    centrePadBox.setSelectedId (pad < 0 ? 0 : pad + 1, juce::dontSendNotification);
    centrePadStepper.setValue (std::max (pad, 0), false);
}

//==============================================================================
// Hidden ring rows: they keep the ring values as knobs and follow the model.
void RingArea::buildRingRow (int ring)
{
    auto& row = ringRows[(size_t) ring];
    const auto r = (size_t) ring;
    auto& model = ctx.ringModel;

    row.name.setText ("Ring " + juce::String::charToString ((juce::juce_wchar) ('A' + ring)), juce::dontSendNotification);
    row.name.setColour (juce::Label::textColourId, looks::ringSeriesColour (ring));
    row.mute.setTooltip ("Mute this ring");
    row.solo.setTooltip ("Solo this ring");

    for (auto* knob : { &row.steps, &row.beats, &row.rotate, &row.multiply })
    {
        knob->setCompact (true);
        knob->setArcColourSource ([ring] { return looks::ringSeriesColour (ring); });
    }
    row.steps.setRange (RingSettings::minSteps, RingSettings::maxSteps, 1.0, false);
    row.steps.defaultValue = stepsDefaults[r];
    // The knob holds an index into the multipliers that the ring's step count allows, shown from
    // 1: index 2 reads "x3" when the list is that long. The step count is fetched on each call
    // because it can change later, and the clamp keeps an index from a longer list within the
    // present one.
    row.multiply.setValueFormatter ([this, ring] (double v) {
        int n = 2;
        {
            const RingModelEdit edit (ctx.host);
            n = ctx.ringModel.rings[(size_t) ring].n;
        }
        const int index = std::clamp (nearest (v), 0, rings::multiplierCount (n) - 1);
        return "x" + juce::String (index + 1);
    });
    // The row is filled before its onChange handlers are attached, so this first fill cannot edit
    // the model or announce anything.
    syncRingRow (ring);
    {
        const RingModelEdit edit (ctx.host);
        looks::setToggleStateQuietly (row.mute, model.rings[r].mute);
        looks::setToggleStateQuietly (row.solo, model.rings[r].solo);
    }

    row.mute.onClick = [this, ring] {
        const RingModelEdit edit (ctx.host);
        auto& rs = ctx.ringModel.rings[(size_t) ring];
        rs.mute = ! rs.mute;
        looks::setToggleStateQuietly (ringRows[(size_t) ring].mute, rs.mute);
    };
    row.solo.onClick = [this, ring] {
        const RingModelEdit edit (ctx.host);
        auto& rs = ctx.ringModel.rings[(size_t) ring];
        rs.solo = ! rs.solo;
        looks::setToggleStateQuietly (ringRows[(size_t) ring].solo, rs.solo);
    };
    row.steps.onChange = [this, ring] (double v) {
        {
            const RingModelEdit edit (ctx.host);
            ctx.ringModel.rings[(size_t) ring].setSteps (nearest (v));
        }
        // The ranges of beats, rotate and multiply depend on the step count, so they are renewed
        // before the change is announced. The other three knobs alter no range and skip this.
        syncRingRow (ring);
        ctx.announce (ViewChange::ringPattern);
    };
    const auto editRing = [this, ring] (void (RingSettings::*set) (int), double v) {
        {
            const RingModelEdit edit (ctx.host);
            (ctx.ringModel.rings[(size_t) ring].*set) (nearest (v));
        }
        ctx.announce (ViewChange::ringPattern);
    };
    row.beats.onChange = [editRing] (double v) { editRing (&RingSettings::setOnsets, v); };
    row.rotate.onChange = [editRing] (double v) { editRing (&RingSettings::setRotation, v); };
    row.multiply.onChange = [editRing] (double v) { editRing (&RingSettings::setMultiplierIndex, v); };

    for (auto* c : std::initializer_list<juce::Component*> { &row.name, &row.mute, &row.solo, &row.steps, &row.beats,
                                                             &row.rotate, &row.multiply, &row.slash, &row.plus,
                                                             &row.times })
        addChildComponent (c);
}

// Takes the ranges from the step count: 16 steps give beats 1..15 and rotate 0..15, and the max
// calls keep a ring of one step at 1..1 and 0..0. It opens its own RingModelEdit though
// applyRingStepCard() and syncAll() already hold one, so that type must allow nesting on one
// thread.
void RingArea::syncRingRow (int ring)
{
    auto& row = ringRows[(size_t) ring];
    const RingModelEdit edit (ctx.host);
    const auto& rs = ctx.ringModel.rings[(size_t) ring];
    const int n = rs.n;
    setKnobRangeAndValue (row.beats, 1.0, std::max (1, n - 1), rs.k);
    setKnobRangeAndValue (row.rotate, 0.0, std::max (0, n - 1), rs.rotate);
    setKnobRangeAndValue (row.multiply, 0.0, rings::multiplierCount (n) - 1, rs.multIndex);
    if (std::abs (row.steps.getValue() - n) > 0.0001)
        row.steps.setValue (n, false);
}

//==============================================================================
void RingArea::wireRingStepCard()
{
    ringStepCard.setModeOptions ({});
    ringStepCard.setMultiplyVisible (true);
    ringStepCard.setTripletVisible (false);
    ringStepCard.accent.setVisible (false);
    ringStepCard.setInlineStrips (true);
    ringStepCard.setCentredSteppers (true);
    ringStepCard.setFillHeight (true);
    // The levels are worked out on a copy, so this edit lasts only as long as the copying.
    ringStepCard.levelSource = [this] (int ring) {
        RingModel copy;
        {
            const RingModelEdit edit (ctx.host);
            copy = ctx.ringModel;
        }
        return ringStepLevels (copy, ring);
    };
    ringStepCard.onChange = [this] { applyRingStepCard(); };
    syncRingStepCard();
}

void RingArea::applyRingStepCard()
{
    // Taken before the loop because syncRingStepCard() further down overwrites what the card
    // shows.
    const auto values = ringStepCard.getRingValues();
    {
        const RingModelEdit edit (ctx.host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            const auto& v = values[(size_t) r];
            auto& rs = ctx.ringModel.rings[(size_t) r];
            // Steps go first, as the ranges of the other three depend on them.
            rs.setSteps (v.steps);
            rs.setOnsets (v.beats);
            rs.setRotation (v.rotate);
            // The card counts multipliers from 1, the model from 0: 3 on the card is index 2, and
            // syncRingStepCard() turns it back into 3.
            rs.setMultiplierIndex (v.multiply - 1);
            rs.mute = ringStepCard.muteChip (r).getToggleState();
            rs.solo = ringStepCard.soloChip (r).getToggleState();
            syncRingRow (r);
        }
        // The card is filled again from the model, so it shows the values the model now holds
        // rather than those entered.
        syncRingStepCard();
        ctx.host.publishRingModel();
    }
    ctx.announce (ViewChange::ringPattern);
}

void RingArea::syncRingStepCard()
{
    std::array<zem::ui::RingStepCard::RingValues, RingModel::ringCount> values {};
    {
        const RingModelEdit edit (ctx.host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            const auto& rs = ctx.ringModel.rings[(size_t) r];
            values[(size_t) r] = { rs.n, rs.k, rs.rotate, rs.multIndex + 1 };
            looks::setToggleStateQuietly (ringStepCard.muteChip (r), rs.mute);
            looks::setToggleStateQuietly (ringStepCard.soloChip (r), rs.solo);
        }
    }
    ringStepCard.setRingValues (values);
}

void RingArea::syncAll()
{
    // One edit spans the whole copy; the sync calls inside open theirs within it. The centre pad
    // alone comes from the state, through showCentrePad().
    const RingModelEdit edit (ctx.host);
    const auto& model = ctx.ringModel;
    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        syncRingRow (r);
        looks::setToggleStateQuietly (ringRows[(size_t) r].mute, model.rings[(size_t) r].mute);
        looks::setToggleStateQuietly (ringRows[(size_t) r].solo, model.rings[(size_t) r].solo);
    }
    syncRingStepCard();

    const int rate = std::clamp (model.centre.rate, 0, centreRateCount - 1);
    showCentrePad();
    centreRateBox.setSelectedId (rate + 1, juce::dontSendNotification);
    centreRateStepper.setValue (rate, false);
    looks::setToggleStateQuietly (centreMuteChip, model.centre.mute);
    looks::setToggleStateQuietly (centreSoloChip, model.centre.solo);
}

//==============================================================================
void RingArea::refresh (ViewChanges changes)
{
    // syncAll() includes the centre pad, so a routing change needs its own step only when the ring
    // controls are not being renewed.
    if (changes.has (ViewChange::ringControls))
        syncAll();
    else if (changes.has (ViewChange::routing))
        showCentrePad();
    if (changes.has (ViewChange::accent))
        ringStepCard.repaint();
}

void RingArea::showTransport (std::int32_t shownStep, double beat, double frameSeconds)
{
    // One edit covers the frame's reads, so the picture, the cycle length and the tempo are taken
    // together. Beat 2.5 puts the cycle bar at 10.
    const RingModelEdit edit (ctx.host);
    // Each repaints the ring view only when its picture changes.
    ringView.updateFromModel (ctx.ringModel, shownStep);
    ringStepCard.setCurrentStep (shownStep);
    ringView.decay (frameSeconds);
    // The cycle bar, in sixteenths.
    cycleBar.setPosition (beat * 4.0, steps.cycleSteps(), ctx.ringModel.bpm);
}

void RingArea::flashCell (std::int32_t cell)
{
    if (cell == ringcells::centre)
    {
        ringView.flashStep (-1, 0);
        return;
    }
    if (! ringcells::isDrawn (cell))
        return;

    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        const int cells = ringcells::cellCounts[r];
        const int first = ringcells::firstCells[r];
        // A ring owns the half-open range from first to first + cells: 8 cells from 4 on would be
        // 4..11, with 12 already outside.
        if (cell < first || cell >= first + cells)
            continue;
        // Every step the ring view shows for this ring that maps onto the cell.
        const int count = static_cast<int> (ringView.getState().rings[(size_t) r].levels.size());
        // Several steps can share one cell when the ring shows more steps than it has cells, so
        // the loop does not stop at the first match.
        for (int j = 0; j < count; ++j)
            if (ringcells::cellOf (r, j, count) == cell)
                ringView.flashStep (r, j);
        return;
    }
}

//==============================================================================
void RingArea::lookAndFeelChanged()
{
    PanelBorder::lookAndFeelChanged();
    // A colour set on a label overrides the look-and-feel's, so a theme change reaches it only by
    // setting it again.
    const auto dim = zem::ui::activeLegacyColours().shellTextDim;
    for (int i = 0; i < RingModel::ringCount; ++i)
    {
        auto& row = ringRows[(size_t) i];
        const auto series = looks::ringSeriesColour (i);
        row.name.setColour (juce::Label::textColourId, series);
        for (auto* label : { &row.slash, &row.plus, &row.times })
            label->setColour (juce::Label::textColourId, dim);
        for (auto* knob : { &row.steps, &row.beats, &row.rotate, &row.multiply })
            knob->setArcColour (series);
        looks::setToggleStateQuietly (row.mute, ctx.ringModel.rings[(size_t) i].mute);
        looks::setToggleStateQuietly (row.solo, ctx.ringModel.rings[(size_t) i].solo);
    }
    centreCaption.setColour (juce::Label::textColourId, looks::ringSeriesColour (4));
    looks::setToggleStateQuietly (centreMuteChip, ctx.ringModel.centre.mute);
    looks::setToggleStateQuietly (centreSoloChip, ctx.ringModel.centre.solo);
}

void RingArea::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The pad column takes the right edge; the ring column and the step card share the rest.
    const int j = PadArea::columnWidth (w, h);
    const int r = std::max (0, w - j - 16);
    // A provisional place: setBounds lays the card out at once, and the position of its last row
    // is needed to size the ring column. The final place further down has the same height.
    ringStepCard.setBounds (stepCardFirstX, 0, std::max (0, r - stepCardFirstX), h);
    auto& lastRow = ringStepCard.row (RingModel::ringCount - 1);
    auto inArea = [this] (juce::Component& c) { return getLocalArea (&c, c.getLocalBounds()); };
    const auto a = inArea (lastRow.stepsStepper);
    const auto b = inArea (lastRow.beatsStepper);
    const auto chip = inArea (lastRow.mute);
    // n is the height in which the ring view is centred, derived from the middle of the last "M"
    // chip: at 548 it is 548 + 4 - 52 = 500. The column is then 552 wide, or r if that is less.
    const int n = (chip.getCentreY() + 4) - 52;

    const int columnWidth = std::max (0, std::min (r, n + 52));
    ringStepCard.setBounds (columnWidth + 16, 0, std::max (0, r - columnWidth - 16), h);

    const int columnInner = std::max (0, columnWidth - 2 * panelInset);
    cycleBar.setBounds (panelInset, panelInset, columnInner, rowHeight);
    // The ring view is larger than n: for n = 500, 484 / 0.826 rounds to 586. Centred, it starts
    // at x = 14 + (524 - 586) / 2 = -17 and y = 60 + (500 - 586) / 2 = 17. That overlaps the cycle
    // bar, which spans 14 to 42, so the bar is brought to the front.
    const int d = std::max (0, (int) std::lround ((n - 16) / ringViewShare));
    ringView.setBounds (panelInset + (columnInner - d) / 2, ringBandTop + (n - d) / 2, d, d);
    cycleBar.toFront (false);

    // Centre lane: caption and chips on the row of the last ring's "M" chip,
    // the pad and rate steppers on the row of its first stepper.
    const int captionWidth = juce::roundToInt (zem::ui::textWidth (centreCaption.getFont(), "Center")) + 10;
    centreCaption.setBounds (panelInset, chip.getY(), captionWidth, chip.getHeight());
    const int soloX = panelInset + columnInner - 28;
    centreSoloChip.setBounds (soloX, chip.getY(), 28, chip.getHeight());
    centreMuteChip.setBounds (soloX - 32, chip.getY(), 28, chip.getHeight());
    // The pair copies the width and spacing of the last ring's first two steppers and is centred
    // in the column. With a at 430, b at 500 and widths of 60, the pitch is 70 and the pair 130
    // wide; in a column of 552 it starts at 14 + (524 - 130) / 2 = 211.
    const int pitch = b.getX() - a.getX();
    const int pairWidth = pitch + a.getWidth();
    const int padX = panelInset + (columnInner - pairWidth) / 2;
    centrePadStepper.setBounds (padX, a.getY(), a.getWidth(), a.getHeight());
    centreRateStepper.setBounds (padX + pitch, a.getY(), a.getWidth(), a.getHeight());

    // Emptied first, or each layout would add two more captions.
    captions.clear();
    captions.push_back ({ { padX, a.getY() - 14, a.getWidth(), 14 }, "Pad" });
    captions.push_back ({ { padX + pitch, a.getY() - 14, a.getWidth(), 14 }, "Rate" });
    panels = { { 0, 0, columnWidth, h } };
    repaint();
}

void RingArea::paintShadows (ViewShadows& shadows) const
{
    for (const auto& panel : panels)
        shadows.behind (*this, panel);
    // The step card is not among the panels, so its shadow is asked for on its own.
    shadows.behindIfShown (ringStepCard);
}

} // namespace zem::tovens
