/*
 * Applies theme colours to the view's buttons and looks up the ring series colours. JUCE's
 * setColour stores a copy in the button, so the look functions have to run again after a theme
 * change. The toggle look sets its colours before its state.
 */
#include "view/ViewLooks.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"

#include <algorithm>
#include <array>

namespace zem::tovens::looks
{

void setToggleStateQuietly (juce::Button& button, bool on)
{
    // Without a notification, bringing a button in line with the model does not run its click
    // handlers as a user's press would.
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

void setToggleLook (zem::ui::RuledButton& button, bool on, juce::Colour onColour)
{
    const auto& c = zem::ui::activeLegacyColours();
    button.setColour (juce::TextButton::buttonColourId, c.shellCard);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::textColourOnId, zem::ui::ThemeManager::instance().colour ("text.onActive"));
    button.setColour (juce::TextButton::textColourOffId, c.shellText);
    button.setColour (juce::ComboBox::outlineColourId, c.shellBorder);
    setToggleStateQuietly (button, on);
    button.repaint();
}

void setChevronLook (ChevronButton& a, ChevronButton& b)
{
    const auto& c = zem::ui::activeLegacyColours();
    for (auto* button : { &a, &b })
    {
        button->setColour (juce::TextButton::buttonColourId, c.shellCard);
        button->setColour (juce::TextButton::textColourOffId, c.shellText);
        button->setColour (juce::ComboBox::outlineColourId, c.shellBorder);
    }
}

juce::Colour ringSeriesColour (int index)
{
    static constexpr std::array<const char*, 5> tokens { "series.0", "series.1", "series.2", "series.3", "series.4" };
    // Clamping keeps the lookup inside the array: -1 gives "series.0" and 9 gives "series.4". The
    // upper bound must follow the token count.
    return zem::ui::ThemeManager::instance().colour (tokens[(size_t) std::clamp (index, 0, 4)]);
}

} // namespace zem::tovens::looks
