/*
 * Keeps the theme list, the token themes, their legacy colours and the current id in one state
 * object that lives for the process. rebuildThemeCatalog fills it from the built-in document and
 * lays the user's file over it. selectTheme picks a theme, hands it to the ThemeManager and calls
 * applyCurrentTheme, which reads the manager's theme back, derives the legacy colours and
 * publishes them. cycleTheme goes through selectTheme and reports the outcome to the write hook. A
 * selection on an empty state triggers the rebuild first.
 */
#include "theme/studio/ThemeCatalog.h"

#include "theme/Palette.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"

#include <algorithm>
#include <array>
#include <map>

namespace zem::ui
{
namespace
{

struct CatalogState
{
    juce::String currentId { "natural" };
    std::vector<ThemeDescriptor> catalog;
    std::map<juce::String, LegacyColourSet> legacyColours;
    std::map<juce::String, TokenTheme> themes;
    ThemeSettingsHooks hooks;
    ThemeFileReport userFileReport;
};

CatalogState& state()
{
    static CatalogState s;
    return s;
}

juce::String toJuce (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::string_view toView (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void report (const juce::String& key, const juce::String& value)
{
    if (state().hooks.write)
        state().hooks.write (key, value);
}

} // namespace

const juce::String& currentThemeId()
{
    return state().currentId;
}

const std::vector<ThemeDescriptor>& themeCatalog()
{
    return state().catalog;
}

const ThemeFileReport& userThemesFileReport()
{
    return state().userFileReport;
}

void setAppFontName (const juce::String& name)
{
    storeAppFontName (name);
    report ("app_font", name);
}

void setThemeSettingsHooks (ThemeSettingsHooks hooks)
{
    state().hooks = std::move (hooks);
}

bool rebuildThemeCatalog()
{
    auto& s = state();
    const auto builtIn = bundledThemeDocument();
    if (! builtIn.ok)
    {
        s.catalog = { { "natural", "Natural", "Default theme", "ZEM website" },
                      { "modern_lab", "Modern Lab", "Default theme", "Lab gear" } };
        s.legacyColours = { { "natural", fallbackNaturalColours() }, { "modern_lab", LegacyColourSet::defaults() } };
        // With no token themes left, selectTheme generates one on the default palette under the
        // requested id, so both listed ids can still be selected.
        s.themes.clear();
        s.userFileReport = {};
        return false;
    }

    s.catalog = builtIn.descriptors;
    s.legacyColours = builtIn.legacyColours;
    s.themes = builtIn.themes;

    const auto user = readThemesFile (userThemesFile(), &s.userFileReport);
    if (user.ok)
    {
        for (const auto& [id, colours] : user.legacyColours)
            s.legacyColours.insert_or_assign (id, colours);
        for (const auto& [id, theme] : user.themes)
            s.themes.insert_or_assign (id, theme);
        for (const auto& d : user.descriptors)
        {
            // A user theme with a built-in id has already replaced that theme's colours and tokens
            // above. The list keeps the built-in entry and its place, so the theme is not listed
            // twice.
            const bool listed = std::any_of (s.catalog.begin(), s.catalog.end(),
                                             [&] (const ThemeDescriptor& e) { return e.id == d.id; });
            if (! listed)
                s.catalog.push_back (d);
        }
    }

    // The current theme may be gone from both sources after a rebuild, for instance when the
    // user's file no longer holds it.
    if (s.legacyColours.count (s.currentId) == 0 && builtIn.defaultThemeId.isNotEmpty())
        s.currentId = builtIn.defaultThemeId;
    return true;
}

std::string_view canonicalThemeId (std::string_view id)
{
    // Ids of themes that earlier catalogues shipped, mapped to their successors.
    static const std::array<std::pair<std::string_view, std::string_view>, 5> retired { {
        { "paper", "natural" },
        { "classic", "natural" },
        { "lab", "modern_lab" },
        { "studio_dark", "modern_lab" },
        { "night", "midnight" },
    } };
    // Looks the id up once and does not follow a successor further. For an unlisted id the
    // returned view is the caller's own text, which must stay alive.
    for (const auto& [old, current] : retired)
        if (old == id)
            return current;
    return id;
}

void selectTheme (std::string_view id, ZemLookAndFeel* lookAndFeel)
{
    auto& s = state();
    if (s.legacyColours.empty() && s.themes.empty())
        rebuildThemeCatalog();

    const auto c = toJuce (canonicalThemeId (id));
    auto& manager = ThemeManager::instance();
    const auto& active = manager.theme();

    // Reselecting the active theme must not install the stored copy, as that would discard live
    // edits the manager holds.
    if (c == active.id && s.themes.count (c) != 0)
    {
        s.currentId = c;
        applyCurrentTheme (lookAndFeel);
        return;
    }

    // Keeps live edits of the outgoing theme for this process, in memory only.
    if (active.id.isNotEmpty())
        if (auto found = s.themes.find (active.id); found != s.themes.end())
            found->second = active;

    // Runs after the edits were stored, so a fallback to the outgoing theme returns it with them.
    auto pick = [&]() -> TokenTheme {
        if (auto f = s.themes.find (c); f != s.themes.end())
            return f->second;
        if (auto f = s.themes.find ("natural"); f != s.themes.end())
            return f->second;
        if (! s.catalog.empty())
            if (auto f = s.themes.find (s.catalog.front().id); f != s.themes.end())
                return f->second;
        TokenTheme generated;
        generated.id = c.isNotEmpty() ? c : juce::String ("natural");
        generated.name = generated.id;
        generated.palette = defaultPalette();
        return generated;
    };

    const auto theme = pick();
    // Takes the id of the theme actually found, not the requested one. applyCurrentTheme files the
    // derived colours under it, so it must be set first.
    s.currentId = theme.id;
    manager.setTheme (theme);
    applyCurrentTheme (lookAndFeel);
}

void applyCurrentTheme (ZemLookAndFeel* lookAndFeel)
{
    auto& s = state();
    const auto colours = deriveLegacyColours (ThemeManager::instance().theme());
    s.legacyColours.insert_or_assign (s.currentId, colours);
    LegacyColourSet::makeActive (colours);
    if (lookAndFeel != nullptr)
        lookAndFeel->applyThemeColours();
}

void cycleTheme (int steps, ZemLookAndFeel* lookAndFeel)
{
    auto& s = state();
    if (s.catalog.empty())
        return;
    const auto n = (long long) s.catalog.size();
    // A current id missing from the list counts as the first place.
    long long i = 0;
    for (long long k = 0; k < n; ++k)
        if (s.catalog[(size_t) k].id == s.currentId)
        {
            i = k;
            break;
        }
    // The remainder of a negative number is negative or zero in C++, hence the second step: from
    // place 0 of 5, one step back gives -1, then 4. long long keeps i + steps from overflowing.
    const auto next = (((i + steps) % n) + n) % n;
    // A copy: selectTheme may rebuild the list it came from.
    const auto id = s.catalog[(size_t) next].id;
    selectTheme (toView (id), lookAndFeel);
    report ("color_theme", s.currentId);
}

const LegacyColourSet& legacyColoursFor (std::string_view id)
{
    const auto& colours = state().legacyColours;
    for (auto key : { toJuce (canonicalThemeId (id)), juce::String ("natural"), juce::String ("modern_lab") })
        if (auto found = colours.find (key); found != colours.end())
            return found->second;
    static const LegacyColourSet defaults = LegacyColourSet::defaults();
    return defaults;
}

void resetThemeCatalogState()
{
    // Also empties the list and the maps, so the next selectTheme rebuilds them. The
    // ThemeManager's theme is untouched.
    state() = CatalogState {};
}

} // namespace zem::ui
