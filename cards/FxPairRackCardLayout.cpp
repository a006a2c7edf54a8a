/*
 * Computes the rectangles of a rack card from its bounds and spreads knobs over a row.
 * layoutRackCard cuts the heading off the top, then divides the rest in the compact or the normal
 * way. Nothing is kept between calls, and a low card gets smaller rows instead of overlapping
 * ones.
 */
#include "cards/FxPairRackCardLayout.h"

#include <algorithm>
#include <vector>

namespace zem::ui
{

namespace
{
constexpr int margin = 14;
constexpr int gap = 10;
constexpr int knobRowHeight = 92;
constexpr int compactKnobHeight = 34;
} // namespace

int rackCardHeadingX (juce::Rectangle<int> bounds, bool handleVisible) noexcept
{
    // Must match the steps of x in layoutRackCard: 44 is the handle's 34 plus the gap of 10. For
    // bounds at x = 0 the text starts at 58, or at 102 with the handle.
    return bounds.getX() + margin + 34 + gap + (handleVisible ? 44 : 0);
}

RackCardLayout layoutRackCard (juce::Rectangle<int> bounds, bool handleVisible, bool sideSwitchVisible,
                               int sideSwitchPreferredWidth)
{
    RackCardLayout l;
    l.inner = bounds.reduced (margin);
    l.heading = l.inner.withHeight (std::min (l.inner.getHeight(), 30));
    const auto centredInHeading = [&l] (int x, int w, int h) {
        return juce::Rectangle<int> (x, l.heading.getY() + (l.heading.getHeight() - h) / 2, w, h);
    };

    int x = l.heading.getX();
    if (handleVisible)
    {
        l.handle = centredInHeading (x, 34, 22);
        x += 34 + gap;
    }
    l.onSwitch = centredInHeading (x, 34, 24);

    auto body = l.inner.withTrimmedTop (l.heading.getHeight());
    body = body.withTrimmedTop (std::min (body.getHeight(), gap));
    const int rest = body.getHeight();
    l.compact = ! sideSwitchVisible && bounds.getHeight() < rackCardCompactBelow;

    if (l.compact)
    {
        // 102 is the gap plus the knob row (10 + 92). A rest of 143 gives the picture 41; below
        // that it keeps up to 40 and the knob row shrinks.
        const int pictureHeight = rest >= 143 ? rest - 102 : std::min (rest, 40);
        l.picture = body.withHeight (pictureHeight);
        const int knobTop = std::min (l.picture.getBottom() + gap, body.getBottom());
        l.knobRow = { body.getX(), knobTop, body.getWidth(), std::min (knobRowHeight, body.getBottom() - knobTop) };
        return l;
    }

    const int sw = std::min (sideSwitchPreferredWidth, l.heading.getWidth());
    l.sideSwitch = centredInHeading (l.heading.getRight() - sw, sw, 24);

    // The 164 below the picture hold 116 for the knobs, 18 for the caption and 30 for the
    // selectors. A card 306 high has a rest of 238 and a picture of 74; from a rest of 260 the
    // picture stays at 96.
    const int pictureHeight = rest < 260 ? std::min (rest, std::max (rest - 164, 40)) : 96;
    l.picture = body.withHeight (pictureHeight);
    int remaining = rest - pictureHeight;
    const int bottomHeight = std::min (remaining, 30);
    l.bottomRow = { body.getX(), body.getBottom() - bottomHeight, body.getWidth(), bottomHeight };
    remaining -= bottomHeight;
    const int captionHeight = std::min (remaining, 18);
    l.captionRow = { body.getX(), l.bottomRow.getY() - captionHeight, body.getWidth(), captionHeight };

    const int space = l.captionRow.getY() - l.picture.getBottom();
    const int slack = std::max (space - knobRowHeight, 0);
    // The lower bound never exceeds slack, as std::clamp requires. A space of 116 gives slack 24
    // and offset 21; at 92 or less the offset is 0 and the row shrinks.
    const int offset = std::clamp ((space - 74) / 2, std::min (slack, 14), slack);
    l.knobRow = { body.getX(), l.picture.getBottom() + offset, body.getWidth(), std::max (std::min (knobRowHeight, space - offset), 0) };
    return l;
}

void placeRackCardKnobs (juce::Rectangle<int> row, std::initializer_list<RingKnob*> knobs, bool compact)
{
    std::vector<RingKnob*> visible;
    for (auto* k : knobs)
    {
        k->setCompact (compact);
        if (k->isVisible())
            visible.push_back (k);
    }
    // Without a visible knob the column width would divide by zero.
    if (visible.empty())
        return;
    const int columns = static_cast<int> (visible.size());
    const int columnWidth = row.getWidth() / columns;
    const int height = std::min (compact ? compactKnobHeight : knobRowHeight, std::max (row.getHeight(), 0));
    for (int i = 0; i < columns; ++i)
    {
        const int w = std::min (visible[(size_t) i]->getPreferredWidth(), columnWidth);
        const int columnX = row.getX() + i * columnWidth;
        visible[(size_t) i]->setBounds (columnX + (columnWidth - w) / 2, row.getY() + (std::max (row.getHeight(), 0) - height) / 2,
                                        std::max (w, 0), height);
    }
}

} // namespace zem::ui
