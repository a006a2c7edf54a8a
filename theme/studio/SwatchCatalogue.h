#pragma once

#include "ui/ThemeSwatches.h"

namespace zem::ui
{

/** Binds theme swatches to the process-wide catalogue: its list, each
    theme's legacy colours and the current theme, read anew at every paint. */
[[nodiscard]] ThemeSwatches::Catalogue catalogueForSwatches();

} // namespace zem::ui
