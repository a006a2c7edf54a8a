#include "ui/PathLabel.h"

#include "ui/LineBreaks.h"

namespace zem::ui
{

PathLabel::PathLabel() = default;
PathLabel::~PathLabel() = default;

juce::StringArray PathLabel::shownLines() const
{
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    // Lines of even width, as a juce::Label balances its lines.
    return breakLines (getText(), getFont(), (float) area.getWidth(), LineBalance::even);
}

void PathLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    if (! isBeingEdited())
    {
        const auto alpha = isEnabled() ? 1.0f : 0.5f;
        g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
        g.setFont (getFont());
        const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
        // As many lines as the height holds; the text starts at the top.
        auto lines = shownLines();
        lines.removeRange (std::max (1, (int) (area.getHeight() / getFont().getHeight())), lines.size());
        drawBrokenLines (g, lines, area, getJustificationType());
        g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (outlineColourId));
    }
    g.drawRect (getLocalBounds());
}

} // namespace zem::ui
