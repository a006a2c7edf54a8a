#pragma once

#include <string_view>

namespace zem::ui
{

/** The built-in theme catalogue, embedded in the program: a version-6
    "themes.json" document in UTF-8 with eight themes, "natural" (the default)
    and "modern_lab" among them. Start-up hands it to loadBundledThemes. */
std::string_view builtInThemesText() noexcept;

} // namespace zem::ui
