#pragma once

// The Theme Studio's own window, opened from the Settings page: built on
// first use, hidden (not destroyed) when closed, so the studio keeps its
// state. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zem::ui
{
class ZemThemeStudio;
}

namespace zem::tovens
{

class ThemeStudioHost
{
public:
    ThemeStudioHost();
    ~ThemeStudioHost();

    /** Opens (or brings forward) the studio's window, in `lookAndFeel`. */
    void open (juce::LookAndFeel& lookAndFeel);
    /** The studio follows a theme applied outside it (the Settings page, a key). */
    void refreshFromTheme();
    /** After the studio applied a theme: the window takes its new background. */
    void repaintWindow();

    /** The studio's window once opened; null before. */
    [[nodiscard]] juce::DocumentWindow* getWindow() const noexcept { return window.get(); }

    /** Called when the studio changed or applied the current theme. */
    std::function<void()> onThemeChanged;

private:
    std::unique_ptr<zem::ui::ZemThemeStudio> studio;
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace zem::tovens
