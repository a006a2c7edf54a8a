#include "view/CloseQuestion.h"

#include "view/DocumentCommands.h"
#include "view/UndoController.h"

namespace zem::tovens
{

CloseQuestion::CloseQuestion (UndoController& h, DocumentCommands& c, std::function<void (ViewOverlay&)> show)
    : history (h), commands (c)
{
    // Saving or loading a project makes its file hold every edit.
    commands.onProjectSavedOrLoaded = [this] { history.markSaved(); };
    card.present = std::move (show);
}

void CloseQuestion::askBeforeQuitting (std::function<void()> quit)
{
    if (isAsking())
        return; // asked once: the card that is up answers
    if (! history.hasUnsavedEdits())
    {
        if (quit)
            quit();
        return;
    }

    card.show (title, message,
               { { "Save Project", saveProject, "Save the project, then close" },
                 { "Don't Save", dontSave, "Close and lose the edits since the last save" },
                 { "Cancel", cancel, "Keep the program open" } },
               cancel, [this, quit = std::move (quit)] (int answer) { answered (answer, quit); });
}

void CloseQuestion::answered (int answer, std::function<void()> quit)
{
    if (answer == dontSave)
    {
        if (quit)
            quit();
    }
    else if (answer == saveProject)
    {
        // The chooser answers later; a cancelled chooser or a failed write
        // (which the view reports) leaves the program running.
        commands.saveProject ([quit] (bool saved)
        {
            if (saved && quit)
                quit();
        });
    }
}

} // namespace zem::tovens
