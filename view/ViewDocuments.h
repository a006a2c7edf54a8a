#pragma once

// The documents' view of the main view: the kit, ring preset, project,
// library and undo readers edit the view's state in place through this, and
// every hook they call lands on the part that shows it, so a load, an undo
// step or a pad swap brings the same controls in line as a user edit.
// Hooks that only refresh become announcements; those that carry data go to
// the part the shell names. Message thread only.

#include "documents/DocumentView.h"
#include "view/ViewContext.h"

#include <functional>

namespace zem::tovens
{

class ViewDocuments final : public DocumentView
{
public:
    explicit ViewDocuments (const ViewContext& context) : ctx (context) {}

    // The parts that take the data hooks; the shell sets them once its parts exist.
    std::function<void (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name)> onPadLoaded;
    /** A pad emptied (empty name) or whose file is missing (named after it). */
    std::function<void (int pad, const juce::String& name)> onPadEmptied;
    std::function<void()> onRingControls;
    std::function<void (const juce::StringArray& names, int selectedId)> onKitBox;
    std::function<void (const juce::StringArray& presetNames, int selectedId)> onRingsPresetBox;
    std::function<void (const juce::File& root, const juce::File& openFolder)> onLibraryRoot;
    std::function<juce::File()> currentLibraryRoot;

    DrumEngine& engine() override { return *ctx.engine; }
    RingModel& ringModel() override { return ctx.ringModel; }
    DocumentViewState& state() override { return ctx.state; }

    void publishRingModel() override { ctx.host.publishRingModel(); }
    void setHostPadSamplePath (int pad, const juce::String& path) override { ctx.host.setPadSamplePath (pad, path); }

    void padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name) override
    {
        if (onPadLoaded)
            onPadLoaded (pad, mono, rateHz, name);
    }
    void padSampleCleared (int pad) override { padSampleMissing (pad, {}); }
    void padSampleMissing (int pad, const juce::String& name) override
    {
        if (onPadEmptied)
            onPadEmptied (pad, name);
    }
    void refreshRingControls() override;
    void refreshRoutingSwitches() override { ctx.announce (ViewChange::routingSwitches); }
    void refreshMixer() override { ctx.announce (ViewChange::mixer); }
    void refreshSelectedPad() override { ctx.announce (ViewChange::selectedPad); }
    void refreshSendModes() override { ctx.announce (ViewChange::sendModes); }
    void refreshReverbCard() override { ctx.announce (ViewChange::reverb); }
    void refreshDelayCards() override { ctx.announce (ViewChange::delay); }
    void refreshMasterCards() override { ctx.announce (ViewChange::master); }
    void updateStatusLine() override { ctx.announce (ViewChange::status); }
    void refreshKitBox (const juce::StringArray& names, int selectedId) override
    {
        if (onKitBox)
            onKitBox (names, selectedId);
    }
    void refreshRingsPresetBox (const juce::StringArray& presetNames, int selectedId) override
    {
        if (onRingsPresetBox)
            onRingsPresetBox (presetNames, selectedId);
    }
    void refreshSampleLibrary() override { ctx.announce (ViewChange::sampleLibrary); }
    void setLibraryRoot (const juce::File& root, const juce::File& openFolder) override
    {
        if (onLibraryRoot)
            onLibraryRoot (root, openFolder);
    }
    [[nodiscard]] juce::File libraryRoot() const override { return currentLibraryRoot ? currentLibraryRoot() : juce::File(); }

private:
    const ViewContext& ctx;
    bool refreshingRings = false; // the view's ring refresh may come back through the documents
};

} // namespace zem::tovens
