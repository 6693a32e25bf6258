// Sanitizer settings of this program, and the leaks the leak checker must not count against it.
// OpenMM's plugin loader keeps its kernel factories for the life of the process on purpose; the
// solvation cross-check loads those plugins, so a whole-suite run would otherwise end in a leak
// report that is not ours. The window's connection to the session bus (Qt's X11 platform) keeps
// a buffer of the D-Bus library until the process ends, and fontconfig its caches.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOpenMM\nleak:libdbus-1\nleak:libfontconfig\n";
}

// The leak checker walks the dynamic TLS blocks that libraries loaded at run time (OpenMM's
// plugins) hand out through __tls_get_addr; with this glibc it can read a stale block address
// there and crash at exit, depending only on the layout of the heap. Not intercepting those
// calls leaves the static TLS and every thread stack still scanned.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

#if defined(__SANITIZE_ADDRESS__)
// The OpenGL driver that the 3-D views load is closed again as the process ends, and with it the
// code addresses of what it still holds: its blocks would then be reported as ours, attributed to
// whatever library lies at those addresses now. Leaving every library loaded until the end keeps
// them reachable from the driver's own data, as they are in a program that is not instrumented.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif
