/*
 * Gives view tests direct access to a DrumWindow's controls and pages, and a fixture for tests
 * that change the theme or font. LayoutProbe holds a reference to the window and walks its parts()
 * tree on each call, so the controls it hands out are the live ones and a moved part is followed
 * up here instead of in the tests. SpineTest extends WindowTest: set-up notes the font and
 * installs theme storage after the base set-up, and tear-down restores the shared state before the
 * base tear-down. A fixture that overrides either method has to call SpineTest's own, or changes
 * leak into later tests.
 */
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

// Holds only a reference, so a probe must not outlive its window. It keeps no other state and can
// be made on the spot for a single call.
struct LayoutProbe
{
    explicit LayoutProbe (DrumWindow& window) : w (window) {}
    DrumWindow& w;

    HeaderPanel& header() { return w.parts().header; }
    CaptionLayer& captions() { return w.parts().header.captionRow; }
    /** The ring area: it lies over the whole ring and pad area, as the pad area does. */
    PanelBorder& border() { return w.parts().rings; }
    /** The panels of both: the ring column, then the pad column. */
    std::vector<juce::Rectangle<int>> panels()
    {
        // A copy taken at the time of the call: after a new layout, call again. The first pad
        // panel sits at index rings.panels.size(), so with two ring panels it would be number 2.
        auto all = w.parts().rings.panels;
        all.insert (all.end(), w.parts().pads.panels.begin(), w.parts().pads.panels.end());
        return all;
    }
    zem::ui::SegmentedControl& tabs() { return w.parts().tabs; }
    DrumPadWidget& padGrid() { return w.parts().pads.padGrid; }
    juce::Component& padCard() { return w.parts().sampler.padCard; }
    juce::Component& fxRack() { return w.parts().sampler.fxRack; }
    juce::Component& library() { return w.parts().library.library; }
    // The same object as library(), with its full type for tests that need more than a plain
    // component's bounds and visibility.
    zem::ui::SampleLibrary& sampleLibrary() { return w.parts().library.library; }
    // The content inside voicesLayer(). JUCE's isVisible() reads only a component's own flag, so
    // hiding the layer does not change this one's.
    juce::Component& voicesPage() { return w.parts().voices.content; }
    /** The voices page itself, shown or hidden as a whole. */
    juce::Component& voicesLayer() { return w.parts().voices; }
    zem::ui::RuledButton& channelsButton() { return w.parts().settings.midiSection.channelsButton; }
    juce::Label& workspacePathLabel() { return w.parts().settings.workspaceSection.workspacePathLabel; }
    juce::Label& midiInStatusLabel() { return w.parts().settings.midiSection.midiInStatusLabel; }
    zem::ui::RuledButton& changeWorkspaceButton() { return w.parts().settings.workspaceSection.changeWorkspaceButton; }
    zem::ui::RuledButton& getPackButton() { return w.parts().settings.workspaceSection.getPackButton; }
    juce::Component& ringView() { return w.parts().rings.ringView; }
    juce::Component& cycleBar() { return w.parts().rings.cycleBar; }
    juce::Component& ringStepCard() { return w.parts().rings.ringStepCard; }
    zem::ui::RuledButton& playButton() { return w.parts().header.playButton; }
    zem::ui::RingKnob& tempoKnob() { return w.parts().header.tempoKnob; }
    zem::ui::RingKnob& swingKnob() { return w.parts().header.swingKnob; }
    zem::ui::RingKnob& volumeKnob() { return w.parts().header.volumeKnob; }
    zem::ui::RuledButton& loadProjectButton() { return w.parts().header.loadProjectButton; }
    zem::ui::RuledButton& exportLoopButton() { return w.parts().header.exportLoopButton; }
    zem::ui::RuledButton& innerButton() { return w.parts().header.captionRow.innerButton; }
    zem::ui::RuledButton& outerButton() { return w.parts().header.captionRow.outerButton; }
    zem::ui::RuledButton& nextThemeButton() { return w.parts().settings.themeSection.nextThemeButton; }
    zem::ui::RuledButton& editThemeButton() { return w.parts().settings.themeSection.editThemeButton; }
    zem::ui::RuledButton& showInLibraryButton() { return w.parts().sampler.showInLibraryButton; }
    zem::ui::RuledButton& randomFillButton() { return w.parts().library.randomFillButton; }
    zem::ui::RuledButton& clearGridButton() { return w.parts().library.clearGridButton; }
    std::array<zem::ui::RuledButton*, 3> modeButtons()
    {
        return { &w.parts().pads.multiSourceButton, &w.parts().pads.multiInputButton, &w.parts().pads.playOnSelectButton };
    }
    zem::ui::SelectBox& kitBox() { return w.parts().header.captionRow.kitBox; }
    zem::ui::SelectBox& ringsPresetBox() { return w.parts().header.captionRow.ringsPresetBox; }

    /** The seven page components, in tab order. */
    std::array<juce::Component*, 7> pages()
    {
        // Some entries are a part inside the page instead of the whole page: index 1 is padCard()
        // and index 6 is settingsPage(), not settingsLayer(). The voices page is not among them.
        return { &w.parts().library.library, &w.parts().sampler.padCard, &w.parts().stutter.stutterCard, &w.parts().mixer.mixer, &w.parts().fxBus.content, &w.parts().mainOut.content, &w.parts().settings.content };
    }
    juce::Component& settingsPage() { return w.parts().settings.content; }
    /** The Settings page itself, shown or hidden as a whole. */
    juce::Component& settingsLayer() { return w.parts().settings; }
    // This and the four accessors below return the common base type, so a test can treat the
    // sections alike.
    SettingsSection& midiSection() { return w.parts().settings.midiSection; }
    SettingsSection& audioSection() { return w.parts().settings.audioSection; }
    SettingsSection& themeSection() { return w.parts().settings.themeSection; }
    SettingsSection& workspaceSection() { return w.parts().settings.workspaceSection; }
    SettingsSection& aboutSection() { return w.parts().settings.aboutSection; }
    std::array<juce::Component*, 6> standaloneOnly()
    {
        // The clock source and MIDI input rows, with their labels, refresh button and status text.
        return { &w.parts().settings.midiSection.clockSourceLabel, &w.parts().settings.midiSection.clockSourceBox, &w.parts().settings.midiSection.midiInputLabel, &w.parts().settings.midiSection.midiInputBox, &w.parts().settings.midiSection.midiInputRefresh, &w.parts().settings.midiSection.midiInStatusLabel };
    }
    std::array<juce::Component*, 3> outputRow() { return { &w.parts().settings.audioSection.outputDeviceLabel, &w.parts().settings.audioSection.outputDeviceBox, &w.parts().settings.audioSection.outputRefreshButton }; }
    // The settings page keeps ownership of this and of the updater. Either pointer can be null, so
    // check it before use.
    UpdateControls* updateControls() { return w.parts().settings.updateControls.get(); }
    Updater* updater() { return w.parts().settings.updater.get(); }

    zem::ui::SelectBox& themeBox() { return w.parts().settings.themeSection.themeBox; }
    zem::ui::SelectBox& fontBox() { return w.parts().settings.themeSection.fontBox; }
    const juce::StringArray& fontNames() { return w.parts().settings.themeSection.fontNames; }
    juce::Label& themeLabel() { return w.parts().settings.themeSection.themeLabel; }
    juce::Label& fontLabel() { return w.parts().settings.themeSection.fontLabel; }
    // Counted from zero and not range-checked here: the cast would turn -1 into a huge index.
    juce::Label& ringRowName (int ring) { return w.parts().rings.ringRows[(size_t) ring].name; }
    juce::Label& productNameLabel() { return w.parts().settings.aboutSection.productNameLabel; }
    juce::Label& versionLabel() { return w.parts().settings.aboutSection.versionLabel; }
    juce::Label& buildLabel() { return w.parts().settings.aboutSection.buildLabel; }
    juce::Label& locationLabel() { return w.parts().settings.aboutSection.locationLabel; }
    std::array<juce::Label, 4>& aboutCaptions() { return w.parts().settings.aboutSection.aboutCaptions; }
    juce::HyperlinkButton& websiteLink() { return w.parts().settings.aboutSection.websiteLink; }
    AboutLogo& aboutLogo() { return w.parts().settings.aboutSection.aboutLogo; }

    /** Lays the page's sections out in `area`, in the page area's own coordinates. */
    void layoutSettingsPage (juce::Rectangle<int> area) { w.parts().settings.layoutSections (area); }
    // Runs the window's layout for the given area directly, without resizing the window.
    void layoutMain (juce::Rectangle<int> area) { w.layoutMain (area); }
    // Goes through the settings actions and not through fontBox(), so no selection in the box is
    // needed.
    void applyAppFont (const juce::String& name) { w.settingsActions().applyAppFont (name); }
    void openThemeStudio() { w.settingsActions().openThemeStudio(); }
    juce::DocumentWindow* themeStudioWindow() { return w.parts().themeStudio.getWindow(); }
    static int headerTitleWidth() { return HeaderBar::titleWidth(); }

    bool shown (const juce::Component& c) const { return w.isShownInView (c); }
    // Converts the component's area to the window's coordinates however deeply it is nested, so
    // parts of different pages can be compared. A 30 by 40 control at (10, 20) in a panel at (100,
    // 50) gives (110, 70, 30, 40); getBounds() would give (10, 20), relative to the panel.
    juce::Rectangle<int> inView (juce::Component& c) { return w.getLocalArea (&c, c.getLocalBounds()); }
};

namespace test
{

class SpineTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the theme storage installed below must land in the
        // HOME it prepares.
        WindowTest::SetUp();
        // Takes its own copy, so a font change during the test cannot alter the saved name.
        savedFont = juce::String (std::string (zem::ui::appFontName()));
        zem::ui::installThemeStorage();
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal assertion in the test body, so the shared
        // state is restored for a failed test too.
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
        // Climbs from the working directory to the nearest folder named "build": /work/build/tests
        // gives /work/build. The last condition ends the climb at the root, whose parent in JUCE
        // is itself.
        while (folder.exists() && folder.getFileName() != "build" && folder != folder.getParentDirectory())
            folder = folder.getParentDirectory();
        // No such ancestor, as when started from the project folder: try a "build" folder directly
        // below the working directory.
        if (folder.getFileName() != "build")
            folder = juce::File::getCurrentWorkingDirectory().getChildFile ("build");
        // Without a build folder nothing is written and the test carries on, so no stray folder is
        // created.
        if (! folder.isDirectory())
            return;
        auto file = folder.getChildFile ("pictures").getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream continues at the end of an existing file, so without this the new
        // picture would be appended to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Both colours are read at the moment of the call and follow the active set, so fetch them
    // again after a theme change.
    static juce::Colour legacyWindow() { return zem::ui::activeLegacyColours().shellWindow; }
    static juce::Colour legacyBorder() { return zem::ui::activeLegacyColours().shellBorder; }

    // Filled in SetUp and written back in TearDown; a test that changes it changes the font left
    // for later tests.
    juce::String savedFont;
};

} // namespace test
} // namespace zem::tovens
