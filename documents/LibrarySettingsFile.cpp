/*
 * Moves the sample library's settings between a JSON file and the view's state. Loading reads the
 * keys one by one, then sets the volume, refreshes the library and passes the gain to the engine,
 * whether or not the file was usable. Saving writes the same keys from the state. Stored folders
 * count only when they are absolute paths on this system.
 */
#include "documents/LibrarySettingsFile.h"

#include "documents/DocumentFiles.h"
#include "documents/FolderPaths.h"
#include "documents/ViewServices.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
    constexpr float defaultVolumeDb = -6.0f;
    constexpr float minVolumeDb = -60.0f;
    constexpr float maxVolumeDb = 6.0f;

    /** Absolute on this system; a Windows folder names nothing here. */
    bool isLocalAbsolute (const juce::String& path) { return path.startsWithChar ('/'); }

    // NaN is caught first because std::clamp would hand it back unchanged; 20 dB becomes 6, and
    // -80 becomes -60.
    float clampedVolume (float db) noexcept
    {
        return std::isnan (db) ? defaultVolumeDb : std::clamp (db, minVolumeDb, maxVolumeDb);
    }
} // namespace

juce::File libraryStateFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("ZEM")
        .getChildFile ("Tovens")
        .getChildFile ("library.json");
}

juce::File rememberedWorkspace (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    const auto read = readJsonObjectFile (file, "settings object");
    if (! read.isObject())
        return {};
    const auto path = read.value["workspace"].toString();
    // The path is checked as absolute before a juce::File is built from it, since JUCE expects
    // absolute paths there. Unlike loadLibraryState, this also requires that the folder exists
    // now.
    if (path.isEmpty() || ! isLocalAbsolute (path) || ! juce::File (path).isDirectory())
        return {};
    return juce::File (path);
}

float previewGainForDb (float volumeDb) noexcept
{
    // -6 dB gives about 0.5 and 6 dB about 2.0. The formula would give 0.001 at -60 dB, so the
    // bottom of the range is made true silence.
    return volumeDb <= minVolumeDb ? 0.0f : std::pow (10.0f, volumeDb / 20.0f);
}

juce::Result loadLibraryState (DocumentView& view, const juce::File& file)
{
    auto& state = view.state();
    auto volume = defaultVolumeDb;
    auto outcome = juce::Result::ok();

    if (file.existsAsFile())
    {
        const auto read = readJsonObjectFile (file, "settings object");

        if (read.isObject())
        {
            const auto& o = read.value;

            // Cleared first, so a missing or non-local path leaves no folder rather than the
            // previous one.
            state.libraryFolder = juce::File {};
            const auto folder = o["folder"].toString();
            if (folder.isNotEmpty() && isLocalAbsolute (folder))
                state.libraryFolder = juce::File (folder);

            state.favourites.clear();
            if (const auto* list = o["favorites"].getArray())
                for (const auto& item : *list)
                    state.favourites.add (item.toString());

            state.autoPlay = boolProperty (o, "autoPlay", true);
            // JUCE's parser gives null as a void value, which reads as missing.
            if (o["autoPlay"].isVoid())
                state.autoPlay = true;

            // Unlike the folder and workspace, a missing or unusable value here keeps the open
            // folder the state already has.
            const auto open = o["openFolder"].toString();
            if (open.isNotEmpty() && isLocalAbsolute (open))
                state.libraryOpenFolder = juce::File (open);

            if (hasProperty (o, "volumeDb"))
                volume = static_cast<float> (static_cast<double> (o["volumeDb"]));

            const auto workspace = o["workspace"].toString();
            state.chosenWorkspace = workspace.isNotEmpty() && isLocalAbsolute (workspace) ? juce::File (workspace) : juce::File {};
        }
        else
        {
            outcome = juce::Result::fail ("Library settings not read: " + read.error);
        }
    }

    // Reached on every path: with no usable file or no volume key, this applies -6 dB. The gain is
    // computed from the clamped value.
    state.previewVolumeDb = clampedVolume (volume);
    view.refreshSampleLibrary();
    view.engine().setPreviewGain (previewGainForDb (state.previewVolumeDb));
    return outcome;
}

juce::Result saveLibraryState (DocumentView& view, const juce::File& file)
{
    const auto& state = view.state();
    auto* o = new juce::DynamicObject();
    // The var shares ownership of the reference-counted object, so the early return below frees
    // it.
    const juce::var root (o);

    o->setProperty ("folder", state.libraryFolder.getFullPathName());
    juce::Array<juce::var> favourites;
    for (const auto& f : state.favourites)
        favourites.add (f);
    o->setProperty ("favorites", favourites);
    o->setProperty ("autoPlay", state.autoPlay);
    o->setProperty ("volumeDb", static_cast<double> (state.previewVolumeDb));
    if (state.libraryOpenFolder.getFullPathName().isNotEmpty())
        o->setProperty ("openFolder", state.libraryOpenFolder.getFullPathName());
    if (state.chosenWorkspace.getFullPathName().isNotEmpty())
        o->setProperty ("workspace", state.chosenWorkspace.getFullPathName());

    if (const auto made = createFolders (parentFolderOf (file)); made.failed())
        return juce::Result::fail ("Could not save \"" + fileNameOf (file) + "\": " + made.getErrorMessage());

    return writeJsonFile (file, root, JsonLayout::multiLine);
}

} // namespace zem::tovens
