// Leak-checked test runs only: JUCE opens the X libraries at run time and
// closes them at shutdown, after which their own process-lifetime caches show
// up as leaks of an unknown module that no suppression can name. Pinning the
// libraries (never unloaded) keeps those reports attributed to libX11 & co.,
// which the suppression list knows.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
const bool desktopLibrariesPinned = []
{
    for (const char* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                              "libXrender.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();
} // namespace
