#pragma once

#include "documents/DocumentView.h"
#include "documents/FxChainSettings.h"
#include "documents/PadSampleFile.h"

#include <string_view>

/** The main view's services that the documents call: sample paths, loading
    and emptying pads, posting a pad record, and bringing the ring model in
    line with the view's routing. Message thread. */
namespace zem::tovens
{

/** Linear engine gain of a freshly loaded pad: -6 dB. */
inline constexpr float loadedPadGain = 0.5011872f;
inline constexpr float loadedPadGainDb = -6.0f;
/** The shortest fades a pad plays with, in ms (a freshly loaded pad has these). */
inline constexpr float freshPadAttackMs = 0.7f;
inline constexpr float freshPadReleaseMs = 2.7f;

/** True for a path that is absolute here ("/...") or in a document made on
    Windows ("\\..." or "C:..."). */
[[nodiscard]] bool isStoredPathAbsolute (const juce::String& path);

/** The file a stored pad path names, existing or not; an empty File when it
    names none here:
    - an empty path names none;
    - an absolute path of this system names itself;
    - a path made absolute on Windows ("\\..." or "C:\\...") can only be
      found by its file name: the first of `sounds` with that name (exact case);
    - any other path is relative (either separator) to `savedWorkspace`, the
      workspace the document was saved with, when that folder exists here,
      else to `workspace`; a path climbing out of that folder names none.
    A relative path never falls back to another file of the same name. */
[[nodiscard]] juce::File resolveSamplePath (const juce::File& workspace, const juce::Array<juce::File>& sounds,
                                            const juce::String& storedPath, const juce::File& savedWorkspace = {});
/** The same with the view's workspace folder and its scanned sounds. */
[[nodiscard]] juce::File resolveSamplePath (const DocumentViewState& state, const juce::String& storedPath,
                                            const juce::File& savedWorkspace = {});

/** The stored form of a file: relative to the workspace folder with "/"
    separators when it lies inside that existing folder, else its full path. */
[[nodiscard]] juce::String storedSamplePath (const juce::File& workspace, const juce::File& file);
[[nodiscard]] juce::String storedSamplePath (const DocumentViewState& state, const juce::File& file);

/** The workspace a document names with its "workspace" text (a full path), or none. */
[[nodiscard]] juce::File savedWorkspaceFolder (const juce::String& text);

/** Reads the whole file into the pad, its channels mixed down to mono
    (readPadSample), resets the pad's region to the whole sample at -6 dB and
    posts it. A file that readPadSample refuses changes nothing; the result
    then says why, as "Sample "<name>" skipped: <reason>". */
juce::Result loadPadSample (DocumentView& view, int pad, const juce::File& file);

/** Fills the pads from the workspace's scanned sounds (fillPadsInOrder: a
    file that does not load takes no pad) and empties the pads left over.
    Returns one line per sound that was tried and did not load, after the
    lines for `unreadableNames` (sounds the scan could not name): what the
    start-up notice and the batch jobs' standard error list. */
juce::StringArray fillPadsFromWorkspace (DocumentView& view, const juce::StringArray& unreadableNames = {});

/** Empties the pad: path, workspace index, sample; the pad record stays. */
void clearPad (DocumentView& view, int pad);

/** A document named a file for the pad that is missing or does not load: the
    pad is emptied (nothing plays, nothing is shown as loaded) but keeps the
    file's name as its path, so that the document saved again still names it. */
void markPadMissing (DocumentView& view, int pad, const juce::File& file);

/** Posts the pad record of the panel to the engine (region in ms with the
    fades' minimums, playback, tune, gain when asked, choke, voices), then
    releases the pad when it was or now is looping. */
void applyPadSettings (DocumentView& view, int pad, bool applyGain);

/** Writes the view's four pad masks, four invert masks and centre pad into the
    ring model and publishes it. */
void applyRingPadRouting (DocumentView& view);

/** After a document was read: posts the model's stutter shape, writes the
    view's routing into the model (published), then refreshes the controls. */
void refreshRingControls (DocumentView& view);

/** Hands the block to the engine's master section (codes and values limited,
    the master-bus fields it lacks at their fixed values), then refreshes the
    Main Out cards. Never fails. */
void applyFxChain (DocumentView& view, const FxChainSettings& settings);

/** The engine's master section as a block. Reads only. */
[[nodiscard]] FxChainSettings captureFxChain (DocumentView& view);

/** The status line: "Audio: " and the audio message when there is one; else
    the workspace folder's full path when it is a directory with samples
    scanned; else the hint to pick a workspace. */
[[nodiscard]] juce::String statusLineText (const DocumentViewState& state, const juce::String& audioMessage);

/** The library root follows the library folder when it is an existing
    directory, else the workspace; on a change of root the open folder is
    reopened when it is an existing directory inside the new root. */
void applyLibraryFolder (DocumentView& view);

} // namespace zem::tovens
