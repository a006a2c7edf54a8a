/*
 * Turns a folder into an ordered list of sounds and deals that list out to pads. A scan walks the
 * folder, sorts what it found by name, then pulls known drum names to the front, so the position
 * in the list decides which pad a sound is offered. Filling is a separate step that knows nothing
 * of the engine: the caller's callback does the loading, and its result decides whether the pad
 * counts as taken. No state is kept between calls.
 */
#include "documents/WorkspaceScan.h"

#include "documents/RegularFiles.h"
#include "documents/SoundFiles.h"

#include <algorithm>
#include <vector>

namespace zem::tovens
{
namespace
{
    /** Workspace files with these names (without extension, exact case) go to the first pads, in this order. */
    constexpr const char* preferredSampleNames[] {
        "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "HiHat Real Open 1", "Snare Dirty Stick",
        "Bit Snare", "Floor Tom", "High Tom", "Dirty Kick", "Glass Wood Block", "Tambourine Close",
        "HiHat Clean 1", "Warm Cowbell", "Brushes", "Hard Flam"
    };

    /** Byte order of the UTF-8 names: upper-case letters before lower-case ones. */
    bool nameBefore (const juce::File& a, const juce::File& b)
    {
        // Bytes compare as unsigned, so "Zap.wav" sorts before "apple.wav", and names starting
        // with a non-ASCII letter come after both.
        return a.getFileName().toStdString() < b.getFileName().toStdString();
    }

    std::vector<juce::File> walk (const juce::File& folder, juce::StringArray* unreadableNames)
    {
        // Regular files only, and each real folder once however links lead back to it:
        // a pipe named like a sound, or a link cycle, would otherwise hang the scan.
        // And bounded: a link to "/" inside the pack must not make start-up walk the whole disk.
        const auto found = walkRegularFiles (folder, true, isWorkspaceSound, 0, maxWalkEntries);
        // Replaces whatever the caller's list held, even with an empty list.
        if (unreadableNames != nullptr)
            *unreadableNames = found.unreadableNames;
        for (const auto& system : found.systemFolders)
            juce::Logger::writeToLog ("Workspace scan of " + folder.getFullPathName() + ": not entering the system folder "
                                      + system);
        if (found.stoppedAtEntryLimit)
            juce::Logger::writeToLog ("Workspace scan of " + folder.getFullPathName() + ": stopped after "
                                      + juce::String (maxWalkEntries) + " folder entries; sounds beyond them are not listed");
        return { found.files.begin(), found.files.end() };
    }

    // Files before insertAt are already placed. With 808 Kick, Brushes, Trap Clap, Trap Snare
    // sorted, the kick stays, the snare moves to 1 and the clap to 2, leaving Brushes last.
    void putInPadOrder (std::vector<juce::File>& files, const juce::File& folder)
    {
        // Equal names from different folders keep the order the walk gave them.
        std::stable_sort (files.begin(), files.end(), nameBefore);

        std::size_t insertAt = 0;
        for (const auto* preferred : preferredSampleNames)
        {
            // Searching from insertAt on keeps a placed file from being matched again.
            const auto found = std::find_if (files.begin() + static_cast<std::ptrdiff_t> (insertAt), files.end(),
                                             [&] (const juce::File& f)
                                             {
                                                 return f.getParentDirectory() == folder
                                                        && f.getFileNameWithoutExtension() == juce::String (preferred);
                                             });
            // A preferred name that is absent leaves no gap: the next one found takes its
            // position.
            if (found == files.end())
                continue;
            // A rotation, not a swap: the files passed over shift by one and stay sorted among
            // themselves.
            std::rotate (files.begin() + static_cast<std::ptrdiff_t> (insertAt), found, found + 1);
            ++insertAt;
        }

        if (insertAt == 0)
        {
            // Unlike the table match, this one also accepts a file from a subfolder.
            const auto kick = std::find_if (files.begin(), files.end(), [] (const juce::File& f)
                                            { return f.getFileNameWithoutExtension().toLowerCase().contains ("kick"); });
            if (kick != files.end())
                std::rotate (files.begin(), kick, kick + 1);
        }
    }
} // namespace

bool isWorkspaceSound (const juce::File& file)
{
    return isReadableSoundFile (file);
}

juce::Array<juce::File> scanWorkspaceSounds (const juce::File& folder, juce::StringArray* unreadableNames)
{
    auto files = walk (folder, unreadableNames);
    putInPadOrder (files, folder);

    juce::Array<juce::File> list;
    list.ensureStorageAllocated (static_cast<int> (files.size()));
    for (auto& f : files)
        list.add (std::move (f));
    return list;
}

// With sounds a, bad, c and two pads, a takes pad 0, bad fails on pad 1, and c then takes pad 1. A
// padCount of zero never calls load.
WorkspaceFill fillPadsInOrder (const juce::Array<juce::File>& sounds, int padCount,
                         const std::function<juce::Result (int pad, const juce::File& file)>& load)
{
    WorkspaceFill fill;
    for (int i = 0; i < sounds.size() && fill.padsFilled < padCount; ++i)
    {
        const auto loaded = load (fill.padsFilled, sounds.getReference (i));
        if (loaded.wasOk())
            ++fill.padsFilled;
        else
            fill.failures.add (loaded.getErrorMessage());
    }
    return fill;
}

// Same wording as a failed pad load, so both kinds of line can share one list.
juce::StringArray unreadableNameLines (const juce::StringArray& unreadableNames)
{
    juce::StringArray lines;
    for (const auto& name : unreadableNames)
        lines.add ("Sample \"" + name + "\" skipped: its name is not UTF-8 text");
    return lines;
}

} // namespace zem::tovens
