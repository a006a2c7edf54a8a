#pragma once

#include "view/ViewPart.h"

#include "cards/FxPairRack.h"
#include "cards/SamplePadCard.h"
#include "ui/RuledButton.h"

namespace zem::tovens
{

/** The "Sampler" page: the selected pad's card (the region editor beside a
    column of controls) and, where the page is wide enough, its effects rack
    (filter and drive, in either order); "Show in Library" at the tab row's
    right end. The pans are stored with kits but not heard, so the card
    offers none. The rack's refreshes push the engine's state back under
    `refreshingCards`, during which its handlers do nothing. Message thread. */
class SamplerPage final : public ViewPage
{
public:
    explicit SamplerPage (const ViewContext& context);

    void refresh (ViewChanges changes) override;
    void tick (const ViewTick& tick) override;
    void paintShadows (ViewShadows& shadows) const override;

    /** The card and the rack for the selected pad. */
    void showSelectedPad();
    /** The rack from the engine's settings of the selected pad. */
    void refreshPadFxRack();

    zem::ui::SamplePadCard padCard;
    zem::ui::FxPairRack fxRack;
    zem::ui::RuledButton showInLibraryButton { "Show in Library" };
    /** Set while a refresh pushes the engine's state into the rack. */
    bool refreshingCards = false;

private:
    void layoutCards (juce::Rectangle<int> area) override;
    void layoutTabCommands (juce::Rectangle<int> row) override;
    void applyRackFilter();
    void applyRackDrive();
    void showMidiNote();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPage)
};

} // namespace zem::tovens
