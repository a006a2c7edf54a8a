/*
 * Carries out the view's document work on pads, ring routing, effects and folders, keeping view
 * state, engine, display and host path in step. A pad is loaded, cleared or marked missing by one
 * function each, and all three update the same set of per-pad fields. Loading goes on to
 * applyPadSettings, which converts the stored record to engine units. Ring pad masks live in the
 * view state and are copied into the model before it is published. Sample paths are stored
 * relative to the workspace where possible and resolved again on loading.
 */
#include "documents/ViewServices.h"

#include "documents/RegularFiles.h"
#include "documents/WorkspaceScan.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace zem::tovens
{
namespace
{
    bool validPad (int pad) noexcept { return pad >= 0 && pad < DocumentViewState::padCount; }
    std::size_t at (int pad) noexcept { return static_cast<std::size_t> (pad); }

    // Judged by the text alone, so it gives the same answer on every platform: "C:\Packs" and
    // "\\server\share" both count.
    bool isWindowsAbsolute (const juce::String& path)
    {
        return path.startsWithChar ('\\') || (path.length() >= 2 && path[1] == ':');
    }

    bool hasWorkspace (const DocumentViewState& state)
    {
        return state.workspaceFolder.getFullPathName().isNotEmpty();
    }
} // namespace

bool isStoredPathAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/') || isWindowsAbsolute (path);
}

juce::File resolveSamplePath (const juce::File& workspace, const juce::Array<juce::File>& sounds,
                              const juce::String& storedPath, const juce::File& savedWorkspace)
{
    // A text longer than any path names no file (and a path of so many parts
    // would exhaust the stack of JUCE's recursive child-of test).
    if (storedPath.isEmpty() || storedPath.getNumBytesAsUTF8() > (size_t) maxPathBytes)
        return {};

    if (storedPath.startsWithChar ('/'))
        return juce::File (storedPath);

    // Either separator: documents made on Windows store "\".
    const auto path = storedPath.replaceCharacter ('\\', '/');

    if (isWindowsAbsolute (storedPath))
    {
        // "C:\..." names nothing here: only its file name can find the sample.
        const auto name = path.fromLastOccurrenceOf ("/", false, false);
        // Compares bare names, so "C:\Packs\kick.wav" finds the first listed "kick.wav" in
        // whatever folder it lies. A path that ends in a separator has no name and finds nothing.
        for (const auto& f : sounds)
            if (name.isNotEmpty() && f.getFileName() == name)
                return f;
        return {};
    }

    // The workspace saved with the document goes first, as the relative path was made against it.
    // If that folder is gone, the current workspace takes its place.
    const auto& base = savedWorkspace.getFullPathName().isNotEmpty() && savedWorkspace.isDirectory() ? savedWorkspace : workspace;
    if (base.getFullPathName().isEmpty())
        return {};
    return childWithin (base, path);
}

juce::File resolveSamplePath (const DocumentViewState& state, const juce::String& storedPath, const juce::File& savedWorkspace)
{
    return resolveSamplePath (state.workspaceFolder, state.workspaceSamples, storedPath, savedWorkspace);
}

juce::String storedSamplePath (const juce::File& workspace, const juce::File& file)
{
    // Forward slashes make the stored path readable on every platform; a file outside the
    // workspace keeps its full path.
    if (workspace.getFullPathName().isNotEmpty() && workspace.isDirectory() && file.isAChildOf (workspace))
        return file.getRelativePathFrom (workspace).replaceCharacter ('\\', '/');
    return file.getFullPathName();
}

juce::String storedSamplePath (const DocumentViewState& state, const juce::File& file)
{
    return storedSamplePath (state.workspaceFolder, file);
}

juce::File savedWorkspaceFolder (const juce::String& text)
{
    // JUCE asserts when a File is made from a relative path, so such a text gives an empty File.
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

juce::Result loadPadSample (DocumentView& view, int pad, const juce::File& file)
{
    const auto fail = [&file] (const juce::String& why)
    {
        return juce::Result::fail ("Sample \"" + file.getFileName() + "\" skipped: " + why);
    };

    if (! validPad (pad))
        return fail ("no such pad");

    // Reading is the last step that can fail. Nothing has been changed before it, so a skipped
    // sample leaves the pad with its old sound.
    auto read = readPadSample (file, view.engine(), pad);
    if (! read.ok())
        return fail (read.problem);

    const auto frames = static_cast<std::int32_t> (read.mono.size());
    const auto rate = read.rateHz;
    auto& mono = read.mono;

    auto& state = view.state();
    state.padFrames[at (pad)] = frames;
    state.padSampleRates[at (pad)] = rate;
    view.padSampleLoaded (pad, mono, rate, file.getFileNameWithoutExtension());

    // The view has been given mono itself, so the engine gets a copy that it can take over.
    auto forEngine = mono;
    view.engine().setPadSample (pad, std::move (forEngine), static_cast<float> (rate));

    auto& params = state.padRecords[at (pad)].params;
    // A new sample starts with fresh settings, with the end at its last frame, because a region
    // set for the old sample need not fit. The sample rate stored above must already be in place,
    // as applyPadSettings uses it to turn frames into milliseconds.
    params = SampleParams {};
    params.end = frames;
    params.gain = loadedPadGainDb;
    applyPadSettings (view, pad, true);

    state.padPaths[at (pad)] = file.getFullPathName();
    // Stays -1 for a file from outside the workspace list.
    state.padWorkspaceIndex[at (pad)] = -1;

    for (int i = 0; i < state.workspaceSamples.size(); ++i)
        if (state.workspaceSamples.getReference (i).getFullPathName().equalsIgnoreCase (file.getFullPathName()))
        {
            state.padWorkspaceIndex[at (pad)] = i;
            break;
        }

    view.setHostPadSamplePath (pad, storedSamplePath (state, file));
    return juce::Result::ok();
}

juce::StringArray fillPadsFromWorkspace (DocumentView& view, const juce::StringArray& unreadableNames)
{
    auto& state = view.state();
    // A copy of the list, since loadPadSample works on the view and its state while the fill is
    // still going through the files.
    const auto sounds = state.workspaceSamples;
    const auto fill = fillPadsInOrder (sounds, DocumentViewState::padCount,
                                       [&view] (int pad, const juce::File& file) { return loadPadSample (view, pad, file); });
    // With five pads filled, clearing starts at pad index 5, so no sound of the former kit
    // remains.
    for (int pad = fill.padsFilled; pad < DocumentViewState::padCount; ++pad)
        clearPad (view, pad);

    auto lines = unreadableNameLines (unreadableNames);
    lines.addArray (fill.failures);
    return lines;
}

// Leaves padRecords alone, so the pad's settings outlast its sample.
void clearPad (DocumentView& view, int pad)
{
    if (! validPad (pad))
        return;

    auto& state = view.state();
    state.padWorkspaceIndex[at (pad)] = -1;
    state.padPaths[at (pad)] = {};
    state.padFrames[at (pad)] = 0;
    state.padSampleRates[at (pad)] = 0.0;
    view.engine().clearPadSample (pad);
    view.padSampleCleared (pad);
    view.setHostPadSamplePath (pad, {});
}

void markPadMissing (DocumentView& view, int pad, const juce::File& file)
{
    if (! validPad (pad))
        return;

    auto& state = view.state();
    state.padWorkspaceIndex[at (pad)] = -1;
    // Unlike clearPad this keeps the path, here and at the host, so the reference to the missing
    // file is not lost when the project is saved again.
    state.padPaths[at (pad)] = file.getFullPathName();
    state.padFrames[at (pad)] = 0;
    state.padSampleRates[at (pad)] = 0.0;
    view.engine().clearPadSample (pad);
    view.padSampleMissing (pad, file.getFileNameWithoutExtension());
    view.setHostPadSamplePath (pad, storedSamplePath (state, file));
}

void applyPadSettings (DocumentView& view, int pad, bool applyGain)
{
    if (! validPad (pad))
        return;

    auto& state = view.state();
    auto& engine = view.engine();
    const auto& record = state.padRecords[at (pad)];
    const auto& p = record.params;
    // An empty pad has rate 0; the substitute avoids a division by zero.
    const auto rate = state.padSampleRates[at (pad)] > 0.0 ? state.padSampleRates[at (pad)] : 48000.0;
    const auto msPerFrame = 1000.0 / rate;

    // Start and end are frames: 24000 frames at 48000 Hz are 500 ms. Attack and release are
    // already in milliseconds and are raised to the fresh-pad minimum.
    engine.setPadRegion (pad,
                         static_cast<float> (p.start * msPerFrame),
                         static_cast<float> (p.end * msPerFrame),
                         std::max (static_cast<float> (p.attack), freshPadAttackMs),
                         std::max (static_cast<float> (p.release), freshPadReleaseMs));
    engine.setPadPlayback (pad, p.reverse, static_cast<std::uint8_t> (p.playMode));
    // fine counts hundredths of a semitone: pitch 3 with fine -50 gives 2.5.
    engine.setPadTune (pad, static_cast<float> (record.pitch) + static_cast<float> (record.fine) / 100.0f);

    // The gain is in decibels and the engine takes a factor: -6 dB is about 0.5. Callers can pass
    // false to leave the engine's present gain alone.
    if (applyGain)
        engine.setPadGain (pad, std::pow (10.0f, p.gain / 20.0f));

    engine.setPadMuteGroup (pad, static_cast<std::uint8_t> (record.choke));
    // Only play mode 0 can sound in several voices at once.
    engine.setPadPolyphony (pad, p.playMode == 0 && record.poly ? 4 : 1);

    // padLooping still holds the mode applied last time. Testing it as well releases a pad that
    // has just been switched back to mode 0, so its old loop does not go on.
    if (state.padLooping[at (pad)] || p.playMode != 0)
        engine.releasePad (pad);
    state.padLooping[at (pad)] = p.playMode != 0;
}

void applyRingPadRouting (DocumentView& view)
{
    auto& state = view.state();
    auto& model = view.ringModel();

    for (std::size_t r = 0; r < model.rings.size(); ++r)
    {
        // The view state is the source here and overwrites the model. A change made only to the
        // model's masks is lost at the next call, so code that loads new masks must update the
        // state first.
        model.rings[r].pads = state.ringPadMasks[r];
        model.rings[r].padInverts = state.ringPadInverts[r];
    }
    model.centre.pad = std::clamp (state.centrePad, 0, DocumentViewState::padCount - 1);
    view.publishRingModel();
}

void refreshRingControls (DocumentView& view)
{
    // Stutter goes to the engine separately; the routing is then copied and published before the
    // controls are redrawn, so they show the final model.
    view.engine().postStutterSettings (view.ringModel().stutter);
    applyRingPadRouting (view);
    view.refreshRingControls();
}

void applyFxChain (DocumentView& view, const FxChainSettings& settings)
{
    // Starts from the engine's current settings, so whatever applyTo does not set is kept.
    auto bus = view.engine().busSettings();
    settings.applyTo (bus);
    view.engine().setMasterSection (bus);
    view.refreshMasterCards();
}

FxChainSettings captureFxChain (DocumentView& view)
{
    return FxChainSettings::fromBusSettings (view.engine().busSettings());
}

juce::String statusLineText (const DocumentViewState& state, const juce::String& audioMessage)
{
    // An audio message outranks the workspace line.
    if (audioMessage.isNotEmpty())
        return "Audio: " + audioMessage;
    if (hasWorkspace (state) && state.workspaceFolder.isDirectory() && ! state.workspaceSamples.isEmpty())
        return state.workspaceFolder.getFullPathName();
    return "No drum pack workspace set - click Change to pick a folder containing sound files";
}

void applyLibraryFolder (DocumentView& view)
{
    const auto& state = view.state();
    const auto root = state.libraryFolder.getFullPathName().isNotEmpty() && state.libraryFolder.isDirectory()
                          ? state.libraryFolder
                          : state.workspaceFolder;

    // With the same root the library keeps the folder the user has open.
    if (root == view.libraryRoot())
        return;

    const auto& open = state.libraryOpenFolder;
    // The remembered folder is reopened only when it is the root or lies below it; otherwise the
    // library starts without one.
    const bool reopen = open.getFullPathName().isNotEmpty() && open.isDirectory()
                        && (open == root || open.isAChildOf (root));
    view.setLibraryRoot (root, reopen ? open : juce::File {});
}

} // namespace zem::tovens
