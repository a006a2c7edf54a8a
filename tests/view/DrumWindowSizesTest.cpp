// The main view in windows of other sizes and proportions than its design,
// scaled as the stand-alone window scales it: every region and card stays
// whole (inside its panel, apart from its neighbours, never squeezed below
// its design size), and a picture of every page at each size goes to
// build/pictures/ for a look by eye.
#include "LayoutProbe.h"

#include "ui/ScaleToFit.h"

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
using R = juce::Rectangle<int>;
using Probe = LayoutProbe;

class DrumWindowSizesTest : public SpineTest
{
};

const char* const pageNames[] { "library", "sampler", "stutter", "mixer", "fxbus", "mainout", "settings" };

/** The visible children of c, in c's coordinates. */
std::vector<std::pair<juce::Component*, R>> visibleChildren (juce::Component& c)
{
    std::vector<std::pair<juce::Component*, R>> out;
    for (auto* child : c.getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
            out.push_back ({ child, child->getBounds() });
    return out;
}

juce::String nameOf (const juce::Component* c)
{
    return c->getName().isNotEmpty() ? c->getName() : juce::String (typeid (*c).name());
}
} // namespace

TEST_F (DrumWindowSizesTest, EveryWindowSizeKeepsEveryRegionAndCardWhole)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    Probe p (*w);

    // What the design size gives, as the least every other size must keep.
    const auto designRing = p.ringView().getBounds();
    const auto designStepCard = p.ringStepCard().getBounds();
    const auto designGrid = p.padGrid().getBounds();

    zem::ui::ScaleToFit scaler (*w, DrumWindow::designWidth, DrumWindow::designHeight);
    scaler.setMaxScale (2.0f);

    struct Size { int width, height; };
    for (const auto size : { Size { 1440, 932 }, Size { 1100, 932 }, Size { 900, 900 }, Size { 1000, 647 },
                             Size { 1920, 1080 }, Size { 864, 559 }, Size { 864, 1600 }, Size { 2880, 1200 } })
    {
        const auto label = juce::String (size.width) + "x" + juce::String (size.height);
        SCOPED_TRACE (label.toStdString());
        scaler.setSize (size.width, size.height);

        // The view covers the window: its own size is the window's over the scale, never below the design.
        const auto view = w->getLocalBounds();
        EXPECT_GE (view.getWidth(), DrumWindow::designWidth);
        EXPECT_GE (view.getHeight(), DrumWindow::designHeight);
        EXPECT_NEAR (view.getWidth() * scaler.getScale(), size.width, 2.0);
        EXPECT_NEAR (view.getHeight() * scaler.getScale(), size.height, 2.0);
        const auto content = view.reduced (16);

        // Header, ring and pad area, tab row and page area, top to bottom, each whole.
        EXPECT_EQ (p.header().getBounds(), R (16, 16, content.getWidth(), 136));
        const auto border = p.border().getBounds();
        EXPECT_EQ (border, R (16, 168, content.getWidth(), 432));
        const auto page = p.inView (p.settingsPage());
        EXPECT_EQ (p.tabs().getY(), border.getBottom() + 16);
        EXPECT_EQ (page.getY(), p.tabs().getBottom() + 10);
        EXPECT_EQ (page.getBottom(), content.getBottom());
        EXPECT_EQ (page.getWidth(), content.getWidth());

        // The ring column, the ring step card and the pad column side by side, none smaller than designed.
        ASSERT_EQ (p.panels().size(), 2u);
        const auto column = p.panels()[0], padColumn = p.panels()[1];
        EXPECT_EQ (padColumn.getRight(), border.getWidth());
        const auto stepCard = p.ringStepCard().getBounds();
        EXPECT_EQ (stepCard.getX(), column.getRight() + 16);
        EXPECT_EQ (stepCard.getRight(), padColumn.getX() - 16);
        EXPECT_GE (stepCard.getWidth(), designStepCard.getWidth());
        EXPECT_EQ (stepCard.getHeight(), designStepCard.getHeight());
        EXPECT_EQ (p.ringView().getBounds().getWidth(), designRing.getWidth());
        EXPECT_TRUE (column.contains (p.ringView().getBounds()));
        EXPECT_EQ (p.padGrid().getBounds().getWidth(), designGrid.getWidth());
        EXPECT_TRUE (padColumn.contains (p.padGrid().getBounds()));

        for (int index = 0; index < 7; ++index)
        {
            SCOPED_TRACE (pageNames[index]);
            w->showPage ((DrumWindow::Page) index);
            auto* pageComponent = p.pages()[(size_t) index];
            ASSERT_TRUE (pageComponent->isVisible());
            const auto shownPage = p.inView (*pageComponent);
            EXPECT_TRUE (page.contains (shownPage)) << shownPage.toString();

            // The cards and sections of the page: inside it and apart from each other.
            auto* holder = pageComponent == &p.padCard() ? w.get() : pageComponent;
            const auto holderArea = holder == w.get() ? page : holder->getLocalBounds();
            auto cards = visibleChildren (*holder);
            if (holder == w.get())
                cards = { { &p.padCard(), p.padCard().getBounds() }, { &p.fxRack(), p.fxRack().getBounds() } };
            for (size_t a = 0; a < cards.size(); ++a)
            {
                EXPECT_TRUE (holderArea.contains (cards[a].second)) << nameOf (cards[a].first) << " " << cards[a].second.toString();
                for (size_t b = a + 1; b < cards.size(); ++b)
                    EXPECT_FALSE (cards[a].second.intersects (cards[b].second))
                        << nameOf (cards[a].first) << " " << cards[a].second.toString() << " and "
                        << nameOf (cards[b].first) << " " << cards[b].second.toString();
            }

            if (size.width <= 1920)
                savePicture (paintToImage (scaler), "window-" + label + "-" + pageNames[index]);
        }
        w->showPage (DrumWindow::Page::sampler);
    }
}
