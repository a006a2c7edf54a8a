/*
 * Checks that a save either replaces its target whole or leaves the old contents, and which
 * temporary files may remain beside it. The tests work on real files in a folder of their own and
 * provoke failures with blocked targets, a file-size limit and a killed child process. Rhythm
 * models go through saveRhythmFile and loadRhythmFile, plain bytes through writeFileReplacing.
 * Later tests hold TemporaryBeside objects directly: each owns a file next to its target until
 * that file replaces the target or the object is destroyed. Counting the folder's entries exposes
 * leftovers.
 */
#include "documents/DocumentFile.h"
#include "documents/RhythmFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zem::tovens;
namespace fs = std::filesystem;

namespace
{
// Gives each test an empty folder whose name joins the process id and the test name, so tests
// running in parallel processes do not share one. It is cleared before use as well, because a
// crashed run never reaches TearDown and its process id can come round again.
class DocumentFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("zem-documents-" + std::to_string (::getpid()) + "-" + info->name());
        fs::remove_all (dir);
        fs::create_directories (dir);
    }
    void TearDown() override { fs::remove_all (dir); }

    static std::string contents (const fs::path& p)
    {
        std::ifstream in (p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void put (const fs::path& p, const std::string& bytes)
    {
        std::ofstream out (p, std::ios::binary);
        out << bytes;
    }

    // Counts direct children only, but hidden names too, so a forgotten temporary file that starts
    // with a dot raises the number.
    size_t entries() const
    {
        return static_cast<size_t> (std::distance (fs::directory_iterator (dir), fs::directory_iterator()));
    }

    fs::path dir;
};
} // namespace

TEST_F (DocumentFileTest, SavedRhythmHasCrLfLinesAndLoadsIntoAnotherModel)
{
    RingModel m;
    m.applyPreset (rings::doublesPreset());
    m.rings[3].multIndex = 5;
    m.bpm = 33.0;
    const auto file = dir / "groove.zrythm";
    const auto saved = saveRhythmFile (file, m);
    ASSERT_TRUE (saved.ok) << saved.error;
    EXPECT_TRUE (saved.error.empty());

    const auto bytes = contents (file);
    EXPECT_EQ (bytes, withCrLfLineEnds (rhythmToText (m)));
    // The first line feed must sit right after a carriage return. Text without any line break
    // fails as well: both searches then give npos, and npos + 1 wraps to 0.
    EXPECT_EQ (bytes.find ("\n"), bytes.find ("\r\n") + 1);
    EXPECT_EQ (bytes.back(), '}');
    EXPECT_EQ (entries(), 1u); // no temporary file left behind

    RingModel r;
    const auto loaded = loadRhythmFile (file, r);
    EXPECT_TRUE (loaded.ok);
    EXPECT_TRUE (loaded.warnings.empty());
    EXPECT_TRUE (r == m);
}

TEST_F (DocumentFileTest, LoadsWithAByteOrderMarkAndReportsUnreadableFiles)
{
    RingModel m;
    m.bpm = 200.0;
    put (dir / "bom.zrythm", "\xEF\xBB\xBF" + rhythmToText (m));
    RingModel r;
    EXPECT_TRUE (loadRhythmFile (dir / "bom.zrythm", r).ok);
    EXPECT_EQ (r.bpm, 200.0);

    // The model as the last good load left it; the three failing loads below (missing file,
    // folder, invalid JSON) must not alter it even in part.
    const RingModel before = r;
    const auto missing = loadRhythmFile (dir / "missing.zrythm", r);
    EXPECT_FALSE (missing.ok);
    ASSERT_EQ (missing.warnings.size(), 1u);
    EXPECT_NE (missing.warnings[0].find ("missing.zrythm"), std::string::npos);
    EXPECT_FALSE (loadRhythmFile (dir, r).ok);
    put (dir / "junk.zrythm", "not json");
    EXPECT_FALSE (loadRhythmFile (dir / "junk.zrythm", r).ok);
    EXPECT_TRUE (r == before);
}

TEST_F (DocumentFileTest, SaveReplacesAnExistingFileWhole)
{
    const auto file = dir / "doc.txt";
    // Far longer than the new text, so overwriting in place without truncating would leave a
    // visible tail of x.
    put (file, std::string (5000, 'x'));
    const auto result = writeFileReplacing (file, "short");
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (contents (file), "short");
    // Mode 0640 is set on the target so that the next save has something to preserve: a new file
    // put in its place would otherwise bring its own mode. Saving empty contents is a valid save,
    // too.
    fs::permissions (file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE (writeFileReplacing (file, "").ok);
    EXPECT_EQ (fs::status (file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ (contents (file), "");
    EXPECT_EQ (entries(), 1u);
}

TEST_F (DocumentFileTest, FailedSavesAreReportedAndChangeNothing)
{
    put (dir / "plain", "a file, not a folder");
    fs::create_directories (dir / "folder");
    // In order: the parent folder does not exist, the parent is a regular file, the target is
    // itself a folder, and the path is empty.
    const fs::path targets[] = { dir / "no-such-folder" / "x.zrythm", dir / "plain" / "x.zrythm", dir / "folder", fs::path() };
    for (const auto& target : targets)
    {
        const auto result = writeFileReplacing (target, "data");
        EXPECT_FALSE (result.ok) << target;
        EXPECT_FALSE (result.error.empty()) << target;
    }
    EXPECT_EQ (contents (dir / "plain"), "a file, not a folder");
    EXPECT_TRUE (fs::is_directory (dir / "folder"));
    EXPECT_EQ (entries(), 2u);
}

TEST_F (DocumentFileTest, AWriteThatFailsHalfwayLeavesTheOldFile)
{
    const auto file = dir / "keep.zrythm";
    put (file, "old contents");

    // A file-size limit makes the write itself fail, even for a privileged user.
    rlimit old {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, to 64 bytes, because an unprivileged process could not raise a
    // lowered hard limit again. Limit and handler are both restored before the checks, so that
    // test output going to a file is not cut off.
    small.rlim_cur = 64;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    const auto result = saveRhythmFile (file, RingModel());
    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (result.ok);
    EXPECT_NE (result.error.find ("cannot write"), std::string::npos) << result.error;
    EXPECT_EQ (contents (file), "old contents");
    EXPECT_EQ (entries(), 1u);
}

TEST (RhythmFile, AddsTheExtensionWhenMissing)
{
    EXPECT_EQ (withRhythmExtension ("a/beat"), fs::path ("a/beat.zrythm"));
    EXPECT_EQ (withRhythmExtension ("a/beat.zrythm"), fs::path ("a/beat.zrythm"));
    // A foreign extension is kept and the right one appended, not swapped in. Line ends that are
    // already CR LF, like the one after b below, are not doubled.
    EXPECT_EQ (withRhythmExtension ("beat.txt"), fs::path ("beat.txt.zrythm"));
    EXPECT_EQ (withCrLfLineEnds ("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

TEST_F (DocumentFileTest, TemporaryFilesOfSavesKilledHalfWayGoWithTheNextSave)
{
    const auto file = dir / "kit.zkit";
    put (file, "old");

    // A save killed (kill -9) while it wrote its temporary file.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // SIGKILL runs no destructors, so the temporary file stays on disk. The flush before it
        // moves the text out of the stdio buffer, which would be lost with the process.
        TemporaryBeside temp (file);
        std::FILE* f = std::fopen (temp.path().c_str(), "wb");
        std::fputs ("half a kit", f);
        std::fflush (f);
        ::raise (SIGKILL);
    }
    int status = 0;
    // Reaping the child matters as much as waiting for it: until then its process id still exists,
    // and the leftover would seem to belong to a live program.
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status));
    // Eight hex digits and the terminating null; process id 4660 gives 00001234. The loop below
    // looks for a file name that starts with .zt- and this id.
    char childId[9];
    std::snprintf (childId, sizeof (childId), "%08x", (unsigned) child);
    fs::path killed;
    for (const auto& entry : fs::directory_iterator (dir))
        if (entry.path().filename().string().rfind (".zt-" + std::string (childId) + "-", 0) == 0)
            killed = entry.path();
    ASSERT_FALSE (killed.empty()) << "the killed save left its temporary file";

    // Left by an earlier program that had this process's id, one an earlier
    // version named after the file, a save still running in another program
    // (pid 1 always runs), and names that merely look alike.
    char ownId[9];
    std::snprintf (ownId, sizeof (ownId), "%08x", (unsigned) ::getpid());
    // This id belongs to a live process, namely the test itself, yet the file must go: a running
    // process id alone does not prove that a temporary file is in use.
    const auto earlierOfOurs = dir / (".zt-" + std::string (ownId) + "-0000ffff-12345678");
    const auto olderNaming = dir / ("kit.zkit.tmp-" + std::to_string (child) + "-0");
    const auto running = dir / ".zt-00000001-00000000-00000000";
    // None of these fits the naming pattern: two have words where the numbers belong, and the
    // third has a g, which is not a hex digit.
    const auto alike = { dir / ".zt-old-copy", dir / "kit.zkit.tmp-old-copy", dir / ".zt-0000000g-00000000-00000000" };
    for (const auto& p : { earlierOfOurs, olderNaming, running })
        put (p, "x");
    for (const auto& p : alike)
        put (p, "x");

    // A failed save removes nothing; a successful one the stale leftovers beside it.
    fs::create_directories (dir / "folder.zkit");
    // A folder cannot be replaced by a file, so this save fails and the killed save's leftover
    // must survive it.
    EXPECT_FALSE (writeFileReplacing (dir / "folder.zkit", "new").ok);
    EXPECT_TRUE (fs::exists (killed));
    ASSERT_TRUE (writeFileReplacing (file, "new").ok);
    EXPECT_EQ (contents (file), "new");
    for (const auto& p : { killed, earlierOfOurs, olderNaming })
        EXPECT_FALSE (fs::exists (p)) << p;
    EXPECT_TRUE (fs::exists (running));
    for (const auto& p : alike)
        EXPECT_TRUE (fs::exists (p)) << p;
}

TEST_F (DocumentFileTest, TemporaryNamesAreShortWhateverTheTargetsName)
{
    // The longest name this file system takes: its temporary file must fit too.
    const auto longest = std::string (255, 'k');
    // Lengths 255, 250 + 5 = 255 and 1: the first two leave no room to append anything to the
    // target's name.
    for (const auto& name : { longest, longest.substr (0, 250) + ".zkit", std::string ("a") })
    {
        SCOPED_TRACE (name.size());
        const TemporaryBeside temp (dir / name);
        ASSERT_TRUE (temp.problem().empty()) << temp.problem();
        // Four characters for .zt-, three groups of eight hex digits and two dashes: 4 + 24 + 2 =
        // 30.
        EXPECT_EQ (temp.path().filename().string().size(), 30u);
        EXPECT_EQ (temp.path().filename().string().front(), '.') << "hidden";
        EXPECT_EQ (temp.path().parent_path(), dir);
        const auto written = writeFileReplacing (dir / name, "saved");
        ASSERT_TRUE (written.ok) << written.error;
        EXPECT_EQ (contents (dir / name), "saved");
    }
}

TEST_F (DocumentFileTest, EveryWriterGetsATemporaryFileOfItsOwn)
{
    // Writers side by side, in this process and in others, never share one.
    std::set<fs::path> seen;
    // Keeps all 200 objects alive at once, so their names must differ while every file still
    // exists; destroying each in turn would let a name be reused unnoticed.
    std::vector<std::unique_ptr<TemporaryBeside>> open;
    for (int i = 0; i < 200; ++i)
    {
        open.push_back (std::make_unique<TemporaryBeside> (dir / "themes.json"));
        EXPECT_TRUE (fs::is_regular_file (open.back()->path()));
        EXPECT_TRUE (seen.insert (open.back()->path()).second);
    }
    open.clear();
    EXPECT_EQ (entries(), 0u) << "each removes its file unless it replaced the target";
}

TEST_F (DocumentFileTest, APairReplacesBothTargetsOrNeither)
{
    const auto wav = dir / "take.wav";
    const auto mid = dir / "take.mid";
    const struct { const char* what; bool oldWav; bool midBlocked; } cases[] = {
        { "both replaced", true, false },
        { "the second fails: the first gets its earlier file back", true, true },
        { "the second fails: a first that was new goes again", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fs::remove_all (dir);
        fs::create_directories (dir);
        if (c.oldWav)
            put (wav, "old wav");
        put (mid, "old mid");
        // Made anew for each case, after the folder was emptied, and destroyed at the end of the
        // round. Both files are filled before the replacement, which only has to move finished
        // contents into place.
        TemporaryBeside first (wav), second (mid);
        put (first.path(), "new wav");
        put (second.path(), "new mid");
        if (c.midBlocked)
        {
            // A folder that holds something cannot be renamed over.
            fs::remove (mid);
            fs::create_directories (mid / "inside");
        }
        const auto result = replaceTargetsTogether (first, second);
        EXPECT_EQ (result.ok, ! c.midBlocked) << result.error;
        if (! c.midBlocked)
        {
            EXPECT_EQ (contents (wav), "new wav");
            EXPECT_EQ (contents (mid), "new mid");
        }
        else if (c.oldWav)
        {
            // The first target may already have been replaced when the second fails, so its old
            // contents must be put back. Where no old file existed, the new one must be removed
            // instead.
            EXPECT_EQ (contents (wav), "old wav");
        }
        else
        {
            EXPECT_FALSE (fs::exists (wav));
        }
    }
}
