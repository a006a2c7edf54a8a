#pragma once

// Asks before the stand-alone program closes with edits that no project file
// holds: the question is a card over the view with "Save Project", "Don't
// Save" and "Cancel". Only the program's own quit requests come here; a batch
// job quits without asking, and the plug-in's host keeps its state itself, so
// the plug-in never asks. Message thread only.

#include "view/PackOfferOverlay.h"

#include <functional>

namespace zem::tovens
{

class DocumentCommands;
class UndoController;

class CloseQuestion
{
public:
    /** The card's answers. */
    enum Answer { cancel = 0, saveProject = 1, dontSave = 2 };

    /** `showOverlay` puts the card over the whole view (the view's one place for that). */
    CloseQuestion (UndoController& history, DocumentCommands& commands, std::function<void (ViewOverlay&)> showOverlay);

    /** A request to quit: `quit` runs at once when every edit is saved (in the
        project last saved or loaded); otherwise the card asks, and "Save
        Project" saves first (quitting only when the project was written),
        "Don't Save" quits, "Cancel" or Escape keeps the program running.
        While the card asks, a further request changes nothing. */
    void askBeforeQuitting (std::function<void()> quit);

    [[nodiscard]] bool isAsking() const noexcept { return card.isVisible(); }
    /** The card, for tests that press its buttons. */
    [[nodiscard]] PackOfferOverlay& questionCard() noexcept { return card; }

    static constexpr const char* title = "Save Changes?";
    static constexpr const char* message = "There are changes that were not saved. Save the project before closing?";

private:
    void answered (int answer, std::function<void()> quit);

    UndoController& history;
    DocumentCommands& commands;
    PackOfferOverlay card;

    JUCE_DECLARE_NON_COPYABLE (CloseQuestion)
};

} // namespace zem::tovens
