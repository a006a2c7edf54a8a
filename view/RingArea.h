#pragma once

#include "view/CycleBar.h"
#include "view/MainPanels.h"
#include "view/RingStepCard.h"
#include "view/TovensRing.h"
#include "view/ViewContext.h"
#include "view/ViewPart.h"

#include "engine/RingSequencer.h"
#include "ui/RingKnob.h"
#include "ui/SelectBox.h"
#include "ui/ToggleChip.h"
#include "ui/ValueStepper.h"

#include <array>

namespace zem::tovens
{

/** The ring area: the cycle bar and the ring view in the ring column, with
    the centre lane's caption, pad and rate steppers and mute and solo chips
    at its foot, and the ring step card beside it. Every control edits the
    host's ring model in place, under the host's model lock; the card and the
    centre lane publish at once, knobs and chips with the timer's publication.

    It lies over the whole ring and pad area (the pad area does too) so that
    both keep the area's own coordinates; it paints only the ring column's
    panel. Four hidden ring rows and hidden companions of the centre steppers
    follow the same values and are never laid out. Message thread only. */
class RingArea final : public PanelBorder
{
public:
    explicit RingArea (const ViewContext& context);

    void resized() override;
    void lookAndFeelChanged() override;
    /** What the area shows of the changed state. */
    void refresh (ViewChanges changes);
    /** The tick: the step the rings show, their flashes' decay, the cycle bar at the playhead. */
    void showTransport (std::int32_t shownStep, double beat, double frameSeconds);
    /** Flashes a ring cell number as the audio side reports it (0 the centre,
        1..60 the rings' cells mapped onto the steps the ring view shows). */
    void flashCell (std::int32_t cell);
    void paintShadows (ViewShadows& shadows) const;

    /** "1/16" .. "1/2" for a divisor of 2 or more, "1x" .. "4x" otherwise. */
    [[nodiscard]] static juce::String centreRateLabel (int rate);

    CycleBar cycleBar;
    TovensRing ringView;
    zem::ui::RingStepCard ringStepCard;
    juce::Label centreCaption;
    zem::ui::ValueStepper centrePadStepper { true };
    zem::ui::ValueStepper centreRateStepper { true };
    zem::ui::ToggleChip centreMuteChip { "M", 0 };
    zem::ui::ToggleChip centreSoloChip { "S", 1 };
    struct RingRow
    {
        juce::Label name;
        zem::ui::ToggleChip mute { "M", 0 };
        zem::ui::ToggleChip solo { "S", 1 };
        zem::ui::RingKnob steps { "Steps" }, beats { "Beats" }, rotate { "Rotate" }, multiply { "Multiply" };
        juce::Label slash { {}, "/" }, plus { {}, "+" }, times { {}, "x" };
    };
    std::array<RingRow, RingModel::ringCount> ringRows;
    // Hidden companions of the centre steppers: they follow the same values and are never laid out.
    zem::ui::SelectBox centrePadBox;
    zem::ui::RuledButton centrePadPrev { "-" };
    zem::ui::RuledButton centrePadNext { "+" };
    zem::ui::SelectBox centreRateBox;
    zem::ui::RuledButton centreRatePrev { "-" };
    zem::ui::RuledButton centreRateNext { "+" };

private:
    void buildCentreControls();
    void buildRingRow (int ring);
    void wireRingStepCard();
    void applyRingStepCard();
    void syncRingStepCard();
    void syncRingRow (int ring);
    void syncAll();
    void showCentrePad();
    void setCentrePad (int pad);
    void setCentreRate (int rate, bool moveStepper, bool moveBox);
    void stepCentreRate (int delta);

    const ViewContext& ctx;
    RingSequencer steps; // the cycle's length in sixteenths

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingArea)
};

} // namespace zem::tovens
