#pragma once

#include "view/ViewPart.h"
#include "view/VoicesCard.h"

#include "ui/RingKnob.h"
#include "ui/RuledButton.h"
#include "ui/ValueStepper.h"

#include <array>

namespace zem::tovens
{

/** The "MIDI Channel Output" page (no tab: the "Channels" button of the
    Settings page's "MIDI" section opens it): for the centre lane and each
    ring, its own channel, the further channels 7 to 16 it also sends on, its
    gate and its velocity; and the note of the first pad ("Grid Start"). It
    edits the model in both deliverables (in the plug-in the host's), under
    the host's model lock. Message thread only. */
class VoicesPage final : public ViewPage
{
public:
    static constexpr int voiceCount = 5;         // the centre lane, then rings 1..4
    static constexpr int channelButtonCount = 12; // channel 1, the voice's own, then 7..16

    explicit VoicesPage (const ViewContext& context);

    void refresh (ViewChanges changes) override;
    void pageShown() override;
    void paintShadows (ViewShadows& shadows) const override;

    /** Every control from the model, and the pad badges. */
    void refreshChannelSection();
    /** The voice headings' pad badges, from the routing. */
    void refreshVoiceBadges();

    /** A channel button of a voice row: channel 1 and the voice's own are fixed on. */
    struct ChannelButton : zem::ui::RuledButton
    {
        ChannelButton() : zem::ui::RuledButton ({}) {}
    };
    /** One voice of the card: the centre lane (row 0) or ring 1..4 (rows 1..4). */
    struct VoiceRow
    {
        juce::Label name;
        zem::ui::ValueStepper channel { false };
        std::array<ChannelButton, channelButtonCount> channelButtons;
        zem::ui::RingKnob gate { "Gate" };
        zem::ui::RingKnob velocity { "Velocity" };
    };

    juce::Component content; // the page area: the card
    VoicesCard voicesCard;
    std::array<VoiceRow, voiceCount> voiceRows;
    juce::Label gridStartLabel { {}, "Grid Start" };
    zem::ui::ValueStepper gridStartStepper { false };

private:
    void layoutCards (juce::Rectangle<int> area) override;
    void buildRow (int voice);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicesPage)
};

} // namespace zem::tovens
