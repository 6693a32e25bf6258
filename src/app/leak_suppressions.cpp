// Leaks the leak checker of sanitizer builds must not count against this program.
// OpenMM's plugin loader keeps its kernel factories for the life of the process on purpose; the
// solvation cross-check loads those plugins, so a whole-suite run would otherwise end in a leak
// report that is not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOpenMM\n";
}
