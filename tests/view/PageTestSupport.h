#pragma once

// One page or region of the main view built alone on a stand-in context: the
// fake host's engine and model, a documents' state of its own, and actions
// that record what the part announced and asked for instead of reaching a
// whole view.

#include "WindowTestSupport.h"

#include "view/ViewContext.h"
#include "view/ViewPart.h"

#include <vector>

namespace zem::tovens::test
{

/** The documents' view of a bench: no hook does anything. */
class BenchDocuments final : public DocumentView
{
public:
    BenchDocuments (DrumEngine& e, RingModel& m, DocumentViewState& s) : engineRef (e), model (m), viewState (s) {}
    DrumEngine& engine() override { return engineRef; }
    RingModel& ringModel() override { return model; }
    DocumentViewState& state() override { return viewState; }

private:
    DrumEngine& engineRef;
    RingModel& model;
    DocumentViewState& viewState;
};

/** Actions that record what a part asks for. */
class RecordingActions final : public ViewActions
{
public:
    explicit RecordingActions (DocumentView& d) : docs (d) {}

    void announce (ViewChanges changes) override { announced.push_back (changes); }
    DocumentView& documents() override { return docs; }
    void showPage (Page page) override { shownPages.push_back (page); }
    Page currentPage() const noexcept override { return shownPages.empty() ? Page::sampler : shownPages.back(); }
    void commitHistory() override { ++commits; }
    bool recordHistoryStep (const juce::String& label) override
    {
        steps.add (label);
        return true;
    }
    void loadSampleToPad (int pad, const juce::File& file) override { loads.add (juce::String (pad) + ": " + file.getFileName()); }
    void revealInLibrary (const juce::File& file) override { revealed.add (file.getFullPathName()); }
    void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + ": " + message); }
    void showNotice (const juce::String& title, const juce::String& text) override { failures.add (title + ": " + text); }
    std::shared_ptr<ViewDialogs> dialogs() override { return quiet; }

    /** Whether any announcement so far held `change`. */
    [[nodiscard]] bool wasAnnounced (ViewChange change) const
    {
        for (const auto& c : announced)
            if (c.has (change))
                return true;
        return false;
    }

    std::vector<ViewChanges> announced;
    std::vector<Page> shownPages;
    int commits = 0;
    juce::StringArray steps, failures, loads, revealed;

private:
    DocumentView& docs;
    std::shared_ptr<ViewDialogs> quiet = std::make_shared<QuietDialogs>();
};

/** A fake host and everything a part's context points at. */
struct PageBench
{
    explicit PageBench (bool standalone = true) : host (standalone) {}

    FakeHost host;
    DocumentViewState state;
    ViewShared shared;
    BenchDocuments docs { host.engine, host.ringModel, state };
    RecordingActions actions { docs };
    ViewContext context { host, host.ringModel, &host.engine, state, shared, actions, host.standaloneRole };
};

} // namespace zem::tovens::test
