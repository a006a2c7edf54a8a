#pragma once

// The main view's nested helper classes, needed complete wherever the view is
// built or destroyed.

#include "view/DrumWindow.h"
#include "view/PackOfferOverlay.h"

#include "documents/LoopExportDriver.h"
#include "documents/LoopExportRunner.h"
#include "theme/studio/ZemThemeStudio.h"

namespace zem::tovens
{

//==============================================================================
// The documents' view of this window (DrumWindowDocuments.cpp): every hook the
// document readers call lands on the window's own refresher, so a load, an
// undo step or a pad swap brings the same controls in line as a user edit.
class DrumWindow::Documents final : public DocumentView
{
public:
    explicit Documents (DrumWindow& w) : window (w) {}
    ~Documents() override;

    DrumEngine& engine() override { return *window.engine; }
    RingModel& ringModel() override { return *window.ringModel; }
    DocumentViewState& state() override { return window.docState; }

    void publishRingModel() override { window.host.publishRingModel(); }
    void setHostPadSamplePath (int pad, const juce::String& path) override { window.host.setPadSamplePath (pad, path); }

    void padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name) override
    {
        window.padSampleLoaded (pad, mono, rateHz, name);
    }
    void padSampleCleared (int pad) override { window.padSampleCleared (pad); }
    void padSampleMissing (int pad, const juce::String& name) override { window.padSampleMissing (pad, name); }
    void refreshRingControls() override;
    void refreshRoutingSwitches() override { window.refreshRoutingSwitches(); }
    void refreshMixer() override { window.announce (ViewChange::mixer); }
    void refreshSelectedPad() override { window.refreshSelectedPad(); }
    void refreshSendModes() override { window.announce (ViewChange::sendModes); }
    void refreshReverbCard() override { window.announce (ViewChange::reverb); }
    void refreshDelayCards() override { window.announce (ViewChange::delay); }
    void refreshMasterCards() override { window.announce (ViewChange::master); }
    void updateStatusLine() override { window.updateStatusLine(); }
    void refreshKitBox (const juce::StringArray& names, int selectedId) override { window.showKitBox (names, selectedId); }
    void refreshRingsPresetBox (const juce::StringArray& presetNames, int selectedId) override
    {
        window.showRingsPresetBox (presetNames, selectedId);
    }
    void refreshSampleLibrary() override { window.refreshSampleLibrary(); }
    void setLibraryRoot (const juce::File& root, const juce::File& openFolder) override { window.setLibraryRoot (root, openFolder); }
    [[nodiscard]] juce::File libraryRoot() const override { return window.library.getLibraryFolder(); }

private:
    DrumWindow& window;
    bool refreshingRings = false; // the window's ring refresh may come back through the documents
};

//==============================================================================
// Backdrop behind an overlay card (DrumWindowDocuments.cpp; painting in DrumWindowLayout.cpp)
class DrumWindow::ExportBackdrop final : public juce::Component
{
public:
    explicit ExportBackdrop (std::function<void()> onClick) : clicked (std::move (onClick)) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == this && clicked)
            clicked();
    }
    void paint (juce::Graphics&) override;

private:
    std::function<void()> clicked;
};

//==============================================================================
// The quarter-second history poll (DrumWindowHistory.cpp)
class DrumWindow::HistoryPoll final : public juce::Timer
{
public:
    std::function<void()> onTick;
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }
};

} // namespace zem::tovens
