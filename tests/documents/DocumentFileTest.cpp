#include "documents/DocumentFile.h"
#include "documents/RhythmFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zem::tovens;
namespace fs = std::filesystem;

namespace
{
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
    put (file, std::string (5000, 'x'));
    const auto result = writeFileReplacing (file, "short");
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (contents (file), "short");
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
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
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
        TemporaryBeside temp (file);
        std::FILE* f = std::fopen (temp.path().c_str(), "wb");
        std::fputs ("half a kit", f);
        std::fflush (f);
        ::raise (SIGKILL);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status));
    fs::path killed;
    for (const auto& entry : fs::directory_iterator (dir))
        if (entry.path().filename().string().rfind ("kit.zkit.tmp-" + std::to_string (child) + "-", 0) == 0)
            killed = entry.path();
    ASSERT_FALSE (killed.empty()) << "the killed save left its temporary file";

    // Left by an earlier program that had this process's id, a save still
    // running in another program (pid 1 always runs), another file's, and
    // names that merely look alike.
    const auto ownId = dir / ("kit.zkit.tmp-" + std::to_string (::getpid()) + "-99999");
    const auto running = dir / "kit.zkit.tmp-1-0";
    const auto otherFile = dir / ("song.zdrums.tmp-" + std::to_string (child) + "-0");
    const auto alike = dir / "kit.zkit.tmp-old-copy";
    for (const auto& p : { ownId, running, otherFile, alike })
        put (p, "x");

    // A failed save removes nothing; a successful one its own stale leftovers.
    fs::create_directories (dir / "folder.zkit");
    EXPECT_FALSE (writeFileReplacing (dir / "folder.zkit", "new").ok);
    EXPECT_TRUE (fs::exists (killed));
    ASSERT_TRUE (writeFileReplacing (file, "new").ok);
    EXPECT_EQ (contents (file), "new");
    EXPECT_FALSE (fs::exists (killed));
    EXPECT_FALSE (fs::exists (ownId));
    for (const auto& p : { running, otherFile, alike })
        EXPECT_TRUE (fs::exists (p)) << p;
}
