/*
 * Reselects the current theme before building the look-and-feel, and tears down in reverse order.
 */
#include "view/ThemedComponent.h"

#include "theme/studio/ThemeCatalog.h"

namespace zem::tovens
{

ThemedComponent::ThemedComponent()
{
    zem::ui::selectTheme (zem::ui::currentThemeId().toStdString(), nullptr);
    lookAndFeel = std::make_unique<ZemLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    defaultLook = std::make_unique<zem::ui::DefaultLookAndFeel> (*lookAndFeel);
}

ThemedComponent::~ThemedComponent()
{
    // Made from *lookAndFeel, so it goes first; detach before freeing.
    defaultLook.reset();
    setLookAndFeel (nullptr);
    lookAndFeel.reset();
}

} // namespace zem::tovens
