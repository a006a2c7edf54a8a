/*
 * Builds the callbacks through which theme swatches read the catalogue; they capture nothing and
 * look its state up on each call, so a rebuilt catalogue shows without binding again.
 */
#include "theme/studio/SwatchCatalogue.h"

#include "theme/studio/ThemeCatalog.h"

namespace zem::ui
{

ThemeSwatches::Catalogue catalogueForSwatches()
{
    ThemeSwatches::Catalogue c;
    c.size = [] { return (int) themeCatalog().size(); };
    c.entry = [] (int index) {
        const auto& list = themeCatalog();
        // An index outside the list gives a default entry.
        if (index < 0 || index >= (int) list.size())
            return ThemeSwatches::Entry {};
        const auto& d = list[(size_t) index];
        return ThemeSwatches::Entry { d.id, d.name, d.description, d.inspiration };
    };
    c.coloursFor = [] (const juce::String& id) -> const LegacyColourSet& {
        return legacyColoursFor ({ id.toRawUTF8(), id.getNumBytesAsUTF8() });
    };
    c.currentId = [] { return currentThemeId(); };
    return c;
}

} // namespace zem::ui
