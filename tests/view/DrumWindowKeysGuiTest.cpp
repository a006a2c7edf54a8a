// Backspace and Delete on a real window: while the sample library holds the
// keyboard focus (typing in its search box) they never clear a pad, even when
// the stand-alone window forwards the key to the view.

#include "WindowTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zem::tovens
{
struct KeysTestAccess
{
    static zem::ui::SampleLibrary& library (DrumWindow& w) { return w.parts().library.library; }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace

class DrumWindowKeysGuiTest : public WindowTest
{
};

TEST_F (DrumWindowKeysGuiTest, BackspaceInTheLibrarySearchBoxNeverClearsAPad)
{
    {
        const auto file = home.getChildFile ("pack").getChildFile ("kick.wav");
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, 480);
    }
    FakeHost h (true);
    auto w = makeWindow (h);
    ASSERT_TRUE (w->viewState().padPaths[0].isNotEmpty());
    w->showPage (DrumWindow::Page::library);
    w->addToDesktop (0);
    w->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { w->toFront (true); return w->getPeer() != nullptr && w->getPeer()->isFocused(); }));

    auto& search = KeysTestAccess::library (*w).getSearchBox();
    ASSERT_TRUE (pumpUntil ([&] { search.grabKeyboardFocus(); return search.hasKeyboardFocus (false); }));
    search.setText ("kic", juce::dontSendNotification);
    search.moveCaretToEnd();

    // Through the window: the search box edits its text.
    const juce::KeyPress backspace (juce::KeyPress::backspaceKey);
    EXPECT_TRUE (w->getPeer()->handleKeyPress (backspace));
    EXPECT_EQ (search.getText(), "ki");
    EXPECT_TRUE (w->viewState().padPaths[0].isNotEmpty());

    // Forwarded to the view as the stand-alone window does: not a pad command.
    EXPECT_FALSE (w->keyPressed (backspace));
    EXPECT_FALSE (w->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (w->viewState().padPaths[0].isNotEmpty());

    // With the focus on the view itself the same key clears the selected pad.
    ASSERT_TRUE (pumpUntil ([&] { w->grabKeyboardFocus(); return w->hasKeyboardFocus (false); }));
    EXPECT_TRUE (w->keyPressed (backspace));
    EXPECT_TRUE (w->viewState().padPaths[0].isEmpty());
    w->removeFromDesktop();
}
