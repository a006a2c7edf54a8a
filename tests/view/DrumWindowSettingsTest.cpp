/*
 * Checks a drum view's settings page by driving its controls and reading back their text, colours,
 * bounds and painted pixels. A test sets up the state it needs, builds the view over a FakeHost,
 * then calls a button's handler or makes a box send its notification synchronously, so the result
 * can be read on the next line. Theme and application font are reached through free functions of
 * zem::ui and not through the view, so a value the view must open with is stored before
 * makeWindow. What the view delivers later, such as updater changes and the themes file message,
 * needs the message loop to run first. Tests of things that differ between the stand-alone and the
 * plug-in form loop over both.
 */
#include "LayoutProbe.h"

#include "ui/CardDrawing.h"
#include "ui/PathLabel.h"
#include "ui/TextWidth.h"

#include <regex>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
using Probe = LayoutProbe;

/** A view-background pixel (the top left margin); with `card`, an empty spot of the transport band. */
juce::Colour backgroundOf (DrumWindow& w, bool card = false)
{
    // The image starts fully transparent, so a spot the view leaves unpainted cannot pass for an
    // opaque theme colour. Both sample points are fixed pixels: a change of layout that puts a
    // control or text over one of them breaks the colour checks, not the theming.
    juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
    juce::Graphics g (image);
    w.paintEntireComponent (g, true);
    return card ? image.getPixelAt (820, 60) : image.getPixelAt (4, 4);
}

/** Records what the theme runtime reports to its settings. */
struct SettingsRecorder
{
    SettingsRecorder()
    {
        // The second hook captures this, so the recorder has to outlive whatever can still write a
        // setting. Declared first in a test, it is destroyed after the host and the view. The
        // first hook is left empty.
        zem::ui::setThemeSettingsHooks ({ {}, [this] (const juce::String& key, const juce::String& value) { writes.add (key + "=" + value); } });
    }
    // One "key=value" entry for each write, in order, such as "app_font=Arial"; the number of
    // entries shows whether a repeated choice wrote again.
    juce::StringArray writes;
};
} // namespace

class DrumWindowSettingsTest : public SpineTest
{
};

TEST_F (DrumWindowSettingsTest, ThemeCommandsRecolourTheWholeView)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);
    const auto& catalog = zem::ui::themeCatalog();
    ASSERT_GE (catalog.size(), 2u);

    // Box ids are catalogue positions plus one, because a ComboBox uses 0 for no selection: id 1
    // is catalog[0]. The ASSERT comes first since an id of 0 would turn into a huge index after
    // the cast; it leaves only the lambda, not the test.
    auto expectBoxOnCurrent = [&] {
        const auto id = zem::ui::currentThemeId();
        ASSERT_GE (p.themeBox().getSelectedId(), 1);
        EXPECT_EQ (catalog[(size_t) p.themeBox().getSelectedId() - 1].id, id);
    };
    EXPECT_EQ (p.themeBox().getNumItems(), (int) catalog.size());
    expectBoxOnCurrent();

    // "Next Theme" until the window colour changes: the painted background follows every time.
    const auto first = zem::ui::currentThemeId();
    // Two themes may share a window colour, so a single step need not show a difference. This flag
    // asks for at least one visible change in the round; without it the loop would also pass if
    // every theme painted the same background.
    bool changed = false;
    for (size_t i = 0; i < catalog.size(); ++i)
    {
        // Taken before the click, so the last line of the loop can compare the old painted colour
        // with the new theme's.
        const auto before = backgroundOf (*w);
        p.nextThemeButton().onClick();
        expectBoxOnCurrent();
        EXPECT_EQ (backgroundOf (*w), legacyWindow());
        EXPECT_EQ (backgroundOf (*w, true), zem::ui::activeLegacyColours().shellCard);
        // The ring names take their colours from the theme too, "series.0" to "series.3" for the
        // four rows, and must be set again on every change.
        for (int ring = 0; ring < 4; ++ring)
            EXPECT_EQ (p.ringRowName (ring).findColour (juce::Label::textColourId),
                       zem::ui::ThemeManager::instance().colour ("series." + std::to_string (ring)));
        changed = changed || before != legacyWindow();
    }
    EXPECT_TRUE (changed);
    EXPECT_EQ (zem::ui::currentThemeId(), first); // a full round wraps back to the start

    // Choosing in the box selects that theme; an id outside the list does nothing.
    const int target = p.themeBox().getSelectedId() == 1 ? 2 : 1;
    // The target is whichever of ids 1 and 2 is not selected, since a ComboBox sends nothing when
    // its id stays the same. With 1 selected the target is 2, which must give catalog[1].
    p.themeBox().setSelectedId (target, juce::sendNotificationSync);
    EXPECT_EQ (zem::ui::currentThemeId(), catalog[(size_t) target - 1].id);
    EXPECT_EQ (backgroundOf (*w), zem::ui::legacyColoursFor (catalog[(size_t) target - 1].id.toStdString()).shellWindow);
    // With the item added, 999 is a real choice for the box, so its notification goes out and the
    // view's own range check has to turn it down. catalog[998] must not be read.
    p.themeBox().addItem ("stray", 999);
    p.themeBox().setSelectedId (999, juce::sendNotificationSync);
    EXPECT_EQ (zem::ui::currentThemeId(), catalog[(size_t) target - 1].id);

    // Re-theming re-applies the view's own colours.
    EXPECT_EQ (p.themeLabel().findColour (juce::Label::textColourId), zem::ui::activeLegacyColours().shellText);
    EXPECT_EQ (p.productNameLabel().findColour (juce::Label::textColourId), zem::ui::activeLegacyColours().shellAccent);
}

TEST_F (DrumWindowSettingsTest, FontBoxListsTheChoicesAndRetypesLabels)
{
    SettingsRecorder recorder;
    // Stored before the view exists, so the font box opens on it. The recorder is already
    // listening, so the check for no writes further down covers this call as well.
    zem::ui::storeAppFontName ("DejaVu Sans");
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);

    const auto& names = p.fontNames();
    ASSERT_GE (names.size(), 2);
    EXPECT_EQ (names[0], "DejaVu Sans");
    EXPECT_EQ (names[1], "JetBrains Mono");
    // The search starts at index 1, past the entry at the top, so any hit would be a second
    // listing of the same font.
    EXPECT_EQ (names.indexOf ("DejaVu Sans", false, 1), -1); // listed once
    EXPECT_EQ (p.fontBox().getNumItems(), names.size());
    EXPECT_EQ (p.fontBox().getSelectedId(), 1);

    // The font in use again: nothing changes, nothing is written.
    p.fontBox().setSelectedId (1, juce::dontSendNotification);
    // The box was set silently, so this direct call is the only request made. It must notice that
    // the name equals the font in use and stop before storing it.
    p.applyAppFont ("DejaVu Sans");
    EXPECT_TRUE (recorder.writes.isEmpty());

    // A label in the application font follows the new font; one in the mono font keeps its own.
    juce::Label plain, mono;
    plain.setFont (zem::ui::uiFont (12.0f));
    mono.setFont (zem::ui::monoFont (12.0f));
    // The labels are made visible children of a section because the new font has to reach them
    // through the view's component tree. They stand for any label there: one must be retyped, the
    // other recognised by its typeface and left alone.
    p.aboutSection().addAndMakeVisible (plain);
    p.aboutSection().addAndMakeVisible (mono);
    // Kept from before the change: a new font may swap only the typeface, not the size a label was
    // laid out with. The bold style of the product name is checked for the same reason.
    const float versionHeight = p.versionLabel().getFont().getHeight();
    p.applyAppFont ("Arial");
    EXPECT_EQ (juce::String (std::string (zem::ui::appFontName())), "Arial");
    // Comparing the whole list also proves that one change makes exactly one write.
    EXPECT_EQ (recorder.writes, juce::StringArray ("app_font=Arial"));
    EXPECT_EQ (plain.getFont().getTypefaceName(), "Arial");
    EXPECT_EQ (p.versionLabel().getFont().getTypefaceName(), "Arial");
    EXPECT_FLOAT_EQ (p.versionLabel().getFont().getHeight(), versionHeight);
    EXPECT_TRUE (p.productNameLabel().getFont().isBold());
    EXPECT_EQ (mono.getFont().getTypefaceName(), "JetBrains Mono");

    // The box reports its choice the same way.
    p.fontBox().setSelectedId (2, juce::dontSendNotification);
    // The silent move to id 2 comes first because applyAppFont was called past the box, which may
    // still stand on id 1; choosing 1 again would then send nothing. Only this second step
    // reports, so the writes are "Arial" and this one, two in all.
    p.fontBox().setSelectedId (1, juce::sendNotificationSync); // "DejaVu Sans"
    EXPECT_EQ (plain.getFont().getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ (mono.getFont().getTypefaceName(), "JetBrains Mono");
    EXPECT_EQ (recorder.writes.size(), 2);
    // Both labels are locals of this test, so they leave the section before they go out of scope.
    p.aboutSection().removeChildComponent (&plain);
    p.aboutSection().removeChildComponent (&mono);
}

TEST_F (DrumWindowSettingsTest, FontChosenEarlierButNotInstalledStandsLastAndSelected)
{
    zem::ui::storeAppFontName ("Imaginary Grotesk");
    FakeHost h (false);
    auto w = makeWindow (h);
    Probe p (*w);
    const auto& names = p.fontNames();
    // Three at least: the two names that open the list in the test above and the stored one, which
    // must be kept although the system does not have it.
    ASSERT_GE (names.size(), 3);
    EXPECT_EQ (names[names.size() - 1], "Imaginary Grotesk");
    // Ids are list positions plus one, so the last entry has the id names.size(): with 3 names,
    // index 2 and id 3.
    EXPECT_EQ (p.fontBox().getSelectedId(), names.size());
    // The stored name is the one exception made for a missing font; any other entry has to be one
    // of the two fixed names or installed, with the same spelling and case.
    for (auto& name : names)
        EXPECT_TRUE (name == "DejaVu Sans" || name == "JetBrains Mono" || name == "Imaginary Grotesk"
                     || juce::Font::findAllTypefaceNames().contains (name, false))
            << name;
}

TEST_F (DrumWindowSettingsTest, NarrowThemeSectionShortensItsCommands)
{
    FakeHost h (false);
    auto w = makeWindow (h);
    Probe p (*w);
    EXPECT_EQ (p.nextThemeButton().getButtonText(), "Next Theme");
    EXPECT_EQ (p.editThemeButton().getButtonText(), "Edit Theme");
    // The commands are placed from the right edge inwards: 14 to the frame, then 10 between the
    // two. Their widths depend on the text, so the shorter captions free room for the heading.
    EXPECT_EQ (p.nextThemeButton().getRight(), p.themeSection().getWidth() - 14);
    EXPECT_EQ (p.editThemeButton().getRight(), p.nextThemeButton().getX() - 10);

    // Beside the plug-in's short MIDI column (30 % of 314): a 220-wide Theme section.
    p.layoutSettingsPage ({ 0, 0, 520 + 16 + 314 + 16, 262 });
    EXPECT_EQ (p.themeSection().getWidth(), 220);
    EXPECT_EQ (p.nextThemeButton().getButtonText(), "Next");
    EXPECT_EQ (p.editThemeButton().getButtonText(), "Edit");

    // Laying the page out at its real size again shows that the short captions are chosen anew at
    // each layout and do not stick.
    p.layoutSettingsPage (p.settingsPage().getLocalBounds());
    EXPECT_EQ (p.nextThemeButton().getButtonText(), "Next Theme");
}

TEST_F (DrumWindowSettingsTest, AboutSectionNamesTheProductAndItsBuild)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);
    EXPECT_EQ (p.productNameLabel().getText(), "ZEM Tovens");
    EXPECT_TRUE (p.productNameLabel().getFont().isBold());
    EXPECT_FLOAT_EQ (p.productNameLabel().getFont().getHeight(), 16.0f);
    EXPECT_EQ (p.versionLabel().getText(), "v1.0.0");
    // A three-letter month, day, four-digit year and time, with one space between them. The day
    // has no leading zero and no padding: the seventh must read "7", and both "07" and a second
    // space in front of it fail. The time keeps two digits in each half.
    EXPECT_TRUE (std::regex_match (p.buildLabel().getText().toStdString(), std::regex ("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-9]{2}:[0-9]{2}")))
        << p.buildLabel().getText();
    EXPECT_TRUE (p.locationLabel().getText().isNotEmpty());
    const char* captions[] { "Version", "Built", "Made In", "Website" };
    // The order matters below, where captions are addressed by index: 0 and 1 share the first row,
    // and 2 starts the second row under 0.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (p.aboutCaptions()[i].getText(), captions[i]);
    EXPECT_EQ (p.websiteLink().getTooltip(), "Open the ZEM website");
    EXPECT_TRUE (p.websiteLink().getURL().toString (false).startsWith ("https://"));
    EXPECT_TRUE (p.aboutLogo().getImage().isValid());
    const auto& colours = zem::ui::activeLegacyColours();
    EXPECT_EQ (p.productNameLabel().findColour (juce::Label::textColourId), colours.shellAccent);
    EXPECT_EQ (p.versionLabel().findColour (juce::Label::textColourId), colours.shellText);
    EXPECT_EQ (p.websiteLink().findColour (juce::HyperlinkButton::textColourId), colours.shellAccent);

    // Below the update row: the name follows the title, the four rows stand
    // two by two beside the logo, which keeps the 3:2 shape of the picture.
    auto logo = p.aboutLogo().getBounds();
    EXPECT_EQ (logo.getX(), 14);
    EXPECT_GE (logo.getY(), 14 + 30);
    // Whole-number division: a logo 60 high must be 90 wide. In this form the width is checked
    // from the height, in the stacked form below the height from the width, so rounding falls on
    // the other side there.
    EXPECT_EQ (logo.getWidth(), logo.getHeight() * 3 / 2);
    EXPECT_LT (p.productNameLabel().getBottom(), logo.getY());
    EXPECT_EQ (p.aboutCaptions()[0].getY(), p.aboutCaptions()[1].getY());
    EXPECT_EQ (p.aboutCaptions()[2].getX(), p.aboutCaptions()[0].getX());
    EXPECT_EQ (p.aboutCaptions()[0].getX(), logo.getRight() + 14);
    EXPECT_LE (p.websiteLink().getWidth(), 110);

    // A section tall enough takes the stacked form: name beside the logo, the rows below the name.
    p.layoutSettingsPage ({ 0, 0, 1408, 500 });
    logo = p.aboutLogo().getBounds();
    EXPECT_EQ (logo.getPosition(), juce::Point<int> (14, 54));
    EXPECT_EQ (logo.getHeight(), logo.getWidth() * 2 / 3);
    EXPECT_EQ (p.productNameLabel().getX(), logo.getRight() + 14);
    // Rows 24 apart, the first 4 below the name: the four captions start 4, 28, 52 and 76 under
    // its bottom edge.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (p.aboutCaptions()[i].getY(), p.productNameLabel().getBottom() + 4 + 24 * (int) i);
    EXPECT_LE (p.websiteLink().getWidth(), 110);
}

TEST_F (DrumWindowSettingsTest, AboutLogoStandsWithoutACreamBoxOnADarkCard)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);
    w->showPage (Page::settings);
    auto* look = dynamic_cast<ZemLookAndFeel*> (&w->getLookAndFeel());
    auto& logo = p.aboutLogo();
    const juce::Colour cream (0xfffdfbf4);
    // Counted so that both branches are known to have run. A catalogue with only light themes
    // would otherwise pass without ever testing the dark card.
    int dark = 0, light = 0;
    for (const auto& theme : zem::ui::themeCatalog())
    {
        // The theme is selected directly, and the logo is asked to paint right after it, with no
        // layout or colour change sent to the view in between. Its choice of background therefore
        // has to follow the active theme at paint time.
        zem::ui::selectTheme (theme.id.toStdString(), look);
        const auto card = zem::ui::activeLegacyColours().shellCard;
        juce::Image image (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
        {
            juce::Graphics g (image);
            // The card colour is laid under the logo as its section would do. Where the logo
            // paints no box of its own, this colour stays visible in the margin. The Graphics ends
            // with its block, before any pixel is read.
            g.fillAll (card);
            logo.paintEntireComponent (g, false);
        }
        // The 4 px margin above the picture shows only what lies under it.
        const auto margin = image.getPixelAt (logo.getWidth() / 2, 1);
        if (AboutLogo::isOnDarkCard())
        {
            ++dark;
            EXPECT_EQ (margin, card) << theme.id;
        }
        else
        {
            ++light;
            EXPECT_EQ (margin, cream) << theme.id;
        }
    }
    EXPECT_GT (dark, 0);
    EXPECT_GT (light, 0);

    zem::ui::selectTheme ("midnight", look);
    // selectTheme was called past the view's own commands, so the view is told to take up the new
    // colours before its picture is taken.
    w->sendLookAndFeelChange();
    ASSERT_TRUE (AboutLogo::isOnDarkCard());
    savePicture (paintToImage (p.aboutSection()), "about-row-midnight");
}

TEST_F (DrumWindowSettingsTest, ALongWorkspacePathWrapsBetweenItsFolders)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);
    w->showPage (Page::settings);
    const juce::String path = "/home/someone/projects/zem-tovens/build/resources/starterpack/ZEM/Sprigpack 1";
    p.workspacePathLabel().setText (path, juce::dontSendNotification);
    auto* label = dynamic_cast<zem::ui::PathLabel*> (&p.workspacePathLabel());
    ASSERT_NE (label, nullptr);
    const auto lines = label->shownLines();
    ASSERT_GE (lines.size(), 2);
    ASSERT_LE ((float) lines.size() * label->getFont().getHeight(), (float) label->getHeight()) << "every line shows";
    // The last line is left out, as it ends with the path and not at a folder. The last folder
    // name holds a space, so a break at that space, as ordinary word wrapping would make it, fails
    // here.
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE (lines[i].endsWithChar ('/')) << lines.joinIntoString ("|");
    // Joined with nothing between them, the lines must give the path back exactly: no character
    // dropped at a break, no hyphen added and no ellipsis.
    EXPECT_EQ (lines.joinIntoString (""), path);
    savePicture (paintToImage (p.workspaceSection()), "workspace-row-long-path");
}

TEST_F (DrumWindowSettingsTest, UpdaterIsBuiltWithTheProductAndItsRowSitsOnTheSettingsPage)
{
    for (bool standalone : { true, false })
    {
        FakeHost h (standalone);
        auto w = makeWindow (h);
        Probe p (*w);
        ASSERT_NE (p.updater(), nullptr);
        const auto& config = p.updater()->getConfig();
        EXPECT_EQ (config.productId, "tovens");
        EXPECT_EQ (config.productName, "ZEM Tovens");
        EXPECT_EQ (config.version, "1.0.0");
        EXPECT_TRUE (config.pluginBuild); // no application object runs in a test, as in the plug-in
        // The running platform: the plug-in folder of one user, the Linux archive only.
        EXPECT_EQ (config.platform, "linux");
        EXPECT_EQ (p.updater()->defaultVst3Folder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"));
        // The tests' build has no update service: the row says so and offers no check.
        EXPECT_FALSE (p.updater()->hasService());
        EXPECT_EQ (p.updater()->statusText(), "Updates Are Not Available In This Build");
        EXPECT_FALSE (p.updater()->isBusy()); // checks are off in the test's settings: no daily check ran
        EXPECT_EQ (p.updater()->checksEnabled(), false);
        ASSERT_NE (p.updateControls(), nullptr);
        EXPECT_EQ (p.updateControls()->getParentComponent(), &p.settingsPage());
        // Only the stand-alone form can be asked to quit for an update; in the plug-in the handler
        // stays empty, since the host owns the process.
        EXPECT_EQ ((bool) p.updateControls()->onQuitRequest, standalone);
        // A missing file reads as an empty string, so this holds both when no state was saved and
        // when a saved state has no record of a check.
        EXPECT_FALSE (config.stateFile.loadFileAsString().contains ("last_check_"));
        EXPECT_FALSE (p.updateControls()->getActionButton().isEnabled());
        EXPECT_FALSE (p.updateControls()->getCheckSwitch().isEnabled());

        // The updater's changes reach the row once the message loop delivers them.
        auto& toggle = p.updateControls()->getCheckSwitch();
        EXPECT_FALSE (toggle.getToggleState());
        p.updater()->setChecksEnabled (true);
        // Still off right after the call: the change is not delivered from inside
        // setChecksEnabled. Reading the switch without running the loop would see the old state.
        EXPECT_FALSE (toggle.getToggleState());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (toggle.getToggleState());
        EXPECT_FALSE (p.updater()->isBusy()); // switching on starts no check by itself
        p.updater()->setChecksEnabled (false);   // the next view must not check either
    }
}

namespace
{
/** Whether the label shows its text whole, as Label paints it: on one line
    without squeezing, or (for a multi-line label) in the lines it has room for,
    without the ellipsis of a cut text. */
bool showsWhole (const juce::Label& label)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    const auto font = label.getFont();
    const auto text = label.getText();
    if (text.isEmpty())
        return true;
    // The room is cut down to whole lines: an area 40 high with a font 16 high gives 2.5, so 2
    // lines. An area lower than one line still counts as 1 and then fails the height test below.
    const int lines = std::max (1, (int) ((float) area.getHeight() / font.getHeight()));
    if (lines == 1)
        return zem::ui::textWidth (font, text) <= (float) area.getWidth() && font.getHeight() <= (float) area.getHeight();
    juce::GlyphArrangement glyphs;
    // The minimum horizontal scale of 1.0 forbids squeezing, so text that does not fit has to lose
    // characters, which the comparison below can see.
    glyphs.addFittedText (font, text, 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                          label.getJustificationType(), lines, 1.0f);
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    // Spaces and line ends are dropped on both sides because wrapping may swallow them at a break.
    // What is left differs only if letters were cut or an ellipsis was put in.
    return shown.removeCharacters (" \n") == text.removeCharacters (" \n");
}

void forEachLabel (juce::Component& root, const std::function<void (juce::Label&)>& fn)
{
    for (auto* child : root.getChildren())
    {
        // A hidden component is skipped with everything inside it, since its labels may never have
        // been laid out. The root itself is not tested, so the caller has to show the page first.
        if (! child->isVisible())
            continue;
        if (auto* label = dynamic_cast<juce::Label*> (child))
            fn (*label);
        forEachLabel (*child, fn);
    }
}

/** The heading a settings section paints in its title band, and its width. */
int headingRight (SettingsSection& section)
{
    // Heading start plus text width, with 2 to spare, rounded up: a text 57.3 wide ends at 14 + 60
    // = 74. The 14 inset and the bold 18 font are repeated here, so they have to change together
    // with the way the heading is drawn.
    return 14 + (int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (18.0f).boldened(), section.getTitle()) + 2.0f);
}
} // namespace

TEST_F (DrumWindowSettingsTest, EveryTextOfTheSettingsPageIsWholeAtTheDesignSize)
{
    for (bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        FakeHost h (standalone);
        auto w = makeWindow (h);
        Probe p (*w);
        w->showPage (DrumWindow::Page::settings);

        // The Font row and both rows of About lie inside their sections, clear of the frame.
        const auto themeInner = p.themeSection().getLocalBounds().reduced (14);
        EXPECT_TRUE (themeInner.contains (p.fontBox().getBounds())) << p.fontBox().getBounds().toString();
        EXPECT_TRUE (themeInner.contains (p.fontLabel().getBounds()));
        EXPECT_TRUE (themeInner.contains (p.themeBox().getBounds()));
        EXPECT_GE (p.fontBox().getY(), p.themeBox().getBottom());
        const auto aboutInner = p.aboutSection().getLocalBounds().reduced (14);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &p.aboutLogo(), &p.productNameLabel(), &p.versionLabel(),
                                                                             &p.buildLabel(), &p.locationLabel(), &p.websiteLink() })
            EXPECT_TRUE (aboutInner.contains (c->getBounds())) << c->getBounds().toString();
        for (auto& caption : p.aboutCaptions())
            EXPECT_TRUE (aboutInner.contains (caption.getBounds())) << caption.getText();
        // About sits in the update column, below the update row.
        EXPECT_EQ (p.aboutSection().getX(), p.updateControls()->getX() - 14);
        EXPECT_GE (p.aboutSection().getY(), p.updateControls()->getBottom() + 14);

        // Title-band commands stand clear of their section's heading.
        EXPECT_GE (p.editThemeButton().getX(), headingRight (p.themeSection()));
        EXPECT_GE (p.changeWorkspaceButton().getX(), headingRight (p.workspaceSection()));
        EXPECT_GE (p.channelsButton().getX(), headingRight (p.midiSection()));
        EXPECT_GE (p.productNameLabel().getX(), headingRight (p.aboutSection()));

        // Every label shows its text whole: the status line's longest text on at most two lines.
        p.workspacePathLabel().setText ("No drum pack workspace set - click Change to pick a folder containing WAV files",
                                        juce::dontSendNotification);
        const auto statusFont = p.workspacePathLabel().getFont();
        EXPECT_LE (p.workspacePathLabel().getHeight(), p.workspaceSection().getHeight());
        {
            juce::GlyphArrangement glyphs;
            const auto area = p.workspacePathLabel().getBorderSize().subtractedFrom (p.workspacePathLabel().getLocalBounds());
            glyphs.addFittedText (statusFont, p.workspacePathLabel().getText(), 0, 0, (float) area.getWidth(), (float) area.getHeight(),
                                  juce::Justification::topLeft, 2, 1.0f);
            // From glyph 0, with -1 for all the rest and spaces included, the box must not be
            // higher than two lines. The extra 1 allows for rounding: with a font 15 high the
            // limit is 31.
            EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getHeight(), statusFont.getHeight() * 2.0f + 1.0f);
        }
        if (standalone)
            p.midiInStatusLabel().setText ("MIDI In: waiting for clock...", juce::dontSendNotification);
        forEachLabel (p.settingsPage(), [] (juce::Label& label) {
            EXPECT_TRUE (showsWhole (label)) << "\"" << label.getText() << "\" in " << label.getBounds().toString();
        });
        for (auto* button : { &p.nextThemeButton(), &p.editThemeButton(), &p.changeWorkspaceButton(), &p.getPackButton(),
                              &p.channelsButton() })
            EXPECT_GE (button->getWidth(), button->getPreferredWidth()) << button->getButtonText();

        // The update row's status has a line of its own, long enough for every status text.
        const auto statusArea = p.updateControls()->getStatusArea();
        EXPECT_EQ (statusArea.getX(), 0);
        EXPECT_EQ (statusArea.getWidth(), p.updateControls()->getWidth());
        EXPECT_GE (statusArea.getY(), p.updateControls()->getActionButton().getBottom());
        // The variable parts are filled with wide values, "100%" and two-digit version numbers.
        // The width is measured in the 14 high application font, so the check is valid only while
        // the row draws its status in that font.
        for (const auto* text : { "Checking", "Up To Date", "Can't Reach The Update Server", "Downloading 100%",
                                  "Update 10.10.10 Ready, Close Your DAW To Install", "Restart To Update To 10.10.10",
                                  "No Download For This Computer", "Can't Reach The Server", "Can't Save The Download",
                                  "Download Was Damaged, Try Again", "Settings Backup Failed",
                                  "Updates Are Not Available In This Build", "Opened The Download, Install It To Finish" })
            EXPECT_LE (zem::ui::textWidth (zem::ui::uiFont (14.0f), text), (float) statusArea.getWidth()) << text;

        // A picture of the page alone, to look at closely.
        savePicture (paintToImage (p.settingsPage()), standalone ? "settings-page" : "settings-page-plugin");
    }
}

TEST_F (DrumWindowSettingsTest, ChannelsOpensTheMidiChannelOutputPageAndAnyTabLeavesIt)
{
    for (bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        FakeHost h (standalone);
        auto w = makeWindow (h);
        Probe p (*w);
        w->showPage (DrumWindow::Page::settings);
        ASSERT_TRUE (p.shown (p.channelsButton()));
        EXPECT_EQ (p.channelsButton().getButtonText(), "Channels");

        // The host's model changed behind the view (a plug-in restoring its state):
        // the page shows the model as it is now.
        h.ringModel.rings[1].gate = 33;
        p.channelsButton().onClick();
        EXPECT_EQ (w->currentPage(), DrumWindow::Page::voices);
        EXPECT_TRUE (p.shown (p.voicesPage()));
        EXPECT_FALSE (p.settingsLayer().isVisible());
        // No tab stands for this page, so none is selected. That also makes any tab chosen
        // afterwards a change, even the one the page was opened from.
        EXPECT_EQ (p.tabs().getSelectedIndex(), -1);
        EXPECT_EQ (p.inView (p.voicesPage()), p.inView (p.settingsPage()));

        auto* card = p.voicesPage().getChildComponent (0);
        ASSERT_NE (card, nullptr);
        zem::ui::RingKnob* gate = nullptr;
        // Takes the first knob whose rounded value is 33, and the later ones are passed over. If
        // the page had kept the old value there would be no match, and the ASSERT stops before the
        // null pointer is used.
        for (auto* child : card->getChildren())
            if (auto* knob = dynamic_cast<zem::ui::RingKnob*> (child); knob != nullptr && gate == nullptr
                && juce::roundToInt (knob->getValue()) == 33)
                gate = knob;
        ASSERT_NE (gate, nullptr) << "ring 2's gate knob shows the model's 33 %";

        // Its controls edit the host's model and hand it over.
        const int published = h.publishCount;
        // Sent with a notification, as a user's turn would be. The count is only required to grow,
        // since one edit may publish more than once.
        gate->setValue (47.0, true);
        EXPECT_EQ (h.ringModel.rings[1].gate, 47);
        EXPECT_GT (h.publishCount, published);

        const auto picture = paintToImage (*w);
        savePicture (picture, standalone ? "window-voices" : "window-voices-plugin");

        // Any tab leaves it, "Settings" too.
        for (int tab : { 6, 0, 1 })
        {
            p.channelsButton().onClick();
            ASSERT_EQ (w->currentPage(), DrumWindow::Page::voices);
            p.tabs().setSelectedIndex (tab, true);
            EXPECT_EQ ((int) w->currentPage(), tab);
            EXPECT_FALSE (p.voicesLayer().isVisible());
        }
    }
}

TEST_F (DrumWindowSettingsTest, ADamagedThemesFileIsNamedOnceTheViewIsUp)
{
    const auto themes = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("ZEM_Tovens/themes.json");
    ASSERT_TRUE (themes.getParentDirectory().createDirectory());
    // The text breaks off inside the list, so it cannot be parsed as JSON. It is on disk before
    // the storage is installed.
    ASSERT_TRUE (themes.replaceWithText ("{ \"themes\": [ { \"id\": \"mine\""));
    zem::ui::installThemeStorage();

    for (const bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        FakeHost h (standalone);
        auto w = makeWindow (h);
        juce::StringArray shown;
        // Set only after the view has been built, so the message can be caught only if the view
        // holds it back until the message loop runs.
        w->setMessageFunction ([&] (const juce::String& title, const juce::String& text) { shown.add (title + ": " + text); });
        // Several short turns of the loop, so that a message sent a second time would also arrive
        // before the count is checked. Each new view has to report the file once.
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_EQ (shown.size(), 1);
        EXPECT_TRUE (shown[0].startsWith ("Themes File: The user themes file " + themes.getFullPathName() + " could not be read"))
            << shown[0];
    }
    EXPECT_EQ (themes.loadFileAsString(), "{ \"themes\": [ { \"id\": \"mine\"") << "the damaged file is kept as it is";
}
