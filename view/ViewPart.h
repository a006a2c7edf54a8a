#pragma once

// The base of every page and region of the main view: a transparent
// component that owns its controls, lays them out in resized(), follows the
// announced changes and the view's 60 Hz tick, and names the areas the
// shell paints a drop shadow behind.

#include "view/DrumPadWidget.h"
#include "view/ViewContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace zem::tovens
{

/** What the shell's 60 Hz tick hands every part. */
struct ViewTick
{
    std::int32_t count = 0;     // ticks so far, this one included
    double frameSeconds = 0.0;  // since the previous tick (0 on the first)
    const std::array<DrumPadWidget::Pad, DrumPadWidget::numPads>* pads = nullptr; // the grid's display state
};

/** Paints drop shadows under parts, in the shell's coordinates. */
class ViewShadows
{
public:
    static constexpr int offset = 5;

    ViewShadows (juce::Graphics& graphics, const juce::Component& shellComponent) : g (graphics), shell (shellComponent) {}

    /** The shadow of `localArea` of `c` (in c's coordinates). */
    void behind (const juce::Component& c, juce::Rectangle<int> localArea);
    /** The shadow of the whole of `c`, while it and its parents up to the shell are visible. */
    void behindIfShown (const juce::Component& c);
    /** A card panel of the shell's own, painted over its shadow. */
    void cardPanel (const juce::Component& c, juce::Rectangle<int> localArea);
    /** True while `c` and every parent up to the shell are visible. */
    [[nodiscard]] bool isShown (const juce::Component& c) const;

private:
    juce::Graphics& g;
    const juce::Component& shell;
};

class ViewPart : public juce::Component
{
public:
    explicit ViewPart (const ViewContext& context) : ctx (context) { setInterceptsMouseClicks (false, true); }

    /** Brings in line what this part shows of the changed state. */
    virtual void refresh (ViewChanges) {}
    /** The view's 60 Hz tick (only while the part matters: pages get it while shown unless they say otherwise). */
    virtual void tick (const ViewTick&) {}
    /** The shadows behind this part's cards, while it shows. */
    virtual void paintShadows (ViewShadows&) const {}

protected:
    const ViewContext& ctx;
};

/** A page of the lower area. A page is a transparent layer over the whole
    view, so its cards keep the view's own coordinates: a scaled view (the
    plug-in's editor, a resized window) then draws them with the same offsets
    as every other part. The shell gives it the tab row, where some pages put
    commands at the right end, and the area below it for the cards. */
class ViewPage : public ViewPart
{
public:
    static constexpr int tabRowHeight = 28;
    static constexpr int tabGap = 10;

    using ViewPart::ViewPart;

    /** The page became the one shown: refresh what it shows from the model. */
    virtual void pageShown() {}

    /** Places the page's commands in `tabRow` and its cards in `area` (the view's coordinates). */
    void layoutPage (juce::Rectangle<int> tabRow, juce::Rectangle<int> area)
    {
        layoutTabCommands (tabRow);
        layoutCards (area);
    }

protected:
    virtual void layoutCards (juce::Rectangle<int> area) = 0;
    virtual void layoutTabCommands (juce::Rectangle<int>) {}
};

} // namespace zem::tovens
