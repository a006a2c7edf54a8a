/*
 * Merges the built-in and user theme documents into one list in memory and changes the user themes
 * file as a whole document at a time. Saving and removing read the file afresh, take snapshots
 * through prepareWrite and then write or delete it; restoring copies a snapshot back, and an
 * unreadable file can be moved aside. Each successful change ends in reloadAfterChange, so the
 * lists and maps match the disk again. Lookups answer from the last load, with a user copy taking
 * precedence over the built-in theme of the same id.
 */
#include "theme/studio/UserThemeStore.h"

#include "documents/DocumentFile.h"
#include "documents/RegularFiles.h"

#include "theme/LegacyColourSet.h"
#include "theme/studio/ThemeCatalog.h"

#include <algorithm>

namespace zem::ui
{
namespace
{

// Shared by isValidThemeId and suggestThemeId, so a suggestion is never too long to be accepted.
constexpr size_t maxThemeIdBytes = 40;

juce::String toJuce (std::string_view text)
{
    // The length is passed because a string_view need not end in a zero byte.
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::string fileName (const juce::File& file)
{
    return file.getFileName().toStdString();
}

std::string unreadableMessage (const juce::File& file)
{
    return "The user themes file " + file.getFullPathName().toStdString() + " could not be read; it is kept as it is.";
}

/** Copies source over target through a temporary sibling renamed into place,
    so the old target stays whole until the copy is complete. */
bool replaceWithCopy (const juce::File& source, const juce::File& target)
{
    if (! zem::tovens::isRegularFile (source)) // a pipe would never end the copy
        return false;
    const juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    // The size check catches a short copy before it can replace the target; on an early return
    // temp deletes its leftover file.
    if (! source.copyFileTo (temp.getFile()) || temp.getFile().getSize() != source.getSize())
        return false;
    return temp.overwriteTargetFileWithTemporary();
}

/** True for a file of zero bytes or only JSON white space: what restoring an
    empty "original" snapshot leaves. Such a file holds no theme to lose. */
bool holdsNothing (const juce::File& file)
{
    if (! file.exists())
        return true;
    std::string bytes;
    // A file that cannot be read counts as holding something, so saveTheme refuses to overwrite
    // it.
    if (! zem::tovens::readFileText (file.getFullPathName().toStdString(), bytes).ok)
        return false;
    return std::all_of (bytes.begin(), bytes.end(),
                        [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

UserThemeStore::UserThemeStore()
{
    load();
}

bool UserThemeStore::load()
{
    // Emptied first because hasTheme and hasUserTheme are asked below while the lists are being
    // filled, and old entries would give wrong flags.
    builtInSummaries.clear();
    userSummaries.clear();
    builtInThemes.clear();
    userThemes.clear();
    entryList.clear();

    const auto builtIn = bundledThemeDocument();
    if (builtIn.ok)
    {
        for (const auto& d : builtIn.descriptors)
            builtInSummaries.push_back ({ d.id.toStdString(), d.name.toStdString(), d.description.toStdString() });
        for (const auto& [id, theme] : builtIn.themes)
            builtInThemes.insert_or_assign (id.toStdString(), theme);
    }

    // When this read fails the user side stays empty and the built-in themes are still listed;
    // report keeps what was found.
    const auto user = readThemesFile (themesFile(), &report);
    if (user.ok)
    {
        for (const auto& d : user.descriptors)
            userSummaries.push_back ({ d.id.toStdString(), d.name.toStdString(), d.description.toStdString() });
        for (const auto& [id, theme] : user.themes)
            userThemes.insert_or_assign (id.toStdString(), theme);
        // A theme that the file's descriptors leave out still gets a summary, made from its own
        // name and description, so it shows up in the list.
        for (const auto& entry : userThemes)
        {
            const auto& id = entry.first;
            const bool summarised = std::any_of (userSummaries.begin(), userSummaries.end(),
                                                 [&] (const Summary& s) { return s.id == id; });
            if (! summarised)
                userSummaries.push_back ({ id, entry.second.name.toStdString(), entry.second.description.toStdString() });
        }
    }

    // Built-in themes come first and keep their own name and description even where a user copy
    // exists. With built-in a and b and user b and c, the list is a, b with both flags set, then
    // c.
    for (const auto& s : builtInSummaries)
        entryList.push_back ({ s.id, s.name, s.description, hasUserTheme (s.id), true });
    // hasTheme looks at the list as it grows, so this skips user copies of built-in themes and
    // also an id the user file lists twice.
    for (const auto& s : userSummaries)
        if (! hasTheme (s.id))
            entryList.push_back ({ s.id, s.name, s.description, true, false });
    return true;
}

bool UserThemeStore::hasTheme (std::string_view id) const
{
    return std::any_of (entryList.begin(), entryList.end(), [&] (const Entry& e) { return e.id == id; });
}

bool UserThemeStore::hasUserTheme (std::string_view id) const
{
    // Looks at the summaries too, since the file may describe an id without holding its theme;
    // themeFor then falls back to the built-in one, if there is one.
    return userThemes.find (id) != userThemes.end()
        || std::any_of (userSummaries.begin(), userSummaries.end(), [&] (const Summary& s) { return s.id == id; });
}

std::optional<TokenTheme> UserThemeStore::themeFor (std::string_view id) const
{
    if (auto found = userThemes.find (id); found != userThemes.end())
        return found->second;
    if (auto found = builtInThemes.find (id); found != builtInThemes.end())
        return found->second;
    return std::nullopt;
}

std::optional<TokenTheme> UserThemeStore::duplicateTheme (std::string_view sourceId, std::string_view newId,
                                                          std::string_view newName) const
{
    auto theme = themeFor (sourceId);
    if (! theme)
        return std::nullopt;
    // The id decides, even when a user copy of that built-in theme was taken. Duplicating built-in
    // a as b gives base a; duplicating b as c keeps base a, as b is not built in. The new id is
    // not checked here but in saveTheme.
    if (builtInThemes.find (sourceId) != builtInThemes.end())
        theme->baseId = toJuce (sourceId);
    theme->id = toJuce (newId);
    theme->name = toJuce (newName);
    theme->warnings.clear();
    return theme;
}

bool UserThemeStore::isValidThemeId (std::string_view id)
{
    // The empty test comes first because front() needs at least one character.
    if (id.empty() || id.size() > maxThemeIdBytes || id.front() < 'a' || id.front() > 'z')
        return false;
    return std::all_of (id.begin(), id.end(), [] (char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Each run of other bytes becomes one '_' between kept characters. "Café Noir" gives "caf_noir":
// both bytes of the é and the space only set pendingSeparator, and the 'n' then writes a single
// '_'.
std::string UserThemeStore::suggestThemeId (std::string_view displayName)
{
    std::string id;
    bool pendingSeparator = false;
    for (const char c : displayName)
    {
        char kept = 0;
        if (c >= 'A' && c <= 'Z')
            kept = (char) (c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            kept = c;

        if (kept == 0)
        {
            // Nothing is pending while the id is empty, so it never starts with '_'; a run at the
            // end of the name is never written either.
            pendingSeparator = ! id.empty();
            continue;
        }
        if (pendingSeparator)
            id += '_';
        pendingSeparator = false;
        id += kept;
    }
    if (id.size() > maxThemeIdBytes)
        id.resize (maxThemeIdBytes);
    // Needed after the cut, which can leave a '_' as the last character.
    while (! id.empty() && id.back() == '_')
        id.pop_back();
    return id;
}

juce::File UserThemeStore::themesFile() const
{
    return userThemesFile();
}

// Puts the kind before the extension: "themes.json" and "backup" give "themes-backup.json".
// Without a configured file the result is an empty File, which restoreSnapshot tests for.
juce::File UserThemeStore::snapshotFile (const char* kind) const
{
    const auto file = themesFile();
    if (file == juce::File())
        return {};
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "-" + kind + file.getFileExtension());
}

juce::File UserThemeStore::backupFile() const
{
    return snapshotFile ("backup");
}

juce::File UserThemeStore::originalFile() const
{
    return snapshotFile ("original");
}

// Called before the themes file is touched; when it returns false the caller stops, so nothing
// changes without its snapshots.
bool UserThemeStore::prepareWrite (std::string& error)
{
    error.clear();
    const auto file = themesFile();
    if (file == juce::File())
    {
        error = "No user themes file is configured.";
        return false;
    }
    if (! file.getParentDirectory().createDirectory())
    {
        error = "Could not create the themes directory.";
        return false;
    }

    const auto backup = backupFile();
    const auto original = originalFile();
    if (file.existsAsFile())
    {
        // The backup is replaced on every call and so holds the file as it was just before the
        // latest save or removal.
        if (! replaceWithCopy (file, backup))
        {
            error = "Could not update " + fileName (backup) + ".";
            return false;
        }
        // Written only while none exists, so later changes never replace the first state.
        if (! original.existsAsFile() && ! replaceWithCopy (file, original))
        {
            error = "Could not write " + fileName (original) + ".";
            return false;
        }
        return true;
    }

    // There is no themes file yet: create() makes an empty snapshot where none exists and leaves
    // an existing one as it is. Restoring an empty one gives an empty themes file, which
    // holdsNothing lets saveTheme write over.
    if (! backup.create() || ! original.create())
    {
        error = "Could not write the theme snapshots.";
        return false;
    }
    return true;
}

bool UserThemeStore::saveTheme (const TokenTheme& theme, std::string& error)
{
    error.clear();
    if (! isValidThemeId (theme.id.toStdString()))
    {
        error = "Invalid theme id; use lowercase letters, digits, '-' and '_'.";
        return false;
    }

    // Read before anything is written: a file that holds something this
    // version cannot read (damaged, or from a newer version) is never
    // replaced by a document holding only the saved theme.
    const auto file = themesFile();
    const auto existing = readThemesFile (file, &report); // the report follows the file as it is now
    if (file != juce::File() && ! existing.ok && ! holdsNothing (file))
    {
        error = unreadableMessage (file);
        return false;
    }

    // Comes after the check above, so an unreadable file never replaces the backup.
    if (! prepareWrite (error))
        return false;

    auto copy = theme;
    // Empty texts are filled from the theme already known under this id, the user copy first; for
    // a new id they stay empty.
    if (copy.name.isEmpty() || copy.description.isEmpty() || copy.inspiration.isEmpty())
        if (const auto known = themeFor (copy.id.toStdString()))
        {
            if (copy.name.isEmpty())
                copy.name = known->name;
            if (copy.description.isEmpty())
                copy.description = known->description;
            if (copy.inspiration.isEmpty())
                copy.inspiration = known->inspiration;
        }

    // The starting point when the file is missing or blank; otherwise the document just read
    // replaces it, so themes added on disk since the last load are kept.
    ThemeDocument document;
    document.defaultThemeId = "natural";
    if (existing.ok)
        document = existing;
    // Set after the copy, so a document read with another version number is written back as 6.
    document.version = 6;
    if (document.defaultThemeId.isEmpty())
        document.defaultThemeId = "natural";

    // A listed theme is updated where it stands and keeps its place in the order; a new one goes
    // to the end.
    auto listed = std::find_if (document.descriptors.begin(), document.descriptors.end(),
                                [&] (const ThemeDescriptor& d) { return d.id == copy.id; });
    if (listed != document.descriptors.end())
    {
        listed->name = copy.name;
        listed->description = copy.description;
        listed->inspiration = copy.inspiration;
    }
    else
    {
        document.descriptors.push_back ({ copy.id, copy.name, copy.description, copy.inspiration });
    }
    // Derived again on each save so that the legacy colours follow the tokens. removeTheme also
    // counts these entries to tell whether a theme is left.
    document.legacyColours.insert_or_assign (copy.id, deriveLegacyColours (copy));
    document.themes.insert_or_assign (copy.id, copy);
    document.ok = true;

    if (! writeThemesFile (document, file))
    {
        error = "Could not write " + fileName (file) + ".";
        return false;
    }
    reloadAfterChange();
    return true;
}

bool UserThemeStore::removeTheme (std::string_view id, std::string& error)
{
    error.clear();
    if (! hasUserTheme (id))
    {
        error = "Theme '" + std::string (id) + "' is bundled-only; nothing to remove.";
        return false;
    }
    if (! prepareWrite (error))
        return false;

    const auto file = themesFile();
    auto document = readThemesFile (file, &report);
    if (! document.ok)
    {
        error = unreadableMessage (file);
        return false;
    }

    const auto key = toJuce (id);
    document.legacyColours.erase (key);
    document.themes.erase (key);
    // The id leaves all three collections; a descriptor left behind would make hasUserTheme still
    // report the theme.
    document.descriptors.erase (std::remove_if (document.descriptors.begin(), document.descriptors.end(),
                                                [&] (const ThemeDescriptor& d) { return d.id == key; }),
                                document.descriptors.end());
    document.version = 6;

    // With a and b in the file, removing a writes a file holding b; removing b then deletes the
    // file, while the backup taken above still holds b.
    if (! document.legacyColours.empty())
    {
        if (! writeThemesFile (document, file))
        {
            error = "Could not write " + fileName (file) + ".";
            return false;
        }
    }
    else if (! file.deleteFile())
    {
        error = "Could not remove " + fileName (file) + ".";
        return false;
    }
    reloadAfterChange();
    return true;
}

bool UserThemeStore::restoreSnapshot (bool original, std::string& error)
{
    error.clear();
    const auto snapshot = original ? originalFile() : backupFile();
    // Also stops when no themes file is configured, so file below is a real path.
    if (snapshot == juce::File() || ! snapshot.existsAsFile())
    {
        error = std::string ("No ") + (original ? "original snapshot" : "backup") + " available.";
        return false;
    }
    const auto file = themesFile();
    if (! file.getParentDirectory().createDirectory())
    {
        error = "Could not create the themes directory.";
        return false;
    }
    // Takes no new snapshot first, so the backup keeps its contents and can be restored again.
    if (! replaceWithCopy (snapshot, file))
    {
        error = "Could not restore " + fileName (snapshot) + ".";
        return false;
    }
    reloadAfterChange();
    return true;
}

std::vector<UserThemeStore::Summary> UserThemeStore::userThemesNotIn (const juce::File& snapshot) const
{
    // Read without a report, so fileReport() goes on describing the themes file and not the
    // snapshot.
    const auto kept = readThemesFile (snapshot);
    std::vector<Summary> lost;
    // Uses the summaries of the last load, where an id can occur twice if the file lists it twice;
    // the second test names it once.
    for (const auto& s : userSummaries)
        if (kept.themes.count (toJuce (s.id)) == 0
            && std::none_of (lost.begin(), lost.end(), [&] (const Summary& l) { return l.id == s.id; }))
            lost.push_back (s);
    return lost;
}

bool UserThemeStore::startNewThemesFile (juce::File& keptAs, std::string& error)
{
    error.clear();
    keptAs = juce::File();
    const auto file = themesFile();
    // A local report, so a refusal leaves the one behind fileReport() unchanged.
    ThemeFileReport now;
    (void) readThemesFile (file, &now);
    if (! now.isUnreadable())
    {
        error = "The user themes file reads; nothing to set aside.";
        return false;
    }
    // A number is added when the name is taken, so a file set aside earlier is not replaced.
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + "-damaged" + file.getFileExtension())
                           .getNonexistentSibling (false);
    if (! file.moveFileTo (aside))
    {
        error = "Could not move " + fileName (file) + " aside.";
        return false;
    }
    // Filled only once the move has worked; after a failure it stays empty.
    keptAs = aside;
    reloadAfterChange();
    return true;
}

// Reached only when the change on disk has succeeded; a failed operation returns earlier and
// leaves the lists as they were.
void UserThemeStore::reloadAfterChange()
{
    rebuildThemeCatalog();
    load();
}

} // namespace zem::ui
