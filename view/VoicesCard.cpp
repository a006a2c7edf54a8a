/*
 * Paints a card's panel and title, then a heading for each entry of the public rows list whose
 * bounds, in the card's coordinates, are not empty. In a row the square is taken from the left and
 * the badge from the right, and the name gets what remains. Changing the list asks for no repaint
 * by itself.
 */
#include "view/VoicesCard.h"

#include "cards/SamplePadCard.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include <bit>

namespace zem::tovens
{

namespace
{
constexpr float titleInset = 14.0f;
constexpr float titleMaxHeight = 30.0f;
constexpr float squareSide = 10.0f;
constexpr float badgeHeight = 20.0f;
constexpr float badgePadding = 14.0f;
constexpr float separatorGap = 10.0f;
constexpr float nameGap = 8.0f;
} // namespace

VoicesCard::VoicesCard() : SettingsSection ("MIDI Channel Output") {}

juce::String VoicesCard::noteName (int note)
{
    return zem::ui::SamplePadCard::noteName (note);
}

juce::String VoicesCard::badgeText (std::uint16_t padMask, int padBaseNote)
{
    // An empty mask must leave here: countr_zero would give 16 and the count of further pads -1.
    if (padMask == 0)
        return "No Pads";
    // The lowest set bit is the first pad: mask 0x14 with base 36 gives pad 2, note 38, and one
    // further pad, so "D2 +1".
    const int first = std::countr_zero (padMask);
    const int further = std::popcount (padMask) - 1;
    auto text = noteName (first + padBaseNote);
    if (further > 0)
        text << " +" << further;
    return text;
}

void VoicesCard::paint (juce::Graphics& g)
{
    const auto& c = zem::ui::activeLegacyColours();
    const auto bounds = getLocalBounds().toFloat();
    zem::ui::drawCardPanel (g, bounds);
    auto titleArea = bounds.reduced (titleInset);
    zem::ui::drawCardHeading (g, getTitle(), titleArea.removeFromTop (juce::jmin (titleMaxHeight, titleArea.getHeight())));

    const auto badgeFont = zem::ui::uiFont (12.0f).boldened();
    const auto nameFont = zem::ui::uiFont (15.0f).boldened();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto area = row.bounds.toFloat();
        if (area.isEmpty())
            continue;

        // The line stands 10 px left of the row's bounds, so the layout has to leave that gap
        // between rows.
        if (i > 0)
        {
            g.setColour (c.shellBorder.withMultipliedAlpha (0.35f));
            g.fillRect (area.getX() - separatorGap, area.getY(), 1.0f, area.getHeight());
        }

        g.setColour (row.colour);
        g.fillRect (juce::Rectangle<float> (squareSide, squareSide).withPosition (area.getX(), area.getCentreY() - squareSide * 0.5f));
        area.removeFromLeft (squareSide + nameGap);

        if (row.badge.isNotEmpty())
        {
            // A 30 px text makes a 44 px badge, 7 px clear on each side, unless the row is
            // narrower.
            const auto width = juce::jmin (area.getWidth(), zem::ui::textWidth (badgeFont, row.badge) + badgePadding);
            const auto badge = juce::Rectangle<float> (width, juce::jmin (badgeHeight, area.getHeight()))
                                   .withPosition (area.getRight() - width, area.getCentreY() - juce::jmin (badgeHeight, area.getHeight()) * 0.5f);
            g.setColour (c.shellBorder.withMultipliedAlpha (0.6f));
            g.fillRoundedRectangle (badge, 4.0f);
            g.setColour (c.shellText);
            g.setFont (badgeFont);
            g.drawText (row.badge, badge, juce::Justification::centred, false);
            area.removeFromRight (width + nameGap);
        }

        g.setColour (c.shellText);
        g.setFont (nameFont);
        // The name gives way first, shortened with an ellipsis when the badge leaves too little
        // room.
        g.drawText (row.name, area, juce::Justification::centredLeft, true);
    }
}

} // namespace zem::tovens
