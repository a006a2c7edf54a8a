#pragma once

// The layout and settings tests' window on the view's parts, and a fixture
// that installs the theme runtime in the test's fresh HOME and puts the
// process-wide theme, colours and font back afterwards.

#include "WindowTestSupport.h"

#include "theme/studio/ZemThemeStudio.h"

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "theme/studio/ThemeCatalog.h"
#include "theme/studio/ThemeStorage.h"
#include "ui/Fonts.h"

#include <string>

namespace zem::tovens
{

struct DrumWindow::LayoutProbe
{
    explicit LayoutProbe (DrumWindow& window) : w (window) {}
    DrumWindow& w;

    HeaderPanel& header() { return w.headerBar; }
    CaptionLayer& captions() { return w.headerBar.captionRow; }
    /** The ring area: it lies over the whole ring and pad area, as the pad area does. */
    PanelBorder& border() { return w.ringArea; }
    /** The panels of both: the ring column, then the pad column. */
    std::vector<juce::Rectangle<int>> panels()
    {
        auto all = w.ringArea.panels;
        all.insert (all.end(), w.padArea.panels.begin(), w.padArea.panels.end());
        return all;
    }
    zem::ui::SegmentedControl& tabs() { return w.tabs; }
    DrumPadWidget& padGrid() { return w.padArea.padGrid; }
    juce::Component& padCard() { return w.samplerPage.padCard; }
    juce::Component& fxRack() { return w.samplerPage.fxRack; }
    juce::Component& library() { return w.libraryPage.library; }
    zem::ui::SampleLibrary& sampleLibrary() { return w.libraryPage.library; }
    juce::Component& voicesPage() { return w.voicesPage.content; }
    /** The voices page itself, shown or hidden as a whole. */
    juce::Component& voicesLayer() { return w.voicesPage; }
    zem::ui::RuledButton& channelsButton() { return w.settingsPage.midiSection.channelsButton; }
    juce::Label& workspacePathLabel() { return w.settingsPage.workspaceSection.workspacePathLabel; }
    juce::Label& midiInStatusLabel() { return w.settingsPage.midiSection.midiInStatusLabel; }
    zem::ui::RuledButton& changeWorkspaceButton() { return w.settingsPage.workspaceSection.changeWorkspaceButton; }
    zem::ui::RuledButton& getPackButton() { return w.settingsPage.workspaceSection.getPackButton; }
    juce::Component& ringView() { return w.ringArea.ringView; }
    juce::Component& cycleBar() { return w.ringArea.cycleBar; }
    juce::Component& ringStepCard() { return w.ringArea.ringStepCard; }
    zem::ui::RuledButton& playButton() { return w.headerBar.playButton; }
    zem::ui::RingKnob& tempoKnob() { return w.headerBar.tempoKnob; }
    zem::ui::RingKnob& swingKnob() { return w.headerBar.swingKnob; }
    zem::ui::RingKnob& volumeKnob() { return w.headerBar.volumeKnob; }
    zem::ui::RuledButton& loadProjectButton() { return w.headerBar.loadProjectButton; }
    zem::ui::RuledButton& exportLoopButton() { return w.headerBar.exportLoopButton; }
    zem::ui::RuledButton& innerButton() { return w.headerBar.captionRow.innerButton; }
    zem::ui::RuledButton& outerButton() { return w.headerBar.captionRow.outerButton; }
    zem::ui::RuledButton& nextThemeButton() { return w.settingsPage.themeSection.nextThemeButton; }
    zem::ui::RuledButton& editThemeButton() { return w.settingsPage.themeSection.editThemeButton; }
    zem::ui::RuledButton& showInLibraryButton() { return w.samplerPage.showInLibraryButton; }
    zem::ui::RuledButton& randomFillButton() { return w.libraryPage.randomFillButton; }
    zem::ui::RuledButton& clearGridButton() { return w.libraryPage.clearGridButton; }
    std::array<zem::ui::RuledButton*, 3> modeButtons()
    {
        return { &w.padArea.multiSourceButton, &w.padArea.multiInputButton, &w.padArea.playOnSelectButton };
    }
    zem::ui::SelectBox& kitBox() { return w.headerBar.captionRow.kitBox; }
    zem::ui::SelectBox& ringsPresetBox() { return w.headerBar.captionRow.ringsPresetBox; }

    /** The seven page components, in tab order. */
    std::array<juce::Component*, 7> pages()
    {
        return { &w.libraryPage.library, &w.samplerPage.padCard, &w.stutterPage.stutterCard, &w.mixerPage.mixer, &w.fxBusPage.content, &w.mainOutPage.content, &w.settingsPage.content };
    }
    juce::Component& settingsPage() { return w.settingsPage.content; }
    /** The Settings page itself, shown or hidden as a whole. */
    juce::Component& settingsLayer() { return w.settingsPage; }
    SettingsSection& midiSection() { return w.settingsPage.midiSection; }
    SettingsSection& audioSection() { return w.settingsPage.audioSection; }
    SettingsSection& themeSection() { return w.settingsPage.themeSection; }
    SettingsSection& workspaceSection() { return w.settingsPage.workspaceSection; }
    SettingsSection& aboutSection() { return w.settingsPage.aboutSection; }
    std::array<juce::Component*, 6> standaloneOnly()
    {
        return { &w.settingsPage.midiSection.clockSourceLabel, &w.settingsPage.midiSection.clockSourceBox, &w.settingsPage.midiSection.midiInputLabel, &w.settingsPage.midiSection.midiInputBox, &w.settingsPage.midiSection.midiInputRefresh, &w.settingsPage.midiSection.midiInStatusLabel };
    }
    std::array<juce::Component*, 3> outputRow() { return { &w.settingsPage.audioSection.outputDeviceLabel, &w.settingsPage.audioSection.outputDeviceBox, &w.settingsPage.audioSection.outputRefreshButton }; }
    UpdateControls* updateControls() { return w.settingsPage.updateControls.get(); }
    Updater* updater() { return w.settingsPage.updater.get(); }

    zem::ui::SelectBox& themeBox() { return w.settingsPage.themeSection.themeBox; }
    zem::ui::SelectBox& fontBox() { return w.settingsPage.themeSection.fontBox; }
    const juce::StringArray& fontNames() { return w.settingsPage.themeSection.fontNames; }
    juce::Label& themeLabel() { return w.settingsPage.themeSection.themeLabel; }
    juce::Label& fontLabel() { return w.settingsPage.themeSection.fontLabel; }
    juce::Label& ringRowName (int ring) { return w.ringArea.ringRows[(size_t) ring].name; }
    juce::Label& productNameLabel() { return w.settingsPage.aboutSection.productNameLabel; }
    juce::Label& versionLabel() { return w.settingsPage.aboutSection.versionLabel; }
    juce::Label& buildLabel() { return w.settingsPage.aboutSection.buildLabel; }
    juce::Label& locationLabel() { return w.settingsPage.aboutSection.locationLabel; }
    std::array<juce::Label, 4>& aboutCaptions() { return w.settingsPage.aboutSection.aboutCaptions; }
    juce::HyperlinkButton& websiteLink() { return w.settingsPage.aboutSection.websiteLink; }
    AboutLogo& aboutLogo() { return w.settingsPage.aboutSection.aboutLogo; }

    /** Lays the page's sections out in `area`, in the page area's own coordinates. */
    void layoutSettingsPage (juce::Rectangle<int> area) { w.settingsPage.layoutSections (area); }
    void layoutMain (juce::Rectangle<int> area) { w.layoutMain (area); }
    void applyAppFont (const juce::String& name) { w.applyAppFont (name); }
    void openThemeStudio() { w.openThemeStudio(); }
    juce::DocumentWindow* themeStudioWindow() { return w.themeStudio.getWindow(); }
    static int headerTitleWidth() { return HeaderBar::titleWidth(); }

    bool shown (const juce::Component& c) const { return w.isShownInView (c); }
    juce::Rectangle<int> inView (juce::Component& c) { return w.getLocalArea (&c, c.getLocalBounds()); }
};

namespace test
{

class SpineTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        savedFont = juce::String (std::string (zem::ui::appFontName()));
        zem::ui::installThemeStorage();
    }

    void TearDown() override
    {
        zem::ui::resetThemeCatalogState();
        zem::ui::ThemeManager::instance().resetToDefault();
        zem::ui::resetActiveLegacyColours();
        zem::ui::storeAppFontName (savedFont);
        WindowTest::TearDown();
    }

    /** Writes the picture to build/pictures/<name>.png for a look by eye. */
    static void savePicture (const juce::Image& image, const juce::String& name)
    {
        auto folder = juce::File::getCurrentWorkingDirectory();
        while (folder.exists() && folder.getFileName() != "build" && folder != folder.getParentDirectory())
            folder = folder.getParentDirectory();
        if (folder.getFileName() != "build")
            folder = juce::File::getCurrentWorkingDirectory().getChildFile ("build");
        if (! folder.isDirectory())
            return;
        auto file = folder.getChildFile ("pictures").getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    static juce::Colour legacyWindow() { return zem::ui::activeLegacyColours().shellWindow; }
    static juce::Colour legacyBorder() { return zem::ui::activeLegacyColours().shellBorder; }

    juce::String savedFont;
};

} // namespace test
} // namespace zem::tovens
