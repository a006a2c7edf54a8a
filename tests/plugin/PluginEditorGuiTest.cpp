// The built bundle's editor in a window of our own host on the (virtual)
// desktop: it opens with the main view's shape and keeps it, within its
// limits, whatever size the host asks for.
#include "PluginTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** A fresh HOME, so the view inside the plug-in reads and writes no real settings. */
class ScopedHome
{
public:
    ScopedHome()
    {
        (void) dir.getFile().createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", dir.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome() { ::setenv ("HOME", previous.toRawUTF8(), 1); }
private:
    juce::TemporaryFile dir { "zem-editor-home" };
    juce::String previous;
};

constexpr double designAspect = 1440.0 / 932.0;
} // namespace

TEST (HostedEditor, OpensWithTheMainViewsShapeAndKeepsItAsTheHostResizes)
{
    ScopedHome home;
    zem::test::ScopedPackFolder pack;
    auto plugin = zem::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // The test display (1920 x 1200) has room for the whole design.
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 932);

    juce::DocumentWindow window ("host", juce::Colours::black, 0, true);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);

    struct Case { int askWidth, askHeight; };
    const Case cases[] { { 2000, 932 }, { 2880, 1864 }, { 10000, 10000 }, { 100, 100 }, { 1200, 1200 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askWidth) + " x " + juce::String (c.askHeight));
        editor->setSize (c.askWidth, c.askHeight);
        const auto w = editor->getWidth(), h = editor->getHeight();
        EXPECT_NEAR ((double) w / h, designAspect, 0.01);
        EXPECT_GE (w, 864);
        EXPECT_GE (h, 559);
        EXPECT_LE (w, 4320);
        EXPECT_LE (h, 2796);
    }
    editor->setSize (2880, 1864);
    EXPECT_EQ (editor->getWidth(), 2880);
    EXPECT_EQ (editor->getHeight(), 1864);

    window.clearContentComponent();
    editor.reset();
    EXPECT_EQ (zem::test::renderBlocks (*plugin, 2), 0.0f);
}

TEST (HostedEditor, TwoInstancesShowTheirOwnEditorsAtOnce)
{
    ScopedHome home;
    zem::test::ScopedPackFolder pack;
    auto first = zem::test::loadPlugin();
    auto second = zem::test::loadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> a (first->createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> b (second->createEditorIfNeeded());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a.get(), b.get());

    juce::DocumentWindow windowA ("A", juce::Colours::black, 0, true);
    juce::DocumentWindow windowB ("B", juce::Colours::black, 0, true);
    windowA.setContentNonOwned (a.get(), true);
    windowB.setContentNonOwned (b.get(), true);
    windowA.setVisible (true);
    windowB.setVisible (true);
    a->setSize (2880, 1864);
    EXPECT_EQ (a->getWidth(), 2880);
    EXPECT_EQ (b->getWidth(), 1440);

    // Closing one leaves the other playing and its editor in place.
    windowA.clearContentComponent();
    a.reset();
    EXPECT_EQ (zem::test::renderBlocks (*first, 2), 0.0f);
    EXPECT_EQ (zem::test::renderBlocks (*second, 2), 0.0f);
    EXPECT_EQ (b->getWidth(), 1440);
    windowB.clearContentComponent();
    b.reset();
}
