// Installation and per-user folders.
#include "core/paths.h"

#include "core/allocation.h"

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace CX
{

namespace
{

// Appends "/" unless the text already ends in one, so "/opt/App" and "/opt/App/" both give
// "/opt/App/". An empty text becomes "/".
Text with_separator(const Text& folder)
{
    const int length = folder.size();
    return (length > 0 && folder[length - 1] == '/') ? folder : folder + "/";
}

// Follows the system's link to the running program and goes up two levels: /opt/App/bin/tidewell
// gives /opt/App/bin, then /opt/App, returned as "/opt/App/". Only when the link cannot be read
// does the result depend on the working directory, as "../".
Text program_root()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "../";
    return with_separator(program.parent_path().parent_path().c_str());
}

// The settable paths are never destroyed: destructors of other statics may log at exit, and the
// log file's name is made from them.
Text& root()
{
    // The link is read once, at the first call; set_root_folder() then overwrites the result.
    static Text& folder = *new Text(program_root());
    return folder;
}

Text& name_prefix()
{
    static Text& prefix = *new Text;
    return prefix;
}

// The report folder this run claimed; empty before the claim.
Text& report()
{
    static Text& folder = *new Text;
    return folder;
}

// Kept exactly as given, with no "/" added, unlike the root and the report folder: base_folder()
// cuts it at its last separator, so an added one would change the result.
Text& start()
{
    static Text& folder = *new Text;
    return folder;
}

// The folder, created when missing; a folder that cannot be made shows up when a file in it
// is opened.
Text made(const Text& folder)
{
    // With an error code passed, a file system error does not throw here.
    std::error_code ignored;
    std::filesystem::create_directories(folder.c_str(), ignored);
    return folder;
}

// The variable counts only when it holds an absolute path; unset, empty or relative, it gives way
// to the fallback below HOME. With HOME=/home/u the fallback ".local/share/" gives
// "/home/u/.local/share/", and without HOME "/tmp/.local/share/".
Text environment_folder(const char* variable, const char* fallback_below_home)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return with_separator(value);
    const char* home = std::getenv("HOME");
    return with_separator(home != nullptr ? home : "/tmp") + fallback_below_home;
}

} // namespace

Text root_folder() { return root(); }
// The folders below the root are put together anew at each call, so they follow a new root at
// once; texts returned earlier keep the old one.
void set_root_folder(const Text& folder) { root() = with_separator(folder); }

Text bin_folder() { return root_folder() + "bin/"; }
Text doc_folder() { return data_folder() + "doc/"; }
Text data_folder() { return root_folder() + "data/"; }
Text images_folder() { return data_folder() + "Images/"; }
Text kernels_folder() { return data_folder() + "Kernels/"; }
Text repository_folder() { return data_folder() + "Repository/"; }
Text amino_acids_folder() { return data_folder() + "Repository/- Amino Acids/"; }
Text parameters_folder() { return data_folder() + "Parameters/"; }
Text icon_folder() { return data_folder() + "Icon/"; }
Text tests_folder() { return data_folder() + "Tests/"; }
Text tests_aares_folder() { return data_folder() + "Tests/AARes/"; }
Text force_field_folder() { return data_folder() + "ForceField/"; }

Text user_folder() { return environment_folder("XDG_DATA_HOME", ".local/share/") + "tidewell/"; }
Text work_folder() { return made(user_folder() + "Work/"); }
Text tests_rubbish_folder() { return made(user_folder() + "TestsRubbish/"); }
Text report_folder() { return report().size() > 0 ? report() : user_folder() + "Report/"; }
void set_report_folder(const Text& folder) { report() = with_separator(folder); }
// Makes the folder at each call, which report_folder() does not. The prefix is joined as it
// stands: "Report/" and "r2_" give "Report/r2_".
Text report_prefix() { return made(report_folder()) + name_prefix(); }
void set_report_prefix(const Text& prefix) { name_prefix() = prefix; }
Text report_name_prefix() { return name_prefix(); }

Text start_folder() { return start(); }
void set_start_folder(const Text& folder) { start() = folder; }

// Searches backwards for the last separator, "/" or "\": "/opt/App/bin" has it at index 8 and
// gives "/opt/App/".
Text base_folder()
{
    const Text folder = start_folder();
    Text base = folder;
    for (int i = folder.size() - 1; i >= 0; --i)
        if (folder[i] == '/' || folder[i] == '\\') {
            // The result is built from the C string, which ends at the terminator just written, so
            // it does not depend on how base keeps its length.
            base[i + 1] = '\0';
            return Text(base.c_str());
        }
    return folder;
}

Text nwchem_folder() { return base_folder() + "nwchem/"; }
Text nwchem_bin_folder() { return base_folder() + "nwchem/bin/"; }
Text scripts_folder() { return data_folder() + "Scripts/"; }
Text orca_folder() { return Text(short_path_name(base_folder().to_QString())) + "ORCA/"; }

QString short_path_name(const QString& path) { return path; }

void check_readable_file(const Text& file_name)
{
    std::error_code error;
    // Follows symbolic links without opening the file, so a link to a regular file passes and a
    // pipe cannot block the check.
    const auto status = std::filesystem::status(file_name.c_str(), error);
    const Text cannot = Text("Cannot open file ") + file_name + ": ";
    if (error == std::errc::too_many_symbolic_link_levels)
        throw cannot + "its symbolic links lead round in a loop.";
    // A missing file is let past to get the plain wording below; other errors are told in the
    // system's words.
    if (error && error != std::errc::no_such_file_or_directory)
        throw cannot + error.message().c_str() + ".";
    if (error || !std::filesystem::exists(status))
        throw cannot + "it does not exist.";
    if (std::filesystem::is_directory(status))
        throw cannot + "it is a folder.";
    if (!std::filesystem::is_regular_file(status))
        throw cannot + "it is not a regular file.";
}

// A file of exactly the largest size passes. So does one whose size cannot be found: that failure
// is left to whoever opens the file.
void check_file_size(const Text& file_name, double largest, const Text& what)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file_name.c_str(), error);
    if (!error && static_cast<double>(size) > largest)
        throw Text("File ") + file_name + " holds " + byte_size_text(static_cast<double>(size)) + "; " + what +
            " holds at most " + byte_size_text(largest) + ".";
}

} // namespace CX
