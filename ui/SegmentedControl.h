#pragma once

#include "ui/SelectBox.h"
#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zem::ui
{

/** A row of mutually exclusive text segments ("Low Pass", "High Pass", ...);
    one or none is selected. Narrower than its preferred width with two or
    more items, it shows a drop-down list (a SelectBox child mirroring the
    items and the selection) over its whole area instead. Clicks, arrow keys
    and the list all select through one path. Each segment has a tip: its own,
    else what the row chooses followed by the segment's text. Message thread only. */
class SegmentedControl : public juce::Component, public PartTooltipClient
{
public:
    /** Called with the new index after a user choice. */
    std::function<void (int)> onChange;

    SegmentedControl();
    /** An index outside the items selects none. */
    SegmentedControl (const juce::StringArray& items, int selectedIndex);
    ~SegmentedControl() override;

    /** Replaces the items, keeps the selection clamped (none becomes 0), never notifies. */
    void setItems (const juce::StringArray& newItems);
    [[nodiscard]] const juce::StringArray& getItems() const noexcept { return items; }

    /** An index outside the items means none; only a change repaints and (with notify) reports. */
    void setSelectedIndex (int index, bool notify);
    [[nodiscard]] int getSelectedIndex() const noexcept { return selected; }

    void setCompact (bool shouldBeCompact);
    [[nodiscard]] bool isCompact() const noexcept { return compact; }

    /** The width at which every segment shows its text with its padding. */
    [[nodiscard]] int getPreferredWidth() const;

    /** Shares the spare width equally; segments sit in a 2-pixel margin with 2-pixel gaps. */
    void layoutSegments();
    [[nodiscard]] const std::vector<juce::Rectangle<float>>& segmentRectangles() const noexcept { return segments; }
    /** The segment under a point, a gap counting to its left-hand segment; -1 for none. */
    [[nodiscard]] int segmentAt (juce::Point<float> point) const noexcept;

    /** A tip for one segment, shown while the mouse is over it (an empty text: the row's). */
    void setSegmentTooltip (int index, const juce::String& tip);
    /** What the row chooses ("Filter type"): the tip of a segment without one of its
        own is this, ": " and the segment's text; the drop-down list shows it alone. */
    void setTooltip (const juce::String& description);
    /** The tip of the segment under a point; none while the list stands in. */
    [[nodiscard]] juce::String tooltipAt (juce::Point<float> point) const;
    /** The segments (each with the gap to its right) and their tips; none while the list stands in. */
    std::vector<Part> tooltipParts() override;

    /** The drop-down list shown when the control is too narrow. */
    [[nodiscard]] SelectBox& fallbackList() noexcept { return list; }
    [[nodiscard]] bool isShowingList() const noexcept { return list.isVisible(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

private:
    [[nodiscard]] juce::Font font() const;
    [[nodiscard]] float padding() const noexcept;
    void takeListChoice();

    juce::StringArray items;
    juce::StringArray segmentTips;
    juce::String description;
    [[nodiscard]] juce::String segmentTip (int index) const;
    std::vector<juce::Rectangle<float>> segments;
    int selected = -1;
    int hovered = -1;
    bool compact = false;
    SelectBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};

} // namespace zem::ui
