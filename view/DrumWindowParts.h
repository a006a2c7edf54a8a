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
