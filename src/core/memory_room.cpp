#include "core/memory_room.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/resource.h>

namespace CX
{

namespace
{

constexpr double unknown = std::numeric_limits<double>::infinity();

// The value of a "<key>: <n> kB" line of a /proc file, in bytes; infinite when there is none.
double proc_kilobytes(const char* file, const char* key)
{
    std::FILE* in = std::fopen(file, "r");
    if (in == nullptr)
        return unknown;
    char line[256];
    double found = unknown;
    const std::size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, in) != nullptr)
        if (std::strncmp(line, key, length) == 0 && line[length] == ':') {
            double kilobytes = 0;
            if (std::sscanf(line + length + 1, "%lf", &kilobytes) == 1)
                found = kilobytes * 1024;
            break;
        }
    std::fclose(in);
    return found;
}

// The room under a limit: the limit less what the process holds of it.
double room_under(int resource, const char* held)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unknown;
    const double used = proc_kilobytes("/proc/self/status", held);
    return std::max(0.0, static_cast<double>(limit.rlim_cur) - (used == unknown ? 0 : used));
}

} // namespace

double Memory_room::least() const { return std::min({available, address_space, data}); }

Text Memory_room::bound() const
{
    const double least = this->least();
    if (least == address_space && address_space < unknown)
        return "the process's limit on its address space (RLIMIT_AS)";
    if (least == data && data < unknown)
        return "the process's limit on its data (RLIMIT_DATA)";
    return "the machine's available memory";
}

Memory_room memory_room()
{
    return {proc_kilobytes("/proc/meminfo", "MemAvailable"), room_under(RLIMIT_AS, "VmSize"),
            room_under(RLIMIT_DATA, "VmData")};
}

} // namespace CX
