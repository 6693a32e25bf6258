// The folders the system reads and writes, each a path ending in "/". The installation root
// holds bin/ and data/ (read only); the writable folders (report, work, tests' output) lie
// in a per-user folder that follows XDG_DATA_HOME, never inside the installation.
#pragma once

#include "core/text.h"

class QString;

namespace CX
{

// The installation root: by default the parent of the folder that holds the program.
Text root_folder();
void set_root_folder(const Text& folder);

Text bin_folder();
Text doc_folder();
Text data_folder();
Text images_folder();
Text kernels_folder();
Text repository_folder();
Text amino_acids_folder();
Text parameters_folder();
Text icon_folder();
Text tests_folder();
Text tests_aares_folder();
Text force_field_folder();

// The per-user folder: $XDG_DATA_HOME/tidewell/, or ~/.local/share/tidewell/.
Text user_folder();
// Writable folders below the per-user folder, created when missing.
Text work_folder();
Text tests_rubbish_folder();
// The report folder: the one the run claimed (core/report_folder.h), else "Report/" below the
// per-user folder.
Text report_folder();
void set_report_folder(const Text& folder);
// The report folder followed by the report name prefix: callers append a file name.
Text report_prefix();
void set_report_prefix(const Text& prefix);
// The report name prefix alone.
Text report_name_prefix();

// The folder the program was started in, as recorded at start-up.
Text start_folder();
void set_start_folder(const Text& folder);
// The start folder up to and including its last "/" (the start folder itself when it has none).
Text base_folder();
Text nwchem_folder();
Text nwchem_bin_folder();
// The installation's stored scripts: the data folder's "Scripts/".
Text scripts_folder();
Text orca_folder();
// Throws the Text "Cannot open file <name>: <reason>." unless the name is of an existing regular
// file: a folder, a pipe, a device or a loop of symbolic links is refused before anything opens it.
void check_readable_file(const Text& file_name);
// Throws the Text "File <name> holds <size>; <what> holds at most <largest>." for a file larger
// than largest (bytes), before anything reads it: what, for example "a protocol file".
void check_file_size(const Text& file_name, double largest, const Text& what);
// Paths need no short form on this platform: the path unchanged.
QString short_path_name(const QString& path);

} // namespace CX
