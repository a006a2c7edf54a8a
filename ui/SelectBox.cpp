/*
 * Paints a drop-down list and its popup menu in flat theme colours by giving the box its own
 * look-and-feel, whose overrides JUCE calls for layout and drawing. The box's body is filled first
 * and its text is painted on top in a separate call, so fillUnder works out the background again
 * for the text colour to be chosen against. Theme colours are fetched on every call and never
 * stored, so a theme change shows at the next repaint.
 */
#include "ui/SelectBox.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"

namespace zem::ui
{

namespace
{
constexpr float outlineThickness = 2.0f;
// The divider, the arrow and the label's width all depend on this strip; the label's own layout
// uses a literal 32, so change both together.
constexpr int arrowStrip = 26; // the button strip at the list's right edge

juce::Colour onActiveText()
{
    return ThemeManager::instance().colour ("text.onActive");
}

/** What drawComboBox fills behind the box's text (the label sits in the box). */
juce::Colour fillUnder (const juce::Component& label)
{
    // Follows the same enabled and hover choice as drawComboBox, because legibleTextOn needs the
    // colour really behind the text.
    const auto& c = activeLegacyColours();
    const auto* box = label.getParentComponent();
    if (box == nullptr)
        return c.shellControlInactive;
    if (! box->isEnabled())
        return c.chordCellFill;
    return box->isMouseOver (true) ? c.shellElevated : c.shellControlInactive;
}
} // namespace

SelectBox::SelectBox() : juce::ComboBox (juce::String()), look (std::make_unique<Look>())
{
    // JUCE does not take ownership of the look, so the box keeps it in a member.
    setLookAndFeel (look.get());
}

SelectBox::~SelectBox()
{
    // Must come before the reset: the base class is destroyed later and would otherwise still
    // refer to a deleted look.
    setLookAndFeel (nullptr);
    look.reset();
}

void SelectBox::Look::drawComboBox (juce::Graphics& g, int width, int height, bool down, int, int, int, int,
                                    juce::ComboBox& box)
{
    const auto& c = activeLegacyColours();
    const bool enabled = box.isEnabled();
    // The true argument counts child components, so the box stays lit while the pointer is over
    // its label.
    const bool hot = box.isMouseOver (true) || down;

    g.setColour (enabled ? (hot ? c.shellElevated : c.shellControlInactive) : c.chordCellFill);
    g.fillRect (0, 0, width, height);

    const auto divider = enabled ? c.shellControlBorder : c.chordCellOutline;
    g.setColour (divider);
    g.fillRect (width - arrowStrip, 0, 2, height);

    // Centres the arrow in the strip: at width 100 the strip starts at 74 and cx is 87, so the
    // arrow spans 83 to 91.
    const auto cx = static_cast<float> (width - arrowStrip / 2), cy = static_cast<float> (height) / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 4.0f, cy - 2.0f);
    arrow.lineTo (cx, cy + 2.0f);
    arrow.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (enabled ? c.shellText : c.shellTextDim);
    g.strokePath (arrow, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));

    // Drawn last so that the outline covers the ends of the divider; focus held by a child counts
    // too.
    g.setColour (box.hasKeyboardFocus (true) ? c.shellAccent : divider);
    g.drawRect (juce::Rectangle<int> (0, 0, width, height).toFloat(), outlineThickness);
}

juce::Font SelectBox::Look::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (13.0f);
}

juce::Font SelectBox::Look::getPopupMenuFont()
{
    return uiFont (13.0f);
}

void SelectBox::Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // At width 100 the label covers 4 to 72, which leaves 2 pixels before the divider at 74.
    label.setBounds (4, 1, box.getWidth() - 32, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

void SelectBox::Look::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                           juce::Label& label)
{
    // This text is drawn in the box's coordinates, hence the label's offset; drawLabel works in
    // the label's own. Both start at x = 8 in the box.
    g.setColour (legibleTextOn (fillUnder (label), activeLegacyColours().shellTextDim, textContrast));
    g.setFont (uiFont (13.0f));
    g.drawText (box.getTextWhenNothingSelected(),
                juce::Rectangle<int> (label.getX() + 4, label.getY(), std::max (label.getWidth() - 8, 0),
                                      std::max (label.getHeight(), 0)),
                juce::Justification::centredLeft, true);
}

void SelectBox::Look::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto& c = activeLegacyColours();
    // Only enabled text is adjusted for contrast; disabled text keeps the plain dim colour.
    g.setColour (label.isEnabled() ? legibleTextOn (fillUnder (label), c.shellText, textContrast) : c.shellTextDim);
    g.setFont (uiFont (13.0f));
    g.drawText (label.getText(),
                juce::Rectangle<int> (4, 0, std::max (label.getWidth() - 8, 0), std::max (label.getHeight(), 0)),
                juce::Justification::centredLeft, true);
}

void SelectBox::Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& c = activeLegacyColours();
    g.fillAll (c.shellControlInactive);
    g.setColour (c.shellControlBorder);
    g.drawRect (juce::Rectangle<int> (0, 0, width, height).toFloat(), outlineThickness);
}

void SelectBox::Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool separator,
                                         bool active, bool highlighted, bool ticked, bool, const juce::String& text,
                                         const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto& c = activeLegacyColours();
    if (separator)
    {
        g.setColour (c.shellControlBorder.withAlpha (0.4f));
        // Centres a 1-pixel line: a height of 9 puts it 4 pixels down.
        g.fillRect (area.getX() + 6, area.getY() + (std::max (area.getHeight(), 0) - 1) / 2, area.getWidth() - 12, 1);
        return;
    }

    // The 2-pixel inset keeps row fills off the menu's side outlines.
    const juce::Rectangle<int> row (area.getX() + 2, area.getY(), std::max (area.getWidth() - 4, 0),
                                    std::max (area.getHeight(), 0));
    // The tick wins over the highlight, so the chosen item keeps its fill while the pointer is on
    // it.
    if (ticked)
    {
        g.setColour (c.shellControlActive);
        g.fillRect (row);
    }
    else if (highlighted && active)
    {
        g.setColour (c.shellElevated);
        g.fillRect (row);
    }

    // Tests run in an order that pairs each text colour with the fill above: an inactive row gets
    // no hover fill and stays dim even when highlighted.
    if (! active)
        g.setColour (c.shellTextDim);
    else if (ticked)
        g.setColour (legibleTextOn (c.shellControlActive, onActiveText(), textContrast));
    else
        g.setColour (legibleTextOn (highlighted ? c.shellElevated : c.shellControlInactive, c.shellText, textContrast));
    g.setFont (uiFont (13.0f));
    g.drawText (text,
                juce::Rectangle<int> (area.getX() + 12, area.getY(), std::max (area.getWidth() - 24, 0),
                                      std::max (area.getHeight(), 0)),
                juce::Justification::centredLeft, true);
}

} // namespace zem::ui
