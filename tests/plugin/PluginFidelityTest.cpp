// What the user made in the plug-in survives what hosts do all the time:
// opening and closing the editor, saving the state and restoring it into a
// new instance. Driven as a host would: the processor with its editor (the
// headless main view), and the built bundle through JUCE's VST3 hosting.
#include "PluginTestHost.h"

#include "engine/DrumEngine.h"
#include "plugin/DrumPluginEditor.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "ui/RingKnob.h"
#include "view/DrumPadWidget.h"
#include "view/DrumWindow.h"

#include <gtest/gtest.h>

#include <functional>

using zem::test::findInTree;
using zem::tovens::DrumWindow;
using zem::tovens::ZemTovensAudioProcessor;

namespace
{
/** An open editor of the processor and the main view inside it. */
struct OpenEditor
{
    // Opens the editor and looks up the main view inside it. The view stays null when either cast
    // fails, which tests can assert. Leaving the scope closes the editor, as a host would.
    explicit OpenEditor (ZemTovensAudioProcessor& p) : editor (p.createEditorIfNeeded())
    {
        auto* plugin = dynamic_cast<zem::tovens::DrumPluginEditor*> (editor.get());
        view = plugin != nullptr ? dynamic_cast<DrumWindow*> (&plugin->getView()) : nullptr;
    }

    // Finds a control by the text a user sees, anywhere below the view, and names that text in the
    // failure.
    juce::Button& button (const juce::String& text)
    {
        auto* b = findInTree<juce::Button> (*view, [&] (juce::Button& c) { return c.getButtonText() == text; });
        EXPECT_NE (b, nullptr) << text;
        return *b;
    }
    zem::ui::RingKnob& knob (const juce::String& label)
    {
        auto* k = findInTree<zem::ui::RingKnob> (*view, [&] (zem::ui::RingKnob& c) { return c.getLabel() == label; });
        EXPECT_NE (k, nullptr) << label;
        return *k;
    }
    DrumPadWidget& grid()
    {
        // The predicate accepts everything, so the type alone decides and the first pad grid found
        // is returned.
        auto* g = findInTree<DrumPadWidget> (*view, [] (DrumPadWidget&) { return true; });
        EXPECT_NE (g, nullptr);
        return *g;
    }
    /** A click on a pad (it is selected), then Delete. */
    void deletePad (int pad)
    {
        // Selecting comes first because the key press itself names no pad. Both calls go straight
        // to the handlers, so no mouse or keyboard focus is needed.
        grid().onPadSelected (pad);
        view->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Points into the component owned by editor and is valid only as long as that lives.
    DrumWindow* view = nullptr;
};

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Two seconds of the host playing from its start: the left channel. */
std::vector<float> renderPlaying (juce::AudioProcessor& p) { return zem::test::renderFromStart (p); }

// Puts four short sounds in the pack folder before each test body runs. A processor fills its pads
// from that folder when it is built, so the files must exist first.
struct PluginFidelity : ::testing::Test
{
    zem::test::ScopedPackFolder pack;
    void SetUp() override
    {
        for (const auto* name : { "a kick.wav", "b.wav", "c.wav", "d.wav" })
            ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile (name), 0.2, 48000.0));
    }
};
} // namespace

// Empties pads in the editor, then checks that neither reopening the editor nor restoring the
// state elsewhere brings the default kit back. The engine and the grid are checked separately,
// since each could be wrong alone.
TEST_F (PluginFidelity, EmptiedPadsStayEmptyThroughEditorsAndRestores)
{
    ZemTovensAudioProcessor p;
    auto& engine = *p.getEngine();
    // The default kit fills pads 0 to 3 before any editor exists; without this the emptiness
    // checks would prove nothing.
    for (int pad = 0; pad < 4; ++pad)
        ASSERT_TRUE (engine.padHasSample (pad)) << pad;

    {
        OpenEditor open (p);
        ASSERT_NE (open.view, nullptr);
        open.deletePad (1);
        open.deletePad (2);
    }
    // Checked after the editor is gone: the deletion has to be in the processor's engine. Pad 3
    // shows that its neighbours were left alone.
    EXPECT_FALSE (engine.padHasSample (1));
    EXPECT_FALSE (engine.padHasSample (2));
    EXPECT_TRUE (engine.padHasSample (3));

    // Opened again: nothing is filled back in, and the grid shows what plays.
    {
        OpenEditor open (p);
        EXPECT_FALSE (engine.padHasSample (1));
        EXPECT_FALSE (engine.padHasSample (2));
        EXPECT_FALSE (open.grid().pads[1].loaded);
        EXPECT_FALSE (open.grid().pads[2].loaded);
        EXPECT_TRUE (open.grid().pads[3].loaded);
        // The grid shows the file name without its extension.
        EXPECT_EQ (open.grid().pads[3].name, "d");
    }

    // A host reopening its project: a new instance (with its own default kit) restores the state.
    const auto saved = stateOf (p);
    ZemTovensAudioProcessor q;
    // The new instance already has a sound on pad 1, so restoring must actively empty the pad and
    // not merely load the files that the state names.
    ASSERT_TRUE (q.getEngine()->padHasSample (1));
    q.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FALSE (q.getEngine()->padHasSample (1));
    EXPECT_FALSE (q.getEngine()->padHasSample (2));
    EXPECT_TRUE (q.getEngine()->padHasSample (3));
    {
        OpenEditor open (q);
        EXPECT_FALSE (q.getEngine()->padHasSample (1));
        EXPECT_FALSE (open.grid().pads[2].loaded);
    }

    // "Clear Grid" the same way.
    {
        OpenEditor open (q);
        // Called directly as a click would. The view is closed and another opened before the pads
        // are checked, so a refill on opening would show.
        open.button ("Clear Grid").onClick();
    }
    {
        OpenEditor open (q);
        for (int pad = 0; pad < 16; ++pad)
            EXPECT_FALSE (q.getEngine()->padHasSample (pad)) << pad;
    }
    const auto cleared = stateOf (q);
    ZemTovensAudioProcessor r;
    r.setStateInformation (cleared.getData(), static_cast<int> (cleared.getSize()));
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_FALSE (r.getEngine()->padHasSample (pad)) << pad;
    // 190 blocks of 512 make 97280 samples, about two seconds at 48000. The exact comparison
    // demands that length and a zero in each sample.
    EXPECT_EQ (renderPlaying (r), std::vector<float> (190 * 512, 0.0f)) << "nothing sounds";
}

// Compares an instance whose editor was never opened with one opened and closed and one left open.
// The renders must match sample for sample, so even a tiny change of gain would show.
TEST_F (PluginFidelity, OpeningTheEditorChangesNoSample)
{
    ZemTovensAudioProcessor untouched;
    ZemTovensAudioProcessor opened;
    {
        OpenEditor open (opened);
        ASSERT_NE (open.view, nullptr);
        // The knob runs in percent: 75 stands for the engine's gain of 0.75 below.
        EXPECT_EQ (open.knob ("Volume").getValue(), 75.0);
        for (int pad = 0; pad < 4; ++pad)
            EXPECT_TRUE (open.grid().pads[(size_t) pad].loaded) << pad;
    }
    EXPECT_EQ (opened.getEngine()->getMasterGain(), 0.75f);
    EXPECT_EQ (opened.getEngine()->padSettings (0).gain, untouched.getEngine()->padSettings (0).gain);
    // 10 to the power -6 / 20 is 0.5011872.
    EXPECT_FLOAT_EQ (untouched.getEngine()->padSettings (0).gain, 0.5011872f) << "-6 dB, as the view loads a pad";

    const auto reference = renderPlaying (untouched);
    // Two silent renders would also be equal, so the reference has to contain sound.
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);
    EXPECT_EQ (renderPlaying (opened), reference);

    // And with the editor open while the host plays.
    ZemTovensAudioProcessor showing;
    // Declared after its processor, so the editor is closed before the processor is destroyed.
    OpenEditor open (showing);
    EXPECT_EQ (renderPlaying (showing), reference);
}

// Follows one volume setting from the knob to the engine, into a reopened editor, through a saved
// state and finally into the sound.
TEST_F (PluginFidelity, TheVolumeIsPartOfTheState)
{
    ZemTovensAudioProcessor p;
    {
        OpenEditor open (p);
        // The true asks for notification; the check of the engine's gain below depends on the
        // change being passed on.
        open.knob ("Volume").setValue (40.0, true);
    }
    EXPECT_FLOAT_EQ (p.getEngine()->getMasterGain(), 0.4f);
    {
        OpenEditor open (p);
        EXPECT_EQ (open.knob ("Volume").getValue(), 40.0) << "reopening shows the volume and keeps it";
    }
    EXPECT_FLOAT_EQ (p.getEngine()->getMasterGain(), 0.4f);

    const auto saved = stateOf (p);
    ZemTovensAudioProcessor q;
    q.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // An exact comparison: saving and restoring must bring back the very same float, or the two
    // instances would render different samples.
    EXPECT_EQ (q.getEngine()->getMasterGain(), p.getEngine()->getMasterGain());
    {
        OpenEditor open (q);
        EXPECT_EQ (open.knob ("Volume").getValue(), 40.0);
    }
    // Restored from the same state but never opened, so a difference from q could only come from
    // q's editor.
    ZemTovensAudioProcessor withoutEditor;
    withoutEditor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto reference = renderPlaying (withoutEditor);
    EXPECT_EQ (renderPlaying (q), reference) << "the same blocks whether or not an editor was opened";

    // And quieter than the default volume, by the ratio of the gains.
    ZemTovensAudioProcessor fresh;
    const auto loud = renderPlaying (fresh);
    const auto peak = [] (const std::vector<float>& v) { return *std::max_element (v.begin(), v.end()); };
    // The gains 0.4 and 0.75 give a ratio of about 0.533. The margin of 0.05 allows for peaks that
    // do not follow the gain exactly.
    EXPECT_NEAR (peak (reference) / peak (loud), 0.4 / 0.75, 0.05);
}

// Repeats the editor check on the built bundle, then edits a saved state by hand and restores it
// there.
TEST_F (PluginFidelity, TheHostedBundleRendersTheSameWithOrWithoutItsEditorOpened)
{
    auto untouched = zem::test::loadPlugin (48000.0, 512);
    auto opened = zem::test::loadPlugin (48000.0, 512);
    ASSERT_NE (untouched, nullptr);
    ASSERT_NE (opened, nullptr);
    {
        // Opened and closed at once: the braces destroy the editor before anything is rendered.
        std::unique_ptr<juce::AudioProcessorEditor> editor (opened->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }
    const auto reference = renderPlaying (*untouched);
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);
    EXPECT_EQ (renderPlaying (*opened), reference);

    // The emptied pad of a saved state stays empty in the bundle, editor or not.
    juce::MemoryBlock hostState;
    untouched->getStateInformation (hostState);
    // The hosting side wraps the plug-in's own chunk in its container, so the chunk is taken out
    // before it can be read as text.
    auto text = zem::test::chunkText (zem::test::componentChunk (hostState));
    // If this line were missing, the replacement below would change nothing and the test would
    // prove nothing.
    ASSERT_TRUE (text.contains ("\n0=a kick.wav\n")) << text;
    // The leading line break ties the match to the start of a line, so the line for pad 10 cannot
    // be hit.
    text = text.replace ("\n0=a kick.wav\n", "\n0=\n");
    juce::MemoryBlock chunk (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Only the component's part is exchanged, so the host gets back a container of the form it
    // saved.
    const auto edited = zem::test::withComponentChunk (hostState, chunk);
    opened->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (opened->createEditorIfNeeded());
    }
    juce::MemoryBlock after;
    opened->getStateInformation (after);
    // Both lines are searched as one piece: pad 0 is still empty, and pad 1 right after it kept
    // its file.
    EXPECT_TRUE (zem::test::chunkText (zem::test::componentChunk (after)).contains ("\n0=\n1=b.wav\n"));
}

namespace
{
/** The processor's state with its pad lines replaced (the host keeps the rest). */
juce::String withPadLines (const juce::String& chunk, const juce::String& lines)
{
    // The true keeps the marker line in the head, so the new pad lines follow it directly.
    const auto head = chunk.upToFirstOccurrenceOf ("==ZEM-SAMPLES==\n", true, false);
    // Skips to pad 15's line, then past its line break, leaving what follows the pads. The lines
    // passed in must therefore cover pads 0 to 15 and end with a line break of their own.
    const auto settings = chunk.fromFirstOccurrenceOf ("\n15=", false, false).fromFirstOccurrenceOf ("\n", false, false);
    return head + lines + settings;
}

juce::MemoryBlock blockOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }
} // namespace

// First pins down the names the default kit is saved under, then rewrites the pad lines in Windows
// form and restores them in the bundle and directly in a processor.
TEST (PluginSampleNames, AnyCaseExtensionsAndWindowsMadePathsLoadAsInKits)
{
    zem::test::ScopedPackFolder pack;
    const auto& dir = pack.folder();
    // Each sound has its own length, so a sample count later tells which file a pad loaded.
    const std::pair<const char*, double> sounds[] { { "KICK.WAV", 0.1 }, { "Snare.Wav", 0.2 }, { "Hats/hat.wav", 0.3 }, { "CLAP.WAV", 0.4 } };
    for (const auto& [name, seconds] : sounds)
        ASSERT_TRUE (zem::test::writeWav (dir.getChildFile (name), seconds));

    // The default kit, as the view's scan orders it: the kick first, then byte order.
    auto hosted = zem::test::loadPlugin();
    ASSERT_NE (hosted, nullptr);
    juce::MemoryBlock hostState;
    hosted->getStateInformation (hostState);
    const auto text = zem::test::chunkText (zem::test::componentChunk (hostState));
    // Hats/hat.wav is expected after the files at the top of the folder, and pad 4 is empty
    // because there are only four sounds.
    EXPECT_TRUE (text.contains ("\n==ZEM-SAMPLES==\n0=KICK.WAV\n1=CLAP.WAV\n2=Snare.Wav\n3=Hats/hat.wav\n4=\n")) << text;

    // A state saved on Windows: "\" separators and a full path of that machine.
    const auto windows = withPadLines (text, "0=Hats\\hat.wav\n1=C:\\Users\\me\\Drums\\CLAP.WAV\n2=\n3=D:\\gone\\nowhere.wav\n"
                                             "4=\n5=\n6=\n7=\n8=\n9=\n10=\n11=\n12=\n13=\n14=\n15=\n");
    auto other = zem::test::loadPlugin();
    ASSERT_NE (other, nullptr);
    const auto state = zem::test::withComponentChunk (hostState, blockOf (windows));
    other->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock after;
    other->getStateInformation (after);
    // Saving again shows what restoring made of the names: pad 0 now has a forward slash, and pad
    // 1's full path has become the name inside the pack.
    EXPECT_TRUE (zem::test::chunkText (zem::test::componentChunk (after))
                     .contains ("\n==ZEM-SAMPLES==\n0=Hats/hat.wav\n1=CLAP.WAV\n2=\n3=D:\\gone\\nowhere.wav\n4=\n"))
        << "found as kits find them; a path naming nothing here is kept as it came";

    // The processor takes the text itself as its state, without the container a VST3 host puts
    // around it.
    ZemTovensAudioProcessor direct;
    direct.setStateInformation (windows.toRawUTF8(), static_cast<int> (windows.getNumBytesAsUTF8()));
    // 0.3 seconds at 44100 are 13230 samples, the length of Hats/hat.wav; pad 1 below has the
    // 17640 of CLAP.WAV.
    EXPECT_EQ (direct.getEngine()->padSample (0).size(), static_cast<std::size_t> (0.3 * 44100));
    EXPECT_EQ (direct.getEngine()->padSample (1).size(), static_cast<std::size_t> (0.4 * 44100));
    EXPECT_FALSE (direct.getEngine()->padHasSample (2));
    EXPECT_FALSE (direct.getEngine()->padHasSample (3)) << "not the sound the pad had before";
}

// Two folders hold a kick.wav, 0.1 and 0.3 seconds long, so the length shows which was loaded. The
// state must lead to the file of the folder it was saved with, or to an empty pad.
TEST (PluginSampleNames, AStateFindsTheFilesOfItsWorkspaceOrLeavesThePadEmpty)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.1));
    const juce::TemporaryFile chosenDir;
    const auto chosen = chosenDir.getFile();
    ASSERT_TRUE (zem::test::writeWav (chosen.getChildFile ("kick.wav"), 0.3));

    // What the editor's view does after the user picked another workspace and loaded its kick.
    ZemTovensAudioProcessor a;
    a.setWorkspaceFolder (chosen);
    // Loading takes the full file while the stored path is relative to the workspace, so the two
    // are set by separate calls.
    ASSERT_TRUE (a.loadPadSample (0, chosen.getChildFile ("kick.wav")));
    a.setPadPath (0, "kick.wav");
    EXPECT_EQ (a.getPadPath (0), "kick.wav");
    const auto saved = stateOf (a);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()), static_cast<int> (saved.getSize()));
    EXPECT_TRUE (text.contains ("\n0=kick.wav\n")) << text;
    // A relative name alone would fit either folder; this line of the state says which one is
    // meant.
    EXPECT_TRUE (text.contains ("\nworkspace: " + chosen.getFullPathName() + "\n")) << text;

    // Another instance, on the default pack that has a kick.wav of its own.
    ZemTovensAudioProcessor b;
    b.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // This instance was never told of the chosen folder and can know it only from the state. The
    // default pack's kick would give 4410 samples, not 13230.
    EXPECT_EQ (b.getEngine()->padSample (0).size(), static_cast<std::size_t> (0.3 * 44100)) << "the chosen workspace's kick";
    EXPECT_EQ (b.getPadPath (0), chosen.getChildFile ("kick.wav").getFullPathName()) << "outside its own workspace: the full path";

    // Gone: the pad is empty, keeps naming the file, and the editor says so.
    ASSERT_TRUE (chosen.getChildFile ("kick.wav").deleteFile());
    ZemTovensAudioProcessor c;
    // The pad starts with the pack's kick, so finding it empty later shows that restoring cleared
    // it.
    ASSERT_TRUE (c.getEngine()->padHasSample (0));
    c.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FALSE (c.getEngine()->padHasSample (0)) << "never the pack's kick.wav";
    EXPECT_EQ (c.getPadPath (0), chosen.getChildFile ("kick.wav").getFullPathName());

    OpenEditor open (c);
    std::vector<juce::String> messages;
    // Set before the message loop runs, so that a message posted while the editor opened reaches
    // this list.
    open.view->setMessageFunction ([&] (const juce::String& title, const juce::String& message) { messages.push_back (title + ": " + message); });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // One message and no more, although both the restore and the opening of the editor come before
    // it.
    ASSERT_EQ (messages.size(), 1u);
    // Messages count pads from 1, so index 0 is shown as pad 1.
    EXPECT_TRUE (messages[0].startsWith ("Some Samples Were Not Loaded: Pad 1: sample \"")) << messages[0];
    EXPECT_TRUE (messages[0].contains ("kick.wav")) << messages[0];
    EXPECT_FALSE (open.grid().pads[0].loaded);
    // The name comes from the path the pad kept, so the grid still tells which sound is missing
    // while loaded is false.
    EXPECT_EQ (open.grid().pads[0].name, "kick");
}
