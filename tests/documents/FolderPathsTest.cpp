#include "documents/FolderPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace zem::tovens;

namespace
{
/** A file named by exactly these bytes. */
juce::File named (const std::string& bytes)
{
    return juce::File::createFileWithoutCheckingPath (stringOfBytes (bytes));
}

std::string bytesOf (const juce::File& file)
{
    return std::string (pathBytes (file));
}

// Latin-1 names: "Jörg" (JUCE's own child-of test recursed until the stack
// ran out below it), "François" (JUCE's decoding constructor writes past its
// memory for it) and two bytes that are never UTF-8.
const std::string jorg = "/home/J\xf6rg";
const std::string francois = "/home/Fran\xe7" "ois/\xe0 moi";
const std::string pack = "/tmp/pack-\xff\xfe";
} // namespace

TEST (FolderPaths, StringsKeepTheBytesTheyAreGiven)
{
    for (const auto& bytes : { jorg, francois, pack, std::string ("/plain/ascii"), std::string ("/caf\xc3\xa9") })
        EXPECT_EQ (bytesOf (named (bytes)), bytes);
    EXPECT_TRUE (stringOfBytes ("").isEmpty());
}

TEST (FolderPaths, InsideIsDecidedOnTheBytesOfBothPaths)
{
    const struct { std::string file, folder; bool inside; const char* below; } cases[] = {
        { jorg + "/Music/ZEM/Sprigpack 1/808 Kick.wav", jorg, true, "Music/ZEM/Sprigpack 1/808 Kick.wav" },
        { jorg + "/Music", jorg + "/", true, "Music" },                     // a separator at the folder's end
        { pack + "/kit.zkit", pack, true, "kit.zkit" },
        { francois + "/kick.wav", francois, true, "kick.wav" },
        { jorg + "/x\xe9.wav", jorg, true, nullptr },                      // inside, but no text to store
        { jorg, jorg, false, nullptr },                                   // the folder is not inside itself
        { jorg + "e/a.wav", jorg, false, nullptr },                       // a longer name, not a child
        { "/home/J\xf6rh/a.wav", jorg, false, nullptr },
        { "/etc/passwd", "/", true, "etc/passwd" },
        { "/", "/", false, nullptr },
        { "/a/b", "", false, nullptr },
        { "/home/jorg/a.wav", "/home/Jorg", false, nullptr },             // this system tells the cases apart
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file + " in " + c.folder);
        EXPECT_EQ (isInsideFolder (named (c.file), named (c.folder)), c.inside);
        EXPECT_EQ (isFolderOrInside (named (c.file), named (c.folder)), c.inside || (c.file == c.folder && ! c.folder.empty()));
        const auto below = pathBelow (named (c.file), named (c.folder));
        ASSERT_EQ (below.has_value(), c.below != nullptr);
        if (below)
            EXPECT_EQ (*below, juce::String::fromUTF8 (c.below));
    }
}

TEST (FolderPaths, ParentsAreCutAtTheLastSeparatorOfTheBytes)
{
    // JUCE's own parent of the first cut the name "Sprigpack 1" to "Sp".
    EXPECT_EQ (bytesOf (parentFolderOf (named (jorg + "/Music/ZEM/Sprigpack 1"))), jorg + "/Music/ZEM");
    EXPECT_EQ (bytesOf (parentFolderOf (named (pack + "/k.wav"))), pack);
    EXPECT_EQ (bytesOf (parentFolderOf (named (jorg))), "/home");
    EXPECT_EQ (bytesOf (parentFolderOf (named ("/home"))), "/");
    EXPECT_EQ (bytesOf (parentFolderOf (named ("/"))), "/");
    EXPECT_EQ (parentFolderOf (named ("no-separator")), juce::File());

    // JUCE's getFileName of the first gave "igpack 1".
    EXPECT_EQ (fileNameOf (named (jorg + "/Music/ZEM/Sprigpack 1")), "Sprigpack 1");
    EXPECT_EQ (fileNameOf (named (pack + "/Kit.zkit")), "Kit.zkit");
    EXPECT_EQ (fileNameOf (named (pack)), juce::String::fromUTF8 ("pack-\xef\xbf\xbd\xef\xbf\xbd"));
    EXPECT_EQ (fileNameOf (named ("/")), "");
}

TEST (FolderPaths, ChildrenAreBuiltOnTheFoldersBytesAndNeverLeaveIt)
{
    const struct { std::string folder; const char* relative; const char* child; } cases[] = {
        { jorg, "Music/ZEM/kick.wav", "/Music/ZEM/kick.wav" },
        { pack, "808 Kick.wav", "/808 Kick.wav" },
        { francois, "a/./b//c.wav", "/a/b/c.wav" },
        { jorg, "a/../b.wav", "/b.wav" },
        { jorg, "~kick.wav", "/~kick.wav" },        // a name, not another user's home
        { jorg, "~", "/~" },
        { jorg, "../x.wav", nullptr },
        { jorg, "a/../../x.wav", nullptr },
        { jorg, "a/..", nullptr },                  // the folder itself
        { jorg, ".", nullptr },
        { jorg, "/etc/passwd", nullptr },
        { jorg, "", nullptr },
        { "", "kick.wav", nullptr },
        { "/", "etc", "etc" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder + " + " + c.relative);
        const auto child = childWithin (named (c.folder), juce::String::fromUTF8 (c.relative));
        if (c.child == nullptr)
        {
            EXPECT_EQ (child, juce::File());
            continue;
        }
        EXPECT_EQ (bytesOf (child), (c.folder == "/" ? "/" : c.folder) + c.child);
        EXPECT_TRUE (isInsideFolder (child, named (c.folder)));
    }

    // Far too long, or so many parts that a recursive walk would overflow the stack.
    EXPECT_EQ (childWithin (named (jorg), juce::String::repeatedString ("a/", maxPathBytes) + "k.wav"), juce::File());
    const auto deep = juce::String::repeatedString ("a/", 1000) + "k.wav";
    EXPECT_TRUE (isInsideFolder (childWithin (named (jorg), deep), named (jorg)));
}

TEST (FolderPaths, FoldersAreMadeAlongTheBytesOfTheirPath)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zem-folders-", {}, false);
    const std::string root = bytesOf (base);
    const auto wanted = named (root + "/J\xf6rg/Music/ZEM/Sprigpack 1");
    ASSERT_TRUE (createFolders (wanted));
    EXPECT_TRUE (createFolders (wanted)) << "an existing folder is fine";
    EXPECT_TRUE (wanted.isDirectory());
    // Nothing beside the path: JUCE's walk would have made ".../ZEM/Sp" and the like.
    EXPECT_EQ (named (root + "/J\xf6rg/Music/ZEM").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (named (root + "/J\xf6rg").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    std::ofstream (root + "/J\xf6rg/file") << "x";
    EXPECT_FALSE (createFolders (named (root + "/J\xf6rg/file/sub"))) << "a file in the way";
    base.deleteRecursively();
}
