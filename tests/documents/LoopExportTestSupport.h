#pragma once

// Shared pieces of the loop export tests: silent models, engines with
// short flat samples and a scratch folder that cleans up after itself.

#include "documents/LoopRender.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zem::tovens::testing
{

/** A model in which nothing plays: no ring routes a pad and the centre is muted. */
inline RingModel silentModel()
{
    RingModel model;
    for (auto& ring : model.rings)
    {
        ring.pads = 0;
        ring.padInverts = 0;
    }
    model.centre.mute = true;
    model.accentOn = false;
    return model;
}

/** Ring r plays the pads of padMask on its k hits of n steps. */
inline void routeRing (RingModel& model, int r, int n, int k, std::uint32_t padMask)
{
    auto& ring = model.rings[static_cast<std::size_t> (r)];
    ring.n = n;
    ring.k = k;
    ring.pads = padMask;
}

/** An engine at the rate with a flat (no attack or release) sample of
    `frames` frames at `value` on each of the given pads. */
inline std::unique_ptr<DrumEngine> engineWithPads (float rate, std::initializer_list<int> pads, int frames,
                                                   float value = 0.5f)
{
    auto engine = std::unique_ptr<DrumEngine> (new DrumEngine());
    engine->prepare (rate);
    for (const int pad : pads)
    {
        engine->setPadSample (pad, std::vector<float> (static_cast<std::size_t> (frames), value), rate);
        engine->setPadRegion (pad, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Let the audio side take the posted settings.
    engine->beginBlock();
    return engine;
}

/** A fresh folder under the temporary directory, deleted with its contents.
    Its name is unique across the test processes that ctest runs at once. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zem-loop-export-" + juce::Uuid().toDashedString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    [[nodiscard]] juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    /** Every file in the folder, hidden ones included. */
    [[nodiscard]] juce::StringArray names() const
    {
        juce::StringArray list;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }

    juce::File folder;
};

} // namespace zem::tovens::testing
