#include "theme/BuiltInThemes.h"

#include "ZemThemeCatalogue.h"

namespace zem::ui
{

// The text is resources/themes/BuiltInThemes.json, written by the catalogue's
// recipe (resources/themes/BuiltInThemeRecipe.cpp) and embedded at build time.
std::string_view builtInThemesText() noexcept
{
    return { ZemThemeCatalogue::BuiltInThemes_json, (size_t) ZemThemeCatalogue::BuiltInThemes_jsonSize };
}

} // namespace zem::ui
