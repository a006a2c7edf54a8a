// The stand-alone window on the (virtual) desktop, in this process: its
// opening size, the main view scaled inside it, keys handed to the view, and
// Escape. The host opens whatever audio output there is (often none).
#include "app/DrumMainWindow.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "theme/studio/ThemeCatalog.h"
#include "theme/studio/ThemeStorage.h"
#include "ui/Fonts.h"
#include "ui/RingKnob.h"
#include "ui/TextWidth.h"
#include "ui/ZemLookAndFeel.h"
#include "tests/support/Pictures.h"
#include "XdoTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace zem::tovens;

namespace
{
class DrumMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.getFile().createDirectory());
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;
        ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_STATE_HOME"); // the audio log goes below the fresh HOME too
        ::setenv ("TOVENS_PACK_DIR", home.getFile().getChildFile ("pack").getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        ::unsetenv ("TOVENS_PACK_DIR");
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile home { "zem-window-home" };
    juce::String savedHome;
};
} // namespace

TEST_F (DrumMainWindowTest, OpensAtTheDesignSizeWithTheViewScaledInside)
{
    auto window = std::make_unique<DrumMainWindow> ("ZEM Tovens - MIDI Sequencer");
    ASSERT_NE (window->getView(), nullptr);
    ASSERT_NE (window->getHost(), nullptr);
    EXPECT_EQ (&window->getView()->getHost(), window->getHost());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getContentComponent(), window->getScaler());

    // The test display (1920 x 1200) has room for the whole design.
    EXPECT_EQ (window->getWidth(), 1440);
    EXPECT_EQ (window->getHeight(), 932);
    EXPECT_FLOAT_EQ (window->getScaler()->getScale(), 1.0f);
    EXPECT_EQ (window->getView()->getBounds(), juce::Rectangle<int> (0, 0, 1440, 932));

    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 864);
    EXPECT_EQ (constrainer->getMinimumHeight(), 559);
    EXPECT_EQ (constrainer->getMaximumWidth(), 8192);
    EXPECT_EQ (constrainer->getMaximumHeight(), 8192);

    // Larger windows scale the view up to twice its size, never more.
    struct Case { int width, height; float scale; };
    const Case cases[] { { 2880, 1864, 2.0f }, { 4000, 2600, 2.0f }, { 1080, 699, 0.75f }, { 864, 559, 0.6f } };
    for (const auto& c : cases)
    {
        window->setSize (c.width, c.height);
        const auto* content = window->getContentComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_NEAR (window->getScaler()->getScale(),
                     std::min ({ c.scale, content->getWidth() / 1440.0f, content->getHeight() / 932.0f }), 1e-3f)
            << c.width << " x " << c.height;
    }
    window.reset();
}

TEST_F (DrumMainWindowTest, HandsKeysToTheViewAndNoKeyQuits)
{
    auto window = std::make_unique<DrumMainWindow> ("ZEM Tovens - MIDI Sequencer");
    auto* view = window->getView();
    ASSERT_NE (view, nullptr);
    int quitRequests = 0;
    window->onQuitRequest = [&] { ++quitRequests; };

    // Space is the view's play key.
    const bool wasPlaying = view->isPlaying();
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_NE (view->isPlaying(), wasPlaying);
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (view->isPlaying(), wasPlaying);
    // A key nobody uses stays unhandled.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::F9Key)));

    // Escape is the view's stop key: it stops playback and never quits;
    // while full screen it also leaves full screen.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_TRUE (view->isPlaying());
    window->setFullScreen (true);
    ASSERT_TRUE (window->isFullScreen());
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_FALSE (view->isPlaying());
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (quitRequests, 0);

    // Only the close button asks to quit.
    window->closeButtonPressed();
    EXPECT_EQ (quitRequests, 1);
    window.reset();
}

namespace
{
/** Runs the message loop until the condition holds or the time is up. */
bool waitFor (const std::function<bool()>& condition, int milliseconds = 4000)
{
    for (int waited = 0; waited < milliseconds && ! condition(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

/** The first showing component under `root` that passes the test, depth first. */
juce::Component* findShowing (juce::Component& root, const std::function<bool (juce::Component&)>& test)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isShowing())
            continue;
        if (test (*child))
            return child;
        if (auto* found = findShowing (*child, test))
            return found;
    }
    return nullptr;
}

/** The showing top-level window of this type, other than `except`. */
template <typename Type>
Type* findOnDesktop (const juce::Component* except = nullptr)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != except && c->isShowing())
            if (auto* typed = dynamic_cast<Type*> (c))
                return typed;
    return nullptr;
}

/** The showing top-level window that is none of ours (a pop-up menu). */
juce::Component* findForeignWindow (const juce::Component& ours)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &ours && c->isShowing()
                                                 && dynamic_cast<zem::ui::HoverTooltips*> (c) == nullptr)
            return c;
    return nullptr;
}

/** Puts the pointer over a component of the window (its centre, or a point of
    it). The window manager's frame can shift where the desktop believes the
    window is, so the pointer is moved once, the shift read back from the move
    the window itself receives, and the pointer moved again. */
void moveMouseTo (juce::Component& window, juce::Component& target, std::optional<juce::Point<int>> local = {})
{
    struct MoveSeen : juce::MouseListener
    {
        juce::Component& window;
        std::optional<juce::Point<int>> at;
        explicit MoveSeen (juce::Component& w) : window (w) { window.addMouseListener (this, true); }
        ~MoveSeen() override { window.removeMouseListener (this); }
        void mouseMove (const juce::MouseEvent& e) override { at = e.getEventRelativeTo (&window).getPosition(); }
        void mouseEnter (const juce::MouseEvent& e) override { mouseMove (e); }
    } seen (window);

    test::waitUntilPlaced (window);

    const auto wanted = window.getLocalPoint (&target, local.value_or (target.getLocalBounds().getCentre()));
    auto correction = juce::Point<int>();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        seen.at.reset();
        juce::Desktop::setMousePosition (window.localPointToGlobal (wanted + correction));
        if (! waitFor ([&] { return seen.at.has_value(); }, 500) || *seen.at == wanted)
            return;
        correction += wanted - *seen.at;
    }
}

/** Tells the window that the pointer rests over the target's centre, as the
    windowing system does when the pointer moves there. The real pointer can
    still be off by the window manager's frame, so a test that needs the
    target under the pointer says so this way as well. */
void hoverOver (juce::Component& window, juce::Component& target)
{
    auto* peer = window.getPeer();
    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

/** The window's content with a top-level window of ours painted where it shows on screen. */
juce::Image withOverlay (juce::Component& content, juce::Component& overlay)
{
    auto image = content.createComponentSnapshot (content.getLocalBounds());
    juce::Graphics g (image);
    const auto at = content.getLocalPoint (nullptr, overlay.getScreenPosition());
    g.drawImageAt (overlay.createComponentSnapshot (overlay.getLocalBounds()), at.x, at.y);
    return image;
}
} // namespace

TEST_F (DrumMainWindowTest, KnobTooltipMenusAndAlertsAreDrawnInTheTheme)
{
    // The program's start-up, so the view opens in the light default theme
    // (JUCE's stock scheme is dark).
    zem::ui::installThemeStorage();
    auto window = std::make_unique<DrumMainWindow> ("ZEM Tovens - MIDI Sequencer");
    auto* view = window->getView();
    ASSERT_NE (view, nullptr);
    ASSERT_TRUE (waitFor ([&] { return window->isShowing() && window->getPeer() != nullptr; }));
    // A fresh home has no sounds: the starter-pack offer may come up first.
    if (waitFor ([] { return findOnDesktop<juce::AlertWindow>() != nullptr; }, 1500))
        findOnDesktop<juce::AlertWindow>()->exitModalState (0);
    ASSERT_TRUE (waitFor ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    auto& look = view->getLookAndFeel();
    ASSERT_NE (dynamic_cast<ZemLookAndFeel*> (&look), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);

    // The window's one tooltip window: the tip of the knob under the mouse
    // shows after the usual delay, drawn by the view's look-and-feel.
    auto* tooltips = window->getTooltipWindow();
    ASSERT_NE (tooltips, nullptr);
    EXPECT_EQ (&tooltips->getLookAndFeel(), &look);
    view->showPage (DrumWindow::Page::mixer);
    auto* knob = findShowing (*view, [] (juce::Component& c) {
        auto* slider = dynamic_cast<juce::Slider*> (&c);
        return slider != nullptr && slider->getTooltip().isNotEmpty();
    });
    ASSERT_NE (knob, nullptr);
    const auto tip = dynamic_cast<juce::Slider*> (knob)->getTooltip();
    moveMouseTo (*window, *knob);
    ASSERT_TRUE (waitFor ([&] {
        if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != knob)
            hoverOver (*window, *knob);
        return tooltips->isShowing();
    })) << "no tooltip for " << tip;
    EXPECT_EQ (tooltips->getTipFor (*knob), tip);
    EXPECT_GE (tooltips->getWidth(), juce::roundToInt (zem::ui::textWidth (zem::ui::uiFont (11.0f), tip)) + 12)
        << "the whole tip fits";
    EXPECT_FALSE (tooltips->getScreenBounds().intersects (knob->getScreenBounds())) << "the tip stands beside its knob";
    zem::test::savePicture (withOverlay (*window->getContentComponent(), *tooltips), "tooltip-over-knob");

    // The view's own knobs tip too: the tempo names what it sets and its range, clear of the knob.
    auto* tempo = findShowing (*view, [] (juce::Component& c) {
        auto* k = dynamic_cast<zem::ui::RingKnob*> (&c);
        return k != nullptr && k->getLabel() == "Tempo";
    });
    ASSERT_NE (tempo, nullptr);
    moveMouseTo (*window, *tempo);
    // The mixer's tip may still show: wait for the one that sits beside the tempo knob.
    const auto nearTempo = [&] { return tooltips->isShowing() && tooltips->getScreenBounds().intersects (tempo->getScreenBounds().expanded (30)); };
    ASSERT_TRUE (waitFor ([&] {
        if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != tempo)
            hoverOver (*window, *tempo);
        return nearTempo();
    })) << "no tooltip over the tempo knob";
    EXPECT_EQ (tooltips->getTipFor (*tempo), "Tempo of the sequencer (30 BPM to 300 BPM)");
    EXPECT_FALSE (tooltips->getScreenBounds().intersects (tempo->getScreenBounds()));
    zem::test::savePicture (withOverlay (*window->getContentComponent(), *tooltips), "tooltip-over-tempo");
    moveMouseTo (*window, *view, juce::Point<int> (700, 300));

    // A pop-up menu opened by the view: themed, not JUCE's stock scheme.
    view->showPage (DrumWindow::Page::sampler);
    auto* saveProject = findShowing (*view, [] (juce::Component& c) {
        auto* button = dynamic_cast<juce::Button*> (&c);
        return button != nullptr && button->getButtonText() == "Save Project";
    });
    ASSERT_NE (saveProject, nullptr);
    dynamic_cast<juce::Button*> (saveProject)->triggerClick();
    juce::Component* menu = nullptr;
    ASSERT_TRUE (waitFor ([&] { return (menu = findForeignWindow (*window)) != nullptr; }));
    EXPECT_EQ (&menu->getLookAndFeel(), &look);
    zem::test::savePicture (withOverlay (*window->getContentComponent(), *menu), "themed-menu");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitFor ([&] { return findForeignWindow (*window) == nullptr; }));

    // An alert opened without a parent, as the view's failure messages open.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export Failed",
                                            "Could not write /tmp/nowhere/loop.wav: Permission denied");
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (waitFor ([&] { return (alert = findOnDesktop<juce::AlertWindow>()) != nullptr; }));
    EXPECT_EQ (&alert->getLookAndFeel(), &look);
    zem::test::savePicture (alert->createComponentSnapshot (alert->getLocalBounds()), "themed-alert");
    alert->exitModalState (0);
    ASSERT_TRUE (waitFor ([&] { return findOnDesktop<juce::AlertWindow>() == nullptr; }));

    window.reset();
    EXPECT_EQ (dynamic_cast<ZemLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    zem::ui::resetThemeCatalogState();
    zem::ui::ThemeManager::instance().resetToDefault();
    zem::ui::resetActiveLegacyColours();
}
