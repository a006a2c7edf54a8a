// Page pictures of the main view ("--snapshots"): one PNG per page and card,
// each a different picture, into a folder made on the way; the view is left
// on its first page with both cards closed.
#include "DocumentsTestAccess.h"
#include "WindowTestSupport.h"

#include <csignal>
#include <cstdint>
#include <set>
#include <sys/resource.h>
#include <vector>

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = zem::tovens::DrumWindowDocumentsAccess;

namespace
{
// File names without ".png", checked in this order by the tests below. The folder counts of 9 must
// change together with this list.
const char* const pictureNames[] { "main", "settings", "export", "kit-load", "stutter", "library", "mixer", "fx-bus", "main-out" };

/** The pixels of a picture, for telling pictures apart (FNV-1a over every row). */
std::uint64_t pixelHash (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = data.getLinePointer (y);
        // Stops at width times pixel stride, since a row may be padded beyond that in memory;
        // padding bytes would make equal pictures hash differently.
        for (int i = 0; i < data.width * data.pixelStride; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

class DrumWindowSnapshotsTest : public WindowTest
{
};
} // namespace

TEST_F (DrumWindowSnapshotsTest, WritesNineDistinctPicturesIntoANewFolderAndEndsOnTheFirstPage)
{
    for (bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "stand-alone" : "plug-in");
        FakeHost h (standalone);
        auto w = makeWindow (h);
        // Start away from the first page, so that the page check at the end shows that saving
        // moved the view back.
        w->showPage (DrumWindow::Page::mixer);

        // Two levels are missing here, so the parent has to be made too. Each role gets its own
        // parent and never finds the other's pictures.
        const auto folder = home.getChildFile (standalone ? "a" : "b").getChildFile ("new pictures");
        ASSERT_TRUE (w->saveSnapshots (folder).wasOk());

        // Fresh for each role: pictures must differ within one run, while the stand-alone and
        // plug-in views may look alike.
        std::set<std::uint64_t> seen;
        for (const auto* name : pictureNames)
        {
            const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (juce::String (name) + ".png"));
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_EQ (image.getWidth(), DrumWindow::designWidth) << name;
            EXPECT_EQ (image.getHeight(), DrumWindow::designHeight) << name;
            EXPECT_TRUE (seen.insert (pixelHash (image)).second) << name << " looks like an earlier picture";
        }
        // Without ignoreHiddenFiles the count takes in hidden files too, so a leftover of any name
        // would make it 10.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 9);

        // Back on the first page, both cards closed, no kit chosen.
        EXPECT_EQ (w->currentPage(), DrumWindow::Page::sampler);
        ASSERT_NE (Access::exportBackdrop (*w), nullptr);
        EXPECT_FALSE (Access::exportBackdrop (*w)->isVisible());
        ASSERT_NE (Access::kitLoadBackdrop (*w), nullptr);
        EXPECT_FALSE (Access::kitLoadBackdrop (*w)->isVisible());
        EXPECT_EQ (Access::kitBox (*w).getSelectedId(), 0);

        // With no kit in the workspace the card shows the fixed name.
        EXPECT_EQ (Access::kitLoadCard (*w).getKitName(), "Snapshot Kit");
    }
}

TEST_F (DrumWindowSnapshotsTest, ASecondRunReplacesEachPictureWhole)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    const auto folder = home.getChildFile ("pictures");
    ASSERT_TRUE (folder.createDirectory());
    // 8 MiB of zeros, far more than a picture needs. Writing over the start without cutting the
    // file would leave the old length, which the size check catches even if the image still
    // decodes.
    juce::MemoryBlock junk (8u * 1024u * 1024u, true);
    for (const auto* name : pictureNames)
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".png").replaceWithData (junk.getData(), junk.getSize()));

    ASSERT_TRUE (w->saveSnapshots (folder).wasOk());
    for (const auto* name : pictureNames)
    {
        const auto file = folder.getChildFile (juce::String (name) + ".png");
        EXPECT_LT (file.getSize(), (juce::int64) junk.getSize()) << name;
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid()) << name;
    }
}

TEST_F (DrumWindowSnapshotsTest, AFolderThatCannotBeMadeFailsButStillVisitsEveryPage)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    // A plain file as the parent makes creating the folder fail for every user, which removing
    // write permission would not do for a privileged one.
    const auto blocker = home.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    const auto result = w->saveSnapshots (blocker.getChildFile ("pictures"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (blocker.getChildFile ("pictures").getFullPathName()));
    EXPECT_EQ (w->currentPage(), DrumWindow::Page::sampler);
    ASSERT_NE (Access::kitLoadBackdrop (*w), nullptr);
    EXPECT_FALSE (Access::kitLoadBackdrop (*w)->isVisible());
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
}

TEST_F (DrumWindowSnapshotsTest, TheKitPictureShowsTheWorkspacesFirstKit)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    const auto pack = home.getChildFile ("pack");
    ASSERT_TRUE (pack.createDirectory());
    // Written in reverse order, so "A Day" can't come first merely by being created first.
    ASSERT_TRUE (pack.getChildFile ("B Night.zkit").replaceWithText ("{}"));
    ASSERT_TRUE (pack.getChildFile ("A Day.zkit").replaceWithText ("{}"));
    w->rescanWorkspace();

    ASSERT_TRUE (w->saveSnapshots (home.getChildFile ("pictures")).wasOk());
    EXPECT_EQ (Access::kitLoadCard (*w).getKitName(), "A Day");
    // The kit shown for the picture must not stay behind as a choice in the kit box.
    EXPECT_EQ (Access::kitBox (*w).getSelectedId(), 0);
}

TEST_F (DrumWindowSnapshotsTest, AFullDiskLeavesTheEarlierPicturesWhole)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    const auto folder = home.getChildFile ("pictures");
    ASSERT_TRUE (w->saveSnapshots (folder).wasOk());
    // Holds the files' bytes in the order of pictureNames; the comparison at the end relies on the
    // shared index.
    std::vector<juce::MemoryBlock> before;
    for (const auto* name : pictureNames)
    {
        before.emplace_back();
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".png").loadFileAsData (before.back()));
    }

    // A file-size limit fails every write past 4 KB, as a full disk would
    // (and also for a privileged user, whom a full disk may still let write).
    rlimit old {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write return an error instead.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops. The hard limit stays, so the old value can be restored without
    // privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    w->showPage (DrumWindow::Page::mixer);   // other pictures than the ones on disk
    // The result is checked only after the limit is lifted, because the limit holds for the whole
    // process and a failed check could itself need to write.
    const auto result = w->saveSnapshots (folder);
    ::setrlimit (RLIMIT_FSIZE, &old);
    // Restored after the limit, so that no write meets the small limit with the default action in
    // place.
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_TRUE (result.failed());
    for (size_t i = 0; i < std::size (pictureNames); ++i)
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (folder.getChildFile (juce::String (pictureNames[i]) + ".png").loadFileAsData (now));
        EXPECT_TRUE (now == before[i]) << pictureNames[i] << " was changed";
    }
    // Counted without and then with hidden files, so a temporary file is noticed under either kind
    // of name.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 9) << "no temporary file left";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 9);
}
