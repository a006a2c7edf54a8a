// The built bundle's editor in a window of our own host on the (virtual)
// desktop: it opens with the main view's shape and keeps it, within its
// limits, whatever size the host asks for; and the editor built here, whose
// tips show inside it.
#include "PluginTestHost.h"

#include "plugin/DrumPluginEditor.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "ui/RingKnob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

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
TEST (PluginEditorTips, ATipShowsInsideTheScaledEditorBesideTheControlItNames)
{
    using zem::tovens::DrumPluginEditor;
    using zem::tovens::ZemTovensAudioProcessor;
    ScopedHome home;
    zem::test::ScopedPackFolder pack;
    {
        // A sound in the workspace, so no pack offer lies over the view.
        (void) pack.folder().createDirectory();
        juce::AudioBuffer<float> click (1, 2400);
        click.clear();
        click.setSample (0, 0, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (pack.folder().getChildFile ("Click.wav")), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (click, 0, click.getNumSamples());
    }
    ZemTovensAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<DrumPluginEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, true);
    window->setContentNonOwned (editor, true);
    editor->setSize (1080, 699); // the view drawn at three quarters
    window->setVisible (true);
    runMessages (400);

    // The plug-in's Swing knob (its host gives the tempo), hovered as the windowing system reports it.
    juce::Component* swing = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* k = dynamic_cast<zem::ui::RingKnob*> (child); k != nullptr && k->getLabel() == "Swing" && k->isShowing())
                swing = k;
            find (*child);
        }
    };
    find (editor->getView());
    ASSERT_NE (swing, nullptr);
    auto& tips = editor->getTooltipWindow();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (swing, swing->getLocalBounds().getCentre()).toFloat();
    // The real pointer goes there too, so no move of it elsewhere takes the hover away.
    juce::Desktop::setMousePosition (swing->localPointToGlobal (swing->getLocalBounds().getCentre()));
    for (int waited = 0; waited < 6000 && ! tips.isVisible(); waited += 50)
    {
        if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != swing)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        runMessages (50);
    }
    ASSERT_TRUE (tips.isVisible()) << "no tip over the Swing knob";
    EXPECT_EQ (tips.getParentComponent(), editor);
    const auto knobInEditor = editor->getLocalArea (swing, swing->getLocalBounds());
    EXPECT_FALSE (tips.getBounds().intersects (knobInEditor)) << tips.getBounds().toString() << " over " << knobInEditor.toString();
    EXPECT_TRUE (editor->getLocalBounds().contains (tips.getBounds()));
    EXPECT_LE (std::abs (tips.getY() - knobInEditor.getBottom()), 8) << "just below the knob";

    window->clearContentComponent();
    made.reset();
    window.reset();
}
