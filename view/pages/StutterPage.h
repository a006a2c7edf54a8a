#pragma once

#include "view/ViewPart.h"

#include "cards/StutterCard.h"

namespace zem::tovens
{

class StandaloneSequencer;

/** The "Stutter" page: the card edits the model's stutter set-up; its slots
    set the held division that the sequencer starts on the next start-quantise
    point and ends when the slot is let go (unless latched). While it shows,
    every tick the slots show which division repeats now: the stand-alone's
    own sequencer tells, in the plug-in the host does. Message thread only. */
class StutterPage final : public ViewPage
{
public:
    /** `sequencer` is the stand-alone's own, null in the plug-in. */
    StutterPage (const ViewContext& context, StandaloneSequencer* sequencer);

    void refresh (ViewChanges changes) override;
    void tick (const ViewTick& tick) override;
    void pageShown() override;
    void paintShadows (ViewShadows& shadows) const override;

    /** A slot (0..7) pressed, by the card or a number key. */
    void selectSlot (int slot);
    /** A slot let go: a held, unlatched stutter ends now. */
    void releaseSlot (int slot);
    /** The card from the model's stutter set-up. */
    void refreshCard();
    /** The slots' states and the graph's playhead. */
    void refreshDisplay();

    zem::ui::StutterCard stutterCard;

private:
    void layoutCards (juce::Rectangle<int> area) override;

    StandaloneSequencer* sequencer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterPage)
};

} // namespace zem::tovens
