#pragma once

#include "documents/DocumentView.h"

/** "library.json": the sample library's folder, open folder, favourites,
    Auto Play switch and preview volume between runs, shared by both
    deliverables, and the drum-pack workspace the user chose ("workspace",
    written only once one was chosen; older files without it stay readable).
    Message thread. */
namespace zem::tovens
{

/** <user application data>/ZEM/Tovens/library.json; creates nothing. */
[[nodiscard]] juce::File libraryStateFile();

/** Reads the file into the view's library settings and sets the engine's
    preview gain from the volume. A missing file, or one that cannot be read
    or parsed or holds no object, changes only the volume (to -6 dB); the
    result says why for a file that exists but is unusable. */
juce::Result loadLibraryState (DocumentView& view, const juce::File& file = libraryStateFile());

/** Rewrites the file whole (multi-line, CR LF) through a temporary file,
    creating its folders. A failure leaves the old file and is returned. */
juce::Result saveLibraryState (DocumentView& view, const juce::File& file = libraryStateFile());

/** The workspace stored in the file when it names an existing folder, else an empty File. */
[[nodiscard]] juce::File rememberedWorkspace (const juce::File& file = libraryStateFile());

/** Linear preview gain of a volume in dB: 0 at -60 dB or below. */
[[nodiscard]] float previewGainForDb (float volumeDb) noexcept;

} // namespace zem::tovens
