#pragma once

// The plug-in view's mirror of its host: the transport the processor follows,
// the pad and cell hits it played, the pads and the kit record a restored
// project brought, and the view's own kit edits handed back. The stand-alone
// has none (its own sequencer plays). Message thread only; everything read
// from the audio side is a relaxed snapshot, never waited for.

#include "documents/KitViewState.h"
#include "view/ViewContext.h"

#include <array>
#include <cstdint>

namespace zem::tovens
{

class HeaderBar;
class PadArea;
class RingArea;

class HostMirror
{
public:
    HostMirror (ViewContext& context, PadArea& pads, RingArea& rings, HeaderBar& header);

    /** One 60 Hz tick: the host's position, its hits, the routing and the
        pads it changed, and the kit record both ways. Back from off screen
        (`resumed`), the hits queued meanwhile are dropped, not flashed. */
    void tick (bool resumed = false);

    /** Mirrors every pad; the lines naming the files the host holds no sample of. */
    [[nodiscard]] juce::String mirrorPads();
    /** A kit record the host kept (restored with its project) into the view. */
    void takeKitViewState (const KitViewState& record);

    [[nodiscard]] bool isPlaying() const noexcept { return playing; }
    [[nodiscard]] double beat() const noexcept { return hostBeat; }
    [[nodiscard]] std::int32_t step() const noexcept { return hostStep; }

private:
    static constexpr int padCount = ViewShared::padCount;

    /** Takes over a pad the host changed; false when the host names a file it holds no sample of. */
    bool mirrorPad (int pad);
    void cachePadTuning (int pad);

    ViewContext& context;
    PadArea& padArea;
    RingArea& ringArea;
    HeaderBar& headerBar;

    bool playing = false;
    double hostBeat = 0.0;     // the host's playhead in beats
    std::int32_t hostStep = 0; // the host's current sixteenth
    std::array<HostPadHit, 64> padHits {};    // drained per tick
    std::array<std::int32_t, 64> ringHits {}; // ring cell numbers drained per tick
    std::array<juce::String, padCount> mirroredPaths; // the host's paths as last taken over
    KitViewState lastKit;                             // the kit record last taken from or handed to the host
};

} // namespace zem::tovens
