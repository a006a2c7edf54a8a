#pragma once

#include "theme/ThemeDocument.h"
#include "theme/TokenTheme.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::ui
{

/** The theme editor's view of the built-in and user theme documents and its
    only way to change the user themes file. Every change first refreshes the
    "backup" snapshot (the file before this change) and, once, the "original"
    snapshot (the file before the first change), then rebuilds the theme
    catalogue and reloads the store. Snapshots and restores go through a
    temporary sibling, so a failed copy leaves the old file in place.

    Message thread only; every file operation is synchronous. Operations with
    an error text clear it first and fill it only when they return false. */
class UserThemeStore
{
public:
    struct Summary
    {
        std::string id, name, description;
    };

    struct Entry
    {
        std::string id, name, description;
        bool user = false;    // a user copy of this theme exists
        bool builtIn = false; // the theme comes from the built-in catalogue
    };

    UserThemeStore();

    /** Rebuilds every list and map from the two documents; always true. */
    bool load();

    [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return entryList; }
    [[nodiscard]] bool hasTheme (std::string_view id) const;
    [[nodiscard]] bool hasUserTheme (std::string_view id) const;

    /** A copy of the user theme, else of the built-in theme. */
    [[nodiscard]] std::optional<TokenTheme> themeFor (std::string_view id) const;

    /** What the last load found in the themes file (a file that cannot be
        read, or the problems it repaired, each named). */
    [[nodiscard]] const ThemeFileReport& fileReport() const noexcept { return report; }

    /** The source theme under a new id and name, without warnings; its base
        is the source when that is built in, else the source's own base. */
    [[nodiscard]] std::optional<TokenTheme> duplicateTheme (std::string_view sourceId, std::string_view newId,
                                                            std::string_view newName) const;

    /** 1 to 40 bytes of 'a'-'z', '0'-'9', '-' and '_', starting with a letter. */
    [[nodiscard]] static bool isValidThemeId (std::string_view id);

    /** A lower-case id candidate from a display name; may be empty or start with a digit. */
    [[nodiscard]] static std::string suggestThemeId (std::string_view displayName);

    /** The configured user themes file, looked up on every call. */
    [[nodiscard]] juce::File themesFile() const;
    [[nodiscard]] juce::File backupFile() const;
    [[nodiscard]] juce::File originalFile() const;

    /** Takes the snapshots that must exist before the themes file changes. */
    bool prepareWrite (std::string& error);

    /** Adds or replaces a user theme. Refuses when the themes file holds
        something that cannot be read, so the user's other themes survive. */
    bool saveTheme (const TokenTheme& theme, std::string& error);

    /** Removes a user theme; the file is deleted with its last theme. */
    bool removeTheme (std::string_view id, std::string& error);

    /** Copies the "original" (true) or the "backup" (false) snapshot over the
        themes file; the snapshots stay as they are. */
    bool restoreSnapshot (bool original, std::string& error);

    /** The user themes now in the file that the snapshot does not hold: what
        restoring it takes away (every user theme for an empty snapshot). */
    [[nodiscard]] std::vector<Summary> userThemesNotIn (const juce::File& snapshot) const;

    /** Moves a themes file that cannot be read aside, unchanged, to a free
        name beside it ("themes-damaged.json"), so the next save starts a new
        file; keptAs gets where it went. Refuses when the file reads. */
    bool startNewThemesFile (juce::File& keptAs, std::string& error);

private:
    juce::File snapshotFile (const char* kind) const;
    void reloadAfterChange();

    std::vector<Summary> builtInSummaries, userSummaries;
    std::map<std::string, TokenTheme, std::less<>> builtInThemes, userThemes;
    std::vector<Entry> entryList;
    ThemeFileReport report;
};

} // namespace zem::ui
