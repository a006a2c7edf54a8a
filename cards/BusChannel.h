#pragma once

#include "ui/SegmentedControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** The frame of one effect send bus ("Aux A", "Aux B"): a narrow left column
    with the name plate, "FX Channel", one hosted control and the "Pre"/"Post"
    send tap under "Sends"; the rest is the content area where the owner
    places the bus's cards. Knows nothing of the effects; it only reports the
    tap. Hosted controls and cards are not owned. Message thread. */
class BusChannel : public juce::Component
{
public:
    /** Called at the end of every layout, for the owner to place its cards in getContentArea. */
    std::function<void()> onLayout;
    /** Called with true for "Pre", false for "Post", when the tap changes with notification. */
    std::function<void (bool)> onTapChanged;

    explicit BusChannel (const juce::String& name);
    ~BusChannel() override;

    /** Renames the component; the name plate follows (and repaints) only on a change. */
    void setName (const juce::String& newName) override;
    [[nodiscard]] const juce::String& getBusName() const noexcept { return busName; }

    /** Selects "Pre" (true) or "Post" (false); with notify a change reaches onTapChanged. */
    void setPreFader (bool pre, bool notify);
    [[nodiscard]] bool isPreFader() const noexcept { return tapSelector.getSelectedIndex() == 0; }

    /** Hosts one control in the column (not owned; the previous one is removed, not deleted). */
    void setContent (juce::Component* newContent);
    [[nodiscard]] juce::Component* getContent() const noexcept { return content; }

    /** Adds a card as a child (not owned, not placed by the strip). */
    void addCard (juce::Component& card, bool visible);

    /** The bounds less 8 on every side and a further 128 on the left. */
    [[nodiscard]] juce::Rectangle<int> getContentArea() const noexcept;

    /** The name plate (at most 120 wide, 28 high). */
    [[nodiscard]] juce::Rectangle<int> namePlate() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

    SegmentedControl tapSelector { { "Pre", "Post" }, 1 };

private:
    juce::String busName;
    juce::Component* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusChannel)
};

} // namespace zem::ui
