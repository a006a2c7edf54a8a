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

/** The X display's windows as xwininfo lists them (id and name per line):
    the top-level ones (under a window manager: its frames), or all of them. */
juce::StringArray xWindows (bool wholeTree)
{
    juce::ChildProcess xwininfo;
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-root", wholeTree ? "-tree" : "-children" }))
        return { "xwininfo did not start" };
    juce::StringArray windows;
    for (const auto& line : juce::StringArray::fromLines (xwininfo.readAllProcessOutput()))
        if (line.trim().startsWith ("0x"))
            windows.add (line.trim());
    return windows;
}

void runMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The top-level windows once the window manager has caught up (two looks 150 ms apart agree). */
juce::StringArray settledTopLevelWindows()
{
    auto last = xWindows (false);
    for (int tries = 0; tries < 20; ++tries)
    {
        runMessages (150);
        auto now = xWindows (false);
        if (now == last)
            return now;
        last = std::move (now);
    }
    return last;
}
} // namespace

TEST (HostedEditor, OpeningAndClosingItOverAnEmptyWorkspaceLeavesNoWindowBehind)
{
    ScopedHome home; // no pack in its music folder
    zem::test::ScopedPackFolder pack; // an empty workspace: the editor offers the pack
    auto plugin = zem::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray closed; // the windows once the first editor has gone (the plug-in's GUI is set up by then)
    for (int opening = 0; opening < 4; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, true);
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
        runMessages (400); // the posted offer runs

        // The host's window and nothing of the plug-in's own.
        const auto open = settledTopLevelWindows();
        if (! closed.isEmpty())
            EXPECT_EQ (open.size(), closed.size() + 1) << open.joinIntoString ("\n");
        const auto tree = xWindows (true).joinIntoString ("\n");
        EXPECT_FALSE (tree.contains ("ZEM Sprigpack 1")) << "the offer is inside the editor:\n" << tree;

        window->clearContentComponent();
        editor.reset();
        window.reset();
        const auto left = settledTopLevelWindows();
        if (closed.isEmpty())
            closed = left;
        else
            EXPECT_EQ (left.size(), closed.size()) << "closing the editor leaves nothing behind:\n" << left.joinIntoString ("\n");
    }
}