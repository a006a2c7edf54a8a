// What the Settings page asks of the whole view: a theme or a font applied
// to every part, and the Theme Studio's window. Message thread only.

#include "view/DrumWindow.h"

#include "theme/studio/ZemThemeStudio.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"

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
    }

    void closeButtonPressed() override { setVisible (false); }

    Frame frame;
};

juce::String currentAppFont()
{
    const auto name = zem::ui::appFontName();
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}
} // namespace

//==============================================================================
void DrumWindow::applyAppFont (const juce::String& name)
{
    const auto old = currentAppFont();
    if (name == old)
        return;
    zem::ui::setAppFontName (name);

    std::function<void (juce::Component&)> retype = [&] (juce::Component& c) {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            if (label->getFont().getTypefaceName() == old)
            {
                auto font = label->getFont();
                font.setTypefaceName (name);
                label->setFont (font);
            }
        for (auto* child : c.getChildren())
            retype (*child);
    };
    retype (*this);

    sendLookAndFeelChange();
    resized();
    repaint();
}

void DrumWindow::applyThemeEverywhere()
{
    themedLookAndFeel().applyThemeColours();
    sendLookAndFeelChange();
    if (themeStudio != nullptr)
        themeStudio->refreshFromTheme();
    repaint();
}

void DrumWindow::openThemeStudio()
{
    if (themeStudioWindow == nullptr)
    {
        themeStudio = std::make_unique<zem::ui::ZemThemeStudio>();
        themeStudio->onThemeChanged = [this] { themeStudioChanged(); };

        auto window = std::make_unique<ThemeStudioWindow> ("Theme Studio", zem::ui::activeLegacyColours().shellWindow);
        window->setUsingNativeTitleBar (true);
        window->setResizable (true, false);
        window->setResizeLimits (studioMinWidth, studioMinHeight, studioMaxWidth, studioMaxHeight);
        window->frame.studio = themeStudio.get();
        window->frame.addAndMakeVisible (*themeStudio);
        window->setContentNonOwned (&window->frame, false);
        window->setLookAndFeel (&themedLookAndFeel()); // its frame and dialogs in the theme in either host
        window->centreWithSize (studioWidth, studioHeight);
        window->addToDesktop();
        themeStudioWindow = std::move (window);
    }
    themeStudioWindow->setVisible (true);
    themeStudioWindow->toFront (true);
    themeStudio->refreshFromTheme();
}

void DrumWindow::themeStudioChanged()
{
    zem::ui::applyCurrentTheme (&themedLookAndFeel());
    themedLookAndFeel().applyThemeColours();
    sendLookAndFeelChange();
    settingsPage.themeSection.refillThemeBox();
    settingsPage.themeSection.syncThemeBox();
    resized();
    repaint();
    if (themeStudioWindow != nullptr)
    {
        themeStudioWindow->setBackgroundColour (zem::ui::activeLegacyColours().shellWindow);
        themeStudioWindow->repaint();
    }
}

//==============================================================================
//==============================================================================
} // namespace zem::tovens
