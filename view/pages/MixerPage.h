#pragma once

#include "view/ViewPart.h"

#include "cards/MixerWidget.h"

namespace zem::tovens
{

/** The "Mixer" page: the sixteen pads' volume, pan, sends, filter cutoff,
    filter switch, mute and solo, with each pad's hit activity. Volume,
    sends, cutoff, filter and mutes go to the engine; the pans are stored
    with kits and projects but never heard. Message thread only. */
class MixerPage final : public ViewPage
{
public:
    explicit MixerPage (const ViewContext& context);

    void refresh (ViewChanges changes) override;
    void tick (const ViewTick& tick) override;
    void pageShown() override;
    void paintShadows (ViewShadows& shadows) const override;

    /** The cutoff knob's frequency: 20 Hz at 0 to 20 kHz at 1, logarithmic (positions outside 0..1 are clamped). */
    [[nodiscard]] static float cutoffHz (double position) noexcept;
    /** The knob position of a cutoff, the inverse of cutoffHz. */
    [[nodiscard]] static double cutoffPosition (float hz) noexcept;

    zem::ui::MixerWidget mixer;

private:
    void layoutCards (juce::Rectangle<int> area) override;
    void refreshChannels();
    void refreshSendTaps();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPage)
};

} // namespace zem::tovens
