// Desktop test runs only. JUCE installs its X error handlers only in a
// stand-alone application; in a test process Xlib's default handler is left,
// which ends the process on any error: a BadWindow from JUCE asking after the
// window manager's frame of a window that is being unmapped or minimised (the
// frame goes away between the question and the answer) ended a whole test
// run without a word from the test framework. The program runs with JUCE's
// handlers, which drop such errors; the desktop tests do the same.
#include <dlfcn.h>

namespace
{
extern "C" int dropXError (void*, void*)
{
    return 0;
}

const bool xErrorsNotFatal = []
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (&dropXError);
    return true;
}();
} // namespace
