#include "view/ThemeStudioHost.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ZemThemeStudio.h"
#include "ui/HoverTooltips.h"

#include <algorithm>

namespace zem::tovens
{

namespace
{
constexpr int studioMinWidth = 560, studioMinHeight = 440;
constexpr int studioMaxWidth = 1600, studioMaxHeight = 1200;
constexpr int studioWidth = 1040, studioHeight = 760;
constexpr int studioMargin = 16;

/** The Theme Studio's window: closing only hides it, so the studio keeps its state. */
class ThemeStudioWindow final : public juce::DocumentWindow
{
public:
    /** Holds the studio (not owned) 16 pixels inside the window's content. */
    class Frame final : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (zem::ui::activeLegacyColours().shellWindow); }
        void resized() override
        {
            if (studio != nullptr)
                studio->setBounds (getLocalBounds().reduced (std::min ({ studioMargin, getWidth() / 2, getHeight() / 2 })));
        }

        juce::Component* studio = nullptr;
    };

    ThemeStudioWindow (const juce::String& title, juce::Colour background)
        : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false)
    {
        tips.watch (*this);
    }

    void closeButtonPressed() override { setVisible (false); }

    Frame frame;
    zem::ui::HoverTooltips tips; // the tips of the studio's controls, a window of their own
};

} // namespace

ThemeStudioHost::ThemeStudioHost() = default;

ThemeStudioHost::~ThemeStudioHost()
{
    // The window before the studio it shows.
    window.reset();
    studio.reset();
}

void ThemeStudioHost::open (juce::LookAndFeel& lookAndFeel)
{
    if (window == nullptr)
    {
        studio = std::make_unique<zem::ui::ZemThemeStudio>();
        studio->onThemeChanged = [this] { if (onThemeChanged) onThemeChanged(); };

        auto w = std::make_unique<ThemeStudioWindow> ("Theme Studio", zem::ui::activeLegacyColours().shellWindow);
        w->setUsingNativeTitleBar (true);
        w->setResizable (true, false);
        w->setResizeLimits (studioMinWidth, studioMinHeight, studioMaxWidth, studioMaxHeight);
        w->frame.studio = studio.get();
        w->frame.addAndMakeVisible (*studio);
        w->setContentNonOwned (&w->frame, false);
        w->setLookAndFeel (&lookAndFeel); // its frame and dialogs in the theme in either host
        w->tips.setLookAndFeel (&lookAndFeel);
        w->centreWithSize (studioWidth, studioHeight);
        w->addToDesktop();
        window = std::move (w);
    }
    window->setVisible (true);
    window->toFront (true);
    studio->refreshFromTheme();
}

void ThemeStudioHost::refreshFromTheme()
{
    if (studio != nullptr)
        studio->refreshFromTheme();
}

void ThemeStudioHost::repaintWindow()
{
    if (window == nullptr)
        return;
    window->setBackgroundColour (zem::ui::activeLegacyColours().shellWindow);
    window->repaint();
}

} // namespace zem::tovens
