// The editor's theme actions: new, save (over the theme or as a new one),
// delete or reset a user copy, restore a snapshot, export, and switching to
// another theme. Each outcome ends in the status line; files change only
// through the store, which rebuilds the catalogue and reloads after a change.
#include "theme/studio/ZemThemeStudio.h"

#include "theme/Legibility.h"
#include "theme/ThemeDocument.h"
#include "theme/ThemeManager.h"
#include "theme/studio/ThemeCatalog.h"
#include "theme/studio/ZemThemeStudioParts.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

namespace zem::ui
{

namespace
{
// Shared by creating, saving and saving as new, so the same refusal reads alike in the status
// line.
const char* const invalidIdMessage = "Invalid theme id; use lowercase letters, digits, '-' and '_'.";

// A plain scan by id; null when no entry has it. The pointer reaches into the store's own list,
// which is rebuilt after a change, so take what you need from the entry before calling anything
// that alters the store, as deleteTheme does.
const UserThemeStore::Entry* findEntry (const UserThemeStore& store, const std::string& id)
{
    for (const auto& entry : store.entries())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

juce::KeyPress returnKey() { return juce::KeyPress (juce::KeyPress::returnKey); }
// Result 0 is the answer no handler acts on: they test for 1 or 2, so cancelling leaves the themes
// as they are.
ThemeStudioDialog::Button cancelButton() { return { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) }; }

// Keeps an error from being empty after a failure. saveWorkingTheme takes an empty error to mean
// success, so a store that fails without a message must still yield some text.
juce::String orFallback (const std::string& message, const char* fallback)
{
    return message.empty() ? juce::String (fallback) : juce::String (message);
}

// The number is written out in this text while the checks use maxThemeNameLength, so a change of
// that limit must be made here too.
const char* const longNameMessage = "Theme names are at most 64 characters.";

/** A proposed name cut to what the name field takes. */
juce::String proposedName (const juce::String& name)
{
    // The cut may fall inside the added " Copy": with a limit of 64, a name of 62 characters keeps
    // only " C" of it. A shorter name passes unchanged.
    return name.substring (0, ZemThemeStudio::maxThemeNameLength);
}

/** The names, each shortened to fit, joined for a dialog's message. */
juce::String namesOf (const std::vector<UserThemeStore::Summary>& themes)
{
    juce::StringArray names;
    // A theme without a name is listed by its id. The verb is empty here, so dialogTitle gives the
    // whole width to the name.
    for (const auto& t : themes)
        names.add (ZemThemeStudio::dialogTitle ({}, juce::String (t.name.empty() ? t.id : t.name)));
    return names.joinIntoString (", ");
}
} // namespace

// Returns verb and name joined, taking characters off the end of the name until the text and an
// ellipsis fit. The verb is never shortened.
juce::String ZemThemeStudio::dialogTitle (const juce::String& verb, const juce::String& name)
{
    // A dialog grows with its title; a long name is cut at this width, in the title's font.
    constexpr float widest = 360.0f;
    // The measurement holds only while this is the font the dialog draws its title in; change both
    // together.
    const auto font = uiFont (18.0f).boldened();
    // A title that fits exactly is returned whole, so the ellipsis appears only where something
    // was cut.
    if (textWidth (font, verb + name) <= widest)
        return verb + name;
    // These bytes are not ASCII, so they go through CharPointer_UTF8; a juce::String made straight
    // from the literal would not read them as one character.
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    auto shown = name;
    // The ellipsis is measured along with the rest, so adding it afterwards cannot push the title
    // over the width. The test for an empty name ends the loop even if the verb alone is too wide.
    while (shown.isNotEmpty() && textWidth (font, verb + shown + ellipsis) > widest)
        shown = shown.dropLastCharacters (1);
    // Without the trim, a cut just after a word would leave a space before the ellipsis.
    return verb + shown.trimEnd() + ellipsis;
}

//==============================================================================
void ZemThemeStudio::showDialog (const ThemeStudioDialog& dialog,
                                 std::function<void (int, const juce::String&)> handler)
{
    // The answer may come after the editor is gone. The handlers passed in capture a bare this,
    // and it is this check that keeps them from running on a deleted editor.
    juce::Component::SafePointer<ZemThemeStudio> self (this);
    dialogs->runDialog (dialog, *this, *look, [self, handler = std::move (handler)] (int result, const juce::String& name) {
        if (self != nullptr)
            handler (result, name);
    });
}

juce::String ZemThemeStudio::displayNameFor (const std::string& id) const
{
    // An unknown id and an entry with an empty name both fall back to the id, so a title always
    // has something to show.
    if (const auto* entry = findEntry (store, id); entry != nullptr && ! entry->name.empty())
        return juce::String (entry->name);
    return juce::String (id);
}

// Derives an id from the name and counts upwards until the store has no such theme. With "dusk"
// suggested and both "dusk" and "dusk_2" taken, the result is "dusk_3". Nothing is reserved, which
// is why createThemeFrom and saveAsNewTheme check the id again.
std::string ZemThemeStudio::uniqueThemeId (const juce::String& name) const
{
    auto base = UserThemeStore::suggestThemeId (name.toStdString());
    // A name from which no id can be made still gets one, starting from "theme".
    if (base.empty())
        base = "theme";
    auto candidate = base;
    // Counting starts at 2 because the plain id stands for the first; the number is always added
    // to the base, so suffixes do not pile up.
    for (int n = 2; store.hasTheme (candidate); ++n)
        candidate = base + "_" + std::to_string (n);
    return candidate;
}

//==============================================================================
void ZemThemeStudio::newTheme()
{
    const auto activeId = ThemeManager::instance().theme().id.toStdString();
    // The source is chosen in three steps: the saved theme being edited, the active theme, then
    // the first in the catalogue. An id the store does not know, such as that of a copy not saved
    // yet, falls through to the next step.
    std::string source = savedThemeId;
    if (source.empty() || ! store.hasTheme (source))
        source = activeId;
    if (source.empty() || ! store.hasTheme (source))
        source = store.entries().empty() ? std::string() : store.entries().front().id;
    // Reached with an empty source when the catalogue has no entries; the dialog would then have
    // nothing to copy.
    if (source.empty() || ! store.hasTheme (source))
    {
        setStatus ("No source theme available to copy.");
        return;
    }

    ThemeStudioDialog dialog { "New Theme", true, proposedName (displayNameFor (source) + " Copy"),
                               { { "Create", 1, returnKey() }, cancelButton() } };
    dialog.maxNameLength = maxThemeNameLength;
    // The source is captured by value, so the copy is made from the theme named in the dialog
    // whatever is selected by the time of the answer.
    showDialog (dialog, [this, source] (int result, const juce::String& field) {
        if (result != 1)
            return;
        // Trimmed before the test, so a name of nothing but spaces counts as missing.
        const auto name = field.trim();
        if (name.isEmpty())
        {
            setStatus ("Name The Theme First");
            return;
        }
        createThemeFrom (source, uniqueThemeId (name), name);
    });
}

// Makes a copy the active theme without saving it. All refusals come before the first change, so
// on false the active theme, savedThemeId and dirty are as they were. The caller gives an id that
// is still free.
bool ZemThemeStudio::createThemeFrom (const std::string& sourceId, const std::string& newId, const juce::String& name)
{
    if (name.length() > maxThemeNameLength)
    {
        setStatus (longNameMessage);
        return false;
    }
    if (! UserThemeStore::isValidThemeId (newId))
    {
        setStatus (invalidIdMessage);
        return false;
    }
    if (store.hasTheme (newId))
    {
        setStatus ("Theme id already exists: " + juce::String (newId));
        return false;
    }
    // The result is empty when the store has no theme under sourceId, and nothing has been changed
    // by then.
    const auto theme = store.duplicateTheme (sourceId, newId, name.toStdString());
    if (! theme)
    {
        setStatus ("Source theme not found: " + juce::String (sourceId));
        return false;
    }

    keepPreview(); // Undo brings the edited theme back
    ThemeManager::instance().setTheme (*theme);
    // An empty savedThemeId means that the active theme has no saved counterpart: saveClicked then
    // saves without asking how, and saveWorkingTheme refuses to overwrite.
    savedThemeId.clear();
    // Set although nothing has been edited yet, because the copy would be lost on switching;
    // themeChooserChanged asks first only when this is set.
    dirty = true;
    refreshContents();
    setStatus ("Editing new theme: " + name + " (unsaved)");
    if (onThemeChanged)
        onThemeChanged();
    return true;
}

//==============================================================================
void ZemThemeStudio::saveClicked()
{
    // The question about legibility comes first, and the way of saving is asked only once that is
    // settled, so the user may see two dialogs in a row.
    confirmUnreadableSave ([this] {
        if (savedThemeId.empty())
        {
            // The error is not used here, since saveWorkingTheme has already put it in the status
            // line.
            std::string error;
            saveWorkingTheme (false, error);
            return;
        }

        ThemeStudioDialog dialog { dialogTitle ("Save ", displayNameFor (savedThemeId)), false, {}, {} };
        // Overwriting is offered only while the catalogue still has the theme; otherwise Save As
        // New is the one way to save.
        if (store.hasTheme (savedThemeId))
            dialog.buttons.push_back ({ "Overwrite", 1, returnKey() });
        dialog.buttons.push_back ({ "Save As New", 2, juce::KeyPress ('n') });
        dialog.buttons.push_back (cancelButton());
        showDialog (dialog, [this] (int result, const juce::String&) {
            if (result == 1)
            {
                std::string error;
                saveWorkingTheme (true, error);
            }
            else if (result == 2)
            {
                promptSaveAsNew ({});
            }
        });
    });
}

// Runs save at once when every measured pair is legible, otherwise only after "Save Anyway".
// keptEditing is optional and runs on any other answer, so a caller can put its controls back. Of
// the two callbacks at most one runs.
void ZemThemeStudio::confirmUnreadableSave (std::function<void()> save, std::function<void()> keptEditing)
{
    const auto failing = illegibleTextPairs (ThemeManager::instance().theme());
    if (failing.empty())
    {
        save();
        return;
    }
    juce::StringArray pairs;
    // The label is handed over with its length, so it need not end in a null character.
    for (const auto& p : failing)
        pairs.add (juce::String (p.pair.label.data(), p.pair.label.size()) + " " + contrastText (p.ratio));
    // Saving has no key here, and Escape keeps editing, so an unreadable theme is not saved by a
    // habitual Return.
    ThemeStudioDialog dialog { "Save A Theme That Cannot Be Read?", false, {},
                               { { "Keep Editing", 0, juce::KeyPress (juce::KeyPress::escapeKey) }, { "Save Anyway", 1, {} } } };
    dialog.message = "Text needs a contrast of 4.5:1 on what it is drawn on. In this theme: " + pairs.joinIntoString (", ")
                   + ". Every window of the program shows it so.";
    showDialog (dialog, [this, save = std::move (save), keptEditing = std::move (keptEditing)] (int result, const juce::String&) {
        if (result == 1)
        {
            save();
            return;
        }
        setStatus ("Not saved: some text of this theme cannot be read.");
        if (keptEditing)
            keptEditing();
    });
}

// Saves the active theme under its own id. With overwrite the id must equal savedThemeId; without
// it the id must be unknown to the store. On success error is empty, on failure it holds what the
// status line shows.
bool ZemThemeStudio::saveWorkingTheme (bool overwrite, std::string& error)
{
    error.clear();
    // A copy, not a reference, so the name reported at the end is that of the theme saved,
    // whatever selectTheme does with the active one.
    const auto theme = ThemeManager::instance().theme();
    const auto id = theme.id.toStdString();

    // The branches run in order and the store is asked to write only in the last, so a theme
    // failing an earlier check never reaches the file.
    if (! UserThemeStore::isValidThemeId (id))
        error = invalidIdMessage;
    else if (overwrite && (savedThemeId.empty() || savedThemeId != id))
        error = "No saved theme to overwrite; use Save as New.";
    else if (! overwrite && store.hasTheme (id))
        error = "Theme id already exists; choose a new id.";
    else if (std::string storeError; ! store.saveTheme (theme, storeError))
        error = orFallback (storeError, "Save failed.").toStdString();

    if (! error.empty())
    {
        setStatus (juce::String (error));
        if (store.fileReport().isUnreadable()) // damaged since it was read, or never readable
            offerNewThemesFile();
        return false;
    }

    selectTheme (id, nullptr);
    // From here on the theme counts as saved under this id, so the next save can offer to
    // overwrite it.
    savedThemeId = id;
    dirty = false;
    refreshContents();
    setStatus ("Saved theme: " + theme.name);
    if (onThemeChanged)
        onThemeChanged();
    return true;
}

// The continuation, if given, is told true only when the theme was saved; cancelling and a refused
// name both give false.
void ZemThemeStudio::promptSaveAsNew (std::function<void (bool)> continuation)
{
    const auto& active = ThemeManager::instance().theme();
    ThemeStudioDialog dialog { "Save As New Theme", true,
                               proposedName ((active.name.isNotEmpty() ? active.name : active.id) + " Copy"),
                               { { "Save", 1, returnKey() }, cancelButton() } };
    dialog.maxNameLength = maxThemeNameLength;
    showDialog (dialog, [this, continuation = std::move (continuation)] (int result, const juce::String& field) {
        bool ok = false;
        if (result == 1)
        {
            const auto name = field.trim();
            // An empty name is passed on as well: saveAsNewTheme refuses it before it looks at the
            // id.
            ok = saveAsNewTheme (name, uniqueThemeId (name));
        }
        if (continuation)
            continuation (ok);
    });
}

// Gives the active theme a new id and name, then saves it. The checks come before setTheme, so a
// refused name or id leaves the active theme untouched.
bool ZemThemeStudio::saveAsNewTheme (const juce::String& name, const std::string& id)
{
    if (name.isEmpty())
    {
        setStatus ("Theme name is required.");
        return false;
    }
    if (name.length() > maxThemeNameLength)
    {
        setStatus (longNameMessage);
        return false;
    }
    if (! UserThemeStore::isValidThemeId (id))
    {
        setStatus (invalidIdMessage);
        return false;
    }
    if (store.hasTheme (id))
    {
        setStatus ("Theme id already exists: " + juce::String (id));
        return false;
    }

    // saveWorkingTheme takes id and name from the active theme, so the renamed copy has to be made
    // active before the call.
    auto copy = ThemeManager::instance().theme();
    copy.id = juce::String (id);
    copy.name = name;
    ThemeManager::instance().setTheme (copy);
    std::string error;
    return saveWorkingTheme (false, error);
}

//==============================================================================
void ZemThemeStudio::updateDeleteButton()
{
    // Null for an empty or unknown id, in which case the button reads "Delete" and is disabled.
    const auto* entry = findEntry (store, savedThemeId);
    // Only a user copy can be removed, so a built-in theme that was never changed leaves the
    // button disabled.
    deleteButton.setEnabled (! savedThemeId.empty() && store.hasUserTheme (savedThemeId));
    deleteButton.setButtonText (entry != nullptr && entry->builtIn ? "Reset" : "Delete");
    deleteButton.setTooltip (entry != nullptr && entry->builtIn ? "Put this built-in theme back as it shipped" : "Delete this theme");
}

void ZemThemeStudio::deleteClicked()
{
    // The same condition that enables the button, tested again so that a call in any other state
    // does nothing.
    if (savedThemeId.empty() || ! store.hasUserTheme (savedThemeId))
        return;
    // Copied, since the dialog answers later and must act on the theme it named even if
    // savedThemeId has changed.
    const auto id = savedThemeId;
    const auto* entry = findEntry (store, id);
    const juce::String verb = entry != nullptr && entry->builtIn ? "Reset" : "Delete";

    const ThemeStudioDialog dialog { dialogTitle (verb + " ", displayNameFor (id)), false, {}, { { verb, 1, {} }, cancelButton() } };
    showDialog (dialog, [this, id] (int result, const juce::String&) {
        if (result != 1)
            return;
        std::string error;
        deleteTheme (id, error);
    });
}

// Removes the user copy of a theme and, if it was the one being edited, opens another in its
// place. On failure nothing here is changed except the status line.
bool ZemThemeStudio::deleteTheme (const std::string& id, std::string& error)
{
    error.clear();
    // Noted before savedThemeId is cleared. The id is a reference, so pass a copy as deleteClicked
    // does: savedThemeId itself would be emptied by that clear.
    const bool wasSaved = id == savedThemeId;
    const auto* entry = findEntry (store, id);
    // Read now because removing the theme rebuilds the catalogue, after which the entry pointer
    // must not be used.
    const bool builtIn = entry != nullptr && entry->builtIn;

    std::string storeError;
    if (! store.removeTheme (id, storeError))
    {
        error = orFallback (storeError, "Delete failed.").toStdString();
        setStatus (juce::String (error));
        return false;
    }

    dirty = false;
    if (wasSaved)
    {
        savedThemeId.clear();
        // A built-in theme is still in the store once its user copy is gone, so the same id opens
        // as shipped. Otherwise the first entry opens, and with none left only the contents are
        // refreshed.
        if (store.hasTheme (id))
            openTheme (id);
        else if (! store.entries().empty())
            openTheme (store.entries().front().id);
        else
            refreshContents();
    }
    else
    {
        refreshContents();
    }
    setStatus ((builtIn ? "Reset theme: " : "Deleted theme: ") + juce::String (id));
    return true;
}

//==============================================================================
void ZemThemeStudio::restoreClicked()
{
    juce::PopupMenu menu;
    // An entry is enabled only if its snapshot file exists, so there is something to restore.
    menu.addItem (1, "Restore Last Backup", store.backupFile().existsAsFile());
    menu.addItem (2, "Restore Original", store.originalFile().existsAsFile());
    juce::Component::SafePointer<ZemThemeStudio> self (this);
    // A menu closed without a choice gives neither 1 nor 2, and nothing happens.
    dialogs->showMenu (menu, restoreButton, [self] (int item) {
        if (self != nullptr && (item == 1 || item == 2))
            self->confirmRestore (item == 2);
    });
}

void ZemThemeStudio::confirmRestore (bool original)
{
    ThemeStudioDialog dialog { original ? "Restore Original Themes" : "Restore Last Backup", false, {},
                               { { "Restore", 1, {} }, cancelButton() } };
    if (original)
    {
        // The "original" snapshot is the themes file before the first save: empty
        // when there was none, so this takes every theme the user made.
        const auto lost = store.userThemesNotIn (store.originalFile());
        // Themes that would be lost are counted and named: for Dusk and Dawn the message ends in
        // "(2): Dusk, Dawn."
        dialog.message = lost.empty() ? juce::String ("The themes file goes back to how it was before your first save.")
                       : "Every theme you made since your first save will be removed (" + juce::String ((int) lost.size())
                             + "): " + namesOf (lost) + ".";
    }
    showDialog (dialog, [this, original] (int result, const juce::String&) {
        if (result != 1)
            return;
        std::string error;
        restoreThemes (original, error);
    });
}

bool ZemThemeStudio::restoreThemes (bool original, std::string& error)
{
    error.clear();
    // Remembered so that the same theme can be opened again if the restored file still has it.
    const auto remembered = savedThemeId;
    std::string storeError;
    if (! store.restoreSnapshot (original, storeError))
    {
        error = orFallback (storeError, "Restore failed.").toStdString();
        setStatus (juce::String (error));
        return false;
    }

    // Unsaved edits end with the restore, as a theme from the restored catalogue takes the place
    // of the one on screen.
    dirty = false;
    if (! remembered.empty() && store.hasTheme (remembered))
        openTheme (remembered);
    else if (! store.entries().empty())
        openTheme (store.entries().front().id);
    else
        refreshContents();
    setStatus (original ? "Restored original user themes." : "Restored last backup.");
    return true;
}

// Does nothing while the file is readable, so it can be called after any failed save. The damaged
// file is left alone until the user agrees.
void ZemThemeStudio::offerNewThemesFile()
{
    const auto& report = store.fileReport();
    if (! report.isUnreadable())
        return;
    const auto file = report.file;
    ThemeStudioDialog dialog { "Themes File Cannot Be Read", false, {},
                               { { "Start A New File", 1, returnKey() }, cancelButton() } };
    // The name announced is built from the file's own: "a.json" would be kept as "a-damaged.json".
    dialog.message = file.getFullPathName() + " could not be read: " + report.reason
                   + ". The themes in it are not shown, and nothing can be saved to it. Start a new themes file? "
                     "The damaged one is kept beside it as it is, as "
                   + file.getFileNameWithoutExtension() + "-damaged" + file.getFileExtension() + ".";
    showDialog (dialog, [this] (int result, const juce::String&) {
        if (result != 1)
            return;
        // The store fills in where the damaged file went, and the status line reports that place
        // instead of the one announced.
        juce::File keptAs;
        std::string error;
        if (! store.startNewThemesFile (keptAs, error))
        {
            setStatus (juce::String (error));
            return;
        }
        refreshContents();
        setStatus ("Started a new themes file; the damaged one is kept as " + keptAs.getFullPathName() + ".");
        if (onThemeChanged)
            onThemeChanged();
    });
}

//==============================================================================
void ZemThemeStudio::exportClicked()
{
    // The proposed name in a folder that exists, so the chooser opens there with it.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto start = folder.getChildFile ("zem-theme.json");
    juce::Component::SafePointer<ZemThemeStudio> self (this);
    // The active theme is read when the file has been chosen, so unsaved changes that are already
    // in it are exported too.
    dialogs->chooseFileToSave ("Export theme definition", start, "*.json", [self] (const juce::File& file) {
        if (self == nullptr)
            return;
        // An empty file is how the chooser reports that it was cancelled.
        if (file == juce::File())
            self->setStatus ("Export cancelled");
        else if (exportThemeFile (ThemeManager::instance().theme(), file))
            self->setStatus ("Exported " + file.getFileName());
        else
            self->setStatus ("Export failed: " + file.getFileName());
    });
}

//==============================================================================
void ZemThemeStudio::themeChooserChanged()
{
    keepPreview(); // a pending edit counts as a change to save or discard
    // Item ids start at 1 because a ComboBox uses 0 for no selection, so id 3 is the entry at
    // position 2 and no selection gives -1.
    const int position = themeChooser.getSelectedId() - 1;
    const auto& entries = store.entries();
    if (position < 0 || position >= (int) entries.size())
    {
        // No entry belongs to the selection, so the chooser is filled afresh instead of indexing
        // the list.
        populateThemeChooser();
        return;
    }
    // Copied because the list may be rebuilt by a save before the continuation opens this theme.
    const auto id = entries[(size_t) position].id;
    if (id == savedThemeId)
        return;
    if (! dirty)
    {
        openTheme (id);
        return;
    }
    confirmSaveChanges ([this, id] { openTheme (id); });
}

// Runs the continuation after a successful save or after Discard. In every other case the edited
// theme stays open and the chooser, which already shows the new pick, is filled again.
void ZemThemeStudio::confirmSaveChanges (std::function<void()> continuation)
{
    const ThemeStudioDialog dialog { "Save Changes First?", false, {},
                                     { { "Save", 1, returnKey() }, { "Discard", 2, juce::KeyPress ('d') }, cancelButton() } };
    showDialog (dialog, [this, continuation = std::move (continuation)] (int result, const juce::String&) {
        if (result == 1)
        {
            confirmUnreadableSave (
                [this, continuation] {
                    std::string error;
                    // A theme with a saved counterpart is written over it; one never saved, with
                    // savedThemeId empty, is saved as new under its own id.
                    if (saveWorkingTheme (! savedThemeId.empty(), error))
                        continuation();
                    else
                        populateThemeChooser(); // the edited theme stays, and the chooser shows it again
                },
                [this] { populateThemeChooser(); });
        }
        else if (result == 2)
        {
            // Discard undoes nothing itself; opening the other theme is what replaces the edits.
            continuation();
        }
        else
        {
            populateThemeChooser();
        }
    });
}

} // namespace zem::ui
