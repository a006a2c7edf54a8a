// The Settings page's own sections: the theme box, "Next Theme", "Edit Theme"
// and the Theme Studio window, the application font, the About widgets and
// the update row with the view's one Updater. Message thread only.

#include "view/DrumWindowParts.h"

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

const char* const productName = "ZEM Tovens";
const char* const productVersion = "1.0.0";
const char* const makerLocation = "Hamburg, Germany";
const char* const websiteText = "zem.example";
const char* const websiteAddress = "https://zem.example/";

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

/** "Dec 21 2026 14:05": the build date with a one-digit day's doubled blank made single, then hours and minutes. */
juce::String buildStamp()
{
    return juce::String (__DATE__).replace ("  ", " ") + " " + juce::String (__TIME__).substring (0, 5);
}
} // namespace

//==============================================================================
juce::StringArray DrumWindow::fontChoices()
{
    juce::StringArray names { "DejaVu Sans", "JetBrains Mono" };
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* candidate : { "Lucida Grande", "Helvetica Neue", "Avenir Next", "Futura", "Menlo", "Segoe UI",
                                   "Arial", "Verdana", "Tahoma", "Consolas", "Inter", "Roboto", "Noto Sans", "Ubuntu",
                                   "Cantarell" })
        if (installed.contains (candidate, false) && ! names.contains (candidate, false))
            names.add (candidate);
    const auto current = currentAppFont();
    if (current.isNotEmpty() && ! names.contains (current, false))
        names.add (current);
    return names;
}

void DrumWindow::buildThemeSection()
{
    nextThemeButton.setTooltip ("Switch to the next theme");
    nextThemeButton.onClick = [this] {
        zem::ui::cycleTheme (+1, &themedLookAndFeel());
        applyThemeEverywhere();
        syncThemeBox();
    };
    themeSection.addAndMakeVisible (nextThemeButton);

    editThemeButton.setTooltip ("Edit theme colours");
    editThemeButton.onClick = [this] { openThemeStudio(); };
    themeSection.addAndMakeVisible (editThemeButton);

    themeSection.addAndMakeVisible (themeBox);
    themeBox.setTooltip ("Select the active theme");
    refillThemeBox();
    syncThemeBox();
    themeBox.onChange = [this] {
        const int id = themeBox.getSelectedId();
        const auto& catalog = zem::ui::themeCatalog();
        if (id < 1 || id > (int) catalog.size())
            return;
        zem::ui::selectTheme (catalog[(size_t) id - 1].id.toStdString(), &themedLookAndFeel());
        applyThemeEverywhere();
    };

    const auto& colours = zem::ui::activeLegacyColours();
    setToggleLook (nextThemeButton, false, colours.shellCard);
    setToggleLook (editThemeButton, false, colours.shellCard);
    for (auto* label : { &themeLabel, &fontLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, colours.shellText);
        themeSection.addAndMakeVisible (*label);
    }

    themeSection.addAndMakeVisible (fontBox);
    fontBox.setTooltip ("Choose the font for the whole app");
    fontNames = fontChoices();
    for (int i = 0; i < fontNames.size(); ++i)
        fontBox.addItem (fontNames[i], i + 1);
    selectAppFontInBox();
    fontBox.onChange = [this] {
        const int id = fontBox.getSelectedId();
        if (id >= 1 && id <= fontNames.size())
            applyAppFont (fontNames[id - 1]);
    };
}

void DrumWindow::refillThemeBox()
{
    themeBox.clear (juce::dontSendNotification);
    const auto& catalog = zem::ui::themeCatalog();
    for (size_t i = 0; i < catalog.size(); ++i)
        themeBox.addItem (catalog[i].name, (int) i + 1);
}

void DrumWindow::syncThemeBox()
{
    const auto& current = zem::ui::currentThemeId();
    const auto& catalog = zem::ui::themeCatalog();
    for (size_t i = 0; i < catalog.size(); ++i)
        if (catalog[i].id == current)
        {
            themeBox.setSelectedId ((int) i + 1, juce::dontSendNotification);
            return;
        }
}

void DrumWindow::selectAppFontInBox()
{
    const auto current = currentAppFont();
    fontBox.setSelectedId (fontNames.indexOf (current) + 1, juce::dontSendNotification);
}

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
    refillThemeBox();
    syncThemeBox();
    resized();
    repaint();
    if (themeStudioWindow != nullptr)
    {
        themeStudioWindow->setBackgroundColour (zem::ui::activeLegacyColours().shellWindow);
        themeStudioWindow->repaint();
    }
}

//==============================================================================
void DrumWindow::buildAboutSection()
{
    aboutSection.addAndMakeVisible (aboutLogo);

    productNameLabel.setText (productName, juce::dontSendNotification);
    productNameLabel.setFont (zem::ui::uiFont (16.0f).boldened());
    versionLabel.setText (juce::String ("v") + productVersion, juce::dontSendNotification);
    buildLabel.setText (buildStamp(), juce::dontSendNotification);
    locationLabel.setText (makerLocation, juce::dontSendNotification);
    for (auto* label : { &versionLabel, &buildLabel, &locationLabel })
        label->setFont (zem::ui::uiFont (12.0f));

    const char* captions[] { "Version", "Built", "Made In", "Website" };
    for (size_t i = 0; i < aboutCaptions.size(); ++i)
    {
        aboutCaptions[i].setText (captions[i], juce::dontSendNotification);
        aboutCaptions[i].setFont (zem::ui::uiFont (12.0f).boldened());
    }

    const auto& colours = zem::ui::activeLegacyColours();
    for (auto* label : { &productNameLabel, &versionLabel, &buildLabel, &locationLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, label == &productNameLabel ? colours.shellAccent : colours.shellText);
        aboutSection.addAndMakeVisible (*label);
    }
    for (auto& caption : aboutCaptions)
    {
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setColour (juce::Label::textColourId, colours.shellText);
        aboutSection.addAndMakeVisible (caption);
    }
    websiteLink.setColour (juce::HyperlinkButton::textColourId, colours.shellAccent);

    websiteLink.setButtonText (websiteText);
    websiteLink.setURL (juce::URL (websiteAddress));
    websiteLink.setTooltip ("Open the ZEM website");
    websiteLink.setFont (zem::ui::uiFont (12.0f), false, juce::Justification::centredLeft);
    aboutSection.addAndMakeVisible (websiteLink);
}

//==============================================================================
void DrumWindow::buildUpdater()
{
    Updater::Config config; // carries the build's verification key and service address
    config.productId = "tovens";
    config.productName = productName;
    config.version = productVersion;
    config.platform = Updater::runningPlatform();
    config.pluginBuild = juce::JUCEApplicationBase::getInstance() == nullptr;
    updater = std::make_unique<Updater> (std::move (config));

    updateControls = std::make_unique<UpdateControls> (*updater);
    updateNotice = std::make_unique<AsyncCall> ([this] {
        if (updateControls != nullptr)
            updateControls->refresh();
    });
    updater->onChange = [this] { updateNotice->request(); };
    if (host.isStandalone())
        updateControls->onQuitRequest = [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        };
    settingsPage.addAndMakeVisible (*updateControls);
    updateControls->refresh();
    if (lastContentArea.getWidth() > 0)
        layoutSettingsPage (settingsPage.getLocalBounds());

    if (updater->checksEnabled())
        updater->checkDaily();
}

} // namespace zem::tovens
