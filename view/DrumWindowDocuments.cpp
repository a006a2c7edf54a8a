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
    viewDocuments.onRingControls = [this] { refreshRingControls(); };
    viewDocuments.onKitBox = [this] (const juce::StringArray& names, int selectedId) { showKitBox (names, selectedId); };
    viewDocuments.onRingsPresetBox = [this] (const juce::StringArray& names, int selectedId) { showRingsPresetBox (names, selectedId); };
    viewDocuments.onLibraryRoot = [this] (const juce::File& root, const juce::File& openFolder) { setLibraryRoot (root, openFolder); };
    viewDocuments.currentLibraryRoot = [this] { return library.getLibraryFolder(); };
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
    if (! messageFunction && ! context.standalone && dialogsShared != nullptr)
        dialogsShared->showInformation (title, text);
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

juce::String DrumWindow::listOfLines (const juce::StringArray& lines, int most)
{
    juce::StringArray shown;
    for (int i = 0; i < std::min (lines.size(), most); ++i)
        shown.add (lines[i]);
    if (lines.size() > most)
        shown.add ("... and " + juce::String (lines.size() - most) + " more");
    return shown.joinIntoString ("\n");
}

void DrumWindow::showSkippedSamples (const juce::StringArray& lines)
{
    showNotice ("Some Samples Were Not Loaded", listOfLines (lines));
}

//==============================================================================
// Header commands: projects and rhythms

void DrumWindow::bindDocumentControls()
{
    saveProjectButton.setTooltip ("Save the whole project, or just the rhythm");
    loadProjectButton.setTooltip ("Load a project or a rhythm");
    exportLoopButton.setTooltip ("Save the loop played 3 times with its tail as a WAV, plus its MIDI file");

    saveProjectButton.onClick = [this] { commands.showSaveProjectMenu(); };
    loadProjectButton.onClick = [this] { commands.showLoadProjectMenu(); };
    exportLoopButton.onClick = [this] { commands.showLoopExportCard(); };

    // The ring preset row is built with the ring controls; its files are ours.
    ringsPresetSave.setTooltip ("Save the current ring patterns as a preset");
    ringsPresetLoad.setTooltip ("Load a saved ring-pattern preset");
    ringsPresetSave.onClick = [this] { commands.saveRingsPreset(); };
    ringsPresetLoad.onClick = [this] { commands.loadRingsPreset(); };
    showExportRunning();
}

//==============================================================================
// Ring preset files

void DrumWindow::refreshRingsPresetFiles()
{
    zem::tovens::refreshRingsPresetFiles (docs());
}

void DrumWindow::showRingsPresetBox (const juce::StringArray& presetNames, int selectedId)
{
    static const char* const builtIns[] { "All 8", "All 16", "Doubles", "Triple", "All Primes" };

    ringsPresetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < 5; ++i)
        ringsPresetBox.addItem (builtIns[i], i + 1);
    for (int i = 0; i < presetNames.size(); ++i)
        ringsPresetBox.addItem (presetNames[i], firstRingPresetFileId + i);
    ringsPresetBox.setSelectedId (selectedId, juce::dontSendNotification);
}

//==============================================================================
// Kits

void DrumWindow::bindKitControls()
{
    kitSave.setTooltip ("Save the 16-pad kit setup");
    kitLoad.setTooltip ("Load a 16-pad kit setup");
    kitPrev.setTooltip ("Previous kit preset");
    kitNext.setTooltip ("Next kit preset");
    kitBox.setTooltip ("Kit preset");

    kitSave.onClick = [this] { commands.saveKit(); };
    kitLoad.onClick = [this] { commands.loadKit(); };
    kitPrev.onClick = [this] { stepKit (-1); };
    kitNext.onClick = [this] { stepKit (1); };
    kitBox.onChange = [this]
    {
        const int index = kitBox.getSelectedItemIndex();
        if (index >= 0 && index < kitFiles.size())
            commands.openKitLoadCard (kitFiles.getReference (index).getFullPathName());
    };
}

void DrumWindow::refreshKitList()
{
    zem::tovens::refreshKitList (docs());
}

void DrumWindow::showKitBox (const juce::StringArray& names, int selectedId)
{
    kitBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        kitBox.addItem (names[i], i + 1);
    kitBox.setSelectedId (selectedId, juce::dontSendNotification);

    // Picking the entry already shown changes nothing, so the box sends no
    // change; the item's own action opens the card for the loaded kit again.
    // (While no card is open the box always shows the current kit.)
    for (juce::PopupMenu::MenuItemIterator it (*kitBox.getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        item.action = [safe = juce::Component::SafePointer<DrumWindow> (this), id = item.itemID]
        {
            if (safe != nullptr && id == safe->currentKitIndex && id >= 1 && id <= safe->kitFiles.size())
                safe->commands.openKitLoadCard (safe->kitFiles.getReference (id - 1).getFullPathName());
        };
    }
}

void DrumWindow::stepKit (int delta)
{
    const int n = kitFiles.size();
    if (n == 0)
        return;

    const int i = kitBox.getSelectedItemIndex();
    const int next = delta > 0 ? (i + 1) % n : (std::max (i, 0) - 1 + n) % n;
    kitBox.setSelectedItemIndex (next, juce::dontSendNotification);
    // Stepping onto the kit already shown opens it again too.
    commands.openKitLoadCard (kitFiles.getReference (next).getFullPathName());
}

void DrumWindow::showExportRunning()
{
    const bool running = commands.isExporting();
    exportLoopButton.setButtonText (running ? "Exporting" : "Export Audio Loop");
    exportLoopButton.setEnabled (! running);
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
