#include "view/UndoController.h"

#include "documents/DocumentFiles.h"
#include "documents/DocumentView.h"
#include "documents/ProjectDocument.h"
#include "view/DrumUiHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::tovens
{

UndoController::UndoController (DrumUiHost& h, DocumentView& d)
    : host (h), documents (d), kept (std::make_unique<ProjectJsonCache>())
{
}

UndoController::~UndoController() = default;

void UndoController::changed()
{
    if (onChanged)
        onChanged();
}

void UndoController::start()
{
    history.reset (captureStateText());
    if (savedAtStartUp)
        savedText = capturedText;
    startTimer (pollMs);
    changed();
}

void UndoController::markSaved()
{
    savedText = captureStateText();
    savedAtStartUp = false;
}

bool UndoController::hasUnsavedEdits()
{
    return captureStateText() != savedText;
}

void UndoController::commit()
{
    const bool held = isPointerHeld ? isPointerHeld()
                                    : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
                                          || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
    if (documents.state().restoring || held)
        return;

    if (settleTicks > 0)
    {
        --settleTicks;
        history.setCurrent (captureStateText());
        if (savedAtStartUp)
            savedText = capturedText; // what settles after start-up is no edit either
        return;
    }

    if (history.push (captureStateText(), {}))
        changed();
}

bool UndoController::recordStep (const juce::String& label)
{
    const bool recorded = history.push (captureStateText(), label.toStdString());
    if (recorded)
        changed();
    return recorded;
}

std::string UndoController::captureStateText()
{
    juce::var state;
    {
        const RingModelEdit edit (host); // host threads may write the model in the plug-in
        state = makeProjectJson (documents, *kept);
    }
    // Writing the text is most of the poll's cost; a state that has not
    // changed since the last capture would write the same text again.
    if (! sameJson (state, capturedState))
    {
        capturedText = jsonText (state, JsonLayout::singleLine).toStdString();
        capturedState = std::move (state);
    }
    return capturedText;
}

void UndoController::restoreStateText (const std::string& text)
{
    // A state may serialise a little differently once applied (a pad that
    // was never set takes the settings a document gives it): going back to
    // the saved state's own text is going back to the saved state.
    const bool backToSaved = text == savedText;

    // Sets `restoring` while it applies, publishes and reloads the Main Out cards.
    {
        const RingModelEdit edit (host);
        (void) restoreProjectState (documents, juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    }

    // The state as it now serialises, so the next poll does not see a change.
    history.setCurrent (captureStateText());
    if (backToSaved)
        savedText = capturedText;
    changed();
}

void UndoController::undo()
{
    commit();
    if (auto text = history.popUndo())
        restoreStateText (*text);
}

void UndoController::redo()
{
    commit();
    if (auto text = history.popRedo())
        restoreStateText (*text);
}

} // namespace zem::tovens
