#pragma once

#include "theme/ThemeDocument.h"

/** The recipe of the built-in theme catalogue. The program embeds the
    document as resources/themes/BuiltInThemes.json; a test checks that the
    checked-in file is exactly what this recipe writes, and rewrites it when
    ZEM_WRITE_THEME_CATALOGUE is set, so the two never drift apart. */
namespace zem::ui
{

/** The eight built-in themes, "natural" first and default. */
ThemeDocument builtInThemeRecipe();

} // namespace zem::ui
