// fuzz-libs: zem::theme
// Reads arbitrary bytes as a theme document of any version. Whatever arrives,
// the reader must return a value; a document it accepts must write out as
// text that reads back as an accepted document with the same descriptors.
#include "theme/ThemeDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto doc = zem::ui::parseThemesDocument (zem::ui::parseThemeJsonBytes (data, size));
    if (! doc.ok)
        return 0;

    const auto written = zem::ui::themesDocumentText (doc);
    const auto again = zem::ui::parseThemesDocument (zem::ui::parseThemeJson (written));
    if (! again.ok || again.version != 6 || again.themes.size() != doc.themes.size())
        __builtin_trap();
    for (const auto& [id, theme] : doc.themes)
        if (again.themes.at (id).palette != theme.palette)
            __builtin_trap();
    return 0;
}
