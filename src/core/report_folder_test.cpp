// One writer per report folder: a folder that a living holder locks is left to it, and the next
// claim takes the first free folder beside it, naming the holder; a folder that cannot be written
// is said so, with the reason. (Locks of one process exclude each other as those of two processes
// do: each claim opens the lock file anew. A lock goes with the process that holds it: the run
// tests of the program show that.)
#include "core/paths.h"
#include "core/report_folder.h"
#include "testing/test.h"

#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace CX
{

class Report_folder_test : public Test
{
public:
    Report_folder_test() : Test("correctness") {}

    void run() override
    {
        const Text base = tests_rubbish_folder() + "reports/";
        std::filesystem::remove_all(base.c_str());
        const Text wanted = base + "Report/";

        const Report_claim first = lock_report_folder(wanted);
        CX_CHECK_MSG(first.message(), first.folder == wanted && first.holder == 0 && first.message().size() == 0);
        const Report_claim second = lock_report_folder(wanted);
        const Text expected = "The report folder " + wanted + " is in use by another run of the program (process " +
                              Text(static_cast<long>(::getpid())) + "); this run writes its reports to " + base +
                              "Report-2/.";
        CX_CHECK_MSG(second.message(), second.folder == base + "Report-2/" && second.message() == expected);
        CX_CHECK(lock_report_folder(wanted).folder == base + "Report-3/");
        end_sub_test();

        // While its holder lives, no one else takes the lock.
        const std::string lock = (wanted + ".lock").c_str();
        const int file = ::open(lock.c_str(), O_RDWR);
        CX_CHECK(file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) != 0);
        if (file >= 0)
            ::close(file);
        end_sub_test();

        const Report_claim nowhere = lock_report_folder("/proc/tidewell-nowhere/Report/");
        CX_CHECK_MSG(nowhere.message(),
                     nowhere.failure.size() > 0 &&
                         nowhere.message().c_str() ==
                             "The report folder /proc/tidewell-nowhere/Report/ cannot be written (" +
                                 std::string(nowhere.failure.c_str()) +
                                 "): the log goes to standard error, and no table or report can be saved. Make the "
                                 "folder writable, or point XDG_DATA_HOME to a writable folder.");
        CX_CHECK_MSG("The program's own claim is the run's report folder",
                     claim_report_folder().folder == report_folder() && report_folder_writable());
        end_sub_test();
    }
};

namespace
{
Report_folder_test report_folder_test;
}

} // namespace CX
