/*
 * Keeps a process-wide set of the output paths in use, so that each claim gets a path no other
 * claim holds. claim() enters a path and release() removes it, which frees the name for others.
 */
#include "monitors/output_file_claim.h"

#include "core/logger.h"
#include "core/paths.h"

#include <set>
#include <string>

namespace CX
{

namespace
{
std::set<std::string>& claimed_paths()
{
    static std::set<std::string> paths;
    return paths;
}

// "<stem>_<n><extension>", the extension being what follows the last "." of the file name.
std::string numbered(const std::string& path, int n)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the last slash: "out/a.xls" becomes "out/a_2.xls", but "out.d/run"
    // becomes "out.d/run_2".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::size_t cut = has_extension ? dot : path.size();
    return path.substr(0, cut) + "_" + std::to_string(n) + path.substr(cut);
}
} // namespace

const Text& Output_file_claim::claim(const Text& file_name)
{
    // Released first, so that claiming the same name again does not collide with this object's own
    // entry.
    release();
    const std::string wanted = (report_prefix() + file_name).c_str();
    std::string path = wanted;
    for (int n = 2; claimed_paths().count(path) > 0; ++n)
        path = numbered(wanted, n);
    if (path != wanted)
        Logger::instance() << Text("Another monitor writes ") + wanted.c_str() + "; this one writes " + path.c_str() +
                                  "\n";
    claimed_paths().insert(path);
    path_ = path.c_str();
    return path_;
}

void Output_file_claim::release()
{
    if (is_claimed())
        claimed_paths().erase(path_.c_str());
    path_ = Text();
}

} // namespace CX
