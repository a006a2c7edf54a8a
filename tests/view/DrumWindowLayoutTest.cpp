#include "LayoutProbe.h"

#include "ui/TextWidth.h"

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
using Probe = LayoutProbe;
using R = juce::Rectangle<int>;

const char* const pageNames[] { "library", "sampler", "stutter", "mixer", "fxbus", "mainout", "settings" };
} // namespace

class DrumWindowLayoutTest : public SpineTest
{
};

TEST_F (DrumWindowLayoutTest, RegionsAtTheDesignSize)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);

    EXPECT_EQ (p.header().getBounds(), R (16, 16, 1408, 136));
    EXPECT_EQ (p.header().bands[0], R (0, 0, 1408, 64));
    EXPECT_EQ (p.header().bands[1], R (0, 80, 1408, 56));
    EXPECT_EQ (p.captions().getBounds(), R (14, 94, 1380, 28));
    EXPECT_EQ (p.border().getBounds(), R (16, 168, 1408, 432));
    EXPECT_EQ (p.tabs().getBounds(), R (16, 616, p.tabs().getPreferredWidth(), 28));

    // Pad column: three mode buttons and the 384-pixel grid.
    EXPECT_EQ (p.padGrid().getBounds(), R (1019, 43, 384, 384));
    const int widths[] { 116, 116, 118 };
    int x = 1014 + 14;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (p.modeButtons()[(size_t) i]->getBounds(), R (x, 14, widths[i], 28)) << i;
        x += widths[i] + 8;
    }

    ASSERT_GT (p.padGrid().padBounds[0].getWidth(), 0);
    EXPECT_EQ (p.sampleLibrary().getChipSize(), p.padGrid().padBounds[0].getWidth()); // drag chips as big as a pad

    // Sampler page: 640 / 760 with an 8 gap.
    EXPECT_EQ (p.inView (p.padCard()), R (16, 654, 640, 262));
    EXPECT_EQ (p.inView (p.fxRack()), R (664, 654, 760, 262));
    for (auto* page : p.pages())
    {
        EXPECT_GE (p.inView (*page).getY(), 654);
        EXPECT_LE (p.inView (*page).getBottom(), 916);
    }
    EXPECT_EQ (p.inView (p.settingsPage()), R (16, 654, 1408, 262));

    // Ring column: two full-height panels, the cycle bar on top, the ring view square and centred.
    ASSERT_EQ (p.panels().size(), 2u);
    const auto column = p.panels()[0];
    EXPECT_EQ (column.getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (column.getHeight(), 432);
    EXPECT_EQ (p.panels()[1], R (1014, 0, 394, 432));
    EXPECT_EQ (p.cycleBar().getBounds(), R (14, 14, column.getWidth() - 28, 28));
    const auto ring = p.ringView().getBounds();
    EXPECT_EQ (ring.getWidth(), ring.getHeight());
    EXPECT_GT (ring.getWidth(), 200);
    EXPECT_NEAR (ring.getCentreX(), column.getCentreX(), 1);
    EXPECT_EQ (p.ringStepCard().getX(), column.getRight() + 16);
    EXPECT_EQ (p.ringStepCard().getRight(), 1408 - 394 - 16);
    EXPECT_EQ (p.border().getIndexOfChildComponent (&p.cycleBar()) > p.border().getIndexOfChildComponent (&p.ringView()), true);
}

TEST_F (DrumWindowLayoutTest, HeaderRowsFollowTheirRules)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);

    EXPECT_EQ (p.header().titleArea, R (14, 14, Probe::headerTitleWidth(), 36));
    const auto bold = zem::ui::uiFont (20.0f).boldened();
    EXPECT_EQ (Probe::headerTitleWidth(),
               juce::roundToInt (zem::ui::textWidth (bold, "ZEM") + 20.0f + zem::ui::textWidth (bold, "TOVENS")) + 4);

    // Transport band: play, then tempo, swing and volume 16 apart; commands from the right end.
    const auto play = p.playButton().getBounds();
    EXPECT_EQ (play.getY(), 18);
    EXPECT_EQ (play.getWidth(), 88);
    EXPECT_GE (play.getX(), 14 + Probe::headerTitleWidth() + 24);
    int x = play.getRight();
    for (auto* knob : { &p.tempoKnob(), &p.swingKnob(), &p.volumeKnob() })
    {
        EXPECT_EQ (knob->getBounds(), R (x + 16, 15, knob->getPreferredWidth(), 34)) << knob->getLabel();
        x = knob->getRight();
    }
    EXPECT_EQ (p.loadProjectButton().getRight(), 1394);
    EXPECT_EQ (p.loadProjectButton().getY(), 18);
    EXPECT_LT (x, p.exportLoopButton().getX());

    // Caption row: "Inner" and "Outer" share a border and the group sits between the preset and kit rows.
    EXPECT_EQ (p.outerButton().getX(), p.innerButton().getRight() - 2);
    EXPECT_EQ (p.innerButton().getWidth(), p.outerButton().getWidth());
    EXPECT_EQ (p.ringsPresetBox().getWidth(), 150);
    EXPECT_EQ (p.kitBox().getWidth(), 150);
    EXPECT_LT (p.ringsPresetBox().getRight(), p.innerButton().getX());
    EXPECT_GT (p.kitBox().getX(), p.outerButton().getRight());
    ASSERT_EQ (p.captions().captions.size(), 2u);
    EXPECT_EQ (p.captions().captions[0].text, "Rings");
    EXPECT_EQ (p.captions().captions[1].text, "Kit");
    EXPECT_LT (p.captions().captions[1].area.getRight(), p.kitBox().getX());
}

TEST_F (DrumWindowLayoutTest, EachTabShowsExactlyItsPageAndSamplerComesFirst)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);

    auto expectPage = [&] (int index) {
        EXPECT_EQ ((int) w->currentPage(), index) << pageNames[index];
        EXPECT_EQ (p.tabs().getSelectedIndex(), index) << pageNames[index];
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (p.shown (*p.pages()[(size_t) i]), i == index) << pageNames[index] << " shows " << pageNames[i];
        EXPECT_FALSE (p.voicesLayer().isVisible());
        EXPECT_EQ (p.shown (p.showInLibraryButton()), index == 1);
        EXPECT_EQ (p.shown (p.fxRack()), index == 1);
        EXPECT_EQ (p.shown (p.randomFillButton()), index == 0);
        EXPECT_EQ (p.shown (p.clearGridButton()), index == 0);
    };

    expectPage (1);

    // A click on a tab (the control's own notification) and showPage take the same path.
    for (int index : { 0, 2, 3, 4, 5, 6, 1, 6, 0 })
    {
        p.tabs().setSelectedIndex (index, true);
        expectPage (index);
    }
    for (int index = 0; index < 7; ++index)
    {
        w->showPage ((DrumWindow::Page) index);
        expectPage (index);
    }

    // The tab row's right-hand buttons sit at its right end.
    w->showPage (DrumWindow::Page::library);
    EXPECT_EQ (p.inView (p.randomFillButton()).getRight(), 1424);
    EXPECT_EQ (p.clearGridButton().getRight(), p.randomFillButton().getX() - 8);
    w->showPage (DrumWindow::Page::sampler);
    EXPECT_EQ (p.inView (p.showInLibraryButton()).getRight(), 1424);
    EXPECT_EQ (p.inView (p.showInLibraryButton()).getY(), 616);
}

TEST_F (DrumWindowLayoutTest, RolesHideWhatTheirHostLacks)
{
    for (bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        FakeHost h (standalone);
        auto w = makeWindow (h);
        Probe p (*w);
        w->showPage (DrumWindow::Page::settings);

        EXPECT_EQ (w->getWantsKeyboardFocus(), standalone);
        EXPECT_TRUE (p.midiSection().isVisible()); // in the plug-in with its "Channels" button only
        EXPECT_EQ (p.audioSection().isVisible(), standalone);
        EXPECT_EQ (p.tempoKnob().isVisible(), standalone);
        for (auto* c : p.standaloneOnly())
            EXPECT_EQ (c->isVisible(), standalone);
        for (auto* c : p.outputRow()) // the fake host has no audio device manager
            EXPECT_FALSE (c->isVisible());

        // The centre group starts with the first visible knob after the play button.
        const auto& firstKnob = standalone ? p.tempoKnob() : p.swingKnob();
        EXPECT_EQ (firstKnob.getX(), p.playButton().getRight() + 16);

        // Settings: the update row at the top of the right-hand column with About
        // below it, then three columns (stand-alone) or the short MIDI one and
        // [Theme, Workspace] (plug-in).
        ASSERT_NE (p.updateControls(), nullptr);
        const int updateHeight = UpdateControls::preferredHeight + 28;
        EXPECT_EQ (p.updateControls()->getBounds(), R (888, 0, 520, updateHeight).reduced (14));
        EXPECT_EQ (p.aboutSection().getBounds(), R (888, updateHeight + 16, 520, 262 - updateHeight - 16));
        if (standalone)
        {
            const int d = 872 - 32;
            EXPECT_EQ (p.midiSection().getBounds(), R (0, 0, d * 39 / 100, 262));
            EXPECT_EQ (p.audioSection().getBounds(), R (d * 39 / 100 + 16, 0, d * 25 / 100, 262));
            EXPECT_EQ (p.themeSection().getX(), d * 39 / 100 + d * 25 / 100 + 32);
        }
        else
        {
            const int d = 872 - 16;
            EXPECT_EQ (p.midiSection().getBounds(), R (0, 0, d * 30 / 100, 262));
            EXPECT_EQ (p.themeSection().getX(), d * 30 / 100 + 16);
        }
        EXPECT_EQ (p.themeSection().getRight(), 872);
        // Theme and Workspace stack with 16 between them, the last taking the remainder.
        const int each = (262 - 32 + 16) / 2;
        EXPECT_EQ (p.themeSection().getY(), 0);
        EXPECT_EQ (p.themeSection().getHeight(), each);
        EXPECT_EQ (p.workspaceSection().getY(), each + 16);
        EXPECT_EQ (p.workspaceSection().getBottom(), 262);
        EXPECT_EQ (p.workspaceSection().getX(), p.themeSection().getX());

        // Hidden parts stay hidden through later page switches.
        w->showPage (DrumWindow::Page::sampler);
        w->showPage (DrumWindow::Page::settings);
        EXPECT_EQ (p.audioSection().isVisible(), standalone);
        EXPECT_EQ (p.tempoKnob().isVisible(), standalone);
        for (auto* c : p.standaloneOnly())
            EXPECT_EQ (c->isVisible(), standalone);
    }
}

TEST_F (DrumWindowLayoutTest, PanelsCastHardShadowsOfTheBorderColour)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    auto image = paintToImage (*w);
    savePicture (image, "window-sampler");
    const auto window = legacyWindow();
    const auto border = legacyBorder();
    ASSERT_NE (window, border);

    struct Case
    {
        int x, y;
        bool shadow;
        const char* where;
    };
    const Case cases[] {
        { 1426, 40, true, "right of the transport band" },
        { 1431, 40, false, "beyond the transport band's shadow" },
        { 700, 83, true, "below the transport band" },
        { 700, 90, false, "between the two header bands" },
        { 8, 40, false, "left margin" },
        { 658, 700, true, "right of the pad card" },
        { 662, 700, false, "between the pad card and the effects rack" },
        { 100, 919, true, "below the pad card" },
        { 100, 925, false, "bottom margin" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (image.getPixelAt (c.x, c.y), c.shadow ? border : window) << c.where;

    // The pad card's shadow goes with its page.
    w->showPage (DrumWindow::Page::mixer);
    image = paintToImage (*w);
    savePicture (image, "window-mixer");
    w->showPage (DrumWindow::Page::stutter);
    savePicture (paintToImage (*w), "window-stutter");
    w->showPage (DrumWindow::Page::library);
    savePicture (paintToImage (*w), "window-library");
    w->showPage (DrumWindow::Page::fxBus);
    savePicture (paintToImage (*w), "window-fxbus");
    w->showPage (DrumWindow::Page::mainOut);
    savePicture (paintToImage (*w), "window-mainout");
    w->showPage (DrumWindow::Page::settings);
    savePicture (paintToImage (*w), "window-settings");
}

TEST_F (DrumWindowLayoutTest, PanelClassesPaintTheirFallbacksAndChevrons)
{
    const auto& c = zem::ui::activeLegacyColours();

    // Before its first layout the panel border is a plain window-coloured frame.
    PanelBorder border (true);
    border.setSize (40, 30);
    auto image = paintToImage (border);
    EXPECT_EQ (image.getPixelAt (20, 15), c.shellWindow);
    EXPECT_EQ (image.getPixelAt (0, 15), c.shellBorder);

    // The header without bands is one card panel: card fill inside a 3-pixel border.
    HeaderPanel header;
    header.setSize (60, 40);
    image = paintToImage (header);
    EXPECT_EQ (image.getPixelAt (30, 20), c.shellCard);
    EXPECT_EQ (image.getPixelAt (1, 20), c.shellBorder);

    // The chevron is drawn in the text colour, pointing the way its flag says.
    for (bool right : { false, true })
    {
        ChevronButton chevron (right);
        chevron.setSize (28, 28);
        image = paintToImage (chevron);
        const int tipX = 14 + (right ? 1 : -1);
        const int armX = 14 + (right ? -4 : 4);
        const auto background = image.getPixelAt (armX + (right ? -3 : 3), 14);
        auto distance = [] (juce::Colour a, juce::Colour b) {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        };
        EXPECT_LT (distance (image.getPixelAt (tipX, 14), c.shellText), distance (image.getPixelAt (tipX, 14), background)) << right;
        const auto onArm = image.getPixelAt ((armX + tipX) / 2, 11);
        EXPECT_LT (distance (onArm, c.shellText), distance (onArm, background)) << right;
        EXPECT_GT (distance (background, c.shellText), 100) << right;
    }

    // The logo sits on its own light rounded card, where the card around it is light.
    AboutLogo logo;
    ASSERT_TRUE (logo.getImage().isValid());
    EXPECT_EQ (logo.getImage().getWidth() * 2, logo.getImage().getHeight() * 3);
    logo.setSize (120, 80);
    image = paintToImage (logo);
    EXPECT_EQ (image.getPixelAt (60, 2), AboutLogo::isOnDarkCard() ? juce::Colour() : juce::Colour (253, 251, 244));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded corner
}

TEST_F (DrumWindowLayoutTest, PageSwitchesStopAPreviewExceptOnTheLibraryPage)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    h.engine.prepare (48000.0f);
    std::vector<float> left (512), right (512);
    float* channels[] { left.data(), right.data() };
    auto render = [&] { h.engine.process (channels, 2, 512); }; // longer than a stop's 4 ms fade
    auto startPreview = [&] {
        h.engine.previewSample (std::vector<float> (48000, 0.25f), 48000.0f);
        render();
        ASSERT_GE (h.engine.previewPosition(), 0.0f);
    };

    w->showPage (DrumWindow::Page::library);
    startPreview();
    w->showPage (DrumWindow::Page::library); // a sync on the Library page keeps it playing
    render();
    EXPECT_GE (h.engine.previewPosition(), 0.0f);

    for (auto page : { DrumWindow::Page::sampler, DrumWindow::Page::mixer, DrumWindow::Page::settings })
    {
        w->showPage (DrumWindow::Page::library);
        startPreview();
        w->showPage (page);
        render();
        EXPECT_LT (h.engine.previewPosition(), 0.0f) << (int) page;
    }

    // A theme change re-syncs the page too, and so stops it.
    startPreview();
    w->sendLookAndFeelChange();
    render();
    EXPECT_LT (h.engine.previewPosition(), 0.0f);
}

TEST_F (DrumWindowLayoutTest, PluginSettingsPagePicture)
{
    FakeHost h (false);
    auto w = makeWindow (h);
    w->showPage (DrumWindow::Page::settings);
    const auto image = paintToImage (*w);
    savePicture (image, "window-settings-plugin");
    // The Theme and Workspace column beside the update row casts its shadow 5 pixels right of its edge.
    EXPECT_EQ (image.getPixelAt (16 + 872 + 2, 700), legacyBorder());
    EXPECT_EQ (image.getPixelAt (16 + 872 + 8, 700), legacyWindow());
}

TEST_F (DrumWindowLayoutTest, EffectsRackNeedsAPageOf1256Pixels)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);
    struct Case
    {
        int pageWidth;
        int rackWidth;
    };
    for (auto c : { Case { 1408, 760 }, Case { 1456, 808 }, Case { 1256, 608 }, Case { 1255, 0 }, Case { 900, 0 } })
    {
        p.layoutMain ({ 16, 16, c.pageWidth, 900 });
        EXPECT_EQ (p.fxRack().getWidth(), c.rackWidth) << c.pageWidth;
        EXPECT_EQ (p.padCard().getWidth(), c.rackWidth > 0 ? c.pageWidth - c.rackWidth - 8 : c.pageWidth) << c.pageWidth;
        EXPECT_EQ (p.padCard().getHeight(), 262) << c.pageWidth;
    }
}
