/*
 * Exercises opening files, walking folders and screening WAV headers against real entries on disk:
 * pipes, links, devices, a socket and names that are not UTF-8. Each test builds its own tree in a
 * TempFolder, hands the paths to the functions under test and checks the results, often down to
 * the wording of a refusal. A regression can show as a hang instead of a failed check, because
 * reading a pipe without a writer or a device without an end does not return. The WAV tests check
 * the header parser on bytes in memory, then write the same bytes to a file for the full open.
 */
#include "documents/DocumentFile.h"
#include "documents/FolderPaths.h"
#include "documents/RegularFiles.h"
#include "tests/documents/DocumentViewFixture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zem::tovens;
using zem::tovens::testing::TempFolder;
using zem::tovens::testing::writeText;

namespace
{
// ASSERT_EQ in a void helper returns from the helper alone, so after a failure the calling test
// carries on without its pipe.
void makeFifo (const juce::File& file)
{
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
}

// The target is stored as given and resolved from the folder that holds the link. It is a string,
// not a File, so that relative, dangling and circular targets can be written.
void makeLink (const juce::File& link, const juce::String& target)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

// Sorted relative paths keep the checks independent of the order in which the file system lists
// entries. A file that is not below root shows up as "?" instead of dropping out of the count.
juce::StringArray namesIn (const FolderWalk& walk, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : walk.files)
        names.add (pathBelow (f, root).value_or ("?"));
    names.sort (false);
    return names;
}
} // namespace

TEST (RegularFiles, OnlyRegularFilesAreOpenedAndNothingElseIsWaitedOn)
{
    TempFolder temp;
    writeText (temp / "plain.txt", "text");
    makeFifo (temp / "pipe.wav");
    makeLink (temp / "zero.zkit", "/dev/zero");
    makeLink (temp / "link.txt", "plain.txt");
    makeLink (temp / "dangling.txt", "nothing-here");
    (temp / "folder").createDirectory();

    struct Case { const char* name; const char* problem; };
    // An empty problem means the file must open. Links are judged by what they lead to: link.txt
    // counts as the plain file, zero.zkit as a device, and a dangling link reads the same as a
    // name that was never there.
    const Case cases[] = {
        { "plain.txt", "" }, { "link.txt", "" },
        { "pipe.wav", "it is a pipe" }, { "zero.zkit", "it is a device" }, { "folder", "it is a folder" },
        { "dangling.txt", "it does not exist" }, { "missing", "it does not exist" },
    };
    for (const auto& c : cases)
    {
        const auto file = temp / c.name;
        EXPECT_EQ (regularFileProblem (file.getFullPathName().toStdString()), c.problem) << c.name;
        juce::String why;
        const auto stream = openRegularFile (file, &why);
        EXPECT_EQ (stream != nullptr, std::string (c.problem).empty()) << c.name;
        EXPECT_EQ (why, juce::String (c.problem)) << c.name;
    }

    const auto stream = openRegularFile (temp / "link.txt");
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 4);
    EXPECT_EQ (stream->readEntireStreamAsString(), "text");
    // The read above left the stream at its end. From offset 1 of "text" the rest is "ext", and
    // readString stops at the end of the file, as no zero byte follows.
    EXPECT_TRUE (stream->setPosition (1));
    EXPECT_EQ (stream->readString(), "ext");

    // A socket, and the whole-file reader with its size cap.
    const auto socketPath = temp / "socket.wav";
    const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketPath.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    EXPECT_EQ (regularFileProblem (socketPath.getFullPathName().toStdString()), "it is a socket");
    ::close (s);

    std::string text;
    EXPECT_FALSE (readFileText ((temp / "pipe.wav").getFullPathName().toStdString(), text).ok);
    const auto zero = readFileText ((temp / "zero.zkit").getFullPathName().toStdString(), text);
    EXPECT_NE (zero.error.find ("it is a device"), std::string::npos) << zero.error;
    writeText (temp / "big.txt", juce::String::repeatedString ("x", 2000));
    // The cap is inclusive: 2000 bytes are refused at a limit of 1000 and accepted at exactly
    // 2000.
    const auto big = readFileText ((temp / "big.txt").getFullPathName().toStdString(), text, 1000);
    EXPECT_NE (big.error.find ("larger than"), std::string::npos) << big.error;
    EXPECT_TRUE (readFileText ((temp / "big.txt").getFullPathName().toStdString(), text, 2000).ok);
    EXPECT_EQ (text.size(), 2000u);
}

TEST (RegularFiles, WalksEnterEachRealFolderOnceWhateverTheLinks)
{
    TempFolder temp;
    const auto root = temp / "pack";
    writeText (root.getChildFile ("a.wav"), "a");
    writeText (root.getChildFile ("kicks/k.wav"), "k");
    writeText (root.getChildFile ("kicks/deeper/d.wav"), "d");
    writeText (root.getChildFile (".hidden/h.wav"), "h");
    writeText (temp / "outside/o.wav", "o");
    makeFifo (root.getChildFile ("kicks/pipe.wav"));
    makeLink (root.getChildFile ("zero.wav"), "/dev/zero");
    makeLink (root.getChildFile ("kicks/deeper/up"), "../..");                       // back to the pack
    makeLink (root.getChildFile ("kicks/again"), root.getFullPathName());              // the same, absolute
    makeLink (root.getChildFile ("out1"), (temp / "outside").getFullPathName());
    makeLink (root.getChildFile ("out2"), (temp / "outside").getFullPathName());       // a second way there
    // (getChildFile would take "~..." for a home folder: these are named by their whole path.)
    makeLink (juce::File (root.getFullPathName() + "/~home"), (temp / "outside").getFullPathName());
    makeLink (root.getChildFile ("loop-a"), "loop-b");                                 // links that resolve to nothing
    makeLink (root.getChildFile ("loop-b"), "loop-a");
    writeText (juce::File (root.getFullPathName() + "/~tilde.wav"), "t");
    writeText (root.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9.wav")), "e");
    // A name that is not UTF-8 cannot be named by a juce::File: reported, not taken.
    const auto raw = root.getFullPathName().toStdString() + "/bad\xff.wav";
    { std::FILE* f = std::fopen (raw.c_str(), "wb"); ASSERT_NE (f, nullptr); std::fclose (f); }

    const auto walk = walkRegularFiles (root, true, [] (const juce::File& f) { return f.hasFileExtension ("wav"); });
    const auto names = namesIn (walk, root);
    // Seven are the six checked by name below plus one o.wav from outside. The pipe and the link
    // to /dev/zero also end in .wav, so it is their type and not the filter that keeps them out.
    EXPECT_EQ (names.size(), 7) << names.joinIntoString (", ");
    for (const auto* expected : { "a.wav", "kicks/k.wav", "kicks/deeper/d.wav", ".hidden/h.wav", "~tilde.wav" })
        EXPECT_TRUE (names.contains (expected)) << expected << " in " << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains (juce::String::fromUTF8 ("caf\xc3\xa9.wav")));
    // The outside folder is reached through exactly one of its three links.
    int outside = 0;
    for (const auto& n : names)
        outside += n.endsWith ("/o.wav") ? 1 : 0;
    EXPECT_EQ (outside, 1) << names.joinIntoString (", ");
    for (const auto& f : walk.files)
        EXPECT_TRUE (isRegularFile (f)) << f.getFullPathName();
    // The byte 0xff is shown as the replacement character U+FFFD, ef bf bd in UTF-8. The list
    // holds the bare name, without its folder.
    EXPECT_EQ (walk.unreadableNames, juce::StringArray (juce::String::fromUTF8 ("bad\xef\xbf\xbd.wav")));

    // Linked folders are not entered here, and the device link and circular links stay out
    // although no filter is given. "~" sorts last because its code is above those of the letters.
    const auto flat = walkRegularFiles (root, false);
    EXPECT_EQ (namesIn (flat, root).joinIntoString (","),
               juce::String::fromUTF8 ("a.wav,caf\xc3\xa9.wav,~tilde.wav"));
    EXPECT_EQ (walkRegularFiles (root, true, {}, 2).files.size(), 2);
    EXPECT_TRUE (walkRegularFiles (root.getChildFile ("a.wav"), true).files.isEmpty());
    EXPECT_TRUE (walkRegularFiles (juce::File(), true).files.isEmpty());
}

TEST (RegularFiles, WalksBelowAFolderWhoseNameIsNotUtf8)
{
    // The files found keep the folder's bytes, so they open and compare as
    // the folder's own children.
    TempFolder temp;
    // Neither 0xf6 nor 0xff can occur in UTF-8, so the path is kept as raw bytes. fopen passes
    // them on unchanged, and so succeeds below only if createFolders made the folder under exactly
    // these bytes.
    const auto root = temp.dir.getFullPathName().toStdString() + "/J\xf6rg \xff";
    ASSERT_TRUE (createFolders (juce::File::createFileWithoutCheckingPath (stringOfBytes (root + "/kicks"))));
    for (const auto* name : { "/a.wav", "/kicks/k.wav" })
    {
        std::FILE* f = std::fopen ((root + name).c_str(), "wb");
        ASSERT_NE (f, nullptr);
        std::fclose (f);
    }
    const auto folder = juce::File::createFileWithoutCheckingPath (stringOfBytes (root));
    const auto walk = walkRegularFiles (folder, true);
    EXPECT_EQ (namesIn (walk, folder).joinIntoString (","), "a.wav,kicks/k.wav");
    for (const auto& f : walk.files)
    {
        EXPECT_TRUE (isRegularFile (f));
        // rfind from position 0 can match at the very beginning only, which makes this a prefix
        // test.
        EXPECT_EQ (std::string (pathBytes (f)).rfind (root + "/", 0), 0u);
    }
}

namespace
{
/** A WAVE file of format chunks with these channel counts (extensible, mask 3) and 16 bytes of data;
    with a sampler chunk of 36 bytes first when `samplerClaim` is not 0, claiming that length. */
juce::MemoryBlock wavWithChannels (std::initializer_list<int> counts, const char* riff = "RIFF", juce::uint32 samplerClaim = 0)
{
    juce::MemoryOutputStream chunks;
    if (samplerClaim != 0)
    {
        chunks.write ("smpl", 4);
        chunks.writeInt ((int) samplerClaim);
        // The body is 28 + 4 + 4 = 36 bytes whatever samplerClaim says. A claim of 36 is therefore
        // true, while a larger one reaches into the chunks that follow.
        chunks.writeRepeatedByte (0, 28);
        chunks.writeInt (-1); // loops: as many as the chunk holds
        chunks.writeInt (0);
    }
    for (const int channels : counts)
    {
        chunks.write ("fmt ", 4);
        // 40 bytes follow: 16 of basic format, 2 for the extension's length, and the 22 announced
        // there (2 valid bits, 4 mask, 16 GUID).
        chunks.writeInt (40);
        chunks.writeShort ((short) 0xfffe);
        chunks.writeShort ((short) channels);
        // Two bytes for each channel's 16-bit sample, so stereo gives 4. max keeps a count of 0
        // from producing a frame of no bytes.
        const auto frameBytes = (juce::uint32) (2 * std::max (1, channels & 0xffff));
        chunks.writeInt (48000);
        chunks.writeInt ((int) (48000u * frameBytes)); // wraps for absurd counts, as a forged header may
        chunks.writeShort ((short) frameBytes);
        chunks.writeShort (16);
        chunks.writeShort (22);
        chunks.writeShort (16);
        chunks.writeInt (3);                          // front left and right
        chunks.writeInt (1);                          // PCM sub-format GUID
        chunks.write ("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    }
    chunks.write ("data", 4);
    chunks.writeInt (16);
    chunks.writeRepeatedByte (0, 16);
    juce::MemoryOutputStream file;
    file.write (riff, 4);
    // The RIFF length leaves out the first 8 bytes but includes "WAVE": plain stereo has 72 bytes
    // of chunks, claims 76 and is 84 long.
    file.writeInt ((int) chunks.getDataSize() + 4);
    file.write ("WAVE", 4);
    file.write (chunks.getData(), chunks.getDataSize());
    return file.getMemoryBlock();
}
} // namespace

TEST (RegularFiles, AWavHeaderClaimingMoreChannelsThanASoundHasNeverReachesJuce)
{
    TempFolder temp;
    struct Case { const char* what; juce::MemoryBlock bytes; juce::int64 channels; bool opens; };
    // channels is what the parser reports, even for files that must not open. 0xffff is stored as
    // the 16-bit value -1 and comes back sign-extended to 32 bits. With two format chunks the 200
    // of the second must be noticed, although the first alone would pass.
    const Case cases[] = {
        { "stereo", wavWithChannels ({ 2 }), 2, true },
        { "64 channels", wavWithChannels ({ 64 }), 64, true },
        // JUCE would name channels past its types' range, or for a count it
        // reads as negative, loop four billion times.
        { "300 channels", wavWithChannels ({ 300 }), 300, false },
        { "a negative count", wavWithChannels ({ 0xffff }), 0xffffffffLL, false },
        { "a second format chunk", wavWithChannels ({ 2, 200 }), 200, false },
        { "not a WAV file", juce::MemoryBlock ("hello world, no riff", 20), 0, false },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes, false);
        EXPECT_EQ (wavChannelCount (in), c.channels) << c.what;
        // The parser has to put the stream back to the start, so that the next reader sees the
        // whole header.
        EXPECT_EQ (in.getPosition(), 0) << c.what;

        const auto file = temp / "sound.wav";
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        juce::String why;
        const auto reader = openAudioFile (file, &why);
        EXPECT_EQ (reader != nullptr, c.opens) << c.what << ": " << why;
        if (c.channels > maxAudioFileChannels)
        {
            EXPECT_EQ (why, "it has more than 64 channels") << c.what;
        }
        if (reader != nullptr)
        {
            EXPECT_EQ ((juce::int64) reader->numChannels, c.channels) << c.what;
        }
    }
}

TEST (RegularFiles, AWavMetadataChunkLongerThanTheFileIsRefusedBeforeJuceWalksIt)
{
    // JUCE allocates what a metadata chunk claims and walks it entry by
    // entry: a 90-byte file claiming 512 MB of sampler loops took minutes.
    TempFolder temp;
    const auto file = temp / "sound.wav";
    // The control case: a claim of 36 matches the body, so a sampler chunk as such does not stop a
    // file from opening.
    const auto whole = wavWithChannels ({ 2 }, "RIFF", 36);
    ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize()));
    juce::String why;
    EXPECT_NE (openAudioFile (file, &why), nullptr) << why;

    const auto forged = wavWithChannels ({ 2 }, "RIFF", 0x20000000);
    ASSERT_TRUE (file.replaceWithData (forged.getData(), forged.getSize()));
    juce::MemoryInputStream in (forged, false);
    EXPECT_TRUE (readWavHeader (in).metadataPastEnd);
    EXPECT_EQ (openAudioFile (file, &why), nullptr);
    EXPECT_EQ (why, "a chunk of its header runs past the end of the file");
}
