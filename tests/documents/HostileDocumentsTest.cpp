// Hostile files in the places of the documents and the library settings:
// pipes, a device, text whose nesting hides behind a single-quoted string,
// numbers JUCE cannot read safely, documents of too many values and an object
// of 200,000 keys (which took JUCE's parser minutes). Every
// read ends with a clear error, changes nothing and returns.
#include "documents/DocumentFiles.h"
#include "documents/KitDocument.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/ProjectDocument.h"
#include "documents/RhythmDocument.h"
#include "documents/RhythmFile.h"
#include "documents/RingPresetDocument.h"
#include "documents/ViewServices.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::tovens
{
namespace
{
using testing::TempFolder;
using testing::TestView;
using testing::writeText;
using testing::writeSparseWav;
using testing::writeWav;

// The first two are special files, which a reader has to recognise before reading: a pipe without
// a writer makes it wait, and the device never ends. The other four are ordinary files whose text
// is the problem. A new kind also needs a case in nameOf and makeHostile and a place in the list
// that the reader test loops over.
enum class Hostile { pipe, device, hiddenNesting, longDigits, manyValues, manyKeys };

const char* nameOf (Hostile h)
{
    switch (h)
    {
        case Hostile::pipe: return "a pipe";
        case Hostile::device: return "/dev/zero";
        case Hostile::hiddenNesting: return "nesting behind a single-quoted string";
        case Hostile::longDigits: return "a 30-digit number";
        case Hostile::manyValues: return "1.1 million values";
        case Hostile::manyKeys: return "one object of 200,000 keys";
    }
    return "";
}

// Puts one hostile file at the given path. It returns void because the ASSERT macros need that; a
// failed one leaves this function but not the test that called it.
void makeHostile (const juce::File& file, Hostile kind)
{
    file.getParentDirectory().createDirectory();
    // The same path is used for one kind after another, and mkfifo and symlink both fail when
    // something already exists there.
    file.deleteFile();
    // getFullPathName returns a reference to the string inside file, so this pointer stays valid
    // as long as file does.
    const auto path = file.getFullPathName().toRawUTF8();
    switch (kind)
    {
        case Hostile::pipe: ASSERT_EQ (::mkfifo (path, 0600), 0); break;
        case Hostile::device: ASSERT_EQ (::symlink ("/dev/zero", path), 0); break;
        case Hostile::hiddenNesting:
            // The single-quoted string holds one double quote. A check that knows double quotes
            // alone would take the million brackets after it for the inside of a string and see no
            // nesting.
            writeText (file, "{\"format\":\"zem-ring-instrument\",\"pads\":['\"'," + juce::String::repeatedString ("[", 1000000));
            break;
        case Hostile::longDigits:
            // Both numbers, of 30 and 26 digits, are far beyond the 19 digits of a 64-bit integer.
            writeText (file, "{\"pads\":[{\"gain\":123456789012345678901234567890}],\"volumeDb\":-99999999999999999999999999}");
            break;
        case Hostile::manyValues:
            // 1,100,001 zeros, above the limit of 1,000,000 values in a document.
            writeText (file, "{\"pads\":[" + juce::String::repeatedString ("0,", 1100000) + "0]}");
            break;
        case Hostile::manyKeys:
        {
            std::string text = "{\"format\":\"zem-ring-instrument\"";
            // The keys k0 to k199999 are all different, so a parser that compares each new key
            // with those before it does work that grows with the square of their number.
            for (int i = 0; i < 200000; ++i)
                text += ",\"k" + std::to_string (i) + "\":0";
            text += "}";
            writeText (file, juce::String::fromUTF8 (text.data(), (int) text.size()));
            break;
        }
    }
}

/** Runs the read on a thread of its own. When it has not returned after ten
    seconds (a read waiting on the pipe), the pipe is opened for writing and
    closed, which lets the read end, and false is returned. */
bool returns (const juce::File& file, const std::function<void()>& read)
{
    // The async policy matters: a deferred task would not start during wait_for and would then run
    // on this thread inside wait.
    auto done = std::async (std::launch::async, read);
    if (done.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;
    // O_NONBLOCK keeps this open from waiting in its turn: on a pipe that nobody is reading it
    // fails at once and fd is negative. When the read is waiting, the open succeeds, and closing
    // gives the reader an end of file.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close (fd);
    // The read works on variables of the caller by reference, so its thread must have finished
    // before this function returns, on this path too.
    done.wait();
    return false;
}

// Starts each test with a loaded pad and known settings, and points HOME at the temporary folder,
// so code that looks up HOME during a test does not get the user's own.
struct HostileDocumentsTest : ::testing::Test
{
    HostileDocumentsTest()
    {
        // The value is copied into a String before setenv, which may invalidate the pointer that
        // getenv returned.
        if (const auto* home = std::getenv ("HOME"))
            oldHome = home;
        ::setenv ("HOME", temp.dir.getFullPathName().toRawUTF8(), 1);
        kick = writeWav (temp / "pack/kick.wav", 4410);
        view.viewState.workspaceFolder = temp / "pack";
        EXPECT_TRUE (loadPadSample (view, 0, kick).wasOk());
        // Recognisable values: a reader that resets or overwrites one of them changes the text
        // that everything() returns.
        view.viewState.libraryFolder = juce::File ("/built/library");
        view.viewState.favourites = { "/built/fav.wav" };
        view.viewState.autoPlay = false;
        view.model.bpm = 133.0;
    }
    // The environment belongs to the whole process, so the old HOME is put back for the tests that
    // follow.
    ~HostileDocumentsTest() override
    {
        if (oldHome.isNotEmpty())
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    }

    /** Everything a document may change, as text. */
    juce::String everything()
    {
        const auto& s = view.viewState;
        return jsonText (makeProjectJson (view), JsonLayout::singleLine) + "|" + s.libraryFolder.getFullPathName()
               + "|" + s.favourites.joinIntoString (";") + "|" + juce::String ((int) s.autoPlay);
    }

    // Declared before view and so destroyed after it: the folder object outlives the view that
    // uses its files.
    TempFolder temp;
    juce::String oldHome;
    TestView view;
    juce::File kick;
};
} // namespace

// Runs each of the five readers on each kind of hostile file, apart from the two kinds skipped for
// the rhythm, which makes 28 combinations.
TEST_F (HostileDocumentsTest, EveryDocumentAndSettingsReaderRefusesHostileFilesAndChangesNothing)
{
    struct Reader
    {
        const char* what;
        const char* fileName;
        bool juceJson; // read by JUCE's parser (the rhythm has its own, which reads long numbers safely)
        // The loaders report failure in different ways; each lambda turns its result into one
        // string so that the loop can treat them alike.
        std::function<juce::String (TestView&, const juce::File&)> read; // the error, empty when it loaded
    };
    const Reader readers[] = {
        { "kit", "hostile.zkit", true, [] (TestView& v, const juce::File& f)
          { const auto r = loadKitFile (v, f, { true, true }, KitFx::apply); return r.ok ? juce::String() : r.error; } },
        { "project", "hostile.zdrums", true, [] (TestView& v, const juce::File& f)
          { const auto r = loadProjectFile (v, f); return r.ok ? juce::String() : r.error; } },
        { "ring preset", "hostile.zrings", true, [] (TestView& v, const juce::File& f)
          { return loadRingsPresetFile (v, f).getErrorMessage(); } },
        { "rhythm", "hostile.zrythm", false, [] (TestView& v, const juce::File& f)
          {
              const auto r = loadRhythmFile (f.getFullPathName().toStdString(), v.model);
              // A refusal without any warning becomes "no warning". That is not empty, but it
              // lacks the file name, so for a pipe or a device the check on the name below still
              // fails.
              return r.ok ? juce::String() : juce::String (r.warnings.empty() ? "no warning" : r.warnings[0].c_str());
          } },
        { "library settings", "library.json", true, [] (TestView& v, const juce::File& f)
          { return loadLibraryState (v, f).getErrorMessage(); } },
    };

    // Taken once for all combinations, so a change made by one read also shows in the checks after
    // it.
    const auto before = everything();
    for (const auto& reader : readers)
        for (const auto kind : { Hostile::pipe, Hostile::device, Hostile::hiddenNesting, Hostile::longDigits,
                                 Hostile::manyValues, Hostile::manyKeys })
        {
            // The rhythm's own parser reads long numbers and many keys safely (its reader then finds no rhythm).
            if ((kind == Hostile::longDigits || kind == Hostile::manyKeys) && ! reader.juceJson)
                continue;
            SCOPED_TRACE (juce::String (reader.what) + " holding " + nameOf (kind));
            const auto file = temp / (juce::String ("docs/") + reader.fileName);
            makeHostile (file, kind);
            juce::String error;
            // error is written on the other thread, but returns() waits for that thread on both of
            // its paths, so it can be read here without a lock.
            EXPECT_TRUE (returns (file, [&] { error = reader.read (view, file); }));
            EXPECT_TRUE (error.isNotEmpty());
            // The message must name the file. The rhythm is excused for kinds made of text, where
            // its parser has opened the file and may complain about the content alone.
            EXPECT_TRUE (error.contains (reader.fileName) || (! reader.juceJson && kind != Hostile::pipe && kind != Hostile::device))
                << error;
            EXPECT_EQ (everything(), before) << error;
        }
}

TEST_F (HostileDocumentsTest, APipeOrADeviceNamedAsASampleIsSkippedWithItsReason)
{
    makeHostile (temp / "pack/pipe.wav", Hostile::pipe);
    const auto kitText = "{\"pads\": [{\"file\": \"kick.wav\"}, {\"file\": \"pipe.wav\"}, {\"file\": \"/dev/zero\"},"
                         " {\"file\": \"/dev/urandom\"}]}";
    const auto kitFile = writeText (temp / "pack/k.zkit", kitText);
    DocumentLoad loaded;
    // The pipe is passed here, not the kit file, because it is the pipe that a read could wait on
    // and that has to be opened to release it.
    EXPECT_TRUE (returns (temp / "pack/pipe.wav", [&] { loaded = loadKitFile (view, kitFile, { true, true }, KitFx::keep); }));
    ASSERT_TRUE (loaded.ok);
    // One warning for each of pads 1 to 3, in pad order. This has to be an ASSERT, since the lines
    // below index the list.
    ASSERT_EQ (loaded.warnings.size(), 3) << loaded.warnings.joinIntoString ("\n");
    EXPECT_TRUE (loaded.warnings[0].contains ("\"pipe.wav\" skipped: it is a pipe")) << loaded.warnings[0];
    EXPECT_TRUE (loaded.warnings[1].contains ("\"zero\" skipped: it is a device")) << loaded.warnings[1];
    EXPECT_TRUE (loaded.warnings[2].contains ("it is a device")) << loaded.warnings[2];
    EXPECT_TRUE (view.engine().padHasSample (0));
    for (int pad = 1; pad < 4; ++pad)
        EXPECT_FALSE (view.engine().padHasSample (pad)) << pad;
}

TEST_F (HostileDocumentsTest, SamplePathsJuceWouldTakeForHomeFoldersOrThatAreTooLongNameNothing)
{
    // "~" and 200 letters is the home folder of no user: JUCE's child-of test
    // on it never ended. A path of 200,000 parts would exhaust the stack of
    // the same test. "~kick.wav" is a file of that name in the workspace.
    writeWav (juce::File ((temp / "pack").getFullPathName() + "/~kick.wav"), 100);
    // About 400,000 characters in 200,000 folders. The kit names it once as a relative and once as
    // an absolute path.
    const auto deep = juce::String::repeatedString ("a/", 200000) + "kick.wav";
    const auto kitText = "{\"pads\": [{\"file\": \"kick.wav\"}, {\"file\": \"~" + juce::String::repeatedString ("a", 200)
                         + "\"}, {\"file\": \"" + deep + "\"}, {\"file\": \"/" + deep + "\"}, {\"file\": \"~kick.wav\"}]}";
    const auto loaded = loadKitFile (view, writeText (temp / "pack/k.zkit", kitText), { true, true }, KitFx::keep);
    ASSERT_TRUE (loaded.ok);
    // Pads 1 to 3 are refused: the unknown home folder and the two deep paths. The rest of the kit
    // still loads.
    EXPECT_EQ (loaded.warnings.size(), 3) << loaded.warnings.joinIntoString ("\n");
    EXPECT_TRUE (view.engine().padHasSample (4)) << "a name beginning with ~ inside the workspace loads";
    // The path kept is the file in the workspace, with the ~ taken as an ordinary letter of its
    // name.
    EXPECT_EQ (view.viewState.padPaths[4], (temp / "pack").getFullPathName() + "/~kick.wav");
}

TEST_F (HostileDocumentsTest, ALongSparseSampleOnEveryPadStaysWithinTheEngineBudget)
{
    // 20 s at 48000 Hz are 960,000 samples; as 4-byte floats they take 3,840,000 bytes.
    writeSparseWav (temp / "pack/long.wav", 20 * 48000, 48000); // 3.7 MB once decoded, no disk
    // 10,485,760 bytes. Two long samples take 7,680,000 and fit; a third would bring the sum to
    // 11,520,000.
    const std::size_t budget = 10u << 20;
    view.engine().setSampleMemoryBudget (budget);
    juce::String kit = "{\"pads\": [";
    // All 16 pads name the same file, yet it counts in full for each pad, which is why just two of
    // them get it.
    for (int pad = 0; pad < 16; ++pad)
        kit << (pad > 0 ? "," : "") << "{\"file\": \"long.wav\"}";
    const auto loaded = loadKitFile (view, writeText (temp / "pack/long.zkit", kit + "]}"), { true, true }, KitFx::keep);
    ASSERT_TRUE (loaded.ok);

    std::size_t held = 0;
    int longPads = 0;
    for (int pad = 0; pad < 16; ++pad)
    {
        // Adds up what the engine really holds, so the budget is checked against the samples
        // themselves and not against the warnings.
        held += view.engine().padSample (pad).size() * sizeof (float);
        longPads += view.engine().padSample (pad).size() == 20u * 48000u ? 1 : 0;
    }
    EXPECT_LE (held, budget);
    EXPECT_EQ (longPads, 2);
    // The 14 pads left over from 16 each give their own warning, and the kit as a whole still
    // counts as loaded.
    ASSERT_EQ (loaded.warnings.size(), 14) << loaded.warnings.joinIntoString ("\n");
    EXPECT_TRUE (loaded.warnings[0].contains ("\"long.wav\" skipped: the samples of all pads together may take at most 10 MB of memory"))
        << loaded.warnings[0];
}

} // namespace zem::tovens
