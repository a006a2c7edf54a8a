#pragma once

#include "view/ViewPart.h"

#include "cards/AnalogDelayCard.h"
#include "cards/BusChannel.h"
#include "cards/DigitalDelayCard.h"
#include "cards/ReverbCard.h"
#include "ui/SegmentedControl.h"

namespace zem::tovens
{

/** The "FX Bus" page: the two send strips, Aux A with the digital or the
    analog delay, Aux B with the plate reverb. The send levels set the
    amounts, so the cards' own mix knobs stay at 100 and hidden. A delay that
    follows the tempo is re-timed on the tick when the tempo moves.

    The cards never reach the engine: the handlers read them and post through
    the engine's setters, and the refreshes push the engine's state back
    under `refreshingCards`, during which every handler does nothing.
    Message thread only. */
class FxBusPage final : public ViewPage
{
public:
    explicit FxBusPage (const ViewContext& context);

    void refresh (ViewChanges changes) override;
    void tick (const ViewTick& tick) override;
    void paintShadows (ViewShadows& shadows) const override;

    /** Places the delay cards in Aux A's content and the reverb in Aux B's. */
    void layoutBusCards();

    juce::Component content; // the page area: the two strips
    zem::ui::BusChannel auxAChannel { "Aux A" };
    zem::ui::BusChannel auxBChannel { "Aux B" };
    zem::ui::ReverbCard reverbCard;
    zem::ui::DigitalDelayCard digitalDelayCard;
    zem::ui::AnalogDelayCard analogDelayCard;
    zem::ui::SegmentedControl delayTypeControl { juce::StringArray { "Digital", "Analog" }, 0 };
    /** Set while a refresh pushes the engine's state into the cards. */
    bool refreshingCards = false;

private:
    void layoutCards (juce::Rectangle<int> area) override;
    void applyReverb();
    void applyDelay();
    void refreshReverbCard();
    void refreshDelayCards();
    void refreshSendModes();
    void followDelayTempo();

    double delayTempo = 120.0; // BPM last given to the digital delay card

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxBusPage)
};

} // namespace zem::tovens
