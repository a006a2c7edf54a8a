// "Edit Theme" on a desktop: the Theme Studio's own window, hidden by its
// close button and shown again as it was, and a theme change reported by
// the studio reaching the view's theme box and the window's background.
#include "LayoutProbe.h"

#include "ui/HoverTooltips.h"

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 300 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}
} // namespace

class DrumWindowSettingsDesktop : public SpineTest
{
};

TEST_F (DrumWindowSettingsDesktop, ThemeStudioWindowHidesOnCloseAndComesBackAsItWas)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    LayoutProbe p (*w);
    EXPECT_EQ (p.themeStudioWindow(), nullptr);

    p.editThemeButton().onClick();
    auto* window = p.themeStudioWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (waitFor ([window] { return window->isShowing(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // let the window manager frame it
    EXPECT_EQ (window->getName(), "Theme Studio");
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 560);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), 1200);
    EXPECT_EQ (window->getBackgroundColour(), zem::ui::activeLegacyColours().shellWindow);
    EXPECT_EQ (&window->getLookAndFeel(), &w->getLookAndFeel()) << "the window and its dialogs in the theme";

    // The studio sits 16 inside the content frame.
    auto* frame = window->getContentComponent();
    ASSERT_NE (frame, nullptr);
    ASSERT_EQ (frame->getNumChildComponents(), 1);
    EXPECT_EQ (frame->getChildComponent (0)->getBounds(), frame->getLocalBounds().reduced (16));

    // The studio's controls tip in its window: a resting pointer over one shows its tip.
    juce::Component* tipped = nullptr;
    std::function<void (juce::Component&)> findTipped = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (tipped != nullptr)
                return;
            if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (child); t != nullptr && child->isShowing()
                                                                             && t->getTooltip().isNotEmpty())
                tipped = child;
            else
                findTipped (*child);
        }
    };
    findTipped (*frame);
    ASSERT_NE (tipped, nullptr);
    const auto tip = dynamic_cast<juce::SettableTooltipClient*> (tipped)->getTooltip();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (tipped, tipped->getLocalBounds().getCentre()).toFloat();
    const auto tipShows = [&tip] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* tips = dynamic_cast<zem::ui::HoverTooltips*> (desktop.getComponent (i)); tips != nullptr && tips->isVisible())
                return tips->getTipShowing() == tip;
        return false;
    };
    EXPECT_TRUE (waitFor ([&] {
        if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != tipped)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
        return tipShows();
    })) << "no tip for " << tip;

    window->setSize (900, 700);
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (window->getPeer(), nullptr) << "a closed studio keeps no native window (nor its frame timer)";

    p.editThemeButton().onClick();
    EXPECT_EQ (p.themeStudioWindow(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getWidth(), 900);
    EXPECT_EQ (window->getHeight(), 700);

    // A change reported by the studio: the box lists the catalogue again and selects the current theme.
    const auto& catalog = zem::ui::themeCatalog();
    ASSERT_GE (catalog.size(), 2u);
    const auto other = catalog[catalog[0].id == zem::ui::currentThemeId() ? 1 : 0].id;
    zem::ui::selectTheme (other.toStdString(), nullptr);
    p.themeBox().clear (juce::dontSendNotification);
    auto* studio = dynamic_cast<zem::ui::ZemThemeStudio*> (frame->getChildComponent (0));
    ASSERT_NE (studio, nullptr);
    ASSERT_TRUE (studio->onThemeChanged);
    studio->onThemeChanged();
    EXPECT_EQ (p.themeBox().getNumItems(), (int) catalog.size());
    ASSERT_GE (p.themeBox().getSelectedId(), 1);
    EXPECT_EQ (catalog[(size_t) p.themeBox().getSelectedId() - 1].id, other);
    EXPECT_EQ (window->getBackgroundColour(), zem::ui::activeLegacyColours().shellWindow);

    window->closeButtonPressed();
    w.reset(); // the window and the studio go with the view
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
