/*
 * Paints the backgrounds, titles and captions behind the main controls, along with the logo and
 * the arrow buttons. The panels only draw: the rectangles and texts they use are set elsewhere, as
 * HeaderBar does for the header's bands and title. Colours are fetched anew on each paint, so a
 * change of look needs no more than a repaint. The panels let clicks through to what lies below
 * while their children still receive them.
 */
#include "view/MainPanels.h"

#include "theme/ColourMath.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include "ZemLogo.h"

#include <algorithm>

namespace zem::tovens
{

namespace
{
constexpr float plainOutline = 2.0f;
constexpr float badgeOutline = 2.0f;
// HeaderBar::titleWidth measures with the same height and weight; if one changes alone, the title
// no longer fits the room kept for it.
constexpr float titleFontHeight = 20.0f;
constexpr float logoCorner = 6.0f;
constexpr float chevronStroke = 2.0f;
const juce::Colour logoBackground { 0xfffdfbf4 }; // red 253, green 251, blue 244
// Below this relative luminance (0..1) a card counts as dark.
constexpr float darkCardLuminance = 0.4f;

juce::Font titleFont()
{
    return zem::ui::uiFont (titleFontHeight).boldened();
}
} // namespace

//==============================================================================
PanelBorder::PanelBorder (bool plain) : plainWindow (plain)
{
    setInterceptsMouseClicks (false, true);
}

void PanelBorder::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("PanelBorder::paint");
    const auto& c = zem::ui::activeLegacyColours();
    // With no panels set, the whole area becomes one outlined surface, and headings and captions
    // are not drawn.
    if (panels.empty())
    {
        g.fillAll (plainWindow ? c.shellWindow : c.shellCard);
        g.setColour (c.shellBorder);
        g.drawRect (getLocalBounds().toFloat(), plainOutline);
        return;
    }
    // Cards go first, since they would cover the texts painted on them.
    for (const auto& panel : panels)
        zem::ui::drawCardPanel (g, panel.toFloat());
    for (const auto& heading : headings)
        zem::ui::drawCardHeading (g, heading.text, heading.area.toFloat());
    g.setColour (c.shellTextDim);
    g.setFont (zem::ui::uiFont (11.0f).boldened());
    for (const auto& caption : captions)
        g.drawText (caption.text, caption.area, juce::Justification::topLeft, false);
}

//==============================================================================
HeaderPanel::HeaderPanel()
{
    setInterceptsMouseClicks (false, true);
}

void HeaderPanel::lookAndFeelChanged()
{
    repaint();
}

int HeaderPanel::badgeWidth()
{
    // The centred text gets about 7 pixels on either side.
    return juce::roundToInt (zem::ui::textWidth (titleFont(), "ZEM")) + 14;
}

void HeaderPanel::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("HeaderPanel::paint");
    const auto& c = zem::ui::activeLegacyColours();
    // Until a layout has set the first band, the header is painted as one card over its full size.
    if (bands[0].isEmpty())
        zem::ui::drawCardPanel (g, getLocalBounds().toFloat());
    else
        for (const auto& band : bands)
            zem::ui::drawCardPanel (g, band.toFloat());

    if (titleArea.isEmpty())
        return;

    const auto font = titleFont();
    const int badgeW = badgeWidth();
    const int nameW = juce::roundToInt (zem::ui::textWidth (font, "TOVENS"));
    // What the title lacks in width; half of it moves the badge left and the rest comes off the
    // name's area. With a badge of 54, a name of 80 and an area of 130, 140 are needed: the badge
    // moves 5 left and the name gets 75.
    const int overflow = std::max (0, badgeW + 6 + nameW - titleArea.getWidth());
    // 28 high around the title's centre, so in a full-height header it lines up with the buttons
    // beside it.
    const juce::Rectangle<int> badge (titleArea.getX() - overflow / 2, titleArea.getCentreY() - 14, badgeW, 28);

    g.setColour (c.shellAccent);
    g.fillRect (badge);
    g.setColour (c.shellBorder);
    g.drawRect (badge.toFloat(), badgeOutline);
    g.setFont (font);
    g.setColour (zem::ui::ThemeManager::instance().colour ("text.onActive"));
    g.drawText ("ZEM", badge, juce::Justification::centred, false);

    const int nameX = badge.getRight() + 6;
    g.setColour (c.shellText);
    // The width is held at zero when the badge already reaches past the title area.
    g.drawText ("TOVENS", juce::Rectangle<int> (nameX, titleArea.getY(), std::max (0, titleArea.getRight() - nameX), titleArea.getHeight()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
CaptionLayer::CaptionLayer()
{
    setInterceptsMouseClicks (false, true);
}

void CaptionLayer::lookAndFeelChanged()
{
    repaint();
}

void CaptionLayer::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("CaptionLayer::paint");
    // No background is filled, so whatever lies beneath stays visible between the labels.
    for (const auto& caption : captions)
        zem::ui::drawCardLabel (g, caption.text, caption.area.toFloat());
}

//==============================================================================
SettingsSection::SettingsSection (const juce::String& t) : title (t)
{
    setInterceptsMouseClicks (false, true);
}

void SettingsSection::lookAndFeelChanged()
{
    repaint();
}

void SettingsSection::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SettingsSection::paint");
    zem::ui::drawCardPanel (g, getLocalBounds().toFloat());
    auto titleArea = getLocalBounds().reduced (14);
    // removeFromTop cuts the strip off the inset copy, which puts the heading at 14 to 44 pixels
    // from the top.
    zem::ui::drawCardHeading (g, title, titleArea.removeFromTop (30).toFloat());
}

//==============================================================================
AboutLogo::AboutLogo()
    : image (juce::ImageFileFormat::loadFrom (ZemLogo::ZemLogo_png, (size_t) ZemLogo::ZemLogo_pngSize))
{
}

// The card's brightness is tested on each paint, so the backing comes and goes with the theme.
void AboutLogo::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("AboutLogo::paint");
    // The logo's disc and pads carry cream faces of their own: a light card
    // frames them with the cream backing, a dark one shows them as they are
    // rather than on a white box.
    if (! isOnDarkCard())
    {
        g.setColour (logoBackground);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), logoCorner);
    }
    // An image that could not be decoded is left out. The placement keeps the logo's proportions
    // inside a margin of 4 pixels.
    if (image.isValid())
        g.drawImage (image, getLocalBounds().reduced (4).toFloat(), juce::RectanglePlacement::centred);
}

bool AboutLogo::isOnDarkCard()
{
    // Judged by luminance and not by a theme's name, so a new palette needs no entry here. A card
    // at exactly 0.4 counts as light.
    return zem::ui::relativeLuminance (zem::ui::activeLegacyColours().shellCard) < darkCardLuminance;
}

//==============================================================================
ChevronButton::ChevronButton (bool right) : zem::ui::RuledButton ({}), pointsRight (right) {}

void ChevronButton::colourChanged()
{
    repaint();
}

void ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The base button is painted first; it has no text of its own, and the chevron goes on top.
    zem::ui::RuledButton::paintButton (g, highlighted, down);

    const auto& c = zem::ui::activeLegacyColours();
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float cx = centre.x, cy = centre.y;
    // Mirrored by sign alone. Around a centre of (20, 14) the right arrow runs (16, 9), (21, 14),
    // (16, 19) and the left one (24, 9), (19, 14), (24, 19).
    const float tipDx = pointsRight ? 1.0f : -1.0f;
    const float armDx = pointsRight ? -4.0f : 4.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx + armDx, cy - 5.0f);
    chevron.lineTo (cx + tipDx, cy);
    chevron.lineTo (cx + armDx, cy + 5.0f);
    g.setColour (isEnabled() ? c.shellText : c.shellTextDim);
    // Mitred joints keep the tip sharp.
    g.strokePath (chevron, juce::PathStrokeType (chevronStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
}

} // namespace zem::tovens
