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

} // namespace zem::tovens
