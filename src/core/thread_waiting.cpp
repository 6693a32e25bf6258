/*
 * Replaces the running process with a fresh start of itself, at most once: the variable set here
 * ends the second call early.
 */
#include "core/thread_waiting.h"

#include <cstdlib>

#include <unistd.h>

namespace CX
{

void limit_thread_spinning(char** argv)
{
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr)
        return;
    setenv("GOMP_SPINCOUNT", "10000", 1);
    execv("/proc/self/exe", argv);
}

} // namespace CX
