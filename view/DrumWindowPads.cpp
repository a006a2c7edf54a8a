// The sixteen sample pads of the main view: a sound dropped or chosen for a
// pad, and the documents' hooks that show what a pad holds. The pad state
// lives in the documents' state and the documents layer loads, clears and
// applies against it, so a kit or a project read goes through exactly the
// same code as a click here. Message thread only.

#include "view/DrumWindow.h"

#include "documents/ViewServices.h"

namespace zem::tovens
{
namespace
{
    constexpr int padCount = DrumWindow::padCount;

    bool isPad (int pad) noexcept { return pad >= 0 && pad < padCount; }
    std::size_t at (int pad) noexcept { return static_cast<std::size_t> (pad); }
} // namespace

//==============================================================================
// Loading, emptying and applying pads

void DrumWindow::padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name)
{
    if (! isPad (pad))
        return;
    shared.padWaves[at (pad)] = zem::ui::SampleWave::fromMono (mono.data(), static_cast<int> (mono.size()), rateHz);
    padArea.showPadSample (pad, true, name);
}

void DrumWindow::padSampleMissing (int pad, const juce::String& name)
{
    if (! isPad (pad))
        return;
    shared.padWaves[at (pad)].reset();
    padArea.showPadSample (pad, false, name);
}

void DrumWindow::loadSampleToPad (int pad, const juce::File& file)
{
    if (! isPad (pad) || ! DrumPadWidget::isSampleFile (file) || engine == nullptr)
        return;

    zem::tovens::loadPadSample (docs(), pad, file);
    if (! engine->padHasSample (pad))
        return;

    engine->stopPreview();
    padArea.selectPad (pad);
    announce (ViewChange::mixer);
    padArea.triggerPad (pad, 1.0f);
    updateStatusLine();
}

void DrumWindow::revealInLibrary (const juce::File& file)
{
    if (file.getFullPathName().isNotEmpty())
        libraryPage.library.revealFile (file);
    showPage (Page::library);
}

} // namespace zem::tovens
