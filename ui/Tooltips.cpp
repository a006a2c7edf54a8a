/*
 * Computes where a tip goes so that it stays off the thing it names and covers as few other
 * controls as it can. tooltipBoundsFor runs the whole path: it finds the named area in the target,
 * gathers the rectangles of the neighbours and passes both to placeTooltip, which is plain
 * geometry. Rectangles meet there in the coordinates of the top-level component, so each is
 * converted first. Nothing is cached; the component tree is walked on every call.
 */
#include "ui/Tooltips.h"

#include <array>
#include <functional>
#include <limits>

namespace zem::ui
{

namespace
{
    constexpr int tipGap = 4; // pixels between a tip and what it names

    void forEachShownDescendant (juce::Component& c, const std::function<void (juce::Component&)>& fn)
    {
        for (auto* child : c.getChildren())
        {
            // Skips the whole subtree: children of a hidden component cannot show either.
            if (! child->isVisible())
                continue;
            fn (*child);
            forEachShownDescendant (*child, fn);
        }
    }
} // namespace

PartTooltipClient::Part PartTooltipClient::tooltipPartAt (juce::Point<int> point)
{
    for (auto& part : tooltipParts())
        if (part.area.contains (point))
            return part;
    return {};
}

juce::String PartTooltipClient::getTooltip()
{
    // The class is not a Component itself, hence the cross cast to reach the mouse position.
    if (auto* c = dynamic_cast<juce::Component*> (this))
        return tooltipPartAt (c->getMouseXYRelative()).tip;
    return {};
}

juce::Rectangle<int> placeTooltip (juce::Point<int> tipSize, juce::Rectangle<int> named,
                                   const std::vector<juce::Rectangle<int>>& neighbours, juce::Rectangle<int> room)
{
    const auto w = tipSize.x, h = tipSize.y;
    const auto midY = named.getCentreY() - h / 2;
    // Listed in order of preference. For a 60 x 16 tip and a named area at (100, 50) of 40 x 20:
    // below is (100, 74), above (100, 30), right (144, 52).
    const std::array<juce::Rectangle<int>, 6> places {
        juce::Rectangle<int> (named.getX(), named.getBottom() + tipGap, w, h),
        juce::Rectangle<int> (named.getX(), named.getY() - tipGap - h, w, h),
        juce::Rectangle<int> (named.getRight() + tipGap, midY, w, h),
        juce::Rectangle<int> (named.getX() - tipGap - w, midY, w, h),
        juce::Rectangle<int> (named.getRight() - w, named.getBottom() + tipGap, w, h),
        juce::Rectangle<int> (named.getRight() - w, named.getY() - tipGap - h, w, h),
    };

    juce::Rectangle<int> best;
    auto bestCovered = std::numeric_limits<int>::max();
    for (const auto& place : places)
    {
        // Moving a place into the room can push it back over the named area, so the overlap is
        // tested after the move, not before.
        const auto inRoom = place.constrainedWithin (room);
        if (inRoom.intersects (named))
            continue;
        int covered = 0;
        for (const auto& n : neighbours)
            covered += inRoom.intersects (n) ? 1 : 0;
        // Strictly fewer, so that on a tie the earlier place wins.
        if (covered < bestCovered)
        {
            best = inRoom;
            bestCovered = covered;
            if (covered == 0)
                break;
        }
    }
    // No place clear of the named area fits the room: below it, kept inside.
    return bestCovered == std::numeric_limits<int>::max() ? places.front().constrainedWithin (room) : best;
}

juce::Rectangle<int> tooltipNamedArea (juce::Component& target, juce::Point<int> mouse)
{
    if (auto* parts = dynamic_cast<PartTooltipClient*> (&target))
        if (const auto part = parts->tooltipPartAt (mouse); ! part.area.isEmpty())
            return part.area;
    return target.getLocalBounds();
}

std::vector<juce::Rectangle<int>> tooltipNeighbours (juce::Component& target, juce::Rectangle<int> namedArea)
{
    auto& root = *target.getTopLevelComponent();
    std::vector<juce::Rectangle<int>> out;
    // Converted just as the neighbours are, so that add can recognise the named area by comparing
    // rectangles and leave it out.
    const auto named = root.getLocalArea (&target, namedArea);
    const auto add = [&] (juce::Component& c, juce::Rectangle<int> local) {
        const auto r = root.getLocalArea (&c, local);
        if (r != named)
            out.push_back (r);
    };
    forEachShownDescendant (root, [&] (juce::Component& c) {
        if (target.isParentOf (&c))
            return; // the target's own insides
        if (auto* parts = dynamic_cast<PartTooltipClient*> (&c))
        {
            // Parts of a frame around the target (a card's picture) and the target's other parts count too.
            for (const auto& part : parts->tooltipParts())
                add (c, part.area);
            return;
        }
        // An ancestor surrounds the target, so nearly every place would count as covering it.
        if (&c == &target || c.isParentOf (&target))
            return;
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c); client != nullptr && client->getTooltip().isNotEmpty())
            add (c, c.getLocalBounds());
    });
    return out;
}

juce::Rectangle<int> tooltipBoundsFor (juce::Component& target, juce::Point<int> mouse, juce::Point<int> tipSize,
                                       juce::Rectangle<int> room)
{
    auto& root = *target.getTopLevelComponent();
    const auto namedArea = tooltipNamedArea (target, mouse);
    return placeTooltip (tipSize, root.getLocalArea (&target, namedArea), tooltipNeighbours (target, namedArea), room);
}

} // namespace zem::ui
