#include "view/AudioLog.h"

#include "documents/DocumentFile.h"
#include "documents/RegularFiles.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace zem::tovens
{

namespace
{
    /** The last `limit` bytes of the file, or all of it when smaller; empty when unreadable. */
    std::string readTail (const juce::File& file, juce::int64 limit)
    {
        // Regular files only: a pipe in the log's place would block the program.
        const auto in = zem::tovens::openRegularFile (file);
        if (in == nullptr)
            return {};

        const auto size = in->getTotalLength();
        const auto start = std::max<juce::int64> (0, size - limit);
        if (start > 0 && ! in->setPosition (start))
            return {};

        std::string bytes (static_cast<std::size_t> (size - start), '\0');
        const auto got = in->read (bytes.data(), static_cast<int> (bytes.size()));
        bytes.resize (static_cast<std::size_t> (std::max (0, got)));
        return bytes;
    }
} // namespace

juce::File AudioLog::stateFolderFor (const juce::String& xdgStateHome, const juce::File& home)
{
    // A relative value is to be ignored, as the base directory rules say.
    if (xdgStateHome.startsWithChar ('/'))
        return juce::File (xdgStateHome);
    return home.getChildFile (".local").getChildFile ("state");
}

juce::File AudioLog::defaultFile()
{
    return stateFolderFor (juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {}),
                           juce::File::getSpecialLocation (juce::File::userHomeDirectory))
        .getChildFile ("ZEM Tovens")
        .getChildFile ("zem_tovens_audio.log");
}

std::string AudioLog::withCrLf (const std::string& bytes)
{
    std::string out;
    out.reserve (bytes.size() + bytes.size() / 16 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes[i];
        if (c == '\r')
        {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            out += "\r\n";
        }
        else if (c == '\n')
        {
            out += "\r\n";
        }
        else
        {
            out += c;
        }
    }
    return out;
}

bool AudioLog::append (const juce::File& file, const juce::String& text, juce::int64 limitBytes)
{
    limitBytes = std::max<juce::int64> (limitBytes, 64);
    const bool existed = file.existsAsFile();

    // Reading one limit's worth of the old file is enough: anything older
    // would be dropped below anyway.
    std::string content;
    if (existed)
        content = readTail (file, limitBytes) + "\n";
    content += text.toStdString();
    content = withCrLf (content);

    if (static_cast<juce::int64> (content.size()) > limitBytes)
    {
        // Keep the newest whole lines that fit; a single line longer than the
        // limit keeps its end.
        const auto cut = content.size() - static_cast<std::size_t> (limitBytes);
        const auto lineEnd = content.find ("\r\n", cut);
        if (lineEnd != std::string::npos && lineEnd + 2 < content.size())
            content.erase (0, lineEnd + 2);
        else
            content.erase (0, cut);
    }

    if (! file.getParentDirectory().isDirectory())
    {
        // The folders made here are the user's own (0700, as the base directory rules ask).
        juce::Array<juce::File> made;
        for (auto f = file.getParentDirectory(); ! f.exists() && f != f.getParentDirectory(); f = f.getParentDirectory())
            made.add (f);
        if (file.getParentDirectory().createDirectory().failed())
            return false;
       #if ! JUCE_WINDOWS
        for (const auto& f : made)
            ::chmod (f.getFullPathName().toRawUTF8(), 0700);
       #endif
    }

    return writeFileReplacing (file.getFullPathName().toStdString(), content).ok;
}

} // namespace zem::tovens
