// fuzz-libs: zem::documents
// Reads arbitrary bytes as a project file or undo state (the rhythm text under
// "model", then every kit part with the mixer and FX chain replaced) into a
// fresh view, then swaps two pads chosen by the first byte as the pad drag
// does. Nothing may crash, hang or leave the view's routing out of range, and
// the state written afterwards must read back.
#include "documents/DocumentFiles.h"
#include "documents/ProjectDocument.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace zem::tovens;

/** Engines are costly to build: one is reset per input to the state of a
    pristine one, which also applies its pending commands and frees the
    samples the last input replaced. */
DrumEngine& freshEngine()
{
    static const auto pristine = std::make_unique<DrumEngine>();
    static const auto working = std::make_unique<DrumEngine>();
    working->copyStateFrom (*pristine, true);
    working->collectRetiredSamples();
    return *working;
}

struct FuzzView final : DocumentView
{
    DrumEngine& engine() override { return drum; }
    RingModel& ringModel() override { return model; }
    DocumentViewState& state() override { return viewState; }

    DrumEngine& drum = freshEngine();
    RingModel model;
    DocumentViewState viewState;
};

void check (bool ok)
{
    if (! ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    FuzzView view;
    const auto read = parseDocumentText (std::string (reinterpret_cast<const char*> (data + 1), size - 1));

    if (! read.isObject())
        return 0;

    applyProject (view, read.value);
    swapPads (view, data[0] & 15, (data[0] >> 4) & 15);

    const auto& s = view.viewState;
    check (s.centrePad >= 0 && s.centrePad < 16);
    check (view.model.centre.pad == s.centrePad);
    check (! s.restoring);
    for (std::size_t r = 0; r < 4; ++r)
        check (view.model.rings[r].pads == s.ringPadMasks[r]);

    const auto restored = restoreProjectState (view, projectStateText (view));
    check (restored.ok);
    return 0;
}
