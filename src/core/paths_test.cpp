// Tests of the folder functions: the installation below its root, the folders beside the
// start folder, and the writable per-user folders outside the installation.
#include "core/paths.h"
#include "testing/test.h"

#include <QString>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace CX
{

// The folder settings belong to the whole process, so each case that changes one sets it back
// before it ends; otherwise later tests would look for their files in the made-up folders.
class Paths_test : public Test
{
public:
    Paths_test() : Test("correctness") {}

    void run() override
    {
        installation();
        end_sub_test();
        beside_the_start_folder();
        end_sub_test();
        per_user_folders();
        end_sub_test();
        files_checked_before_reading();
        end_sub_test();
    }

private:
    void installation()
    {
        // Looks at the real installation on disk, so it has to come before the root is replaced
        // below.
        CX_CHECK_MSG("By default the root holds the folder of the program",
                     std::filesystem::exists((bin_folder() + "tidewell").c_str()));
        const Text root = root_folder();
        // Given without a final "/" to show that the setter adds one; nothing has to exist at this
        // path, as the checks compare texts only.
        set_root_folder("/opt/App");
        CX_CHECK(root_folder() == "/opt/App/" && bin_folder() == "/opt/App/bin/");
        CX_CHECK(data_folder() == "/opt/App/data/" && force_field_folder() == "/opt/App/data/ForceField/");
        CX_CHECK(amino_acids_folder() == "/opt/App/data/Repository/- Amino Acids/");
        CX_CHECK(tests_folder() == "/opt/App/data/Tests/" && tests_aares_folder() == "/opt/App/data/Tests/AARes/");
        CX_CHECK(scripts_folder() == "/opt/App/data/Scripts/");
        set_root_folder(root);
    }

    void beside_the_start_folder()
    {
        const Text start = start_folder();
        set_start_folder("/opt/App/bin");
        CX_CHECK(base_folder() == "/opt/App/");
        CX_CHECK(nwchem_bin_folder() == "/opt/App/nwchem/bin/");
        CX_CHECK(orca_folder() == "/opt/App/ORCA/");
        // With no separator to find, the search in base_folder() runs to the start and the whole
        // text comes back.
        set_start_folder("App");
        CX_CHECK_MSG("A start folder without a separator is its own base", base_folder() == "App");
        set_start_folder(start);
        CX_CHECK(short_path_name("/no such/path") == QString("/no such/path"));
    }

    void per_user_folders()
    {
        const char* data_home = std::getenv("XDG_DATA_HOME");
        const Text user = user_folder();
        // Both forms are accepted because the variable may or may not end in "/", and a second one
        // is not added.
        if (data_home != nullptr)
            CX_CHECK_MSG("The per-user folder follows XDG_DATA_HOME",
                         user == Text(data_home) + "/tidewell/" || user == Text(data_home) + "tidewell/");
        // These calls also create the two folders, which the next check then finds on disk.
        CX_CHECK(work_folder() == user + "Work/" && tests_rubbish_folder() == user + "TestsRubbish/");
        CX_CHECK_MSG("and are made when missing", std::filesystem::is_directory(work_folder().c_str()) &&
                                                      std::filesystem::is_directory(tests_rubbish_folder().c_str()));
        // Holds only while no report folder has been claimed and the name prefix is empty.
        CX_CHECK(report_prefix() == user + "Report/");
        set_report_prefix("r2_");
        CX_CHECK_MSG("The report name prefix", report_prefix() == user + "Report/r2_");
        set_report_prefix("");
    }

    // What is no readable regular file is refused with its reason before anything opens it, and
    // a file larger than its kind holds before anything reads it: a sparse file of 2 GB at once.
    void files_checked_before_reading()
    {
        const std::filesystem::path folder = (tests_rubbish_folder() + "checked").c_str();
        // Leftovers of a run that broke off are removed first: create_symlink would throw if
        // "loop" were still there.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The link names itself, so resolving it never reaches a file and the system gives up with
        // the error for too many links.
        std::filesystem::create_symlink(folder / "loop", folder / "loop");
        // Turns the thrown Text into a value, so that refusals can be compared in a loop; an empty
        // Text means the file was accepted.
        const auto reason = [](const std::filesystem::path& file) {
            try {
                check_readable_file(file.c_str());
            } catch (const Text& text) {
                return text;
            }
            return Text();
        };
        // One case for each refusal with a fixed wording. /dev/null exists and is no folder, so it
        // gets as far as the last check.
        const struct {
            std::filesystem::path file;
            const char* reason;
        } cases[] = {
            {folder / "none", ": it does not exist."},
            {folder, ": it is a folder."},
            {folder / "loop", ": its symbolic links lead round in a loop."},
            {"/dev/null", ": it is not a regular file."},
        };
        for (const auto& c : cases) {
            const Text said = reason(c.file);
            CX_CHECK_MSG(said, said == Text("Cannot open file ") + c.file.c_str() + c.reason);
        }
        const std::filesystem::path sparse = folder / "sparse.pdb";
        // The temporary stream is closed at the end of this statement, so the file holds its one
        // byte before it is checked.
        std::ofstream(sparse.c_str()).put('A');
        CX_CHECK(reason(sparse).size() == 0);
        // Must return quietly: one byte is far below the limit, and nothing here would catch a
        // throw.
        check_file_size(sparse.c_str(), 1e9, "a model file");
        // Raises the size without writing the data. 2147483648 bytes over 1e9 is 2.147, shown as
        // 2.15 GB, against the limit of 1e9 bytes, shown as 1 GB.
        std::filesystem::resize_file(sparse, 2147483648);
        Text refused;
        try {
            check_file_size(sparse.c_str(), 1e9, "a model file");
        } catch (const Text& text) {
            refused = text;
        }
        CX_CHECK_MSG(refused,
                     refused == Text("File ") + sparse.c_str() + " holds 2.15 GB; a model file holds at most 1 GB.");
        std::filesystem::remove_all(folder);
    }
};

namespace
{
Paths_test paths_test;
}

} // namespace CX
