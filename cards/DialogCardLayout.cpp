/*
 * Carves a dialog card from the outside in: contentArea() drops the margin and heading,
 * layoutButtons() then cuts the button row off that same rectangle, and what remains of it is the
 * caller's for its rows.
 */
#include "cards/DialogCardLayout.h"

namespace zem::ui::dialogcard
{

juce::Rectangle<int> contentArea (juce::Rectangle<int> bounds)
{
    auto inner = bounds.reduced (margin);
    inner.removeFromTop (std::min (headingRow, inner.getHeight()));
    return inner;
}

void layoutButtons (juce::Rectangle<int>& inner, RuledButton& confirm, RuledButton& cancel)
{
    auto buttons = inner.removeFromBottom (std::min (buttonHeight, inner.getHeight()));
    // The confirming button is served first, so Cancel bears any shortage: in a 200 px row, a 120
    // px confirm and the 8 px gap leave Cancel 72.
    const auto confirmWidth = std::min (std::max (confirm.getPreferredWidth(), minButtonWidth), buttons.getWidth());
    confirm.setBounds (buttons.removeFromRight (confirmWidth));
    buttons.removeFromRight (std::min (buttonGap, buttons.getWidth()));
    const auto cancelWidth = std::min (std::max (cancel.getPreferredWidth(), minButtonWidth), buttons.getWidth());
    cancel.setBounds (buttons.removeFromRight (cancelWidth));
}

bool handleKeys (const juce::KeyPress& key, const std::function<void()>& confirm, const std::function<void()>& cancel)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        confirm();
        return true;
    }
    return false;
}

} // namespace zem::ui::dialogcard
