#pragma once

#include "view/ViewPart.h"

#include "cards/CompMultibandCard.h"
#include "cards/CompOutputCard.h"
#include "cards/CompSaturationCard.h"
#include "cards/FilterCard.h"
#include "documents/FxChainSettings.h"

#include <array>

namespace zem::tovens
{

/** The "Main Out" page: the master filter and the three master-bus cards
    (multiband compressor, saturation, output), with their meters and
    analysers read every second tick while the page shows. A fresh engine,
    whose master-bus processor is off, gets the default chain when the page
    is built, keeping the engine's master filter.

    The refreshes push the engine's state into the cards under
    `refreshingCards` (the filter) and `refreshingCompressors` (the bus
    cards), during which the handlers do nothing. Message thread only. */
class MainOutPage final : public ViewPage
{
public:
    explicit MainOutPage (const ViewContext& context);

    void refresh (ViewChanges changes) override;
    void tick (const ViewTick& tick) override;
    void pageShown() override;
    void paintShadows (ViewShadows& shadows) const override;

    /** The FX-chain block of kits and projects, into the engine and the cards. */
    void applyFxChain (const FxChainSettings& settings);
    [[nodiscard]] FxChainSettings captureFxChain() const;
    /** Every card from the engine. */
    void refreshMasterCards();

    juce::Component content; // the page area: the four cards
    zem::ui::FilterCard masterFilterCard;
    zem::ui::CompMultibandCard multibandCard;
    zem::ui::CompSaturationCard saturationCard;
    zem::ui::CompOutputCard outputCard;
    /** Set while a refresh pushes the engine's state into the cards. */
    bool refreshingCards = false;
    bool refreshingCompressors = false;

private:
    void layoutCards (juce::Rectangle<int> area) override;
    void refreshCompressorCards (const MasterBusSettings& settings);
    void applyMasterFilter();
    void applyMasterProcessor();
    void updateMeters();

    float shownSampleRate = 0.0f; // the engine's rate when the cards were last refreshed
    std::array<float, 4096> analyserHistory {};
    std::array<float, 1024> scopeHistoryLeft {};
    std::array<float, 1024> scopeHistoryRight {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainOutPage)
};

} // namespace zem::tovens
