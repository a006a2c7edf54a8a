#pragma once

// The stand-alone program's one top-level window. It owns the host (engine,
// ring model, clock, player and audio device), the main view built on it and
// the wrapper that scales the view's fixed 1440 x 932 design into the window.
// Message thread only.

#include "app/AppDrumHost.h"
#include "view/DrumWindow.h"

#include "ui/HoverTooltips.h"
#include "ui/ScaleToFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace zem::tovens
{

/** Size rules of the stand-alone window. */
namespace windowsize
{
    inline constexpr int designWidth = DrumWindow::designWidth;
    inline constexpr int designHeight = DrumWindow::designHeight;
    inline constexpr int minWidth = 864, minHeight = 559;   // 60 % of the design, rounded
    inline constexpr int maxWidth = 8192, maxHeight = 8192;
    inline constexpr float maxContentScale = 2.0f;

    /** The frame used when the window has no native frame (yet): top, left, bottom, right. */
    [[nodiscard]] juce::BorderSize<int> frameOrDefault (std::optional<juce::BorderSize<int>> nativeFrame);

    /** The room for the window's content: the display's user area less the
        frame and a margin of 16 x 8 pixels; 8192 x 8192 without a display. */
    [[nodiscard]] juce::Point<int> availableSize (std::optional<juce::Rectangle<int>> displayUserArea,
                                                  juce::BorderSize<int> frame);

    /** The opening size: the design fitted into the available room, never
        above the design size and never below 60 % of it. */
    [[nodiscard]] juce::Point<int> initialSize (std::optional<juce::Rectangle<int>> displayUserArea,
                                                juce::BorderSize<int> frame);
} // namespace windowsize

class DrumMainWindow final : public juce::DocumentWindow
{
public:
    /** Creates the host (which opens the default audio output), the view and
        its scaler, then sizes, centres and shows the window. */
    explicit DrumMainWindow (const juce::String& title);
    /** Tooltips, scaler, then view, then host: the view goes before what it points to. */
    ~DrumMainWindow() override;

    /** Every key goes to the main view (Escape is its stop key; while full
        screen it also leaves full screen); no key closes the window. Reached
        only by keys that no component inside the window consumed. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Asks the application to quit. */
    void closeButtonPressed() override;
    /** Whenever the window becomes active, or would hold the keyboard focus
        itself, the main view takes the focus. */
    void activeWindowStatusChanged() override;
    void focusGained (FocusChangeType cause) override;

    /** What closing the window does: the application's system quit request. */
    std::function<void()> onQuitRequest;

    [[nodiscard]] DrumWindow* getView() noexcept { return view.get(); }
    [[nodiscard]] AppDrumHost* getHost() noexcept { return host.get(); }
    [[nodiscard]] zem::ui::ScaleToFit* getScaler() noexcept { return scaler.get(); }
    [[nodiscard]] zem::ui::HoverTooltips* getTooltipWindow() noexcept { return tooltips.get(); }

private:
    std::unique_ptr<AppDrumHost> host;
    std::unique_ptr<DrumWindow> view;
    std::unique_ptr<zem::ui::ScaleToFit> scaler;
    std::unique_ptr<zem::ui::HoverTooltips> tooltips; // the window's one, drawn by the view's look-and-feel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumMainWindow)
};

} // namespace zem::tovens
