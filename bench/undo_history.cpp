// bench-libs: zem::view
// The undo poll's cost: every 250 ms the view serialises the whole project
// to one line of JSON and compares it with the current state; a change pushes
// it onto the history. Measured on the documents' own view of a state with
// 16 pads and the master chain, without a window. The view skips the
// writing while the project's tree is the one it captured last.
#include "documents/DocumentFiles.h"
#include "documents/DocumentView.h"
#include "documents/ProjectDocument.h"
#include "view/UndoHistory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace zem::tovens;

namespace
{
class HeadlessView final : public DocumentView
{
public:
    HeadlessView()
    {
        model.applyPreset (rings::doublesPreset());
        for (int p = 0; p < DocumentViewState::padCount; ++p)
        {
            viewState.padPaths[static_cast<size_t> (p)] = "/samples/kit/pad " + juce::String (p) + ".wav";
            viewState.sends[static_cast<size_t> (p)] = { 0.1f * (float) (p % 4), 0.05f * (float) (p % 3) };
        }
    }
    DrumEngine& engine() override { return *drums; }
    RingModel& ringModel() override { return model; }
    DocumentViewState& state() override { return viewState; }

    std::unique_ptr<DrumEngine> drums = std::make_unique<DrumEngine>();
    RingModel model;
    DocumentViewState viewState;
};

void BM_UndoPoll_CaptureState (benchmark::State& state)
{
    HeadlessView view;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        auto text = projectStateText (view).toStdString();
        bytes = text.size();
        benchmark::DoNotOptimize (text);
    }
    state.counters["state_bytes"] = static_cast<double> (bytes);
}
BENCHMARK (BM_UndoPoll_CaptureState);

void BM_UndoPoll_UnchangedPoll (benchmark::State& state)
{
    HeadlessView view;
    UndoHistory history (500, 64u * 1024u * 1024u);
    history.reset (projectStateText (view).toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize (history.push (projectStateText (view).toStdString(), {}));
}
BENCHMARK (BM_UndoPoll_UnchangedPoll);

// The project's tree, compared with the tree of the last capture; the view's
// poll writes the text again only when they differ.
void BM_UndoPoll_UnchangedTreeCompared (benchmark::State& state)
{
    HeadlessView view;
    const auto last = makeProjectJson (view);
    for (auto _ : state)
        benchmark::DoNotOptimize (sameJson (makeProjectJson (view), last));
}
BENCHMARK (BM_UndoPoll_UnchangedTreeCompared);

// The view's poll as it runs at rest: the same, with the model's text and
// the FX block kept from the last capture while they are unchanged.
void BM_UndoPoll_UnchangedTreeComparedPartsKept (benchmark::State& state)
{
    HeadlessView view;
    ProjectJsonCache kept;
    const auto last = makeProjectJson (view, kept);
    for (auto _ : state)
        benchmark::DoNotOptimize (sameJson (makeProjectJson (view, kept), last));
}
BENCHMARK (BM_UndoPoll_UnchangedTreeComparedPartsKept);

void BM_UndoHistory_PushAtTheEntryLimit (benchmark::State& state)
{
    HeadlessView view;
    const auto base = projectStateText (view).toStdString();
    UndoHistory history (500, 64u * 1024u * 1024u);
    history.reset (base);
    long long i = 0;
    for (int n = 0; n < 600; ++n)
        (void) history.push (base + std::to_string (i++), {});
    for (auto _ : state)
        benchmark::DoNotOptimize (history.push (base + std::to_string (i++), {}));
    state.counters["steps"] = static_cast<double> (history.undoCount());
    state.counters["MiB"] = static_cast<double> (history.byteCount()) / (1024.0 * 1024.0);
}
BENCHMARK (BM_UndoHistory_PushAtTheEntryLimit);
} // namespace
BENCHMARK_MAIN();
