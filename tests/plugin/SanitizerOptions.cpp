// Under AddressSanitizer, the test host loads and unloads the plug-in bundle;
// LeakSanitizer's exit-time scan then walks the unloaded module's memory and
// crashes itself. Leak checking is off for these executables; the in-process
// code they reach is leak-checked by the engine, documents and view tests.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
