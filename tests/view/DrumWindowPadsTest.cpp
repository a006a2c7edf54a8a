// The view's pads: the workspace scan and its order, loading and emptying
// pads (engine, grid and host paths), swapping, random fill, the pad panel's
// engine settings, playing a pad, the library folder, the plug-in's restored
// pads and the posted starter-pack offer.

#include "WindowTestSupport.h"

#include "documents/KitDocument.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/ViewServices.h"
#include "view/PackOfferOverlay.h"
#include "tests/support/SoundFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace zem::tovens
{
/** The view's private pad state and controls, for these tests only. */
struct PadsTestAccess
{
    static DrumPadWidget& grid (DrumWindow& w) { return w.parts().pads.padGrid; }
    static zem::ui::SamplePadCard& card (DrumWindow& w) { return w.parts().sampler.padCard; }
    static zem::ui::SampleLibrary& library (DrumWindow& w) { return w.parts().library.library; }
    // The mutable state, for tests that set routing or pads up by hand. Writing here does not
    // reach the engine by itself, so a test that needs the sound to follow must also call
    // something like applyPadSettings or the engine's own setter.
    static DocumentViewState& state (DrumWindow& w) { return w.state(); }
    static juce::Button& changeButton (DrumWindow& w) { return w.parts().settings.workspaceSection.changeWorkspaceButton; }
    static juce::Button& getPackButton (DrumWindow& w) { return w.parts().settings.workspaceSection.getPackButton; }
    static juce::Button& showInLibraryButton (DrumWindow& w) { return w.parts().sampler.showInLibraryButton; }
    static juce::Button& randomFillButton (DrumWindow& w) { return w.parts().library.randomFillButton; }
    static juce::Button& clearGridButton (DrumWindow& w) { return w.parts().library.clearGridButton; }
    static juce::Button& playOnSelectButton (DrumWindow& w) { return w.parts().pads.playOnSelectButton; }
    // The free function is called by its full name because this member hides it: an unqualified
    // call would find the member itself and not match its arguments. The result is cut down to
    // success or failure, so a test that needs the error text must call the free function.
    static bool loadPadSample (DrumWindow& w, int pad, const juce::File& f) { return zem::tovens::loadPadSample (w.docs(), pad, f).wasOk(); }
    static void clearPad (DrumWindow& w, int pad) { zem::tovens::clearPad (w.docs(), pad); }
    static void randomFillWith (DrumWindow& w, juce::Random& r) { w.parts().library.randomFillWith (r); }
    static const UndoHistory& history (DrumWindow& w) { return w.parts().undo.steps(); }
    static DocumentView& docs (DrumWindow& w) { return w.docs(); }
    static void tick (DrumWindow& w) { w.tick(); }
    /** The history's poll, past the start-up polls. */
    static void poll (DrumWindow& w)
    {
        // The count is returned by reference and zeroed here, so the commit that follows counts as
        // an ordinary poll. Tests that change something through a control call this before they
        // look at the kit name or at what the host receives.
        w.parts().undo.settlePollsLeft() = 0;
        w.parts().undo.commit();
    }
    // Hands out the pointer itself, not the wave, because an empty pad is told by a null pointer:
    // the tests check it both after a load and after a clear.
    static const std::shared_ptr<zem::ui::SampleWave>& wave (DrumWindow& w, int pad) { return w.sharedState().padWaves[(size_t) pad]; }
    // May be null when no offer has been put up, so callers test the pointer before using the
    // card.
    static PackOfferOverlay* overlay (DrumWindow& w) { return w.parts().workspace.offerCard(); }
    static juce::ComboBox& kitBox (DrumWindow& w) { return w.parts().header.captionRow.kitBox; }
    static zem::ui::MixerWidget& mixer (DrumWindow& w) { return w.parts().mixer.mixer; }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = PadsTestAccess;

namespace
{
/** A 16-bit WAV whose every left frame is `left` and right frame `right` (mono when right is unset). */
juce::File writeWav (const juce::File& file, float left, std::optional<float> right = std::nullopt, int frames = 480,
                     double rate = 48000.0)
{
    // Callers may name a file several folders deep without creating the folders first.
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream on an existing file appends to it. Without the delete, a second
    // write under the same name would leave the old sound in front of the new one.
    file.deleteFile();
    const int channels = right ? 2 : 1;
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int i = 0; i < frames; ++i)
    {
        buffer.setSample (0, i, left);
        if (right)
            buffer.setSample (1, i, *right);
    }
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed, so the file is
    // whole once this function has returned. Reading it back from inside the function would be too
    // early.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
    // Reported with ADD_FAILURE because the ASSERT macros return without a value, which a function
    // that returns a juce::File cannot do.
    if (writer == nullptr)
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
    else
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** The dialogs, scripted: counts what was asked and answers from its fields. */
struct ScriptedDialogs final : DrumWindow::Dialogs
{
    // Kept apart from the dialogs because the window owns those. The log is shared with the
    // fixture, so a test can still read what was asked, and call the stored answer, after the
    // window has gone.
    struct Log
    {
        int offers = 0;
        juce::String offerTitle, offerMessage;
        // The offer's callback is kept rather than run, which lets a test pick the moment and the
        // button. It stays in place after a call, so one offer can be answered twice, first with
        // "Not Now" and then with "Install".
        std::function<void (int)> answer;
        juce::StringArray chooserTitles, informations;
        // Unset stands for a chooser the user cancelled. The value stays until a test changes it,
        // so consecutive choosers return the same folder.
        std::optional<juce::File> folderToPick;
        std::function<void()> whileChoosing; // runs inside the modal chooser
    };
    explicit ScriptedDialogs (std::shared_ptr<Log> l) : log (std::move (l)) {}

    void showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override
    {
        ++log->offers;
        log->offerTitle = title;
        log->offerMessage = message;
        log->answer = std::move (onResult);
    }
    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File&) override
    {
        log->chooserTitles.add (title);
        if (log->whileChoosing)
            log->whileChoosing();
        return log->folderToPick;
    }
    void showInformation (const juce::String& title, const juce::String& text) override
    {
        log->informations.add (title + ": " + text);
    }

    std::shared_ptr<Log> log;
};

/** The loudest sample of one rendered 512-frame stereo block. */
float renderPeak (DrumEngine& engine)
{
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    engine.process (block.getArrayOfWritePointers(), 2, 512);
    return block.getMagnitude (0, 512);
}

// Runs the message loop for about 30 ms. Offers, start-up notices and triggered clicks are posted
// rather than run on the spot, so a test sees their effect after this call. It has to run on the
// message thread.
void drainMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

// The tests follow one pattern: put files into the workspace, build a FakeHost, then build a view
// on it, whose start-up scan has finished by the time the constructor returns. The host is
// declared before the view, so it is destroyed after it; swapping the two would leave the view
// with a dead host.
class DrumWindowPadsTest : public WindowTest
{
protected:
    // The workspace a new view starts with. The folder need not exist: a test that writes no file
    // here gets a view with an empty workspace.
    juce::File pack() const { return home.getChildFile ("pack"); }

    /** A view whose dialogs are scripted before any posted message runs. */
    std::unique_ptr<DrumWindow> makeScriptedWindow (FakeHost& h)
    {
        auto w = makeWindow (h);
        // Start-up has already posted its offer or notice by now, but nothing has been delivered,
        // since the message loop has not run since the view was built. Draining messages before
        // this line would send them to the view's own dialogs.
        w->setDialogs (std::make_unique<ScriptedDialogs> (dialogLog));
        return w;
    }

    // An empty pad adds an empty string rather than being left out, so the array index is the pad
    // index. Comparing two names with ("Kick", "") thus also proves that pad 1 is empty.
    static juce::StringArray padNames (DrumWindow& w, int count)
    {
        juce::StringArray names;
        for (int p = 0; p < count; ++p)
            names.add (Access::grid (w).pads[(size_t) p].name);
        return names;
    }

    // One log serves every view of a test, so counts and titles add up across views unless the
    // test clears them. A new fixture is made for each test, which starts it empty.
    std::shared_ptr<ScriptedDialogs::Log> dialogLog = std::make_shared<ScriptedDialogs::Log>();
};

TEST_F (DrumWindowPadsTest, ScanOrdersTheWorkspaceAndFillsTheFirstPads)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files;   // relative to the workspace
        std::vector<const char*> padOrder; // names expected on pads 0.., every later pad empty
    };
    // In the first case "C" comes before "a" because bytes are compared: 0x43 is less than 0x61.
    // In the third, "Trap Snare" loses its preferred place by lying in a subfolder, and "Zed
    // KICK", matched in any letter case, moves ahead of "A", which keeps its place before "Trap
    // Snare".
    const std::vector<Case> cases = {
        { "preferred names first, the rest in byte order",
          { "b.wav", "Trap Snare.wav", "C.wav", "808 Kick.wav", "a.wav" },
          { "808 Kick", "Trap Snare", "C", "a", "b" } },
        { "upper case sorts before lower case", { "b.wav", "C.wav" }, { "C", "b" } },
        { "a preferred name in a subfolder does not count; the first kick moves to the front",
          { "Drums/Trap Snare.wav", "A.wav", "Zed KICK.wav" },
          { "Zed KICK", "A", "Trap Snare" } },
        { "any letter case of .wav, no AppleDouble files, sounds of every format this build reads",
          { "x.WAV", "._x.wav", "notes.txt", "y.aif", "Sub/._z.wav" },
          { "x", "y" } },
        { "three files: pads 3 to 15 stay empty", { "1.wav", "2.wav", "3.wav" }, { "1", "2", "3" } },
        { "an empty folder", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The folder is rebuilt for each case, as sounds left by the case before would be scanned
        // too and shift the pads.
        pack().deleteRecursively();
        pack().createDirectory();
        float level = 0.05f;
        // Each file gets WAV data whatever its name says. So "notes.txt" is passed over for its
        // extension and not because it fails to decode, and "y.aif" is expected to load although
        // its content is WAV.
        for (const auto* f : c.files)
            writeWav (pack().getChildFile (f), level += 0.01f);

        FakeHost h (false);
        auto w = makeScriptedWindow (h);
        const auto& state = w->viewState();
        const auto n = (int) c.padOrder.size();

        // Four places must agree on whether a pad is loaded: the engine, the grid, the view's
        // state and the host's paths. Going over all the pads also catches a sound that landed
        // beyond the expected ones.
        for (int p = 0; p < DrumWindow::padCount; ++p)
        {
            SCOPED_TRACE (p);
            const bool loaded = p < n;
            EXPECT_EQ (h.engine.padHasSample (p), loaded);
            EXPECT_EQ (Access::grid (*w).pads[(size_t) p].loaded, loaded);
            EXPECT_EQ (state.padPaths[(size_t) p].isNotEmpty(), loaded);
            EXPECT_EQ (h.padPaths[(size_t) p].isNotEmpty(), loaded);
            if (loaded)
            {
                EXPECT_EQ (Access::grid (*w).pads[(size_t) p].name, juce::String (c.padOrder[(size_t) p]));
                // After a scan pad p holds entry p of the workspace list, and an empty pad has
                // index -1. The list holds full paths, and the view's state repeats the same path
                // for the pad.
                EXPECT_EQ (state.padWorkspaceIndex[(size_t) p], p);
                EXPECT_EQ (state.workspaceSamples[p].getFullPathName(), state.padPaths[(size_t) p]);
            }
            else
            {
                EXPECT_EQ (state.padWorkspaceIndex[(size_t) p], -1);
            }
        }
        // No case has more sounds than pads, so the list is as long as the number of loaded pads.
        // A file that was passed over must not be in the list either.
        EXPECT_EQ (state.workspaceSamples.size(), n);
    }
}

TEST_F (DrumWindowPadsTest, MoreThanSixteenSoundsFillEveryPadInListOrder)
{
    // The two-digit numbers make byte order match counting order; without the leading zero "s10"
    // would come before "s2". The list keeps all 20 names, while s16 to s19 find no pad.
    for (int i = 0; i < 20; ++i)
        writeWav (pack().getChildFile (juce::String::formatted ("s%02d.wav", i)), 0.1f);

    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    EXPECT_EQ (w->viewState().workspaceSamples.size(), 20);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ (Access::grid (*w).pads[(size_t) p].name, juce::String::formatted ("s%02d", p));
}

TEST_F (DrumWindowPadsTest, StartUpNamesEverySoundItCouldNotDecodeInOneNotice)
{
    using zem::test::WavEncoding;
    // The same sound goes into all four files, so the encoding is what decides whether a file
    // loads.
    const auto hit = zem::test::drumHit (48000.0);
    zem::test::writeWav (pack().getChildFile ("Kick.wav"), WavEncoding::pcm16, 1, 4800, 48000.0, hit);
    for (auto [name, encoding] : { std::pair { "Float64.wav", WavEncoding::float64 }, std::pair { "ALaw.wav", WavEncoding::aLaw },
                                   std::pair { "Adpcm.wav", WavEncoding::imaAdpcm } })
        zem::test::writeWav (pack().getChildFile (name), encoding, 1, 4800, 48000.0, hit);

    // The two hosts show the notice by different routes: the stand-alone through the message
    // function set here, the plug-in through its dialogs, which the fixture has scripted.
    for (const bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        // The log is shared by both rounds; an old entry would spoil the count of exactly one
        // notice.
        dialogLog->informations.clear();
        FakeHost h (standalone);
        auto w = makeScriptedWindow (h);
        juce::StringArray shown;
        // The function has to be in place before the messages are drained, because the notice was
        // posted while the view was being built.
        if (standalone)
            w->setMessageFunction ([&] (const juce::String& title, const juce::String& text) { shown.add (title + ": " + text); });
        else
            w->setMessageFunction ({}); // the plug-in shows it on the view's own overlay
        drainMessages();

        EXPECT_EQ (padNames (*w, 2), juce::StringArray ("Kick", "")) << "an undecodable sound takes no pad";
        const auto& notices = standalone ? shown : dialogLog->informations;
        // Three failures make one notice with three entries, not three notices. The count is
        // asserted first because the checks below read entry 0.
        ASSERT_EQ (notices.size(), 1);
        EXPECT_TRUE (notices[0].startsWith ("Some Samples Were Not Loaded")) << notices[0];
        for (const auto* name : { "Float64.wav", "ALaw.wav", "Adpcm.wav" })
            EXPECT_TRUE (notices[0].contains (juce::String ("\"") + name + "\" skipped: ")) << name << " in " << notices[0];
        EXPECT_EQ (w->viewState().startupFailures.size(), 3);
    }
}

TEST_F (DrumWindowPadsTest, ThePluginsViewTakesTheKitTheHostKeptAndHandsItsEditsBack)
{
    writeWav (pack().getChildFile ("Kick.wav"), 0.3f);
    FakeHost h (false);
    {
        auto first = makeScriptedWindow (h);
        ASSERT_TRUE (saveKitFile (Access::docs (*first), pack().getChildFile ("My Kit.zkit")).wasOk());
    }
    ASSERT_TRUE (h.holdsPadState());

    // A project the host reopened: pitch 5 on pad 1, a pan, the kit's name.
    KitViewState kept;
    // The record is put in after the first view has closed, so nothing that view hands over can
    // replace it. The second view must take its values from here rather than from the kit file.
    kept.padRecords[0].pitch = 5;
    kept.pans[2] = -0.25f;
    kept.kitName = "My Kit";
    h.hostKit = kept;
    auto w = makeScriptedWindow (h);
    EXPECT_EQ (w->viewState().padRecords[0].pitch, 5);
    EXPECT_EQ (w->viewState().pans[2], -0.25f);
    EXPECT_EQ (Access::kitBox (*w).getText(), "My Kit");

    // The view's own edit reaches the host with the next tick.
    Access::mixer (*w).onPan (3, 0.5);
    Access::poll (*w);
    Access::tick (*w);
    ASSERT_TRUE (h.hostKit.has_value());
    EXPECT_EQ (h.hostKit->pans[3], 0.5f);
    EXPECT_EQ (h.hostKit->kitName, "My Kit") << "a pan is no pad's setting: the pads still hold the kit";

    // A state the host restores while the editor is open comes in.
    auto restored = *h.hostKit;
    restored.padRecords[0].pitch = -7;
    h.hostKit = restored;
    // Taken before the restored state comes in. If the view treated that state as its own edit, it
    // would hand it back and the count would rise by one.
    const int handOvers = h.kitHandOvers;
    Access::tick (*w);
    EXPECT_EQ (w->viewState().padRecords[0].pitch, -7);
    Access::poll (*w);
    EXPECT_EQ (Access::kitBox (*w).getText(), "My Kit") << "the host's own record names it";
    Access::tick (*w);
    EXPECT_EQ (h.kitHandOvers, handOvers) << "nothing changed since: nothing handed back";
}

TEST_F (DrumWindowPadsTest, AWorkspaceHoldingPartOfThePackIsOfferedItsCompletion)
{
    // Two of the pack's files, as an install cut short leaves them.
    writeWav (pack().getChildFile ("808 Kick.wav"), 0.3f);
    writeWav (pack().getChildFile ("Brushes.wav"), 0.2f);
    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    drainMessages();
    ASSERT_EQ (dialogLog->offers, 1) << "sounds are there, so only the completion is offered";
    EXPECT_EQ (dialogLog->offerTitle, "ZEM Sprigpack 1");
    EXPECT_TRUE (dialogLog->offerMessage.startsWith ("ZEM Sprigpack 1 in:\n" + pack().getFullPathName())) << dialogLog->offerMessage;
    // The pack has 17 files: 16 sounds and a kit. Two of them are here, which leaves 15. Counting
    // the sounds alone would give 14.
    EXPECT_TRUE (dialogLog->offerMessage.contains ("is missing 15 of its 17 files")) << dialogLog->offerMessage;
}

TEST_F (DrumWindowPadsTest, ASoundWhoseNameIsNotUtf8TextIsReportedAsSkipped)
{
    writeWav (pack().getChildFile ("Kick.wav"), 0.1f);
    // The name's bytes as another system wrote them: "Snare", 0xE9 (Latin-1), ".wav".
    const auto raw = pack().getFullPathName().toStdString() + "/Snare\xe9.wav";
    ASSERT_TRUE (pack().getChildFile ("Kick.wav").copyFileTo (pack().getChildFile ("copy.wav")));
    // The file is made under a plain name and then renamed with the C function, because a
    // juce::String holds text and could not carry the lone byte to the file system.
    ASSERT_EQ (std::rename (pack().getChildFile ("copy.wav").getFullPathName().toRawUTF8(), raw.c_str()), 0);

    FakeHost h (true);
    auto w = makeWindow (h);
    juce::StringArray shown;
    w->setMessageFunction ([&] (const juce::String& title, const juce::String& text) { shown.add (title + ": " + text); });
    drainMessages();
    // The skipped file is not in the list at all, so it can neither take a pad nor leave a gap
    // among them.
    EXPECT_EQ (w->viewState().workspaceSamples.size(), 1);
    EXPECT_EQ (padNames (*w, 2), juce::StringArray ("Kick", ""));
    ASSERT_EQ (shown.size(), 1);
    // The three bytes EF BF BD are U+FFFD, the replacement character, which stands in the message
    // where the unreadable byte was.
    EXPECT_EQ (shown[0], juce::String::fromUTF8 ("Some Samples Were Not Loaded: Sample \"Snare\xef\xbf\xbd.wav\" skipped: "
                                                 "its name is not UTF-8 text"));
}

TEST_F (DrumWindowPadsTest, LoadAndClearReachEngineGridAndHostPaths)
{
    pack().createDirectory();
    // The file is in the workspace before the view is built, so the scan puts it on pad 0 as well.
    // The test works on pads 4 and 5, which the scan leaves empty.
    const auto inside = writeWav (pack().getChildFile ("Kits/Deep/snare.wav"), 0.25f, -0.5f, 1000, 44100.0);
    const auto outside = writeWav (home.getChildFile ("elsewhere/tom.wav"), 0.125f);

    FakeHost h (false);
    auto w = makeScriptedWindow (h);

    ASSERT_TRUE (Access::loadPadSample (*w, 4, inside));
    EXPECT_EQ (h.padPaths[4], "Kits/Deep/snare.wav") << "relative to the workspace, with /";
    EXPECT_TRUE (h.engine.padHasSample (4));
    const auto& samples = h.engine.padSample (4);
    ASSERT_EQ (samples.size(), 1000u);
    // The left frames are 0.25 and the right ones -0.5; their mean is (0.25 - 0.5) / 2 = -0.125.
    // Taking one channel or the sum would give 0.25, -0.5 or -0.25.
    EXPECT_NEAR (samples[500], -0.125f, 1e-3f) << "a stereo file mixed down to the mean of its channels";
    // The sound keeps its own rate and its 1000 frames: it is not resampled to 48 kHz on loading.
    // The engine has to be told the rate to play it at the right pitch.
    EXPECT_FLOAT_EQ (h.engine.padSampleRate (4), 44100.0f);
    // A newly loaded pad starts at -6 dB, and 10 to the power of -6/20 is 0.5011872. The pad
    // record keeps decibels while the engine takes the linear factor.
    EXPECT_NEAR (h.engine.padSettings (4).gain, 0.5011872f, 1e-6f);
    const auto& params = w->viewState().padRecords[4].params;
    EXPECT_EQ (params.start, 0);
    // The region runs over the whole sound and is counted in frames of the file, so the end equals
    // its length.
    EXPECT_EQ (params.end, 1000);
    EXPECT_FLOAT_EQ (params.gain, -6.0f);
    EXPECT_TRUE (Access::grid (*w).pads[4].loaded);
    EXPECT_EQ (Access::grid (*w).pads[4].name, "snare");
    ASSERT_NE (Access::wave (*w, 4), nullptr);
    EXPECT_EQ (Access::wave (*w, 4)->samples.size(), 1000u);

    ASSERT_TRUE (Access::loadPadSample (*w, 5, outside));
    EXPECT_EQ (h.padPaths[5], outside.getFullPathName()) << "outside the workspace: the full path";

    // Pad 5 already holds a sound, so this shows that a failed load leaves the earlier one in
    // place and does not empty the pad first.
    EXPECT_FALSE (Access::loadPadSample (*w, 5, home.getChildFile ("missing.wav")));
    EXPECT_EQ (h.padPaths[5], outside.getFullPathName()) << "a failed load changes nothing";

    Access::clearPad (*w, 4);
    EXPECT_FALSE (h.engine.padHasSample (4));
    EXPECT_TRUE (h.padPaths[4].isEmpty());
    EXPECT_TRUE (w->viewState().padPaths[4].isEmpty());
    EXPECT_FALSE (Access::grid (*w).pads[4].loaded);
    EXPECT_TRUE (Access::grid (*w).pads[4].name.isEmpty());
    EXPECT_EQ (Access::wave (*w, 4), nullptr);
    EXPECT_EQ (w->viewState().padRecords[4].params.end, 1000) << "the pad record keeps its values";
}

TEST_F (DrumWindowPadsTest, SamplerPageShowsTheRegionEditorBesideAColumnOfControls)
{
    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    w->showPage (DrumWindow::Page::sampler);
    auto& card = Access::card (*w);
    ASSERT_TRUE (card.isVisible());
    EXPECT_EQ (card.getLayoutMode(), 1);
    EXPECT_FALSE (card.isPanVisible());
    EXPECT_FALSE (card.getPanBar().isVisible());
    EXPECT_TRUE (card.captionArea (zem::ui::SamplePadCard::panCaption).isEmpty());

    // The inspector fills the card's height below the header: 262 less the
    // 14-pixel margins, the 30-pixel header and its 10-pixel gap.
    zem::ui::SampleInspector* inspector = nullptr;
    // The inspector is looked up by type among the card's direct children. Nesting it one level
    // deeper would make this search come back empty and fail the assertion below.
    for (auto* child : card.getChildren())
        if (auto* i = dynamic_cast<zem::ui::SampleInspector*> (child))
            inspector = i;
    ASSERT_NE (inspector, nullptr);
    EXPECT_EQ (card.getHeight(), 262);
    // That comes to 194 pixels.
    EXPECT_EQ (inspector->getHeight(), 262 - 28 - 30 - 10);
    // The width gives up the two 14-pixel margins, the 330-pixel column of controls and the
    // 14-pixel gap between the column and the inspector.
    EXPECT_EQ (inspector->getWidth(), card.getWidth() - 28 - 330 - 14);
}

TEST_F (DrumWindowPadsTest, DroppingASoundLoadsSelectsAndPlaysThePad)
{
    pack().createDirectory();
    const auto good = writeWav (home.getChildFile ("drop/clap.wav"), 0.3f);
    const auto broken = home.getChildFile ("drop/broken.wav");
    broken.replaceWithText ("not audio");

    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    auto& grid = Access::grid (*w);

    // The load is tried before anything else happens, so its failure leaves the selection on pad 0
    // and no audition reaches the host.
    grid.onSampleDropped (9, broken);
    EXPECT_EQ (w->getSelectedPad(), 0) << "an unreadable file neither selects nor plays";
    EXPECT_TRUE (h.auditions.empty());

    // The engine must know its rate before it can render, and this comes before the drop so that
    // the very next block can carry the new sound.
    h.engine.prepare (48000.0f);
    grid.onSampleDropped (9, good);
    // The file's level of 0.3 at the starting gain of -6 dB is about 0.15. The limit of 0.05 just
    // tells sound from silence.
    EXPECT_GT (renderPeak (h.engine), 0.05f) << "the dropped sound plays at once";
    EXPECT_EQ (w->getSelectedPad(), 9);
    EXPECT_EQ (grid.selectedPad, 9);
    EXPECT_EQ (h.padPaths[9], good.getFullPathName());
    ASSERT_EQ (h.auditions.size(), 1u);
    EXPECT_EQ (h.auditions[0].pad, 9);
    EXPECT_FLOAT_EQ (h.auditions[0].velocity, 1.0f);
    EXPECT_EQ (Access::card (*w).getSampleName(), "clap");
    // The card and the library show pads counted from 1, while the grid, the host and the engine
    // count from 0. Index 9 is therefore shown as pad 10.
    EXPECT_EQ (Access::card (*w).getPadNumber(), 10);
    EXPECT_EQ (Access::library (*w).getTargetPad(), 10);
    EXPECT_GT (grid.pads[9].flash, 0.0f);
}

TEST_F (DrumWindowPadsTest, PressingAPadPlaysItOnlyWithPlayOnSelect)
{
    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    auto& grid = Access::grid (*w);

    // A click on a pad sends both callbacks. A single audition after the pair shows that selecting
    // is silent and that the press makes the sound.
    grid.onPadSelected (6);
    grid.onPadPressed (6);
    EXPECT_EQ (w->getSelectedPad(), 6);
    ASSERT_EQ (h.auditions.size(), 1u);
    EXPECT_EQ (h.auditions[0].pad, 6);

    // The handler is called directly, without a change of the button's toggle state, so it must
    // flip the setting itself.
    Access::playOnSelectButton (*w).onClick();
    EXPECT_FALSE (w->viewState().playOnSelect);
    grid.onPadPressed (6);
    EXPECT_EQ (h.auditions.size(), 1u);
    // An unset std::function converts to false, so this checks that the view has connected nothing
    // to the release.
    EXPECT_FALSE (static_cast<bool> (grid.onPadReleased)) << "a release plays nothing";
}

TEST_F (DrumWindowPadsTest, PadPanelChangesBecomeEngineSettings)
{
    pack().createDirectory();
    writeWav (pack().getChildFile ("loop.wav"), 0.2f, std::nullopt, 4800);
    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    auto& card = Access::card (*w);
    ASSERT_TRUE (h.engine.padHasSample (0));

    // A copy of the pad as the panel shows it. The test edits the copy and passes it back through
    // onChange, the way the panel reports a change.
    auto pad = card.getPad();
    pad.params.playMode = 2;
    pad.poly = true;
    pad.pitch = 3;
    pad.fine = -50;
    pad.params.start = 480;
    h.engine.setPadGain (0, 0.25f); // the panel must not post its gain when only the region changed
    card.onChange (pad);
    const auto& s = h.engine.padSettings (0);
    EXPECT_EQ (s.polyphony, 1) << "a ping-pong pad plays one voice whatever the poly flag";
    EXPECT_EQ (s.loopMode, 2);
    // Pitch is in semitones and fine in hundredths of one, and the engine takes their sum: 3 - 50
    // / 100 = 2.5.
    EXPECT_FLOAT_EQ (s.tune, 2.5f);
    // The region is in frames and the engine wants milliseconds: 480 frames at the file's 48000 Hz
    // are 10 ms. The rate is that of the file, so a sound recorded at another rate gives another
    // time.
    EXPECT_NEAR (s.startMs, 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ (s.attackMs, 0.7f);
    EXPECT_FLOAT_EQ (s.releaseMs, 2.7f);
    // The panel still holds its own -6 dB, which did not change, so the 0.25 set in the engine
    // survives. Posting the whole pad on each change would have overwritten it.
    EXPECT_FLOAT_EQ (s.gain, 0.25f);

    // Now the gain itself differs from the last one the panel reported, so it is posted: 0 dB is a
    // factor of 1.
    pad.params.gain = 0.0f;
    card.onChange (pad);
    EXPECT_FLOAT_EQ (h.engine.padSettings (0).gain, 1.0f);

    struct GainCase { float engineGain; float shownDb; };
    // The panel's range ends at -24 and +6 dB. A factor of 0 has no finite decibel value and is
    // shown as -24, a factor of 4 is about +12 dB and is shown as +6, and 0.5 lies inside the
    // range at -6.0206 dB.
    for (const auto& c : { GainCase { 0.0f, -24.0f }, GainCase { 4.0f, 6.0f }, GainCase { 0.5f, -6.0206f } })
    {
        h.engine.setPadGain (0, c.engineGain);
        // Selecting another pad and coming back makes the card read the gain from the engine
        // again; selecting the pad already shown might not.
        Access::grid (*w).onPadSelected (1);
        Access::grid (*w).onPadSelected (0);
        EXPECT_NEAR (card.getPad().params.gain, c.shownDb, 1e-3f) << c.engineGain;
    }
}

TEST_F (DrumWindowPadsTest, SwappingPadsExchangesSamplesSettingsAndRouting)
{
    pack().createDirectory();
    // Every sound has its own level, so a sample read from the engine tells which file it came
    // from: pad 3 gets 0.05 * 4 = 0.2 and pad 7 gets 0.4.
    for (int i = 0; i < 8; ++i)
        writeWav (pack().getChildFile (juce::String (i) + ".wav"), 0.05f * (float) (i + 1));

    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    auto& state = Access::state (*w);
    // Each routing value is set on just one of the two pads. Had both held the same value, a swap
    // that forgot one of them would go unseen.
    state.sends[3] = { 0.5f, 0.0f };
    state.pans[7] = -0.75f;
    // Bit p of a ring's mask belongs to pad p. A swap must exchange two bits inside the word
    // rather than move array entries.
    state.ringPadMasks[1] = (std::uint16_t) (1u << 3);
    state.ringPadInverts[2] = (std::uint16_t) (1u << 7);
    state.centrePad = 3;
    // These are copies, because the swap rewrites the host's entries in place.
    const auto three = h.padPaths[3], seven = h.padPaths[7];

    Access::grid (*w).onPadSwap (3, 3);
    EXPECT_EQ (h.padPaths[3], three) << "a pad onto itself changes nothing";
    EXPECT_EQ (w->getSelectedPad(), 0);
    EXPECT_EQ (Access::history (*w).undoCount(), 0u) << "and records no step";

    // Bit 3 of the first mask, 0x0008, becomes bit 7, 0x0080, and in the inverts bit 7 becomes bit
    // 3. The centre pad follows its sound from 3 to 7, and the selection moves to the pad it was
    // dropped on.
    Access::grid (*w).onPadSwap (3, 7);
    EXPECT_EQ (h.padPaths[3], seven);
    EXPECT_EQ (h.padPaths[7], three);
    EXPECT_EQ (Access::grid (*w).pads[7].name, "3");
    EXPECT_FLOAT_EQ (state.sends[7][0], 0.5f);
    EXPECT_FLOAT_EQ (state.pans[3], -0.75f);
    EXPECT_EQ (state.ringPadMasks[1], (std::uint16_t) (1u << 7));
    EXPECT_EQ (state.ringPadInverts[2], (std::uint16_t) (1u << 3));
    EXPECT_EQ (state.centrePad, 7);
    EXPECT_EQ (w->getSelectedPad(), 7);
    // The engine stores the file's own values and applies the pad gain apart from them, so the
    // sample reads 0.2 and not about 0.1.
    EXPECT_NEAR (h.engine.padSample (7)[10], 0.2f, 1e-3f) << "pad 7 plays what pad 3 held";
    EXPECT_EQ (Access::history (*w).undoCount(), 1u);
    EXPECT_EQ (Access::history (*w).nextUndoLabel(), "Swap Pads");
}

TEST_F (DrumWindowPadsTest, RandomFillDealsTheShuffledLibraryOntoAllPads)
{
    pack().createDirectory();
    for (int i = 0; i < 5; ++i)
        writeWav (pack().getChildFile ("lib/" + juce::String (i) + ".wav"), 0.1f);
    pack().getChildFile ("lib/.hidden.wav").replaceWithText ("x");

    const auto fillWithSeed = [this] (juce::int64 seed)
    {
        // Each fill gets a new host and a new view, so the result cannot depend on the pads that
        // an earlier fill left behind.
        FakeHost h (false);
        auto w = makeScriptedWindow (h);
        juce::Random random (seed);
        Access::randomFillWith (*w, random);
        EXPECT_EQ (Access::history (*w).nextUndoLabel(), "Random Fill");
        return padNames (*w, 16);
    };

    const auto names = fillWithSeed (42);
    // Five sounds on 16 pads make three full rounds and one pad more: pads 0, 5, 10 and 15 share a
    // sound. A new shuffle for each round would break this.
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ (names[p], names[p % 5]) << "fewer than 16 sounds repeat in their shuffled order, pad " << p;
    juce::StringArray firstFive (names.begin(), 5);
    // The order of the first round depends on the generator, so it is sorted away. What is left to
    // check is that the five names are all there, with no repeat.
    firstFive.sort (false);
    EXPECT_EQ (firstFive.joinIntoString (","), "0,1,2,3,4") << "each sound once per round, hidden files skipped";
    EXPECT_EQ (fillWithSeed (42), names) << "the same seed deals the same pads";
}

TEST_F (DrumWindowPadsTest, RandomFillWithAnEmptyLibrarySaysSoAndChangesNothing)
{
    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    // The workspace has no files and no library folder is stored, so there is nothing to deal. The
    // check comes before the pads are touched, which is why no undo step appears.
    Access::randomFillButton (*w).onClick();
    EXPECT_EQ (dialogLog->informations, juce::StringArray ("Random Fill: No sounds were found in the library folder."));
    for (int p = 0; p < 16; ++p)
        EXPECT_FALSE (h.engine.padHasSample (p));
    EXPECT_EQ (Access::history (*w).undoCount(), 0u);
}

TEST_F (DrumWindowPadsTest, ClearGridEmptiesEveryPad)
{
    pack().createDirectory();
    for (int i = 0; i < 4; ++i)
        writeWav (pack().getChildFile (juce::String (i) + ".wav"), 0.1f);
    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    ASSERT_TRUE (h.engine.padHasSample (3));

    Access::clearGridButton (*w).onClick();
    for (int p = 0; p < 16; ++p)
    {
        EXPECT_FALSE (h.engine.padHasSample (p));
        EXPECT_TRUE (h.padPaths[(size_t) p].isEmpty());
        EXPECT_FALSE (Access::grid (*w).pads[(size_t) p].loaded);
    }
    // Pad 0 is still the selected pad, so the card must be refreshed too and not just the grid.
    EXPECT_EQ (Access::card (*w).getSampleName(), "");
    // One step covers the whole grid. A step for each pad would make the user undo four times to
    // get the kit back.
    EXPECT_EQ (Access::history (*w).undoCount(), 1u);
    EXPECT_EQ (Access::history (*w).nextUndoLabel(), "Clear Grid");
}

TEST_F (DrumWindowPadsTest, GridMarkersMuteAndSoloEditTheModel)
{
    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    auto& grid = Access::grid (*w);
    auto& state = Access::state (*w);

    // Mute and solo live in the ring model as well as in the engine's pad settings, and a change
    // has to reach both.
    grid.onPadMuteChanged (2, true);
    EXPECT_TRUE (h.ringModel.padMute[2]);
    EXPECT_TRUE (h.engine.padSettings (2).muted);
    grid.onPadSoloChanged (5, true);
    EXPECT_TRUE (h.ringModel.padSolo[5]);
    EXPECT_TRUE (h.engine.padSettings (5).soloed);
    // Each of the two edits publishes the model at least once. The count is a lower bound because
    // starting the view may publish too.
    EXPECT_GE (h.publishCount, 2);

    // The last argument is the marker's state: 1 sets the pad's bit in the ring's mask, 2 moves it
    // to the inverts, 0 clears it. For pad 4 the bit is 0x10. The step from 1 to 2 must clear the
    // mask bit, or the pad would be in both words.
    grid.onRingMarkerChanged (4, 1, 1);
    EXPECT_EQ (state.ringPadMasks[1] & (1u << 4), 1u << 4);
    grid.onRingMarkerChanged (4, 1, 2);
    EXPECT_EQ (state.ringPadMasks[1] & (1u << 4), 0u);
    EXPECT_EQ (state.ringPadInverts[1] & (1u << 4), 1u << 4);
    grid.onRingMarkerChanged (4, 1, 0);
    EXPECT_EQ (state.ringPadInverts[1] & (1u << 4), 0u);
}

TEST_F (DrumWindowPadsTest, PluginKeepsThePadsTheHostRestored)
{
    pack().createDirectory();
    writeWav (pack().getChildFile ("a.wav"), 0.1f);
    writeWav (pack().getChildFile ("b.wav"), 0.2f);
    writeWav (pack().getChildFile ("c.wav"), 0.3f);

    for (bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        // The host is filled before the view exists, and with levels of 0.9 and 0.7 that no file
        // in the workspace has. A sample value therefore tells whether a pad was kept or loaded by
        // the scan.
        FakeHost h (standalone);
        // What the processor restored before the editor opened.
        h.engine.setPadSample (0, std::vector<float> (64, 0.9f), 48000.0f);
        h.engine.setPadSample (5, std::vector<float> (64, 0.7f), 48000.0f);
        h.padPaths[0] = "restored/kick.wav";
        h.padPaths[5] = "/somewhere/else.wav";
        h.ringModel.bpm = 97.0;
        h.ringModel.rings[1].n = 5;
        // A copy, so the checks below compare against the values from before the view was built.
        const auto restoredModel = h.ringModel;

        auto w = makeScriptedWindow (h);

        if (! standalone)
        {
            EXPECT_EQ (h.padPaths[0], "restored/kick.wav");
            EXPECT_EQ (h.padPaths[5], "/somewhere/else.wav");
            EXPECT_FLOAT_EQ (h.engine.padSample (0)[0], 0.9f);
            EXPECT_FLOAT_EQ (h.engine.padSample (5)[0], 0.7f);
            EXPECT_TRUE (Access::grid (*w).pads[5].loaded) << "the grid shows what the engine holds";
            EXPECT_TRUE (h.padPaths[1].isEmpty()) << "a host that holds pads gets none from the workspace";
            EXPECT_FALSE (h.engine.padHasSample (1));
            EXPECT_EQ (h.ringModel.bpm, restoredModel.bpm);
            EXPECT_EQ (h.ringModel.rings[1].n, restoredModel.rings[1].n);
            EXPECT_EQ (Access::grid (*w).pads[0].name, "kick") << "the restored pads are named while the view is built";
            EXPECT_EQ (Access::grid (*w).pads[5].name, "else");

            // A tick is where the view hands changes to the host. If the start had counted as a
            // change, the restored paths would be overwritten here.
            Access::tick (*w);
            EXPECT_EQ (h.padPaths[0], "restored/kick.wav") << "and hands nothing back";
            EXPECT_FLOAT_EQ (h.engine.padSample (0)[0], 0.9f);
        }
        else
        {
            EXPECT_NEAR (h.engine.padSample (0)[0], 0.1f, 1e-3f) << "the stand-alone always loads its workspace";
            // The workspace has three sounds, so a full load also empties pad 5; the restored
            // sound must not remain beside the new ones.
            EXPECT_FALSE (h.engine.padHasSample (5));
        }

        // A later rescan is the user's own choice and reloads every pad.
        w->rescanWorkspace();
        EXPECT_NEAR (h.engine.padSample (0)[0], 0.1f, 1e-3f);
        EXPECT_FALSE (h.engine.padHasSample (5));
    }
}

TEST_F (DrumWindowPadsTest, PostedOfferIsHarmlessOnceTheViewIsGone)
{
    {
        // The inner block destroys the view and then the host while the offer is still waiting in
        // the message queue. When it is delivered below, it must find out that the view is gone
        // before it uses either.
        FakeHost h (true);
        auto w = makeScriptedWindow (h);
        w.reset();
    }
    drainMessages();
    EXPECT_EQ (dialogLog->offers, 0);
}

TEST_F (DrumWindowPadsTest, OfferOverAnEmptyWorkspaceInstallsThePack)
{
    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    EXPECT_EQ (dialogLog->offers, 0) << "the offer waits for the message loop";
    drainMessages();
    ASSERT_EQ (dialogLog->offers, 1);
    EXPECT_EQ (dialogLog->offerTitle, "ZEM Sprigpack 1");
    EXPECT_EQ (dialogLog->offerMessage,
               "No drum samples were found. Install ZEM Sprigpack 1 to:\n" + pack().getFullPathName() + "?");

    // Must outlive the services: the embedded archive is given as a pointer and a size into this
    // stream's data. Writing more to it after that could move the data, so the archive is finished
    // first.
    juce::MemoryOutputStream zip;
    {
        juce::ZipFile::Builder builder;
        const auto kick = writeWav (home.getChildFile ("src/Kick.wav"), 0.4f);
        builder.addFile (kick, 0, "Pack/Kick.wav");
        builder.writeToStream (zip, nullptr);
    }
    PackInstallServices services;
    services.temporaryFolder = home.getChildFile ("tmp");
    services.temporaryFolder.createDirectory();
    juce::StringArray notices;
    services.showNotice = [&notices] (const PackNotice& n) { notices.add (n.text); };
    // No address is configured: the pack built into the program is installed.
    services.embeddedArchive = { static_cast<const unsigned char*> (zip.getData()), zip.getDataSize() };
    w->setPackInstallServices (services);

    // The same stored callback is answered twice. The first answer must leave everything as it
    // was, so that the second can still install.
    dialogLog->answer (packOfferNotNow);
    EXPECT_EQ (w->viewState().workspaceFolder, pack()) << "\"Not Now\" does nothing";

    dialogLog->answer (packOfferInstall);
    EXPECT_TRUE (notices.isEmpty()) << notices.joinIntoString ("; ");
    const auto installed = starterPackParentFolder().getChildFile ("Sprigpack 1");
    EXPECT_EQ (w->viewState().workspaceFolder, installed);
    EXPECT_TRUE (h.engine.padHasSample (0));
    EXPECT_EQ (Access::grid (*w).pads[0].name, "Kick");

    // The install changes the workspace and scans again, which might have posted another offer.
    // Draining the queue gives it the chance to appear.
    drainMessages();
    EXPECT_EQ (dialogLog->offers, 1) << "offered once per view";
}

TEST_F (DrumWindowPadsTest, GetPackWithoutAnAddressInstallsTheBuiltInPackAndNeverReplacesAFile)
{
    // A new user's machine: an empty home, no address configured.
    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    drainMessages();
    // Starts from the services the program uses, so the real built-in pack is installed. The parts
    // replaced below keep notices, downloads and temporary files within the test.
    PackInstallServices services = defaultPackInstallServices();
    juce::StringArray notices;
    services.showNotice = [&notices] (const PackNotice& n) { notices.add (n.text); };
    // An attempted download is written into the notices, so the checks that the list is empty also
    // prove that nothing was fetched.
    services.download = [&notices] (const juce::String& url, const juce::File&)
    {
        notices.add ("downloaded " + url);
        return PackDownloadResult {};
    };
    services.temporaryFolder = home.getChildFile ("tmp");
    ASSERT_TRUE (services.temporaryFolder.createDirectory());
    w->setPackInstallServices (services);

    Access::getPackButton (*w).onClick();
    EXPECT_TRUE (notices.isEmpty()) << notices.joinIntoString ("; ");
    const auto installed = home.getChildFile ("Music/ZEM/Sprigpack 1");
    EXPECT_EQ (w->viewState().workspaceFolder, installed);
    // The search does not go into subfolders, so the sounds must lie directly in the pack's
    // folder. With the kit file they make up its 17 files.
    EXPECT_EQ (installed.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 16);
    EXPECT_TRUE (installed.getChildFile ("Sprigpack 1.zkit").existsAsFile());
    const char* preferred[] { "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "HiHat Real Open 1", "Snare Dirty Stick",
                              "Bit Snare", "Floor Tom", "High Tom", "Dirty Kick", "Glass Wood Block", "Tambourine Close",
                              "HiHat Clean 1", "Warm Cowbell", "Brushes", "Hard Flam" };
    EXPECT_EQ (padNames (*w, 16), juce::StringArray (preferred, 16));
    for (int p = 0; p < 16; ++p)
        EXPECT_TRUE (h.engine.padHasSample (p)) << p;
    // Entry 0 means that no kit is loaded, so 1 is the first and here the sole kit in the folder.
    EXPECT_EQ (Access::state (*w).selectedKit, 1) << "the pack's default kit is loaded";
    EXPECT_NE (h.ringModel.rings[1].pads, 0u) << "its rings drive pads";
    EXPECT_EQ (services.temporaryFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "the private archive folder is gone";

    // The user edits a sound and adds one; a second Get Pack keeps both.
    const auto kick = installed.getChildFile ("808 Kick.wav");
    // The new content is text, so a replaced file is easy to tell from a kept one: reading it back
    // gives exactly these words or the pack's audio.
    ASSERT_TRUE (kick.replaceWithText ("my own kick"));
    writeWav (installed.getChildFile ("Mine.wav"), 0.3f);
    Access::getPackButton (*w).onClick();
    EXPECT_TRUE (notices.isEmpty()) << notices.joinIntoString ("; ");
    EXPECT_EQ (kick.loadFileAsString(), "my own kick");
    EXPECT_TRUE (installed.getChildFile ("Mine.wav").existsAsFile());
    // The 17 files of the pack and the user's own one make 18. A copy of the kick under a new name
    // would make it 19.
    EXPECT_EQ (installed.findChildFiles (juce::File::findFiles, false, "*").size(), 18);
    EXPECT_EQ (services.temporaryFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (DrumWindowPadsTest, GetPackOverAWholePackLeavesEveryPadAsTheUserEditedIt)
{
    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    drainMessages();
    PackInstallServices services = defaultPackInstallServices();
    services.showNotice = [] (const PackNotice&) {};
    services.download = [] (const juce::String&, const juce::File&) { return PackDownloadResult {}; };
    services.temporaryFolder = home.getChildFile ("tmp");
    ASSERT_TRUE (services.temporaryFolder.createDirectory());
    w->setPackInstallServices (services);
    Access::getPackButton (*w).onClick();
    ASSERT_TRUE (h.engine.padHasSample (0));

    // Pitch, reverse and a mute on pad 1, another sound on pad 2.
    auto& state = Access::state (*w);
    state.padRecords[0].pitch = 7;
    state.padRecords[0].params.reverse = true;
    // The two lines above changed the record alone; this passes it to the engine. Without it, the
    // tune saved below would not be the edited one.
    applyPadSettings (Access::docs (*w), 0, true);
    state.padMuted[0] = true;
    h.engine.setPadMuted (0, true);
    const auto mine = writeWav (home.getChildFile ("Mine.wav"), 0.3f);
    ASSERT_TRUE (Access::loadPadSample (*w, 1, mine));
    // A full copy, while "state" is a reference to the live one. The loop compares the two after
    // each press.
    const auto before = state;
    const auto tuneBefore = h.engine.padSettings (0).tune;
    dialogLog->informations.clear();

    // Two presses, because the first could change something that does not show until the next one.
    for (int round = 0; round < 2; ++round)
    {
        Access::getPackButton (*w).onClick();
        EXPECT_EQ (state.padPaths, before.padPaths) << round;
        EXPECT_EQ (state.padRecords[0].pitch, 7) << round;
        EXPECT_TRUE (state.padRecords[0].params.reverse) << round;
        EXPECT_TRUE (state.padMuted[0]) << round;
        EXPECT_EQ (h.engine.padSettings (0).tune, tuneBefore) << round;
        EXPECT_EQ (state.workspaceFolder, before.workspaceFolder) << round;
    }
    // The message comes through the dialogs and not through showNotice, which is why it is read
    // from the log. The list was cleared before the loop, so it holds one entry for each press.
    EXPECT_EQ (dialogLog->informations,
               juce::StringArray ({ "ZEM Sprigpack 1: ZEM Sprigpack 1 is already installed",
                                    "ZEM Sprigpack 1: ZEM Sprigpack 1 is already installed" }));
}

TEST_F (DrumWindowPadsTest, ThePlugInOffersNoPackOverPadsThatPlay)
{
    // A project restored by the host: its pads play, this user's workspace is empty.
    FakeHost h (false);
    const auto sound = writeWav (home.getChildFile ("elsewhere/Kick.wav"), 0.5f);
    std::vector<float> mono (480, 0.5f);
    // Pad 3 is filled as a host would do it, before the editor opens. The empty workspace alone
    // would be a reason to offer the pack; the playing pad is what holds the offer back.
    ASSERT_TRUE (h.engine.setPadSample (3, std::move (mono), 48000.0f));
    h.padPaths[3] = sound.getFullPathName();
    auto w = std::make_unique<DrumWindow> (h); // the plug-in's own dialogs: the offer is a card in the view
    w->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
    drainMessages();
    const auto* card = Access::overlay (*w);
    // Either no card was made or it is hidden. The message after it is evaluated on failure alone,
    // and then the pointer cannot be null.
    EXPECT_TRUE (card == nullptr || ! card->isVisible()) << card->getMessage();
    EXPECT_TRUE (h.engine.padHasSample (3));
}

TEST_F (DrumWindowPadsTest, ThePlugInAsksInsideItsViewAndInstallsFromThere)
{
    // The plug-in's own dialogs, not scripted ones: no window may reach the desktop.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    FakeHost h (false);
    const auto pluginView = [&h]
    {
        auto view = std::make_unique<DrumWindow> (h);
        view->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
        return view;
    };
    auto w = pluginView();
    drainMessages();
    auto* card = Access::overlay (*w);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->isVisible());
    EXPECT_EQ (card->getParentComponent(), w.get());
    EXPECT_EQ (card->getBounds(), w->getLocalBounds());
    EXPECT_EQ (card->getTitle(), "ZEM Sprigpack 1");
    EXPECT_EQ (card->getMessage(), "No drum samples were found. Install ZEM Sprigpack 1 to:\n" + pack().getFullPathName() + "?");
    ASSERT_EQ (card->getNumButtons(), 3);
    EXPECT_EQ (card->getButton (0)->getButtonText(), "Install");
    EXPECT_EQ (card->getButton (1)->getButtonText(), "Change Folder...");
    EXPECT_EQ (card->getButton (2)->getButtonText(), "Not Now");
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);

    const auto picture = paintToImage (*w);
    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile ("view_plugin_pack_offer.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));

    EXPECT_TRUE (card->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "Escape is Not Now";
    EXPECT_FALSE (card->isVisible());
    EXPECT_EQ (w->viewState().workspaceFolder, pack());

    // Offered again (a new editor); Return installs the pack built in.
    auto w2 = pluginView();
    w.reset();
    drainMessages();
    // The pointer is fetched again because the old card belonged to the first view and was
    // destroyed with it.
    card = Access::overlay (*w2);
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->isVisible());
    // triggerClick posts the click instead of running it, so the install happens while the
    // messages are drained below.
    card->getButton (0)->triggerClick();
    drainMessages();
    EXPECT_FALSE (card->isVisible()) << "a successful install shows no notice";
    EXPECT_EQ (w2->viewState().workspaceFolder, home.getChildFile ("Music/ZEM/Sprigpack 1"));
    EXPECT_TRUE (h.engine.padHasSample (15));
    // The path is relative to the new workspace, so the host's entry must have been written after
    // the workspace changed. Against the old one it would be a full path.
    EXPECT_EQ (h.padPaths[0], "808 Kick.wav") << "the plug-in keeps the new pads";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST_F (DrumWindowPadsTest, ChangeAndLibraryFolderChoosersRescanAndStore)
{
    const auto other = home.getChildFile ("other");
    writeWav (other.getChildFile ("hat.wav"), 0.1f);
    const auto lib = home.getChildFile ("lib");
    lib.createDirectory();

    FakeHost h (true);
    auto w = makeScriptedWindow (h);

    dialogLog->folderToPick.reset();
    // This cancelled chooser also records a title, at index 0. That is why the checks below start
    // at index 1.
    Access::changeButton (*w).onClick();
    EXPECT_EQ (w->viewState().workspaceFolder, pack()) << "a cancelled chooser changes nothing";

    dialogLog->folderToPick = other;
    Access::changeButton (*w).onClick();
    EXPECT_EQ (dialogLog->chooserTitles[1], "Choose drum pack workspace");
    EXPECT_EQ (w->viewState().workspaceFolder, other);
    EXPECT_EQ (Access::grid (*w).pads[0].name, "hat");
    EXPECT_EQ (Access::library (*w).getLibraryFolder(), other) << "without a stored library folder the workspace is the root";

    dialogLog->folderToPick = lib;
    Access::library (*w).onChangeFolder();
    EXPECT_EQ (dialogLog->chooserTitles[2], "Choose the sample library folder");
    EXPECT_EQ (Access::library (*w).getLibraryFolder(), lib);
    const auto stored = juce::JSON::parse (libraryStateFile());
    EXPECT_EQ (stored["folder"].toString(), lib.getFullPathName());

    // A new view reads it back.
    w.reset();
    FakeHost h2 (true);
    auto w2 = makeScriptedWindow (h2);
    EXPECT_EQ (Access::library (*w2).getLibraryFolder(), lib);
}

TEST_F (DrumWindowPadsTest, LibraryCallbacksReachTheEngineAndTheSettingsFile)
{
    const auto sub = pack().getChildFile ("Sub");
    const auto sound = writeWav (sub.getChildFile ("rim.wav"), 0.5f, std::nullopt, 4800);

    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    auto& library = Access::library (*w);
    // Reads and parses the file at every call, so each check sees what is on disk at that moment,
    // not a value kept in memory.
    const auto stored = [] { return juce::JSON::parse (libraryStateFile()); };

    h.engine.prepare (48000.0f);
    library.onPreview (sound);
    EXPECT_GT (renderPeak (h.engine), 0.05f) << "the preview plays at the stored volume";
    library.onStopPreview();
    // The stop takes effect when the engine next renders, so one block is run and its level
    // ignored. A negative position then means that no preview is playing.
    renderPeak (h.engine);
    EXPECT_LT (h.engine.previewPosition(), 0.0f);

    library.onPreviewVolumeChanged (-60.0f);
    EXPECT_DOUBLE_EQ ((double) stored()["volumeDb"], -60.0);
    library.onFavoritesChanged (juce::StringArray (sound.getFullPathName()));
    EXPECT_EQ (stored()["favorites"][0].toString(), sound.getFullPathName());
    library.onFolderOpened (sub);
    EXPECT_EQ (stored()["openFolder"].toString(), sub.getFullPathName());
    // Noted first so that the test holds whatever the default is; the new view must show the
    // opposite.
    const bool autoPlay = library.isAutoPlay();
    // A click goes through the button's own handling, so both the library's reaction and the
    // view's saving must run. It is posted, hence the drain after it.
    library.autoPlayButton.triggerClick();
    drainMessages();
    EXPECT_NE (library.isAutoPlay(), autoPlay) << "the library's own toggling still runs";
    EXPECT_EQ ((bool) stored()["autoPlay"], library.isAutoPlay());


    // A new view reads it all back, and opens the stored folder inside the library.
    w.reset();
    FakeHost h2 (true);
    auto w2 = makeScriptedWindow (h2);
    auto& library2 = Access::library (*w2);
    EXPECT_FLOAT_EQ (library2.getPreviewVolumeDb(), -60.0f);
    EXPECT_EQ (library2.getFavorites(), juce::StringArray (sound.getFullPathName()));
    EXPECT_EQ (library2.isAutoPlay(), ! autoPlay);
    EXPECT_EQ (library2.getLibraryFolder(), pack());
    EXPECT_EQ (library2.getCurrentFolder(), sub);

    // Loading from the library goes to the selected pad.
    Access::grid (*w2).onPadSelected (11);
    library2.onLoadToPad (sound);
    EXPECT_EQ (h2.padPaths[11], "Sub/rim.wav");
    EXPECT_EQ (w2->getSelectedPad(), 11);
}

TEST_F (DrumWindowPadsTest, ScanLoadsTheStarterKitUnlessAPluginHostHoldsPads)
{
    for (int i = 0; i < 3; ++i)
        writeWav (pack().getChildFile (juce::String (i) + ".wav"), 0.1f);
    {
        FakeHost h (true);
        auto w = makeScriptedWindow (h);
        // Ring r drives pad r alone here, giving the starter kit a pattern of its own. In the
        // other kit the fourth ring is empty, so a look at ring 3 tells which of the two was
        // loaded.
        Access::state (*w).ringPadMasks = { 0x0001, 0x0002, 0x0004, 0x0008 };
        ASSERT_TRUE (saveKitFile (Access::docs (*w), pack().getChildFile ("Sprigpack 1.zkit")).wasOk());
        Access::state (*w).ringPadMasks = { 0x0100, 0, 0, 0 };
        ASSERT_TRUE (saveKitFile (Access::docs (*w), pack().getChildFile ("Other.zkit")).wasOk());
    }

    struct Case
    {
        const char* name;
        bool standalone;
        bool hostHoldsAPad;
        bool kitLoaded;
    };
    for (const auto& c : { Case { "stand-alone", true, false, true }, Case { "fresh plug-in", false, false, true },
                           Case { "plug-in with restored pads", false, true, false } })
    {
        SCOPED_TRACE (c.name);
        FakeHost h (c.standalone);
        // A path is enough for the host to count as holding a pad: the engine gets no sample here,
        // and still the scan must not load the starter kit or replace the entry.
        if (c.hostHoldsAPad)
            h.padPaths[7] = "restored.wav";
        auto w = makeScriptedWindow (h);
        const auto& state = w->viewState();
        if (c.kitLoaded)
        {
            EXPECT_EQ (state.ringPadMasks[3], 0x0008);
            EXPECT_EQ (h.ringModel.rings[3].pads, 0x0008);
            // Entry 0 means no kit, "Other" sorts first as 1 and "Sprigpack 1" follows as 2. The
            // starter kit is thus picked by its name and not for being first.
            EXPECT_EQ (state.selectedKit, 2) << "the box shows the kit's place in the sorted list";
        }
        else
        {
            EXPECT_EQ (state.selectedKit, 0);
            EXPECT_EQ (h.padPaths[7], "restored.wav");
        }
        EXPECT_EQ (state.kitFiles.size(), 2);
    }
}

TEST_F (DrumWindowPadsTest, AViewClosedDuringAModalChooserIsLeftAlone)
{
    int downloads = 0;
    PackInstallServices services;
    services.temporaryFolder = home.getChildFile ("tmp");
    services.showNotice = [] (const PackNotice&) {};
    // Counts the calls, so a start of an install shows even though the result it returns is empty.
    services.download = [&downloads] (const juce::String&, const juce::File&)
    {
        ++downloads;
        return PackDownloadResult {};
    };

    FakeHost h (false);
    auto w = makeScriptedWindow (h);
    w->setPackInstallServices (services);
    drainMessages();
    ASSERT_EQ (dialogLog->offers, 1);

    // "Change Folder...": the host closes the editor while the chooser is up.
    dialogLog->folderToPick = home.getChildFile ("picked");
    // Captures the pointer by reference and empties it while the chooser is still open. The code
    // behind the answer comes back from the chooser to a view that no longer exists, and must
    // notice that before it installs the picked folder.
    dialogLog->whileChoosing = [&w] { w.reset(); };
    dialogLog->answer (packOfferChangeFolder);
    EXPECT_EQ (w, nullptr);
    EXPECT_EQ (downloads, 0) << "nothing is installed for a view that is gone";

    // The same situation reached from the settings page, where the view that goes away also owns
    // the button being clicked.
    auto w2 = makeScriptedWindow (h);
    dialogLog->whileChoosing = [&w2] { w2.reset(); };
    Access::changeButton (*w2).onClick();
    EXPECT_EQ (w2, nullptr);
}

TEST_F (DrumWindowPadsTest, PictureOfTheSamplerPageWithLoadedPads)
{
    const char* names[] { "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "Shaker Long Tail", "Rim" };
    float level = 0.2f;
    // The levels rise from 0.3 to 0.8, so the pads differ in the picture. At 9600 frames each
    // sound lasts 0.2 seconds.
    for (const auto* n : names)
        writeWav (pack().getChildFile (juce::String (n) + ".wav"), level += 0.1f, std::nullopt, 9600);

    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    Access::grid (*w).onPadSelected (1);
    Access::grid (*w).onPadMuteChanged (3, true);
    const auto image = paintToImage (*w);
    ASSERT_EQ (image.getWidth(), DrumWindow::designWidth);

    const auto write = [] (const juce::Image& picture, const char* name)
    {
        const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    };
    write (image, "view_pads_sampler.png");

    // The grid alone at its size in the view, as the pads left it.
    auto& grid = Access::grid (*w);
    // The grid has a size once the page that shows it has been laid out. Without one there would
    // be nothing to paint, so a square of 384 pixels is used.
    if (grid.getWidth() <= 0)
        grid.setSize (384, 384);
    write (paintToImage (grid), "view_pads_grid.png");

    // The Library page browses the workspace when no library folder is stored.
    w->showPage (DrumWindow::Page::library);
    // The six files written above, found without a stored library folder.
    EXPECT_EQ (Access::library (*w).getEntries().size(), 6u);
    write (paintToImage (*w), "view_pads_library.png");
}

TEST_F (DrumWindowPadsTest, ShowInLibraryRevealsAnExistingSampleAndOpensTheLibrary)
{
    const auto deep = writeWav (pack().getChildFile ("Deep/Er/tom.wav"), 0.2f);
    const auto gone = writeWav (pack().getChildFile ("gone.wav"), 0.2f);

    FakeHost h (true);
    auto w = makeScriptedWindow (h);
    auto& library = Access::library (*w);
    auto& grid = Access::grid (*w);
    // "gone" takes pad 0 and "tom" pad 1. Comparing whole relative paths would put them the other
    // way round, since "D" (0x44) is less than "g" (0x67), so the folder's name does not lead the
    // order.
    ASSERT_EQ (grid.pads[1].name, "tom");

    grid.onPadSelected (1);
    EXPECT_TRUE (Access::showInLibraryButton (*w).isEnabled());
    Access::showInLibraryButton (*w).onClick();
    EXPECT_EQ (w->currentPage(), DrumWindow::Page::library);
    EXPECT_EQ (library.getCurrentFolder(), deep.getParentDirectory());
    EXPECT_EQ (library.getSelectedPath(), deep.getFullPathName());

    w->showPage (DrumWindow::Page::sampler);
    grid.onPadSelected (0);
    ASSERT_EQ (w->viewState().padPaths[0], gone.getFullPathName());
    ASSERT_TRUE (gone.deleteFile());
    // The button's state is worked out when a pad is selected. Moving away and back makes the view
    // look for the file again after it was deleted.
    grid.onPadSelected (1);
    grid.onPadSelected (0);
    EXPECT_FALSE (Access::showInLibraryButton (*w).isEnabled()) << "the file is gone";
    // Calling the handler directly gets past the disabled button, so the handler has to cope with
    // a file that no longer exists. The library then keeps the selection from the first reveal.
    Access::showInLibraryButton (*w).onClick();
    EXPECT_EQ (w->currentPage(), DrumWindow::Page::library) << "only the page changes";
    EXPECT_EQ (library.getSelectedPath(), deep.getFullPathName());
}
