/*
 * Turns the program's arguments into CommandLineOptions in two stages. Arguments first become
 * tokens, either from the bytes of argv or by splitting one text at blanks outside quotes.
 * parseCommandLine then looks up each option, resolves its value against the working directory and
 * collects errors and warnings as sentences instead of printing them. The notText flags are
 * matched to tokens by index, so both lists must keep the same order and no token may be dropped
 * between the stages.
 */
#include "app/CommandLine.h"

#include "documents/Utf8Text.h"

#include <vector>

namespace zem::tovens
{

namespace
{
constexpr const char* snapshotsOption = "--snapshots";
constexpr const char* exportOption = "--export-loop";

bool isSeparator (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

juce::String withoutQuotes (const juce::String& token)
{
    return token.removeCharacters ("\"");
}

/** The value after the first `option`, or nothing when the option is absent.
    A missing value is a warning (the option is ignored); a value that is
    another option or empty is an error. */
std::optional<juce::String> valueOf (const juce::StringArray& tokens, const juce::String& option,
                                     const juce::String& valueName, const std::vector<bool>& notText,
                                     CommandLineOptions& out)
{
    // The match is exact, so "--snapshots=out" does not count as the option; parseCommandLine
    // later reports it as an ignored argument.
    const int index = tokens.indexOf (option);
    if (index < 0)
        return std::nullopt;
    if (index + 1 >= tokens.size())
    {
        out.warnings.add (option + " needs " + valueName + " after it; it is ignored.");
        return std::nullopt;
    }
    const auto value = withoutQuotes (tokens[index + 1]);
    // The size check lets notText be shorter than the tokens, or empty as by default: tokens
    // beyond its end count as text.
    if ((size_t) index + 1 < notText.size() && notText[(size_t) index + 1])
        out.errors.add (option + " needs " + valueName + " whose name is UTF-8 text, but \"" + value + "\" is not.");
    else if (value.isEmpty())
        out.errors.add (option + " needs " + valueName + " after it, but got an empty text.");
    else if (value.startsWith ("--"))
        out.errors.add (option + " needs " + valueName + " after it, but got the option \"" + value + "\".");
    else
        return value;
    // An error returns nothing, just as an absent option does; only out.errors tells the caller
    // the two apart.
    return std::nullopt;
}

juce::File resolve (const juce::String& path, const juce::File& workingDirectory)
{
    // getChildFile keeps an absolute path as it is and expands "~".
    return workingDirectory.getChildFile (path);
}
} // namespace

juce::StringArray splitCommandLine (const juce::String& commandLine)
{
    juce::StringArray tokens;
    juce::String current;
    // inToken is kept apart from current because a token can be empty: a pair of quotes with
    // nothing between them must still yield one. Quotes may also open in mid-token, so a"b c"d
    // becomes the single token ab cd.
    bool inToken = false, inQuotes = false;
    for (auto p = commandLine.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
        {
            inQuotes = ! inQuotes;
            inToken = true; // "" is an (empty) token of its own
        }
        else if (! inQuotes && isSeparator (c))
        {
            if (inToken)
                tokens.add (current);
            current.clear();
            inToken = false;
        }
        else
        {
            current += juce::String::charToString (c);
            inToken = true;
        }
    }
    // The last token has no separator after it. An unclosed quote ends here too, with the rest of
    // the text as one token.
    if (inToken)
        tokens.add (current);
    return tokens;
}

ProgramArguments programArguments (int argc, const char* const* argv)
{
    ProgramArguments arguments;
    // Starts at 1 to skip the program's own name. A null argv gives no tokens, and the application
    // then splits its command-line text instead.
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    {
        const std::string_view bytes (argv[i]);
        const bool text = isUtf8Text (bytes);
        arguments.tokens.add (text ? juce::String::fromUTF8 (bytes.data(), (int) bytes.size()) : shownAsText (bytes));
        // Pushed for good and bad tokens alike, so that index i means the same argument in both
        // lists.
        arguments.notText.push_back (! text);
    }
    return arguments;
}

CommandLineOptions parseCommandLine (const juce::StringArray& tokens, const juce::File& workingDirectory,
                                     const std::vector<bool>& notText)
{
    CommandLineOptions out;

    // Only an existing file is refused; a folder that does not exist yet is accepted. The export
    // below mirrors this and refuses only an existing folder.
    if (const auto folder = valueOf (tokens, snapshotsOption, "a folder", notText, out))
    {
        const auto file = resolve (*folder, workingDirectory);
        if (file.existsAsFile())
            out.errors.add (juce::String (snapshotsOption) + ": \"" + file.getFullPathName() + "\" is a file, not a folder.");
        else
            out.snapshotsFolder = file;
    }

    if (const auto path = valueOf (tokens, exportOption, "a WAV file", notText, out))
    {
        const auto file = resolve (*path, workingDirectory);
        if (file.isDirectory())
            out.errors.add (juce::String (exportOption) + ": \"" + file.getFullPathName() + "\" is a folder, not a file.");
        else
            out.exportFile = file;
    }

    // Everything that is neither an option nor its value is left alone, but said.
    std::vector<bool> used ((size_t) tokens.size(), false);
    // A following token that starts with "--" is not marked as a value, since it may be an option
    // itself. For "--snapshots a --snapshots b" only the first pair is marked, so the second pair
    // is reported as ignored.
    for (const auto* option : { snapshotsOption, exportOption })
        if (const int index = tokens.indexOf (option); index >= 0)
        {
            used[(size_t) index] = true;
            if (index + 1 < tokens.size() && ! tokens[index + 1].startsWith ("--"))
                used[(size_t) index + 1] = true;
        }
    for (int i = 0; i < tokens.size(); ++i)
        if (! used[(size_t) i])
            out.warnings.add ("The argument \"" + withoutQuotes (tokens[i]) + "\" is ignored.");

    // One error cancels both jobs, so hasBatchJob never reports a half-valid command line as work
    // to do.
    if (! out.errors.isEmpty())
    {
        out.snapshotsFolder.reset();
        out.exportFile.reset();
    }
    return out;
}

} // namespace zem::tovens
