/*
 * Converts areas from a component's own coordinates to the shell's and draws shadows and card
 * panels there, so one graphics context serves parts at different depths.
 */
#include "view/ViewPart.h"

#include "ui/CardDrawing.h"

namespace zem::tovens
{

void ViewShadows::behind (const juce::Component& c, juce::Rectangle<int> localArea)
{
    if (localArea.getWidth() <= 0 || localArea.getHeight() <= 0)
        return;
    // Sets no colour: the fill takes whatever the graphics currently holds.
    g.fillRect (shell.getLocalArea (&c, localArea).translated (offset, offset));
}

void ViewShadows::behindIfShown (const juce::Component& c)
{
    if (isShown (c))
        behind (c, c.getLocalBounds());
}

void ViewShadows::cardPanel (const juce::Component& c, juce::Rectangle<int> localArea)
{
    // The panel leaves the graphics in its border colour, which is the shadows' colour.
    zem::ui::drawCardPanel (g, shell.getLocalArea (&c, localArea).toFloat());
}

bool ViewShadows::isShown (const juce::Component& c) const
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        // Tested before visibility, so a hidden shell still counts its visible children as shown.
        if (p == &shell)
            return true;
        if (! p->isVisible())
            return false;
    }
    return false;
}

} // namespace zem::tovens
