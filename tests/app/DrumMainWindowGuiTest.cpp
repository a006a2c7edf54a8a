// The stand-alone window on the (virtual) desktop, in this process: its
// opening size, the main view scaled inside it, keys handed to the view, and
// Escape. The host opens whatever audio output there is (often none).
#include "app/DrumMainWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
