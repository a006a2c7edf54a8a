#pragma once

// The stand-alone program's two batch options. Each takes the token after it
// as its value and runs 800 ms after start-up, then the program quits:
//   --snapshots <folder>    one PNG per page of the main view into the folder
//   --export-loop <file>    the loop as a WAV file (and its MIDI file beside it)
// Tokens are split at blanks, tabs and line ends; double quotes keep a token
// whole and are dropped from it. Only the first occurrence of an option counts.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace zem::tovens
{

/** What the command line asks the program to do. */
struct CommandLineOptions
{
    std::optional<juce::File> snapshotsFolder;
    std::optional<juce::File> exportFile;
    /** Arguments that cannot be obeyed, one clear sentence each. When there
        are any, the program prints them, does nothing else and exits with
        `badArgumentsExitCode`. */
    juce::StringArray errors;
    /** Options given as the last token, without a value: they are ignored and
        the program runs normally, but the user is told so. */
    juce::StringArray warnings;

    [[nodiscard]] bool hasBatchJob() const noexcept { return snapshotsFolder || exportFile; }
};

inline constexpr int badArgumentsExitCode = 2;
inline constexpr int exportFailedExitCode = 1;   // also: snapshots that could not be written
inline constexpr int noDisplayExitCode = 3;

/** The tokens of a command-line text: split at blanks, tabs, CR and LF
    outside double quotes; the quotes themselves are dropped. */
[[nodiscard]] juce::StringArray splitCommandLine (const juce::String& commandLine);

/** The program's arguments (argv without the program itself) as tokens. An
    argument whose bytes are not UTF-8 text cannot name its file: JUCE would
    read another name into it. Its token shows U+FFFD for those bytes and its
    place is marked in `notText`. */
struct ProgramArguments
{
    juce::StringArray tokens;
    std::vector<bool> notText;
};
[[nodiscard]] ProgramArguments programArguments (int argc, const char* const* argv);

/** Reads both options from the tokens (a token wrapped in double quotes
    loses them). Relative paths count from `workingDirectory`. A value whose
    token `notText` marks is an error: the file or folder it names cannot be
    written under its own name. */
[[nodiscard]] CommandLineOptions parseCommandLine (const juce::StringArray& tokens,
                                                   const juce::File& workingDirectory,
                                                   const std::vector<bool>& notText = {});

} // namespace zem::tovens
