// The lock on the report folder.
#include "core/report_folder.h"

#include "core/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace CX
{

namespace
{

// The result of one try, in one of three states: locked; failure filled with the system's reason;
// or neither, with holder set to the other run's process id, or to -1 when that could not be read.
struct Attempt {
    bool locked = false;
    long holder = 0;
    Text failure;
};

// The lock file's descriptor stays open for the life of the process, which holds the lock with it;
// started programs do not inherit it.
Attempt try_lock(const Text& folder)
{
    Attempt attempt;
    // Not looked at afterwards: if the folder cannot be made, open() below fails and gives the
    // reason.
    std::error_code error;
    std::filesystem::create_directories(folder.c_str(), error);
    const int file = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        attempt.failure = std::strerror(errno);
        return attempt;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, as pread() may overwrite errno.
        const int reason = errno;
        // One byte longer than what is read, so the text stays zero-terminated for strtol():
        // "4711\n" gives 4711.
        char pid[32] = {};
        if (reason == EWOULDBLOCK && ::pread(file, pid, sizeof pid - 1, 0) > 0)
            attempt.holder = std::strtol(pid, nullptr, 10);
        if (reason != EWOULDBLOCK)
            attempt.failure = std::strerror(reason);
        else if (attempt.holder <= 0)
            attempt.holder = -1;
        ::close(file);
        return attempt;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only with the lock held. Another run that reads between the two calls finds an empty
    // file and gets the holder -1.
    if (::ftruncate(file, 0) != 0 || ::pwrite(file, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        attempt.failure = std::strerror(errno);
        ::close(file);
        return attempt;
    }
    attempt.locked = true;
    return attempt;
}

// Strips all trailing separators but keeps a lone "/": "a/Report//" gives "a/Report", to which
// "-2/" can be added.
Text without_separator(const Text& folder)
{
    std::string path = folder.c_str();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.c_str();
}

bool writable = true;

} // namespace

Text Report_claim::message() const
{
    // Tested before the holder, since a claim can carry both: the wanted folder held, and the next
    // one impossible to write. The folder named is then the one that failed.
    if (failure.size() > 0)
        return "The report folder " + folder + " cannot be written (" + failure +
               "): the log goes to standard error, and no table or report can be saved. Make the folder "
               "writable, or point XDG_DATA_HOME to a writable folder.";
    if (holder != 0)
        return "The report folder " + wanted + " is in use by another run of the program" +
               (holder > 0 ? " (process " + Text(holder) + ")" : Text()) + "; this run writes its reports to " +
               folder + ".";
    return "";
}

Report_claim lock_report_folder(const Text& wanted)
{
    Report_claim claim;
    claim.wanted = wanted;
    claim.folder = wanted;
    Attempt attempt = try_lock(wanted);
    claim.failure = attempt.failure;
    // Only a held folder leads on to the numbered ones; one that cannot be written ends the
    // search.
    if (attempt.locked || attempt.failure.size() > 0)
        return claim;
    // Stays the holder of the wanted folder, even if "-2" turns out to be held by a third run.
    claim.holder = attempt.holder;
    const Text base = without_separator(wanted);
    // There is no upper limit: the loop ends with a lock or with a folder that cannot be written.
    for (int n = 2; !attempt.locked; ++n) {
        claim.folder = base + "-" + Text(n) + "/";
        attempt = try_lock(claim.folder);
        if (attempt.failure.size() > 0) {
            claim.failure = attempt.failure;
            break;
        }
    }
    return claim;
}

const Report_claim& claim_report_folder()
{
    // Never destroyed, as the paths it sets.
    static const Report_claim& claim = *new Report_claim([] {
        // Runs on the first call only. The folder is set even when it cannot be written; the
        // writable flag tells the two cases apart.
        Report_claim made = lock_report_folder(user_folder() + "Report/");
        set_report_folder(made.folder);
        writable = made.failure.size() == 0;
        return made;
    }());
    return claim;
}

bool report_folder_writable() { return writable; }

} // namespace CX
