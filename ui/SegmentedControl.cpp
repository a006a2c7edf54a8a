/*
 * Shows a row of mutually exclusive segments and replaces it with a drop-down list when the row is
 * too narrow. The selected index is -1 for none, and the list mirrors it as id selected + 1.
 * Clicks and arrow keys go through setSelectedIndex and list choices through takeListChoice, and
 * both report through onChange. layoutSegments stores the rectangles that painting, hit testing
 * and tooltips share, so it must run after a change of items, size or compact mode.
 */
#include "ui/SegmentedControl.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <cmath>

namespace zem::ui
{

namespace
{
constexpr float margin = 2.0f; // outer margin and gap between segments
}

SegmentedControl::SegmentedControl()
{
    // Added hidden, since resized decides whether the list replaces the row.
    addChildComponent (list);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    list.onChange = [this] { takeListChoice(); };
}

SegmentedControl::SegmentedControl (const juce::StringArray& initialItems, int selectedIndex) : SegmentedControl()
{
    // Items go in first, because setSelectedIndex turns an index outside them into -1.
    setItems (initialItems);
    setSelectedIndex (selectedIndex, false);
}

SegmentedControl::~SegmentedControl() = default;

juce::Font SegmentedControl::font() const
{
    return uiFont (compact ? 13.0f : 15.0f);
}

float SegmentedControl::padding() const noexcept
{
    return compact ? 10.0f : 14.0f;
}

void SegmentedControl::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    // A selection that still fits is kept, 4 among three items becomes 2, and -1 becomes 0, so
    // filling the control leaves something selected. onChange is not called.
    selected = items.isEmpty() ? -1 : std::clamp (selected, 0, items.size() - 1);
    hovered = -1;
    list.clear (juce::dontSendNotification);
    // Ids are index + 1, leaving 0 to mean no selection, which is what -1 turns into.
    for (int i = 0; i < items.size(); ++i)
        list.addItem (items[i], i + 1);
    layoutSegments();
    list.setSelectedId (selected + 1, juce::dontSendNotification);
    repaint();
}

void SegmentedControl::setSelectedIndex (int index, bool notify)
{
    if (index < 0 || index >= items.size())
        index = -1;
    if (index == selected)
        return;
    selected = index;
    list.setSelectedId (selected + 1, juce::dontSendNotification);
    repaint();
    if (notify && onChange)
        onChange (selected);
}

void SegmentedControl::setCompact (bool shouldBeCompact)
{
    if (compact == shouldBeCompact)
        return;
    compact = shouldBeCompact;
    layoutSegments();
    repaint();
}

int SegmentedControl::getPreferredWidth() const
{
    const auto f = font();
    float total = 2.0f;
    for (const auto& item : items)
        total += textWidth (f, item) + 2.0f * padding() + 2.0f;
    return static_cast<int> (std::ceil (total));
}

void SegmentedControl::layoutSegments()
{
    ZEM_PROFILE_ZONE ("SegmentedControl::layoutSegments");
    if (items.isEmpty())
    {
        segments.clear();
        return;
    }
    const auto f = font();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto n = items.size();
    std::vector<float> natural;
    float sum = 0.0f;
    for (const auto& item : items)
    {
        natural.push_back (textWidth (f, item) + 2.0f * padding());
        sum += natural.back();
    }
    // Natural widths plus n + 1 margins equal getPreferredWidth before it rounds up, so the spare
    // is about zero there. Naturals of 58 and 68 in 152 pixels leave (152 - 6 - 126) / 2 = 10
    // each, giving 68 and 78. In a narrower control the spare is negative and the segments share
    // the loss equally.
    const auto spareEach = (w - margin * static_cast<float> (n + 1) - sum) / static_cast<float> (n);

    segments.clear();
    float x = margin;
    for (int i = 0; i < n; ++i)
    {
        // The last segment takes what remains, absorbing rounding.
        const auto segmentWidth = i < n - 1 ? spareEach + natural[(size_t) i] : w - margin - x;
        segments.emplace_back (x, margin, std::max (segmentWidth, 0.0f), std::max (h - 2.0f * margin, 0.0f));
        x += segmentWidth + margin;
    }
}

// Tips are held by position and setItems leaves them alone, so they can be set before the items
// exist; skipped positions are filled with empty text.
void SegmentedControl::setSegmentTooltip (int index, const juce::String& tip)
{
    if (index < 0)
        return;
    while (segmentTips.size() <= index)
        segmentTips.add ({});
    segmentTips.set (index, tip);
}

void SegmentedControl::setTooltip (const juce::String& newDescription)
{
    // The list covers the whole control when it shows, so it needs the description as its own tip;
    // tooltipAt answers nothing then.
    description = newDescription;
    list.setTooltip (description);
}

juce::String SegmentedControl::segmentTip (int index) const
{
    if (index < 0 || index >= items.size())
        return {};
    // A segment's own tip wins; otherwise the description and the item are joined, as in "Mode:
    // Loop".
    if (segmentTips[index].isNotEmpty() || description.isEmpty())
        return segmentTips[index];
    return description + ": " + items[index];
}

juce::String SegmentedControl::tooltipAt (juce::Point<float> point) const
{
    return list.isVisible() ? juce::String() : segmentTip (segmentAt (point));
}

std::vector<PartTooltipClient::Part> SegmentedControl::tooltipParts()
{
    std::vector<Part> parts;
    if (list.isVisible())
        return parts;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        // As segmentAt: the margin at each side belongs to the segment.
        const auto& r = segments[i];
        // Widened by the margin and rounded outwards to whole pixels, so neighbouring parts
        // overlap in the gap.
        const auto left = (int) std::floor (r.getX() - margin), right = (int) std::ceil (r.getRight() + margin);
        parts.push_back ({ { left, 0, right - left, getHeight() }, segmentTip ((int) i) });
    }
    return parts;
}

// Each segment claims the gap on both sides and the first match wins, so a gap belongs to its left
// neighbour: with segments 2 to 70 and 72 onwards, x = 71 gives 0.
int SegmentedControl::segmentAt (juce::Point<float> point) const noexcept
{
    const auto h = static_cast<float> (getHeight());
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& s = segments[i];
        if (s.getX() - margin <= point.x && point.x < s.getRight() + margin && 0.0f <= point.y && point.y < h)
            return static_cast<int> (i);
    }
    return -1;
}

void SegmentedControl::resized()
{
    ZEM_PROFILE_ZONE ("SegmentedControl::resized");
    layoutSegments();
    list.setVisible (getWidth() >= 1 && getWidth() < getPreferredWidth() && items.size() >= 2);
    list.setBounds (getLocalBounds());
    list.setSelectedId (selected + 1, juce::dontSendNotification);
}

// Meant for choices made in the list itself; this class passes dontSendNotification when it sets
// the id, so its own updates do not come back here.
void SegmentedControl::takeListChoice()
{
    const auto id = list.getSelectedId();
    if (id <= 0)
        return;
    auto index = id - 1;
    if (index >= items.size())
        index = -1;
    if (index == selected)
        return;
    selected = index;
    list.setSelectedId (selected + 1, juce::dontSendNotification);
    repaint();
    if (onChange)
        onChange (selected);
}

void SegmentedControl::mouseMove (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SegmentedControl::mouseMove");
    const auto now = segmentAt (e.position);
    if (now == hovered)
        return;
    hovered = now;
    repaint();
}

void SegmentedControl::mouseExit (const juce::MouseEvent&)
{
    if (hovered < 0)
        return;
    hovered = -1;
    repaint();
}

void SegmentedControl::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SegmentedControl::mouseDown");
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
        return;
    if (const auto i = segmentAt (e.position); i >= 0)
        setSelectedIndex (i, true);
}

bool SegmentedControl::keyPressed (const juce::KeyPress& key)
{
    if (items.isEmpty() || ! isEnabled())
        return false;
    const auto n = items.size();
    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        // Wraps round: with three items 2 goes to 0, and from no selection the right key takes the
        // first item and the left key the last.
        setSelectedIndex (selected < 0 ? 0 : (selected + 1) % n, true);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        setSelectedIndex (selected <= 0 ? n - 1 : selected - 1, true);
        return true;
    }
    return false;
}

void SegmentedControl::focusGained (FocusChangeType)
{
    repaint();
}

void SegmentedControl::focusLost (FocusChangeType)
{
    repaint();
}

void SegmentedControl::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SegmentedControl::paint");
    if (list.isVisible())
        return;
    const auto& c = activeLegacyColours();
    const bool enabled = isEnabled();
    const auto h = static_cast<float> (getHeight());
    g.fillAll (enabled ? c.shellControlInactive : c.chordCellFill);
    const auto border = enabled ? c.shellControlBorder : c.chordCellOutline;
    g.setFont (font());

    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& s = segments[i];
        const bool isSelected = static_cast<int> (i) == selected;
        if (isSelected)
        {
            g.setColour (enabled ? c.shellControlActive : c.chordCellFill);
            g.fillRect (s);
        }
        else if (static_cast<int> (i) == hovered && enabled)
        {
            g.setColour (c.shellElevated);
            g.fillRect (s);
        }

        if (! enabled)
            g.setColour (c.shellTextDim);
        else
            g.setColour (isSelected ? ThemeManager::instance().colour ("text.onActive") : c.shellText);
        drawUnshortenedText (g, items[static_cast<int> (i)], s, juce::Justification::centred);

        // The separator fills the gap left of this segment; the first has none because the outline
        // covers the outer margin.
        if (i > 0)
        {
            g.setColour (border);
            g.fillRect (juce::Rectangle<float> (s.getX() - margin, 0.0f, margin, h));
        }
    }

    g.setColour (hasKeyboardFocus (false) ? c.shellAccent : border);
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

} // namespace zem::ui
