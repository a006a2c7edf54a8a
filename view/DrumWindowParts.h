#pragma once

// The main view's nested helper classes, needed complete wherever the view is
// built or destroyed.

#include "view/DrumWindow.h"

#include "theme/studio/ZemThemeStudio.h"

namespace zem::tovens
{

//==============================================================================
// The documents' view of this window (DrumWindowDocuments.cpp)
class DrumWindow::Documents final : public DocumentView
{
public:
    explicit Documents (DrumWindow& w) : window (w) {}

    DrumEngine& engine() override { return *window.engine; }
    RingModel& ringModel() override { return *window.ringModel; }
    DocumentViewState& state() override { return window.docState; }

    // pads and the sample library (DrumWindowPads.cpp)
    void setHostPadSamplePath (int pad, const juce::String& path) override { window.host.setPadSamplePath (pad, path); }
    void padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name) override
    {
        window.padSampleLoaded (pad, mono, rateHz, name);
    }
    void padSampleCleared (int pad) override { window.padSampleCleared (pad); }
    void refreshSelectedPad() override { window.refreshSelectedPad(); }
    void refreshSampleLibrary() override { window.refreshSampleLibrary(); }
    void setLibraryRoot (const juce::File& root, const juce::File& openFolder) override { window.setLibraryRoot (root, openFolder); }
    [[nodiscard]] juce::File libraryRoot() const override { return window.library.getLibraryFolder(); }

private:
    DrumWindow& window;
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
