// The main view's document commands: the choosers they ask, the files they
// write and read back through the window, the kit-load card and the loop
// export started from its card.

#include "DocumentsTestAccess.h"
#include "WindowTestSupport.h"

#include "documents/KitDocument.h"
#include "documents/LoopExportDriver.h"
#include "documents/ViewServices.h"
#include "tests/support/Pictures.h"
#include "ui/ValueEntry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = DrumWindowDocumentsAccess;
using Mode = DrumWindow::FileRequest::Mode;

namespace
{

// Writes a mono 16-bit, 48 kHz file whose samples alternate between +level and -level, so sample 0
// is +level and the frame count tells one file from another. The default of 2400 frames is 50 ms.
// Tests read both back from the engine to prove which file a pad plays.
void writeTestWav (const juce::File& file, float level, int frames = 2400)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, (i % 2 == 0 ? level : -level));
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed, so the file is
    // whole once this function has returned and not before.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    // A fatal assertion leaves just this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

// Adds a pack of sounds and scripted answers to the window fixture. A test queues one answer for
// each command that is about to ask, runs the command, then reads what was asked and shown.
class DrumWindowDocumentsTest : public WindowTest
{
protected:
    juce::File pack() const { return home.getChildFile ("pack"); }

    /** A stand-alone view on a pack of three sounds, choosers and messages scripted. */
    std::unique_ptr<DrumWindow> open (FakeHost& h)
    {
        // The sounds are on disk before the window is made, because a new view fills its pads from
        // the pack. They are s0.wav, s1.wav and s2.wav at levels 0.1, 0.2 and 0.3, all of the same
        // length.
        for (int i = 0; i < 3; ++i)
            writeTestWav (pack().getChildFile ("s" + juce::String (i) + ".wav"), 0.1f * (float) (i + 1));
        auto w = makeWindow (h);
        w->setFileChooser (chooser.function());
        w->setMessageFunction (shown.function());
        Access::settleTicks (*w) = 0;
        return w;
    }

    // With no answer queued, a request counts as cancelled. With holdAnswers set, the reply
    // callback waits in pending for the test to call. Both recorders belong to the fixture, so
    // they outlive the windows opened inside a test body.
    ScriptedChooser chooser;
    ShownMessages shown;
};

} // namespace

// Runs the eight commands with no answer queued. One pass so proves two things: what each asks
// for, and that a cancelled chooser leaves the state, the disk and the message list as they were.
TEST_F (DrumWindowDocumentsTest, EachCommandAsksItsChooserInTheWorkspace)
{
    struct Case
    {
        const char* name;
        void (*command) (DrumWindow&);
        Mode mode;
        const char* title;
        const char* pattern;
    };
    const Case cases[] {
        { "save project", Access::saveProject, Mode::save, "Save project", "*.zdrums" },
        { "save rhythm", Access::saveRhythm, Mode::save, "Save rhythm", "*.zrythm" },
        { "load project", Access::loadProject, Mode::open, "Load project", "*.zdrums" },
        { "load rhythm", Access::loadRhythm, Mode::open, "Load rhythm", "*.zrythm" },
        { "save kit", Access::saveKit, Mode::save, "Save kit", "*.zkit" },
        { "load kit", Access::loadKit, Mode::open, "Load kit", "*.zkit" },
        { "save rings preset", Access::saveRingsPreset, Mode::save, "Save rings preset", "*.zrings" },
        { "load rings preset", Access::loadRingsPreset, Mode::open, "Load rings preset", "*.zrings" },
    };

    FakeHost h (true);
    auto w = open (h);
    ASSERT_TRUE (w->viewState().workspaceFolder.isDirectory());
    // The whole state as text, taken before the first command, so that a single comparison after
    // the loop covers a change made by any of them.
    const auto before = Access::stateText (*w);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared per case, so that the count of one and front() below speak of this command
        // alone.
        chooser.requests.clear();
        c.command (*w); // answered with no file: cancelled
        // Fatal, because front() on an empty list would be undefined.
        ASSERT_EQ (chooser.requests.size(), 1u);
        const auto& r = chooser.requests.front();
        EXPECT_EQ (r.mode, c.mode);
        EXPECT_EQ (r.title, c.title);
        // Opening lists the files in any letter case of their extension.
        EXPECT_EQ (r.pattern, c.mode == Mode::open ? DrumWindow::anyCasePattern (c.pattern) : juce::String (c.pattern));
        EXPECT_EQ (r.start, w->viewState().workspaceFolder);
    }

    EXPECT_TRUE (shown.messages.empty());
    EXPECT_TRUE (Access::stateText (*w) == before);
    // The pattern matches all four document extensions but not the pack's own .wav files.
    EXPECT_EQ (pack().findChildFiles (juce::File::findFiles, false, "*.z*").size(), 0);
    // The backdrop does not exist until a kit has been picked, so a null pointer here shows that
    // the cancelled "load kit" got no further than the chooser.
    EXPECT_EQ (Access::kitLoadBackdrop (*w), nullptr);
}

// The extension of the document replaces a foreign one and is added where none was typed:
// "Day.txt" becomes "Day.zkit", "Night" becomes "Night.zkit", and "Song2.zdrums" stays as it is.
TEST_F (DrumWindowDocumentsTest, SavedNamesGetTheDocumentsExtension)
{
    struct Case
    {
        void (*command) (DrumWindow&);
        const char* typed;
        const char* written;
        // False for the rhythm, the one document here that is written as text of several lines
        // instead of JSON.
        bool oneLineJson;
    };
    const Case cases[] {
        { Access::saveKit, "Night", "Night.zkit", true },
        { Access::saveKit, "Day.txt", "Day.zkit", true },
        { Access::saveProject, "Song", "Song.zdrums", true },
        { Access::saveProject, "Song2.zdrums", "Song2.zdrums", true },
        { Access::saveRingsPreset, "Wide.json", "Wide.zrings", true },
        { Access::saveRhythm, "Groove", "Groove.zrythm", false },
    };

    FakeHost h (true);
    auto w = open (h);
    const auto out = home.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        chooser.answers.push_back (out.getChildFile (c.typed));
        c.command (*w);
        const auto file = out.getChildFile (c.written);
        ASSERT_TRUE (file.existsAsFile());
        // Fails when a file stands under the typed name as well as the written one. The second
        // half of the condition lets "Song2.zdrums" pass, where both names are the same.
        EXPECT_FALSE (out.getChildFile (c.typed).existsAsFile() && juce::String (c.typed) != c.written);

        const auto text = file.loadFileAsString();
        if (c.oneLineJson)
        {
            EXPECT_FALSE (text.containsChar ('\n'));
            // Text that does not parse gives a void var, whose getDynamicObject() is null, so this
            // line rejects broken JSON as well as JSON that is no object.
            EXPECT_NE (juce::JSON::parse (text).getDynamicObject(), nullptr);
        }
        else
        {
            // A rhythm file is known by this marker in its text, and its lines end in CR LF on
            // whatever platform the test runs.
            EXPECT_TRUE (text.contains ("zem-ring-instrument"));
            EXPECT_TRUE (text.contains ("\r\n"));
        }
    }
    EXPECT_TRUE (shown.messages.empty());
    // No temporary file of the safe writes stays behind.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), (int) std::size (cases));
}

// Saves a state with marked values, moves every one of them away, loads the project and expects
// the marks back. It does so once with the plain file and once with the same JSON inside other
// text.
TEST_F (DrumWindowDocumentsTest, AProjectRoundTripsThroughTheWindow)
{
    FakeHost h (true);
    auto w = open (h);
    ASSERT_TRUE (h.engine.padHasSample (1));
    auto& state = Access::state (*w);
    // Kept now because clearPad() below empties the pad before the load has to restore this path.
    const auto padOnePath = state.padPaths[1];

    h.ringModel.bpm = 97.0;
    h.ringModel.rings[1].n = 11;
    state.sends[2] = { 0.3f, 0.6f };
    // The masks in the view state are the source, and applyRingPadRouting() carries them into the
    // rings of the model. Setting a mask without that call would leave the two apart. 0x0003 has
    // bits 0 and 1 set.
    state.ringPadMasks[0] = 0x0003;
    applyRingPadRouting (Access::documents (*w));
    const auto saved = home.getChildFile ("song.zdrums");
    chooser.answers.push_back (saved);
    Access::saveProject (*w);
    ASSERT_TRUE (saved.existsAsFile());

    // Text around the object (a mail signature, a shell prompt) does not matter.
    const auto wrapped = home.getChildFile ("wrapped.zdrums");
    ASSERT_TRUE (wrapped.replaceWithText ("Saved by a friend:\n" + saved.loadFileAsString() + "\n-- sent from the studio"));

    for (const auto& file : { saved, wrapped })
    {
        SCOPED_TRACE (file.getFileName());
        // Runs at the start of both passes. Without it the second file would find the values the
        // first one had restored, and would pass even if its load did nothing.
        h.ringModel.bpm = 150.0;
        h.ringModel.rings[1].n = 5;
        state.sends[2] = { 0.0f, 0.0f };
        state.ringPadMasks[0] = 0;
        clearPad (Access::documents (*w), 1);
        ASSERT_FALSE (h.engine.padHasSample (1));

        chooser.answers.push_back (file);
        Access::loadProject (*w);
        EXPECT_EQ (h.ringModel.bpm, 97.0);
        EXPECT_EQ (h.ringModel.rings[1].n, 11);
        EXPECT_FLOAT_EQ (state.sends[2][1], 0.6f);
        EXPECT_EQ (state.ringPadMasks[0], 0x0003);
        // The load has to redo the routing too: the mask is back in the state and has also reached
        // the ring that plays it.
        EXPECT_EQ (h.ringModel.rings[0].pads, 0x0003u);
        EXPECT_EQ (state.padPaths[1], padOnePath);
        EXPECT_TRUE (h.engine.padHasSample (1));
        // Reports title and text of each message, which says more about a failed load than a bare
        // count would.
        for (const auto& m : shown.messages)
            ADD_FAILURE() << m.first << ": " << m.second;
        shown.messages.clear();
    }

    // A project load is one undo step.
    Access::commit (*w);
    ASSERT_TRUE (Access::history (*w).canUndo());
}

// A project has to find its sounds in the workspace it was saved with, even when the current pack
// has files of the same names. The lengths tell them apart: 1111 and 1313 frames in the chosen
// folder, 2400 in the pack.
TEST_F (DrumWindowDocumentsTest, AProjectPlaysTheFilesOfTheWorkspaceItWasMadeWith)
{
    // The chosen workspace has sounds named like the default pack's, but others.
    const auto chosen = home.getChildFile ("Chosen Drums");
    writeTestWav (chosen.getChildFile ("s0.wav"), 0.9f, 1111);
    // Lies in a subfolder, so the project must keep the path below the workspace and not just the
    // file name.
    writeTestWav (chosen.getChildFile ("Hats/s1.wav"), 0.8f, 1313);
    const auto project = home.getChildFile ("made elsewhere.zdrums");
    {
        // This host and view end with the block, so nothing but the project file carries the
        // chosen workspace over to the second view.
        FakeHost h (true);
        auto w = open (h);
        std::vector<juce::String> notes;
        // Answers the folder question of chooseWorkspace() with the chosen folder.
        w->setDialogs (std::make_unique<NotingDialogs> (notes, chosen));
        Access::chooseWorkspace (*w);
        ASSERT_EQ (h.engine.padSample (0).size(), 1111u);
        chooser.answers.push_back (project);
        Access::saveProject (*w);
        ASSERT_TRUE (project.existsAsFile());
    }

    // A restart: the view starts on the default pack again.
    FakeHost h (true);
    auto w = open (h);
    ASSERT_EQ (h.engine.padSample (0).size(), 2400u) << "the default pack's s0.wav";
    chooser.answers.push_back (project);
    Access::loadProject (*w);
    EXPECT_TRUE (shown.messages.empty());
    ASSERT_EQ (h.engine.padSample (0).size(), 1111u) << "the chosen workspace's s0.wav, not the pack's of that name";
    // A 16-bit sample is exact to about 0.00003, well inside the tolerance, while the pack's
    // s0.wav would give 0.1 here.
    EXPECT_NEAR (h.engine.padSample (0)[0], 0.9f, 1e-3f);
    ASSERT_EQ (h.engine.padSample (1).size(), 1313u);
    EXPECT_EQ (Access::state (*w).padPaths[1], chosen.getChildFile ("Hats/s1.wav").getFullPathName());

    // A file of it gone: its pad is empty and says so, never the pack's s1.wav.
    ASSERT_TRUE (chosen.getChildFile ("Hats/s1.wav").deleteFile());
    chooser.answers.push_back (project);
    Access::loadProject (*w);
    EXPECT_FALSE (h.engine.padHasSample (1));
    EXPECT_FALSE (Access::padGrid (*w).pads[1].loaded);
    EXPECT_EQ (Access::padGrid (*w).pads[1].name, "s1") << "named after the missing file";
    EXPECT_TRUE (h.engine.padHasSample (0));
    ASSERT_EQ (shown.messages.size(), 1u);
    EXPECT_EQ (shown.messages.front().first, "Some Samples Were Not Loaded");
    // Pads are counted from 1 in messages, so index 1 reads "Pad 2", and the file is named by its
    // path below the workspace.
    EXPECT_TRUE (shown.messages.front().second.contains ("Pad 2: sample \"Hats/s1.wav\" not found")) << shown.messages.front().second;
}

// Every failing command has to show one message under its own title and leave the state text equal
// to the one taken at the start.
TEST_F (DrumWindowDocumentsTest, FailuresAreShownAndChangeNothing)
{
    FakeHost h (true);
    auto w = open (h);
    const auto before = Access::stateText (*w);

    const auto notJson = home.getChildFile ("notes.zdrums");
    ASSERT_TRUE (notJson.replaceWithText ("just some words"));
    const auto arrayOnly = home.getChildFile ("list.zrings");
    // Valid JSON, but an array where a preset needs an object, so parsing succeeds and the refusal
    // has to come from the check after it.
    ASSERT_TRUE (arrayOnly.replaceWithText ("[1, 2, 3]"));
    const auto notRhythm = home.getChildFile ("other.zrythm");
    ASSERT_TRUE (notRhythm.replaceWithText ("{\"format\": \"something else\""));
    const auto existing = home.getChildFile ("keep.zkit");
    ASSERT_TRUE (existing.replaceWithText ("the old kit"));

    struct Case
    {
        void (*command) (DrumWindow&);
        juce::File answer;
        const char* title;
    };
    // The saves aim at a folder that does not exist. The loads cover a file that is no JSON, one
    // that is missing, JSON of the wrong kind and text of another format.
    const Case cases[] {
        { Access::saveProject, home.getChildFile ("no/such/folder/p.zdrums"), "Project Not Saved" },
        { Access::saveKit, home.getChildFile ("no/such/folder/k"), "Kit Not Saved" },
        { Access::saveRhythm, home.getChildFile ("no/such/folder/r"), "Rhythm Not Saved" },
        { Access::saveRingsPreset, home.getChildFile ("no/such/folder/x"), "Rings Preset Not Saved" },
        { Access::loadProject, notJson, "Project Not Loaded" },
        { Access::loadProject, home.getChildFile ("missing.zdrums"), "Project Not Loaded" },
        { Access::loadRingsPreset, arrayOnly, "Rings Preset Not Loaded" },
        { Access::loadRhythm, notRhythm, "Rhythm Not Loaded" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        shown.messages.clear();
        chooser.answers.push_back (c.answer);
        c.command (*w);
        ASSERT_EQ (shown.messages.size(), 1u);
        EXPECT_EQ (shown.messages.front().first, c.title);
        EXPECT_TRUE (shown.messages.front().second.isNotEmpty());
        EXPECT_TRUE (Access::stateText (*w) == before);
    }
    // A failed save must not create the missing folders on its way.
    EXPECT_FALSE (home.getChildFile ("no").exists());
    EXPECT_EQ (existing.loadFileAsString(), "the old kit");

    // A kit file that is no kit: the card opens, loading it says so and keeps the pads.
    chooser.answers.push_back (notJson);
    // Picking a file just opens the card with its path pending. Its content is judged when the
    // load button is pressed, so that is where the message is expected.
    Access::loadKit (*w);
    // Leaves the list to the load button alone, so that the count below is that of its click.
    shown.messages.clear();
    Access::kitLoadCard (*w).loadButton.onClick();
    ASSERT_EQ (shown.messages.size(), 1u);
    EXPECT_EQ (shown.messages.front().first, "Kit Not Loaded");
    EXPECT_TRUE (Access::stateText (*w) == before);
}

// Goes through all four settings of the card's two switches. The drum cells load in each of them;
// sends follow the first switch and ring routing the second.
TEST_F (DrumWindowDocumentsTest, TheKitCardLoadsOnlyTheChosenParts)
{
    struct Case
    {
        bool replaceMixer, ringAssignments;
    };
    const Case cases[] { { false, true }, { true, false }, { true, true }, { false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("replaceMixer ") + (c.replaceMixer ? "on" : "off") + ", ring assignments "
                      + (c.ringAssignments ? "on" : "off"));
        // A new host and view per case, so that one case's loaded kit cannot satisfy the next.
        // Deep.zkit stays in the pack between the cases and is saved anew over itself.
        FakeHost h (true);
        auto w = open (h);
        auto& state = Access::state (*w);

        // The kit: pad 1 holds s2.wav, sends and routing of its own.
        loadPadSample (Access::documents (*w), 1, pack().getChildFile ("s2.wav"));
        state.sends[1] = { 0.5f, 0.25f };
        state.ringPadMasks[2] = 0x000f;
        applyRingPadRouting (Access::documents (*w));
        chooser.answers.push_back (pack().getChildFile ("Deep"));
        Access::saveKit (*w);
        const auto kit = pack().getChildFile ("Deep.zkit");
        ASSERT_TRUE (kit.existsAsFile());

        // Away from the kit.
        loadPadSample (Access::documents (*w), 1, pack().getChildFile ("s0.wav"));
        state.sends[1] = { 0.0f, 0.0f };
        state.ringPadMasks[2] = 0x00f0;
        applyRingPadRouting (Access::documents (*w));

        chooser.answers.push_back (kit);
        Access::loadKit (*w);
        auto* backdrop = Access::kitLoadBackdrop (*w);
        ASSERT_NE (backdrop, nullptr);
        EXPECT_TRUE (backdrop->isVisible());
        auto& card = Access::kitLoadCard (*w);
        EXPECT_EQ (card.getKitName(), "Deep");
        EXPECT_EQ (card.getOptions(), (KitLoadOptions { false, true })); // reset on every opening
        EXPECT_EQ (Access::pendingKitPath (*w), kit.getFullPathName());

        // Set after the card has opened, because opening it puts the switches back to their
        // defaults.
        card.setOptions ({ c.replaceMixer, c.ringAssignments });
        card.loadButton.onClick();

        EXPECT_FALSE (backdrop->isVisible());
        EXPECT_EQ (state.padPaths[1], pack().getChildFile ("s2.wav").getFullPathName()); // drum cells always
        EXPECT_FLOAT_EQ (state.sends[1][0], c.replaceMixer ? 0.5f : 0.0f);
        EXPECT_EQ (state.ringPadMasks[2], c.ringAssignments ? 0x000f : 0x00f0);
        // The ring in the model must agree with the mask in the state whether the routing was
        // loaded or kept.
        EXPECT_EQ (h.ringModel.rings[2].pads, c.ringAssignments ? 0x000fu : 0x00f0u);
        // The current kit is held as the id of its box item, counted from 1. Deep is the only kit
        // in the pack, so both are 1.
        EXPECT_EQ (Access::currentKit (*w), 1);
        EXPECT_EQ (Access::kitBox (*w).getSelectedId(), 1);
        EXPECT_TRUE (shown.messages.empty());
    }
}

// The box shows the kit being considered, while the current kit is the one last loaded. Loading
// makes the two agree, and cancelling takes the box back to the current kit.
TEST_F (DrumWindowDocumentsTest, KitBoxAndChevronsOpenTheCardAndCancelKeepsTheLoadedKit)
{
    FakeHost h (true);
    auto w = open (h);
    for (const char* name : { "A", "B", "C" })
    {
        chooser.answers.push_back (pack().getChildFile (name));
        Access::saveKit (*w);
    }
    // The kits are listed by name, so A, B and C get the ids 1, 2 and 3, and index 1 is B.
    Access::refreshKitList (*w);
    auto& box = Access::kitBox (*w);
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (1), "B");

    // Choosing B in the box opens its card; loading makes it the current kit.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (Access::pendingKitPath (*w), pack().getChildFile ("B.zkit").getFullPathName());
    Access::kitLoadCard (*w).loadButton.onClick();
    EXPECT_EQ (Access::currentKit (*w), 2);

    // Picking B again from the box's menu opens its card again (the box sends no change).
    Access::kitLoadCard (*w).cancelButton.onClick();
    Access::kitLoadBackdrop (*w)->setVisible (false);
    // Runs the action attached to a menu item without changing the selection of the box. That is
    // the path that matters when the picked item is already selected, since a combo box reports no
    // change then.
    const auto pickFromMenu = [&box] (int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            if (it.getItem().itemID == id && it.getItem().action)
                it.getItem().action();
    };
    pickFromMenu (2);
    EXPECT_TRUE (Access::kitLoadBackdrop (*w)->isVisible());
    EXPECT_EQ (Access::pendingKitPath (*w), pack().getChildFile ("B.zkit").getFullPathName());
    Access::kitLoadCard (*w).cancelButton.onClick();
    EXPECT_EQ (box.getSelectedId(), 2);
    // The item's action acts only if its id is the selected one. Here the box is still at 2, so
    // the action of item 3 does nothing.
    pickFromMenu (3); // another kit: the box's change opens it, not the item
    EXPECT_FALSE (Access::kitLoadBackdrop (*w)->isVisible());

    // Next opens C; cancelling shows B again.
    Access::stepKit (*w, 1);
    EXPECT_EQ (Access::pendingKitPath (*w), pack().getChildFile ("C.zkit").getFullPathName());
    EXPECT_TRUE (Access::kitLoadBackdrop (*w)->isVisible());
    Access::kitLoadCard (*w).cancelButton.onClick();
    EXPECT_FALSE (Access::kitLoadBackdrop (*w)->isVisible());
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (Access::currentKit (*w), 2);

    struct Step
    {
        int selectedId, delta;
        const char* opens;
    };
    // With nothing selected, stepping back needs its own rule. Plain wrapping would start at index
    // -1, reach -2 and land on index 1 of 3, which is B, where the last kit C is expected.
    const Step steps[] {
        { 3, 1, "A" },  // next on the last wraps to the first
        { 1, -1, "C" }, // previous on the first wraps to the last
        { 0, 1, "A" },  // nothing selected: next picks the first
        { 0, -1, "C" }, // ... previous the last
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.opens);
        // Sets the starting point silently; a notification would open a card before the step. The
        // step counts from this selection and not from the current kit, which stays 2: counted
        // from there, the first row would open C.
        box.setSelectedId (s.selectedId, juce::dontSendNotification);
        Access::stepKit (*w, s.delta);
        EXPECT_EQ (Access::pendingKitPath (*w), pack().getChildFile (juce::String (s.opens) + ".zkit").getFullPathName());
        // The box names the kit as soon as its card opens, before anything is loaded.
        EXPECT_EQ (box.getText(), s.opens);
        Access::kitLoadCard (*w).cancelButton.onClick();
    }

    // A click on the backdrop itself cancels too.
    Access::stepKit (*w, 1);
    auto* backdrop = Access::kitLoadBackdrop (*w);
    const auto now = juce::Time::getCurrentTime();
    // The backdrop is given both as the component that gets the event and as the one it began on,
    // which makes this a click beside the card and not one on the card or its buttons.
    backdrop->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, backdrop, backdrop, now, {}, now, 1, false));
    EXPECT_FALSE (backdrop->isVisible());
}

// The preset box holds five built-ins with the ids 1 to 5, and the files of the workspace follow
// from id 6. Saving lists the new file at once, with no refresh call in between.
TEST_F (DrumWindowDocumentsTest, RingPresetFilesFollowTheBuiltInsAndRoundTrip)
{
    FakeHost h (true);
    auto w = open (h);
    h.ringModel.rings[3].n = 7;
    h.ringModel.rings[3].k = 2;
    chooser.answers.push_back (pack().getChildFile ("Seven"));
    Access::saveRingsPreset (*w);
    ASSERT_TRUE (pack().getChildFile ("Seven.zrings").existsAsFile());

    auto& box = Access::ringsPresetBox (*w);
    ASSERT_EQ (box.getNumItems(), 6);
    EXPECT_EQ (box.getItemText (0), "All 8");
    EXPECT_EQ (box.getItemText (4), "All Primes");
    EXPECT_EQ (box.getItemId (5), 6);
    EXPECT_EQ (box.getItemText (5), "Seven");

    // Moved off the saved 7, so that the load has something to bring back.
    h.ringModel.rings[3].n = 16;
    chooser.answers.push_back (pack().getChildFile ("Seven.zrings"));
    Access::loadRingsPreset (*w);
    EXPECT_EQ (h.ringModel.rings[3].n, 7);
    EXPECT_EQ (h.ringModel.rings[3].k, 2);
}

// Both boxes go by content: they name a preset or kit while the rings or pads equal it, and show
// nothing (id 0) otherwise. This has to hold after edits, undo, redo, a theme switch and a new
// listing.
TEST_F (DrumWindowDocumentsTest, BothBoxesNameOnlyWhatTheRingsAndPadsStillHold)
{
    FakeHost h (true);
    auto w = open (h);
    auto& presets = Access::ringsPresetBox (*w);
    auto& kits = Access::kitBox (*w);
    auto& rate = Access::centreRateStepper (*w);
    const auto switchTheme = [&w] { ASSERT_TRUE (w->keyPressed (juce::KeyPress (']'))); };
    const auto poll = [&w] { Access::commit (*w); }; // as the quarter-second poll does
    // Undo names what the state before held, redo the edit's none, and a theme switch keeps it.
    const auto undoRedoAndTheme = [&] (juce::ComboBox& box, const juce::String& named)
    {
        Access::undo (*w);
        EXPECT_EQ (box.getText(), named);
        Access::redo (*w);
        EXPECT_EQ (box.getSelectedId(), 0);
        switchTheme();
        EXPECT_EQ (box.getSelectedId(), 0);
    };
    ASSERT_TRUE (w->viewState().padPaths[0].isNotEmpty()) << "the pads start with the pack's sounds";

    // "Triple", then the centre rate it sets moved: to no preset's, then to "Doubles"'s.
    presets.setSelectedId (4, juce::sendNotificationSync);
    ASSERT_EQ (h.ringModel.centre.rate, 5);
    EXPECT_EQ (presets.getText(), "Triple");
    switchTheme();
    EXPECT_EQ (presets.getText(), "Triple");
    // Closes the undo step. Without a poll between them the rate changes could merge into one
    // step, and the undo calls below count on three states: rate 5, then 6, then 4.
    poll();
    rate.onChange (6);
    EXPECT_EQ (presets.getSelectedId(), 0) << "an edited preset is named no more";
    switchTheme();
    EXPECT_EQ (presets.getSelectedId(), 0);
    poll();
    // Nobody picks "Doubles" in the box; the name appears because the rings now match it.
    rate.onChange (4);
    EXPECT_EQ (presets.getText(), "Doubles") << "the rings are those of Doubles now";
    poll();

    // Undo and redo bring back what each state holds.
    Access::undo (*w);
    EXPECT_EQ (h.ringModel.centre.rate, 6);
    EXPECT_EQ (presets.getSelectedId(), 0);
    undoRedoAndTheme (presets, "Triple");

    // The kit saved as "My Kit" is named while the pads hold it.
    chooser.answers.push_back (pack().getChildFile ("My Kit"));
    Access::saveKit (*w);
    EXPECT_EQ (kits.getText(), "My Kit");
    switchTheme();
    EXPECT_EQ (kits.getText(), "My Kit");
    poll();
    // No poll follows before the undo, so undo also has to take back an edit that has not been
    // recorded yet.
    ASSERT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))); // clears the selected pad
    ASSERT_TRUE (w->viewState().padPaths[0].isEmpty());
    EXPECT_EQ (kits.getSelectedId(), 0) << "an emptied pad: the pads hold the kit no more";
    EXPECT_TRUE (selectedKitName (w->viewState()).isEmpty());
    undoRedoAndTheme (kits, "My Kit");

    // A second kit of these pads, then "My Kit" loaded over them: undoing the
    // load names the kit the pads hold again; listing the kits again keeps it named.
    chooser.answers.push_back (pack().getChildFile ("Empty First"));
    Access::saveKit (*w);
    EXPECT_EQ (kits.getText(), "Empty First");
    poll();
    ASSERT_EQ (kits.getNumItems(), 2);
    // The list is sorted by name, so "Empty First" has id 1 and "My Kit" id 2. Selecting it just
    // opens the card; the pads change with the button below.
    kits.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (Access::pendingKitPath (*w), pack().getChildFile ("My Kit.zkit").getFullPathName());
    Access::kitLoadCard (*w).loadButton.onClick();
    ASSERT_TRUE (w->viewState().padPaths[0].isNotEmpty());
    EXPECT_EQ (kits.getText(), "My Kit");
    Access::undo (*w);
    EXPECT_EQ (kits.getText(), "Empty First");
    // Builds the list again, which has to find the selection anew from what the pads hold.
    Access::refreshKitList (*w);
    EXPECT_EQ (kits.getText(), "Empty First");
    Access::redo (*w);
    EXPECT_EQ (kits.getText(), "My Kit");
}

namespace
{
/** Presses the question card's button with this text, as a click does. */
void press (PackOfferOverlay& card, const juce::String& text)
{
    // Stops at the first match and returns right after the click, because the click may dismiss
    // the card whose buttons are being walked. A text that no button has is a failure, so a
    // renamed button cannot pass unnoticed.
    for (int i = 0; i < card.getNumButtons(); ++i)
        if (auto* button = card.getButton (i); button->getButtonText() == text)
        {
            ASSERT_TRUE (button->onClick != nullptr);
            button->onClick();
            return;
        }
    ADD_FAILURE() << "no button " << text;
}
} // namespace

// The view compares the current state with the last one started with, saved or loaded, and asks
// when they differ. The counter shows when the quit callback ran: at once for an equal state, not
// at all while the card is up.
TEST_F (DrumWindowDocumentsTest, QuittingAsksOnlyWhileEditsAreUnsaved)
{
    FakeHost h (true);
    auto w = open (h);
    auto& question = Access::closeQuestion (*w);
    int quits = 0;
    const auto quit = [&quits] { ++quits; };

    // Nothing edited since start-up: quits at once.
    w->askBeforeQuitting (quit);
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (question.isAsking());

    // An edit: the card asks, once, however often the program is asked to quit.
    h.ringModel.bpm = 133.0;
    w->askBeforeQuitting (quit);
    // The second call finds the card already up. It must neither stack another one nor quit, so
    // the counter stays at 1.
    w->askBeforeQuitting (quit);
    auto& card = question.questionCard();
    ASSERT_TRUE (question.isAsking());
    EXPECT_EQ (card.getParentComponent(), w.get());
    EXPECT_EQ (card.getTitle(), "Save Changes?");
    ASSERT_EQ (card.getNumButtons(), 3);
    EXPECT_EQ (card.getButton (0)->getButtonText(), "Save Project");
    EXPECT_EQ (card.getButton (1)->getButtonText(), "Don't Save");
    EXPECT_EQ (card.getButton (2)->getButtonText(), "Cancel");
    EXPECT_EQ (quits, 1);
    zem::test::savePicture (paintToImage (*w), "view_quit_question");

    // Saved or loaded as a project, the state asks no more; an edit undone is no edit.
    press (card, "Cancel");
    const auto song = pack().getChildFile ("Song.zdrums");
    chooser.answers.push_back (song);
    Access::saveProject (*w);
    ASSERT_TRUE (song.existsAsFile());
    w->askBeforeQuitting (quit);
    EXPECT_EQ (quits, 2);
    // Records tempo 133 as a state of its own, so that the undo below returns to it from 90. That
    // is the saved state again, and quitting asks nothing.
    Access::commit (*w);
    h.ringModel.bpm = 90.0;
    Access::undo (*w);
    ASSERT_EQ (h.ringModel.bpm, 133.0);
    w->askBeforeQuitting (quit);
    EXPECT_EQ (quits, 3);
    // The state differs from the saved one again until the load replaces it, so the free quit
    // below comes from the load.
    h.ringModel.bpm = 90.0;
    chooser.answers.push_back (song);
    Access::loadProject (*w);
    ASSERT_EQ (h.ringModel.bpm, 133.0);
    w->askBeforeQuitting (quit);
    EXPECT_EQ (quits, 4);
    EXPECT_TRUE (shown.messages.empty());
}

// The program quits after "Don't Save" and after a save that reached the disk. Cancelling the
// card, cancelling the chooser and a failed write all keep it running.
TEST_F (DrumWindowDocumentsTest, EachAnswerOfTheQuitQuestion)
{
    struct Case
    {
        const char* answer;
        // No value means that this answer must not open a chooser at all, which is different from
        // a chooser that opens and is cancelled.
        std::optional<const char*> saveAs; // the save chooser's answer ("": cancelled)
        int quits;
        bool written;
    };
    const Case cases[] {
        { "Cancel", std::nullopt, 0, false },
        { "Don't Save", std::nullopt, 1, false },
        { "Save Project", "Saved", 1, true },
        { "Save Project", "", 0, false },                      // the chooser cancelled
        { "Save Project", "s0.wav/Saved", 0, false },          // the write failed (a file is no folder) and says so
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.answer) + " " + (c.saveAs ? *c.saveAs : "-"));
        // The folder is shared by all cases, so a file saved by an earlier one would otherwise
        // still be there and count as written.
        pack().getChildFile ("Saved.zdrums").deleteFile();
        FakeHost h (true);
        auto w = open (h);
        shown.messages.clear();
        chooser.requests.clear();
        h.ringModel.bpm = 133.0;
        int quits = 0;
        w->askBeforeQuitting ([&quits] { ++quits; });
        auto& question = Access::closeQuestion (*w);
        ASSERT_TRUE (question.isAsking());

        // An empty juce::File is how the chooser reports a cancel.
        if (c.saveAs)
            chooser.answers.push_back (juce::String (*c.saveAs).isEmpty() ? juce::File() : pack().getChildFile (*c.saveAs));
        press (question.questionCard(), c.answer);

        EXPECT_FALSE (question.isAsking());
        EXPECT_EQ (quits, c.quits);
        EXPECT_EQ (chooser.requests.size(), c.saveAs ? 1u : 0u);
        if (c.saveAs)
            EXPECT_EQ (chooser.requests[0].title, "Save project");
        EXPECT_EQ (pack().getChildFile ("Saved.zdrums").existsAsFile(), c.written);
        // The slash marks the one case whose parent, s0.wav, is a file, so the write cannot
        // succeed.
        const bool failed = c.saveAs && juce::String (*c.saveAs).contains ("/");
        EXPECT_EQ (shown.messages.size(), failed ? 1u : 0u);
        if (failed && ! shown.messages.empty())
            EXPECT_EQ (shown.messages[0].first, "Project Not Saved");

        // Still running after Cancel or a save that did not happen: asked again.
        if (c.quits == 0)
        {
            // The earlier refusal must not be remembered as an answer: the state is still unsaved,
            // so the card comes up again.
            w->askBeforeQuitting ([&quits] { ++quits; });
            EXPECT_TRUE (question.isAsking());
        }
    }
}

// Follows the export from the card to its chooser and stops there, holding the answer back until
// the view is gone.
TEST_F (DrumWindowDocumentsTest, TheExportCardAsksForAWavNamedAfterTheTempo)
{
    FakeHost h (true);
    auto w = open (h);
    // Rounding halves up would give 123; to the even neighbour, 122.5 becomes 122, as the proposed
    // file name shows.
    h.ringModel.bpm = 122.5; // halves go to the even neighbour
    // The request is recorded but its callback stays in pending, as with a dialog the user has
    // left open.
    chooser.holdAnswers = true;

    Access::showLoopExportCard (*w);
    auto* backdrop = Access::exportBackdrop (*w);
    ASSERT_NE (backdrop, nullptr);
    EXPECT_TRUE (backdrop->isVisible());
    auto& card = Access::exportCard (*w);
    EXPECT_TRUE (card.isAudioMode());
    EXPECT_EQ (card.getOptions(), LoopExportOptions {}); // {3, whole cycle, FX, tail, no normalise, 24, MIDI}

    card.exportButton.onClick();
    EXPECT_FALSE (backdrop->isVisible());
    ASSERT_EQ (chooser.requests.size(), 1u);
    const auto& r = chooser.requests.front();
    EXPECT_EQ (r.mode, Mode::save);
    EXPECT_EQ (r.title, "Export Audio Loop");
    EXPECT_EQ (r.pattern, "*.wav");
    EXPECT_EQ (r.start.getFileName(), "ZEM Tovens Loop - 122 BPM.wav");
    EXPECT_EQ (r.start.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userMusicDirectory));

    // The view goes before the user answers: nothing is exported.
    const auto target = home.getChildFile ("late.wav");
    w.reset();
    // The callback outlives the view that handed it over, so it has to find out that the view is
    // gone before it touches it. An answer then has no effect.
    chooser.pending.front() (target);
    EXPECT_FALSE (target.exists());
}

// Covers how the card limits the length to 64 bars and the note that gives the reason, for a cycle
// that is too long and for a typed number that is.
TEST_F (DrumWindowDocumentsTest, ACycleTooLongToExportWholeProposesTheLongestExportAndSaysWhy)
{
    FakeHost h (true);
    auto w = open (h);
    // The cycle is the least common multiple of the ring lengths: 32 x 5 x 7 = 1120, with 2
    // already contained in 32. At 16 steps to a bar that is 70 bars.
    const int steps[] { 32, 5, 7, 2 }; // a cycle of 1120 steps: 70 bars
    for (int r = 0; r < 4; ++r)
        h.ringModel.rings[(size_t) r].n = steps[r];

    Access::showLoopExportCard (*w);
    auto& card = Access::exportCard (*w);
    EXPECT_TRUE (card.hasBarSelection());
    EXPECT_EQ (card.getOptions().bars, 64);
    EXPECT_EQ (card.barsStepper.getValueText(), "64 Bars");
    EXPECT_EQ (card.getLengthNote(), "Cycle: 70 bars; an export holds at most 64");
    EXPECT_EQ (card.getHeight(), card.getIdealHeight()) << "the card is tall enough for its note";

    // A length the user chose before stays; a short cycle goes back to the whole cycle.
    auto options = card.getOptions();
    options.bars = 8;
    // Opening the card reads these remembered options, so a length of 8 stored here must win over
    // the proposed 64.
    Access::lastExportOptions (*w) = options;
    Access::showLoopExportCard (*w);
    EXPECT_EQ (card.getOptions().bars, 8);
    // Zero bars stands for the whole cycle.
    Access::lastExportOptions (*w).bars = 0;

    // A short cycle, then a typed length past the longest export: the card grows for the note at once.
    card.cancelButton.onClick();
    // Ring lengths 16, 8, 4 and 2 repeat after 16 steps, which is one bar. The limit is out of
    // reach and the note is empty.
    h.ringModel.rings[0].n = 16;
    h.ringModel.rings[1].n = 8;
    h.ringModel.rings[2].n = 4;
    h.ringModel.rings[3].n = 2;
    Access::showLoopExportCard (*w);
    EXPECT_EQ (card.getLengthNote(), "");
    const auto shortHeight = card.getHeight();
    card.barsStepper.openValueEntry();
    ASSERT_NE (zem::ui::ValueEntry::currentEditor(), nullptr);
    zem::ui::ValueEntry::currentEditor()->setText ("70");
    // Closing with true accepts the text as Enter would, and the 70 is then limited to 64.
    zem::ui::ValueEntry::currentEditor()->close (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the closed entry deletes itself later
    EXPECT_EQ (card.barsStepper.getValueText(), "64 Bars");
    EXPECT_EQ (card.getLengthNote(), "70 bars typed; an export holds at most 64");
    EXPECT_GT (card.getHeight(), shortHeight);
    EXPECT_EQ (card.getHeight(), card.getIdealHeight());
    EXPECT_FALSE (card.hasBarSelection());
    EXPECT_EQ (card.getOptions().bars, 64);
    zem::test::savePicture (paintToImage (*w), "export-card-long-cycle");
}

// Runs a real export from the card to the files, checking the view before, during and after it.
TEST_F (DrumWindowDocumentsTest, AnExportFromTheCardRendersInTheBackgroundAndRemembersTheFolder)
{
    FakeHost h (true);
    auto w = open (h);
    h.ringModel.rings[0].pads = 0;
    // Routes ring 0 to the pad of bit 0, so that the loop has something to play.
    Access::state (*w).ringPadMasks[0] = 0x0001;
    applyRingPadRouting (Access::documents (*w));

    const auto out = home.getChildFile ("exports");
    ASSERT_TRUE (out.createDirectory());
    chooser.answers.push_back (out.getChildFile ("first take")); // no extension typed

    Access::showLoopExportCard (*w);
    auto& card = Access::exportCard (*w);
    auto options = card.getOptions();
    // One repeat and no tail keep the render short.
    options.repeats = 1;
    options.letTailRingOut = false;
    card.setOptions (options);
    card.exportButton.onClick();

    // The render runs beside the message thread, but its end is delivered through the message
    // loop. Nothing dispatches messages before the wait below, so these checks cannot miss the
    // running state however fast the render is.
    EXPECT_TRUE (Access::exportBusy (*w));
    EXPECT_EQ (Access::exportButton (*w).getButtonText(), "Exporting");
    EXPECT_FALSE (Access::exportButton (*w).isEnabled());
    zem::test::savePicture (paintToImage (*w), "export-running"); // the result waits for the message loop
    Access::showLoopExportCard (*w); // nothing while it runs
    EXPECT_FALSE (Access::exportBackdrop (*w)->isVisible());

    // A render that never ends fails the test after a minute instead of hanging it.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (Access::exportBusy (*w) && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_FALSE (Access::exportBusy (*w));
    // The typed name gets its extension here too, and the MIDI file, on by default, lands beside
    // the audio under the same name.
    EXPECT_TRUE (out.getChildFile ("first take.wav").existsAsFile());
    EXPECT_TRUE (out.getChildFile ("first take.mid").existsAsFile());
    EXPECT_EQ (Access::lastExportFolder (*w), out);
    EXPECT_EQ (Access::exportButton (*w).getButtonText(), "Export Audio Loop");
    EXPECT_TRUE (Access::exportButton (*w).isEnabled());
    EXPECT_TRUE (shown.messages.empty());

    // The next export proposes the same folder and opens with the last options.
    chooser.requests.clear();
    // Holds the second answer back, so the proposed folder can be read without starting another
    // render.
    chooser.holdAnswers = true;
    Access::showLoopExportCard (*w);
    // A card with default options would show 3 repeats.
    EXPECT_EQ (card.getOptions().repeats, 1);
    card.exportButton.onClick();
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests.front().start.getParentDirectory(), out);
}

// The target's parent would have to be created below "blocker", which is a file. That fails for
// any user, whatever their rights, and before a render starts, so the result comes back from the
// call itself.
TEST_F (DrumWindowDocumentsTest, AFailedExportIsReportedNeverAsSuccess)
{
    FakeHost h (true);
    auto w = open (h);
    ASSERT_TRUE (home.getChildFile ("blocker").replaceWithText ("a file, not a folder"));
    const auto target = home.getChildFile ("blocker/folder/loop.wav");
    LoopExportOptions options;
    options.letTailRingOut = false;
    options.repeats = 1;

    // From the view: the alert names the file and says why, in the system's words.
    const auto fromView = w->exportLoop (target, options);
    EXPECT_TRUE (fromView.failed());
    EXPECT_TRUE (fromView.getErrorMessage().contains ("Could not write"));
    ASSERT_EQ (shown.messages.size(), 1u);
    EXPECT_EQ (shown.messages.front().first, "Export Failed");
    EXPECT_TRUE (shown.messages.front().second.contains (target.getFullPathName()));
    // Compared with the text of the running system, since the wording for this error differs
    // between platforms.
    EXPECT_TRUE (shown.messages.front().second.contains (std::strerror (EEXIST))) << shown.messages.front().second;
    EXPECT_EQ (Access::exportButton (*w).getButtonText(), "Export Audio Loop");
    EXPECT_TRUE (Access::exportButton (*w).isEnabled());

    // From the command line: one line on standard output, then the one-shot callback.
    int finishedCalls = 0;
    // While a callback is set, the outcome goes to standard output and the callback instead of an
    // alert. The count of messages therefore stays at 1 below.
    w->setExportFinished ([&finishedCalls] { ++finishedCalls; });
    testing::internal::CaptureStdout();
    EXPECT_TRUE (w->exportLoop (target, options).failed());
    const auto printed = testing::internal::GetCapturedStdout();
    // Compared as a whole, so that any further output would fail the test as well.
    EXPECT_EQ (printed, "Export failed: " + target.getFullPathName().toStdString() + "\n");
    EXPECT_EQ (finishedCalls, 1);
    EXPECT_EQ (shown.messages.size(), 1u);
    EXPECT_FALSE (Access::exportBusy (*w));

    // The callback was taken out: the next export shows its failure instead.
    EXPECT_TRUE (w->exportLoop (target, options).failed());
    EXPECT_EQ (finishedCalls, 1);
    EXPECT_EQ (shown.messages.size(), 2u);
}

// The running export belongs to the host and not to the view. Views may close and open meanwhile,
// and the one that is open after the end reports it.
TEST_F (DrumWindowDocumentsTest, ClosingTheViewLeavesTheExportToItsHostAndTheNextViewTellsItsEnd)
{
    FakeHost h (true);
    auto w = open (h);
    Access::state (*w).ringPadMasks[0] = 0x0001;
    applyRingPadRouting (Access::documents (*w));
    // A slower tempo makes the same steps last longer in audio, and the repeats below multiply
    // that.
    h.ringModel.bpm = 40.0; // a long render, so the view goes while it runs

    const auto target = home.getChildFile ("kept.wav");
    chooser.answers.push_back (target);
    Access::showLoopExportCard (*w);
    auto& card = Access::exportCard (*w);
    auto options = card.getOptions();
    options.repeats = 8;
    card.setOptions (options);
    card.exportButton.onClick();
    ASSERT_TRUE (Access::exportBusy (*w));

    w.reset();
    ASSERT_TRUE (h.loopExports.isRunning()) << "closing the view cancels nothing";

    // A view opened while it runs shows it running.
    auto again = open (h);
    EXPECT_TRUE (Access::exportBusy (*again));
    EXPECT_EQ (Access::exportButton (*again).getButtonText(), "Exporting");
    EXPECT_FALSE (Access::exportButton (*again).isEnabled());
    // Closed before the messages are dispatched again, so this view cannot be the one to report
    // the end.
    again.reset();

    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    while (h.loopExports.isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_FALSE (h.loopExports.isRunning());
    // A WAV header alone is far smaller than this, so there is audio behind it.
    EXPECT_GT (target.getSize(), 1000);
    EXPECT_TRUE (target.withFileExtension ("mid").existsAsFile());

    // The next view says how it ended, once.
    std::vector<juce::String> told;
    auto next = open (h);
    next->setDialogs (std::make_unique<NotingDialogs> (told));
    // The report comes through the message loop and not while the view is being built, which is
    // why the dialogs set after open() still receive it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told.front(), "Export Audio Loop: Exported " + target.getFullPathName());
    EXPECT_FALSE (Access::exportBusy (*next));
    next.reset();
    auto last = open (h);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (told.size(), 1u);
}

// Shows each card, checks its place in front of the view and saves a picture of it.
TEST_F (DrumWindowDocumentsTest, BothCardsSitCentredOverTheirBackdrops)
{
    FakeHost h (true);
    auto w = open (h);
    chooser.answers.push_back (pack().getChildFile ("Studio Kit"));
    // The saved kit is the current one and the only one listed, so a step forward wraps round to
    // it and opens its card.
    Access::saveKit (*w);
    Access::refreshKitList (*w);

    struct Case
    {
        const char* picture;
        std::function<void()> show;
        // A function and not a pointer, because the backdrop is null until its card has been
        // shown. The card itself can be reached before that.
        std::function<juce::Component*()> backdrop;
        juce::Component* card;
        int width, height;
    };
    const Case cases[] {
        { "view-kit-load-card.png", [&] { Access::stepKit (*w, 1); }, [&] { return Access::kitLoadBackdrop (*w); },
          &Access::kitLoadCard (*w), 400, 252 },
        { "view-loop-export-card.png", [&] { Access::showLoopExportCard (*w); }, [&] { return Access::exportBackdrop (*w); },
          &Access::exportCard (*w), 460, Access::exportCard (*w).getIdealHeight() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        c.show();
        auto* backdrop = c.backdrop();
        ASSERT_NE (backdrop, nullptr);
        EXPECT_EQ (backdrop->getBounds(), w->getLocalBounds());
        // The last child is drawn on top and gets the mouse first.
        EXPECT_EQ (w->getIndexOfChildComponent (backdrop), w->getNumChildComponents() - 1); // in front
        EXPECT_EQ (c.card->getParentComponent(), backdrop);
        EXPECT_EQ (c.card->getBounds(), backdrop->getLocalBounds().withSizeKeepingCentre (c.width, c.height));

        const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
        folder.createDirectory();
        juce::FileOutputStream out (folder.getChildFile (c.picture));
        // A juce::FileOutputStream opens an existing file at its end. Going back to the start and
        // truncating makes the picture replace that of an earlier run instead of being added
        // behind it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (paintToImage (*w), out);
        // Hidden again so that the next card is in front alone and its picture does not show this
        // one.
        backdrop->setVisible (false);
    }
}
