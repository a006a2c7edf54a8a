// The stand-alone's command line: how the text splits into tokens and which
// jobs, errors and warnings each command line gives.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace zem::tovens;

// Checks the splitter alone, before any token has a meaning. Blanks, tabs, carriage returns and
// line feeds separate tokens, and a run of them counts as one separator.
TEST (CommandLine, SplitsAtBlanksAndLineEndsButKeepsQuotedTextWhole)
{
    struct Case { const char* text; juce::StringArray tokens; };
    // A quote may open in the middle of a token and only protects blanks: a"b c"d gives the single
    // token ab cd. An empty pair of quotes still gives a token, which the parser needs to tell an
    // empty value from a missing one. A quote that is never closed runs to the end of the text.
    const Case cases[] {
        { "", {} },
        { "   \t\r\n ", {} },
        { "--snapshots /tmp/pics", { "--snapshots", "/tmp/pics" } },
        { "--snapshots\t/tmp/pics\r\n--export-loop\n/tmp/a.wav", { "--snapshots", "/tmp/pics", "--export-loop", "/tmp/a.wav" } },
        { "--snapshots \"/tmp/my pictures\"", { "--snapshots", "/tmp/my pictures" } },
        { "a\"b c\"d e", { "ab cd", "e" } },
        { "--export-loop \"\"", { "--export-loop", "" } },
        { "--export-loop \"/tmp/open quote", { "--export-loop", "/tmp/open quote" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitCommandLine (c.text), c.tokens) << c.text;
}

// Runs each text through splitter and parser together. Two outcomes are kept apart: a warning
// leaves something out and lets the rest go on, while an error means that no batch job runs at
// all.
TEST (CommandLine, ReadsEachOptionWithItsValueOrSaysWhyNot)
{
    // Only the base for relative paths, so "pics" becomes /work/here/pics; absolute paths ignore
    // it.
    const juce::File cwd ("/work/here");
    struct Case
    {
        const char* text;
        const char* snapshots;   // expected folder, "" none
        const char* exportFile;  // expected file, "" none
        const char* error;       // part of the first error, "" none
        const char* warning;     // part of the first warning, "" none
    };
    // In the rows with an error both paths are expected empty, even where the other option has a
    // good value: "--snapshots --export-loop /tmp/loop.wav" must not export the loop.
    const Case cases[] {
        { "", "", "", "", "" },
        { "--snapshots /tmp/pics", "/tmp/pics", "", "", "" },
        { "--export-loop /tmp/loop.wav", "", "/tmp/loop.wav", "", "" },
        { "--snapshots /tmp/pics --export-loop /tmp/loop.wav", "/tmp/pics", "/tmp/loop.wav", "", "" },
        { "--snapshots \"/tmp/my pictures\"", "/tmp/my pictures", "", "", "" },
        // Relative paths count from the working folder.
        { "--snapshots pics --export-loop out/loop.wav", "/work/here/pics", "/work/here/out/loop.wav", "", "" },
        // The first occurrence counts; the rest is ignored, and said so.
        { "--snapshots /a --snapshots /b", "/a", "", "", "\"--snapshots\" is ignored" },
        // Without a value an option is ignored and the program runs normally.
        { "--snapshots", "", "", "", "--snapshots needs a folder after it; it is ignored" },
        { "--export-loop", "", "", "", "--export-loop needs a WAV file after it; it is ignored" },
        // A value that is another option or empty cannot be meant: nothing runs.
        { "--snapshots --export-loop /tmp/loop.wav", "", "", "--snapshots needs a folder after it, but got the option \"--export-loop\"", "" },
        { "--export-loop --snapshots /tmp/pics", "", "", "--export-loop needs a WAV file after it, but got the option \"--snapshots\"", "" },
        { "--export-loop \"\"", "", "", "--export-loop needs a WAV file after it, but got an empty text", "" },
        // Options are whole, case-sensitive tokens.
        { "--Snapshots /tmp/pics", "", "", "", "\"--Snapshots\" is ignored" },
        { "--snapshots=/tmp/pics", "", "", "", "\"--snapshots=/tmp/pics\" is ignored" },
        { "stray", "", "", "", "\"stray\" is ignored" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto options = parseCommandLine (splitCommandLine (c.text), cwd);
        // An option that was not set is turned into an empty string, so that it matches the "" of
        // the table.
        EXPECT_EQ (options.snapshotsFolder ? options.snapshotsFolder->getFullPathName() : juce::String(), c.snapshots);
        EXPECT_EQ (options.exportFile ? options.exportFile->getFullPathName() : juce::String(), c.exportFile);
        // An empty text in the table means that no error may appear, so each row checks both
        // directions. The warnings below work the same way, and a row with an error therefore also
        // proves that no warning came with it.
        if (*c.error != 0)
        {
            ASSERT_FALSE (options.errors.isEmpty());
            EXPECT_TRUE (options.errors[0].contains (c.error)) << options.errors[0];
            EXPECT_FALSE (options.hasBatchJob());
        }
        else
        {
            EXPECT_TRUE (options.errors.isEmpty()) << options.errors.joinIntoString ("; ");
        }
        if (*c.warning != 0)
        {
            ASSERT_FALSE (options.warnings.isEmpty());
            EXPECT_TRUE (options.warnings[0].contains (c.warning)) << options.warnings[0];
        }
        else
        {
            EXPECT_TRUE (options.warnings.isEmpty()) << options.warnings.joinIntoString ("; ");
        }
    }
}

// These checks depend on what is on the disk, so the test creates a real folder and a real file
// instead of using invented paths.
TEST (CommandLine, RefusesAFileForTheSnapshotsAndAFolderForTheExport)
{
    const juce::TemporaryFile dir;
    ASSERT_TRUE (dir.getFile().createDirectory());
    const auto aFile = dir.getFile().getChildFile ("notes.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    const auto snap = parseCommandLine ({ "--snapshots", aFile.getFullPathName() }, dir.getFile());
    ASSERT_EQ (snap.errors.size(), 1);
    EXPECT_TRUE (snap.errors[0].contains ("is a file, not a folder"));
    EXPECT_FALSE (snap.hasBatchJob());

    // The snapshots part is valid here; it is present to show that the faulty export holds it back
    // as well.
    const auto exp = parseCommandLine ({ "--export-loop", dir.getFile().getFullPathName(), "--snapshots", "pics" }, dir.getFile());
    ASSERT_EQ (exp.errors.size(), 1);
    EXPECT_TRUE (exp.errors[0].contains ("is a folder, not a file"));
    // One bad argument stops every job.
    EXPECT_FALSE (exp.hasBatchJob());

    // A folder that does not exist yet is fine: the snapshots create it.
    const auto fresh = parseCommandLine ({ "--snapshots", "new/deeper" }, dir.getFile());
    EXPECT_TRUE (fresh.errors.isEmpty());
    // The value is also relative, so this checks that it was resolved against the folder passed in
    // and not against the process's own.
    EXPECT_EQ (fresh.snapshotsFolder, dir.getFile().getChildFile ("new/deeper"));
}


// Follows the raw bytes from the program's arguments to the error message. The flags in notText
// are needed because the replaced text is valid itself: the parser could not tell from the token
// that the name had been damaged.
TEST (CommandLine, AFileNameThatIsNotUtf8TextIsABadArgument)
{
    // Bytes as the system hands them to the program: "loop", 0xFF, ".wav".
    const char* argv[] { "zem-tovens", "--export-loop", "/tmp/loop\xff.wav", "--snapshots", "/tmp/caf\xc3\xa9", nullptr };
    // The count of 5 includes the program's name, which gives no token, and leaves out the closing
    // nullptr; four tokens remain.
    const auto arguments = programArguments (5, argv);
    ASSERT_EQ (arguments.tokens.size(), 4);
    // One flag for each token, in the same order. The accented folder name is valid UTF-8 and so
    // is not flagged.
    EXPECT_EQ (arguments.notText, (std::vector<bool> { false, true, false, false }));
    // The byte FF can't occur in UTF-8; it comes back as EF BF BD, the replacement character
    // U+FFFD.
    EXPECT_EQ (arguments.tokens[1], juce::String::fromUTF8 ("/tmp/loop\xef\xbf\xbd.wav"));
    EXPECT_EQ (arguments.tokens[3], juce::String::fromUTF8 ("/tmp/caf\xc3\xa9"));

    const auto options = parseCommandLine (arguments.tokens, juce::File ("/work/here"), arguments.notText);
    ASSERT_EQ (options.errors.size(), 1);
    EXPECT_TRUE (options.errors[0].startsWith ("--export-loop needs a WAV file whose name is UTF-8 text")) << options.errors[0];
    EXPECT_FALSE (options.hasBatchJob()) << "a bad argument runs nothing";

    // C0 AF is an overlong form of the slash, which UTF-8 forbids, so a decoder that merely
    // follows the bit pattern would wrongly accept it.
    const char* folder[] { "zem-tovens", "--snapshots", "/tmp/pictures\xc0\xaf", nullptr };
    const auto pictures = programArguments (3, folder);
    EXPECT_TRUE (parseCommandLine (pictures.tokens, juce::File ("/work/here"), pictures.notText).errors[0]
                     .startsWith ("--snapshots needs a folder whose name is UTF-8 text"));
}
