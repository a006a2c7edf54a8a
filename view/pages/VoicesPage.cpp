/*
 * Lays out five voice columns and ties their controls to the ring model. Data flows two ways: a
 * control's callback writes one model field inside a RingModelEdit scope and publishes the model
 * once that scope has ended, while refreshChannelSection copies the model back into the controls
 * without notification, so a refresh does not come back as an edit. The badges go another way,
 * computed from the routing in the view's state plus the model's base note. Row 0 is the centre
 * lane and row r is ring r throughout, so a ring's index in the model is its row minus one.
 */
#include "view/pages/VoicesPage.h"

#include "engine/RingModel.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "view/ViewLooks.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
// Buttons from index 2 on count up from this channel, so with twelve buttons the last is 7 + 11 -
// 2 = 16.
constexpr int firstExtraChannel = 7;

/** Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4). */
int roundHalfEven (double v) noexcept
{
    // NaN and infinity become 0, which the callers' clamps then raise to their minimum of 1.
    if (! std::isfinite (v))
        return 0;
    // Keeps the value inside the range of int, since converting a larger double would be
    // undefined.
    const double clamped = std::clamp (v, -1.0e9, 1.0e9);
    const double floor = std::floor (clamped);
    const double fraction = clamped - floor;
    double rounded = fraction > 0.5 ? floor + 1.0 : floor;
    // An exact half goes to whichever neighbour is even. This holds below zero too: -2.5 has floor
    // -3, which is odd, so the result is -2.
    if (fraction == 0.5)
        rounded = std::fmod (floor, 2.0) == 0.0 ? floor : floor + 1.0;
    return static_cast<int> (rounded);
}

/** Voice row v: 0 the centre lane, 1..4 rings 1..4. */
int voiceSeries (int v) noexcept { return v == 0 ? 4 : v - 1; }
// The centre lane gives 2 and rings 1 to 4 give 3 to 6, just below the first extra channel. The
// number depends on the row alone, not on the channel field in the model.
int voiceChannel (int v) noexcept { return v == 0 ? 2 : v + 2; }
juce::String voiceName (int v) { return v == 0 ? juce::String ("Center") : "Ring " + juce::String (v); }

/** The channel of button b (0..11) of a row. */
int buttonChannel (int v, int b) noexcept
{
    if (b == 0)
        return 1;
    if (b == 1)
        return voiceChannel (v);
    return firstExtraChannel + b - 2;
}

// References into the model, so that one set of callbacks serves the centre lane and the rings
// alike. Assigning to a member changes the model itself, so writes belong inside a RingModelEdit
// scope.
struct VoiceFields
{
    std::int32_t& channel;
    std::int32_t& level;
    std::int32_t& gate;
    std::int32_t& sends;
};

VoiceFields voiceFields (RingModel& model, int v) noexcept
{
    if (v == 0)
        return { model.centre.channel, model.centre.level, model.centre.gate, model.centre.sends };
    // Row v maps to rings[v - 1]; v must lie in 1..4 here, as nothing checks it.
    auto& ring = model.rings[(size_t) (v - 1)];
    return { ring.channel, ring.level, ring.gate, ring.sends };
}
} // namespace

VoicesPage::VoicesPage (const ViewContext& context) : ViewPage (context)
{
    addAndMakeVisible (content);
    content.addAndMakeVisible (voicesCard);
    // The rows must exist before buildRow writes their names and colours by index.
    voicesCard.rows.resize ((size_t) voiceCount);
    for (int v = 0; v < voiceCount; ++v)
        buildRow (v);

    gridStartLabel.setFont (zem::ui::uiFont (12.0f).boldened());
    gridStartLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellTextDim);
    gridStartLabel.setJustificationType (juce::Justification::centredRight);
    voicesCard.addAndMakeVisible (gridStartLabel);

    gridStartStepper.setTooltip ("MIDI note of pad 1; the other pads follow a note apart");
    // Sixteen pads a note apart starting at 112 end at 127, the highest MIDI note.
    gridStartStepper.setRange (0, 112);
    gridStartStepper.setValueFormatter ([] (int note) { return VoicesCard::noteName (note); });
    gridStartStepper.onChange = [this] (int note)
    {
        {
            // The inner braces end the edit before the announcement and the publishing. A padNames
            // change leads refresh to refreshChannelSection, which opens a RingModelEdit of its
            // own.
            const RingModelEdit edit (ctx.host);
            ctx.ringModel.padBaseNote = std::clamp (note, 0, 112);
        }
        ctx.announce (ViewChange::padNames);
        // The badges are worked out from the base note, so they have to follow it.
        refreshVoiceBadges();
        ctx.host.publishRingModel();
    };
    voicesCard.addAndMakeVisible (gridStartStepper);

    refreshChannelSection();
}

void VoicesPage::buildRow (int v)
{
    auto& row = voiceRows[(size_t) v];
    const auto name = voiceName (v);
    const auto colour = looks::ringSeriesColour (voiceSeries (v));
    voicesCard.rows[(size_t) v].name = name;
    voicesCard.rows[(size_t) v].colour = colour;

    row.name.setText (name, juce::dontSendNotification);
    row.name.setFont (zem::ui::uiFont (12.0f).boldened());
    row.name.setColour (juce::Label::textColourId, colour);
    row.name.setJustificationType (juce::Justification::centredLeft);
    voicesCard.addAndMakeVisible (row.name);

    row.channel.setTooltip ("MIDI channel of " + name);
    row.channel.setRange (1, 16);
    row.channel.setValueFormatter ([] (int n) { return "Ch " + juce::String (n); });
    row.channel.onChange = [this, v] (int n)
    {
        {
            const RingModelEdit edit (ctx.host);
            voiceFields (ctx.ringModel, v).channel = std::clamp (n, 1, 16);
        }
        ctx.host.publishRingModel();
    };
    voicesCard.addAndMakeVisible (row.channel);

    for (int b = 0; b < channelButtonCount; ++b)
    {
        auto& button = row.channelButtons[(size_t) b];
        const int channel = buttonChannel (v, b);
        button.setButtonText (juce::String (channel));
        // The first two buttons only display a fixed channel: they are on, disabled and have no
        // callback, so they never touch the sends mask.
        if (b < 2)
        {
            button.setToggleState (true, juce::dontSendNotification);
            button.setEnabled (false);
            button.setTooltip (b == 0 ? juce::String ("Channel 1 carries every voice")
                                      : "Channel " + juce::String (channel) + " carries only " + name);
        }
        else
        {
            button.setClickingTogglesState (true);
            button.setTooltip ("Also send " + name + " on channel " + juce::String (channel));
            // The button is captured by reference, which holds because it lives in a fixed array
            // inside a page that cannot be copied.
            button.onClick = [this, v, channel, &button]
            {
                {
                    const RingModelEdit edit (ctx.host);
                    auto& sends = voiceFields (ctx.ringModel, v).sends;
                    // Channel n is bit n - 1 of the mask: channel 7 is 1 << 6 = 64. The button has
                    // already toggled when onClick runs, so its state is the wanted one, and the
                    // other bits stay as they were.
                    const auto bit = static_cast<std::int32_t> (1u << (channel - 1));
                    sends = button.getToggleState() ? (sends | bit) : (sends & ~bit);
                }
                ctx.host.publishRingModel();
            };
        }
        voicesCard.addAndMakeVisible (button);
    }

    row.gate.setTooltip ("Note length of " + name + ", in percent of a step");
    row.gate.setRange (1.0, 100.0, 1.0, false);
    // The centre lane defaults to a longer gate than the rings.
    row.gate.defaultValue = v == 0 ? 80.0 : 60.0;
    row.gate.setValueFormatter ([] (double x) { return juce::String (juce::roundToInt (x)) + "%"; });
    row.gate.setArcColour (colour);
    row.gate.onChange = [this, v] (double x)
    {
        {
            const RingModelEdit edit (ctx.host);
            // The knob works in doubles but the model holds whole percents, so the value is
            // rounded first and then clamped.
            voiceFields (ctx.ringModel, v).gate = std::clamp (roundHalfEven (x), 1, 100);
        }
        ctx.host.publishRingModel();
    };
    voicesCard.addAndMakeVisible (row.gate);

    row.velocity.setTooltip ("Note velocity of " + name);
    row.velocity.setRange (1.0, 127.0, 1.0, false);
    row.velocity.defaultValue = 127.0;
    row.velocity.setValueFormatter ([] (double x) { return juce::String (juce::roundToInt (x)); });
    row.velocity.setArcColour (colour);
    row.velocity.onChange = [this, v] (double x)
    {
        {
            const RingModelEdit edit (ctx.host);
            // The velocity knob edits the model's level field. The lower limit is 1 because a MIDI
            // note-on with velocity 0 means note-off.
            voiceFields (ctx.ringModel, v).level = std::clamp (roundHalfEven (x), 1, 127);
        }
        ctx.host.publishRingModel();
    };
    voicesCard.addAndMakeVisible (row.velocity);
}

//==============================================================================
void VoicesPage::layoutCards (juce::Rectangle<int> area)
{
    content.setBounds (area);
    voicesCard.setBounds (content.getLocalBounds());

    auto inner = voicesCard.getLocalBounds().reduced (14);
    // Taking the smaller of the wanted and the remaining size keeps the strips within a very small
    // card.
    auto topRow = inner.removeFromTop (std::min (30, inner.getHeight()));
    const int stepperWidth = std::min (gridStartStepper.getPreferredWidth(), topRow.getWidth());
    const int stepperHeight = std::min (28, topRow.getHeight());
    gridStartStepper.setBounds (topRow.getRight() - stepperWidth, topRow.getCentreY() - stepperHeight / 2, stepperWidth, stepperHeight);
    // The label gets what the stepper and an 8 pixel gap leave over, up to 100, and shrinks to
    // nothing before it would go negative.
    const int labelRoom = std::max (0, topRow.getWidth() - stepperWidth - 8);
    const int labelWidth = std::min (100, labelRoom);
    gridStartLabel.setBounds (gridStartStepper.getX() - 8 - labelWidth, topRow.getY(), labelWidth, topRow.getHeight());
    inner.removeFromTop (std::min (10, inner.getHeight()));

    constexpr int columnGap = 20;
    constexpr int buttonWidth = 30, buttonHeight = 24, buttonPitchX = 34, buttonPitchY = 28;
    // Six buttons a row span five pitches plus one width: 5 * 34 + 30 = 200.
    constexpr int buttonBlockWidth = 5 * buttonPitchX + buttonWidth;
    // Two button rows end at 28 + 24 = 52, so knobs placed 62 down leave a gap of 10.
    constexpr int knobWidth = 72, knobHeight = 92, knobPitch = 84, knobsBelowButtons = 62;
    constexpr int neededBelowButtons = knobsBelowButtons + knobHeight;
    // The four gaps come off before the division: an inner width of 1100 gives (1100 - 80) / 5 =
    // 204 per column.
    const int columnWidth = std::max (0, (inner.getWidth() - columnGap * (voiceCount - 1)) / voiceCount);

    for (int v = 0; v < voiceCount; ++v)
    {
        auto column = juce::Rectangle<int> (inner.getX() + v * (columnWidth + columnGap), inner.getY(), columnWidth, inner.getHeight());
        auto& card = voicesCard.rows[(size_t) v];
        card.bounds = column.removeFromTop (std::min (22, column.getHeight()));
        card.colour = looks::ringSeriesColour (voiceSeries (v));
        card.name = voiceName (v);

        auto& row = voiceRows[(size_t) v];
        const int buttonsTop = column.getY();
        // Centres the block when there is room, 2 pixels in for a column of 204; otherwise it
        // starts at the column's left edge.
        const int blockX = column.getX() + (column.getWidth() > buttonBlockWidth ? (column.getWidth() - buttonBlockWidth) / 2 : 0);
        for (int b = 0; b < channelButtonCount; ++b)
            row.channelButtons[(size_t) b].setBounds (blockX + (b % 6) * buttonPitchX, buttonsTop + (b / 6) * buttonPitchY,
                                                      buttonWidth, buttonHeight);

        // The buttons and knobs need 62 + 92 = 154 below the heading. With only 134 there the
        // shortfall is 20, and the knobs move up by half of that, to 52.
        const int shortfall = std::max (0, neededBelowButtons - column.getHeight());
        const int knobsTop = buttonsTop + knobsBelowButtons - shortfall / 2;
        // The knob pair is 84 + 72 = 156 wide and centred, so it starts 24 in for a column of 204.
        const int knobsX = column.getX() + (column.getWidth() - (knobPitch + knobWidth)) / 2;
        row.gate.setBounds (knobsX, knobsTop, knobWidth, knobHeight);
        row.velocity.setBounds (knobsX + knobPitch, knobsTop, knobWidth, knobHeight);
        row.gate.setArcColour (card.colour);
        row.velocity.setArcColour (card.colour);
        row.name.setColour (juce::Label::textColourId, card.colour);
    }
    // Colours are taken again at each layout, for this label as for the columns above.
    gridStartLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellTextDim);
    refreshVoiceBadges();
}

void VoicesPage::paintShadows (ViewShadows& shadows) const
{
    shadows.behindIfShown (content);
}

//==============================================================================
void VoicesPage::refresh (ViewChanges changes)
{
    // The controls show model fields that all four kinds of change can touch, so any one of them
    // rereads the whole section.
    if (changes.hasAny (ViewChange::voices | ViewChange::routing) || changes.hasAny (ViewChange::ringControls | ViewChange::padNames))
        refreshChannelSection();
}

void VoicesPage::pageShown()
{
    // The host may have changed the voices since (a plug-in's restored state).
    refreshChannelSection();
}

void VoicesPage::refreshChannelSection()
{
    {
        // The setters below do not notify, so holding the edit lock across them is safe.
        const RingModelEdit edit (ctx.host);
        for (int v = 0; v < voiceCount; ++v)
        {
            auto& row = voiceRows[(size_t) v];
            const auto fields = voiceFields (ctx.ringModel, v);
            row.channel.setValue (fields.channel, false);
            // Starts at 2 because the first two buttons are fixed on and do not mirror a bit of
            // the mask.
            for (int b = 2; b < channelButtonCount; ++b)
            {
                const int channel = buttonChannel (v, b);
                row.channelButtons[(size_t) b].setToggleState ((fields.sends >> (channel - 1)) & 1, juce::dontSendNotification);
            }
            row.gate.setValue (fields.gate, false);
            row.velocity.setValue (fields.level, false);
        }
        gridStartStepper.setValue (ctx.ringModel.padBaseNote, false);
    }
    // Runs after the edit scope has closed.
    refreshVoiceBadges();
}

void VoicesPage::refreshVoiceBadges()
{
    // Rows are indexed up to the last voice below, so a shorter list ends the refresh here.
    if (voicesCard.rows.size() < (size_t) voiceCount)
        return;
    const int baseNote = ctx.ringModel.padBaseNote;
    const auto& state = ctx.state;
    // The centre lane has one pad, turned into a mask with a single bit: pad index 3 gives 1 << 3
    // = 8. The clamp keeps the shift within the pads.
    voicesCard.rows[0].badge = VoicesCard::badgeText (static_cast<std::uint16_t> (1u << std::clamp (state.centrePad, 0, ViewShared::padCount - 1)), baseNote);
    // A ring's badge covers pads set in either mask: 0x0003 and 0x0010 combine to 0x0013, pad
    // indices 0, 1 and 4. Ring index r goes to row r + 1, after the centre lane.
    for (int r = 0; r < RingModel::ringCount; ++r)
        voicesCard.rows[(size_t) r + 1].badge = VoicesCard::badgeText (
            static_cast<std::uint16_t> (state.ringPadMasks[(size_t) r] | state.ringPadInverts[(size_t) r]), baseNote);
    voicesCard.repaint();
}

} // namespace zem::tovens
