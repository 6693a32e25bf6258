// Where the outside quantum-chemistry programs are and how they are started: the program paths
// (a program beside the installation, else on the search path, or one set by the user or a
// test), the per-user work folders, the command lines and the environments.
#pragma once

#include "core/text.h"
#include "quantum/nwchem_options.h"
#include "quantum/orca_options.h"
#include "quantum/quantum_run.h"

namespace CX
{

// The NWChem program: set_nwchem_program's choice, else "nwchem" in nwchem_bin_folder(), else
// the one on the search path. Likewise ORCA from orca_folder() and mpirun from the search path.
QString nwchem_program();
void set_nwchem_program(const QString& program);
QString orca_program();
void set_orca_program(const QString& program);
QString mpirun_program();

// The work folders below the per-user work folder, made on first use and readable by the user
// alone; each holds its program's input, output copy and work files.
Quantum_files nwchem_files();
Quantum_files orca_files();

// The environment entries with the folder added to every PATH entry.
QStringList with_search_path(QStringList environment, const QString& folder);

// NWChem directly, or through mpirun with the number of processes when a parallel run of more
// than one process is asked for. The environment adds the libraries of an NWChem tree beside
// the installation, when there is one.
Quantum_program nwchem_command(const Nwchem_options& options);
// ORCA with the full path of its input (its parallel runs need it), its folder on the search path.
Quantum_program orca_command();

} // namespace CX
