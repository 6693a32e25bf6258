/*
 * Fills in missing environment variables and replaces the process with a fresh copy of itself,
 * which finds them set and so does not start again.
 */
#include "core/runtime_settings.h"

#include <cstdlib>

#include <unistd.h>

namespace CX
{

void apply_runtime_settings(char** argv)
{
    bool again = false;
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && std::getenv("GOMP_SPINCOUNT") == nullptr) {
        setenv("GOMP_SPINCOUNT", "10000", 1);
        again = true;
    }
    if (std::getenv("GLIBC_TUNABLES") == nullptr) {
        setenv("GLIBC_TUNABLES",
               "glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=536870912:glibc.malloc.mmap_threshold=33554432", 1);
        again = true;
    }
    // execv() returns only on failure; the caller then simply goes on.
    if (again)
        execv("/proc/self/exe", argv);
}

} // namespace CX
