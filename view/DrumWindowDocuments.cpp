// The document commands of the main view: projects, rhythms, kits and ring
// presets through file choosers and menus, the kit box with its load card,
// and the loop-export card and the export itself.
//
// The documents layer does the reading and writing (a save goes to a
// temporary file that replaces the target only when complete); this file
// only asks for files, calls it and shows what failed. Choosers are
// asynchronous and go through `fileChooser` when one is set, so tests answer
// them without a dialog. Message thread only; the export renders on a thread
// of its own, which the host owns (LoopExportRunner), so that it outlives the
// view.

#include "view/DrumWindow.h"

#include "documents/KitDocument.h"
#include "documents/RingPresetDocument.h"
#include "documents/ViewServices.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace zem::tovens
{

//==============================================================================
// The documents' hooks that carry data go to the part that shows it.

void DrumWindow::bindDocumentHooks()
{
    viewDocuments.onPadLoaded = [this] (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name) {
        padSampleLoaded (pad, mono, rateHz, name);
    };
    viewDocuments.onPadEmptied = [this] (int pad, const juce::String& name) { padSampleMissing (pad, name); };
    viewDocuments.onRingControls = [this] { announce (ViewChange::ringControls); };
    viewDocuments.onKitBox = [this] (const juce::StringArray& names, int selectedId) { headerBar.captionRow.showKitBox (names, selectedId); };
    viewDocuments.onRingsPresetBox = [this] (const juce::StringArray& names, int selectedId) {
        headerBar.captionRow.showRingsPresetBox (names, selectedId);
    };
    viewDocuments.onLibraryRoot = [this] (const juce::File& root, const juce::File& openFolder) { libraryPage.setRoot (root, openFolder); };
    viewDocuments.currentLibraryRoot = [this] { return libraryPage.library.getLibraryFolder(); };
}

//==============================================================================
// Seams

void DrumWindow::setMessageFunction (MessageFunction show) { messageFunction = std::move (show); }

void DrumWindow::showFailure (const juce::String& title, const juce::String& message)
{
    if (messageFunction)
        messageFunction (title, message);
    else if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr) // none in a headless host
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void DrumWindow::showNotice (const juce::String& title, const juce::String& text)
{
    if (const auto dialogs = workspace.dialogs(); ! messageFunction && ! context.standalone && dialogs != nullptr)
        dialogs->showInformation (title, text);
    else
        showFailure (title, text);
}

void DrumWindow::showNoticeLater (const juce::String& title, const juce::String& text)
{
    // Told once the view is up, not while it is being built.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DrumWindow> (this), title, text]
                                     {
                                         if (auto* view = safe.getComponent())
                                             view->showNotice (title, text);
                                     });
}

//==============================================================================
void DrumWindow::showOverlay (ViewOverlay& overlay)
{
    if (overlay.getParentComponent() != this)
        addChildComponent (overlay);
    overlay.setBounds (getLocalBounds());
    overlay.resized();
    overlay.setVisible (true);
    overlay.toFront (false);
}

} // namespace zem::tovens
