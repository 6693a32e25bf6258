// The outside programs and their folders.
#include "quantum/quantum_programs.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace CX
{

namespace
{

// Finds the NWChem, ORCA and mpirun executables, names the work files and builds the command of a
// run. A program set by the caller wins over the one in the program's own folder, and that over
// the search path. The choices are process-wide and are read anew for each command, so a change
// affects the next run.
QString& chosen_nwchem()
{
    // The string is allocated once and never destroyed, so it stays usable while other static
    // objects are being destroyed at exit.
    static QString& program = *new QString;
    return program;
}

QString& chosen_orca()
{
    static QString& program = *new QString;
    return program;
}

// The program in the folder when it is there, else the one of that name on the search path.
QString found_program(const QString& chosen, const Text& folder, const QString& name)
{
    // A chosen program is returned as given, without a test that it exists.
    if (!chosen.isEmpty())
        return chosen;
    const QFileInfo beside(folder.to_QString() + name);
    if (beside.isExecutable() && beside.isFile())
        return beside.filePath();
    const QString on_path = QStandardPaths::findExecutable(name);
    // The bare name is the last resort, so the result still names the program that could not be
    // found.
    return on_path.isEmpty() ? name : on_path;
}

Text private_folder(const char* name)
{
    const Text folder = work_folder() + name + "/";
    QDir().mkpath(folder.to_QString());
    // On a folder the execute permission is what lets the owner enter it and reach its files.
    QFile::setPermissions(folder.to_QString(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

QString nwchem_program() { return found_program(chosen_nwchem(), nwchem_bin_folder(), "nwchem"); }
void set_nwchem_program(const QString& program) { chosen_nwchem() = program; }
QString orca_program() { return found_program(chosen_orca(), orca_folder(), "orca"); }
void set_orca_program(const QString& program) { chosen_orca() = program; }
QString mpirun_program() { return found_program(QString(), Text(), "mpirun"); }

Quantum_files nwchem_files()
{
    return {private_folder("NWChem"),
            "!task.nw",
            "!task.out",
            {"nw.*", "cosmo.xyzq", "nwchem.exe.stackdump", "locorb.movecs"}};
}

Quantum_files orca_files() { return {private_folder("ORCA"), "MyMol.inp", "MyMol.out", {"MyMol.*"}}; }

QStringList with_search_path(QStringList environment, const QString& folder)
{
    for (QString& entry : environment)
        if (entry.startsWith("PATH="))
            entry += ":" + folder;
    return environment;
}

Quantum_program nwchem_command(const Nwchem_options& options)
{
    Quantum_program command;
    // This is the bare file name, so the run has to work in the NWChem work folder; ORCA gets a
    // full path instead.
    const QString input = nwchem_files().input.to_QString();
    // A single process is started directly, so mpirun isn't needed for it.
    if (options.parallel && options.processes != 1) {
        command.program = mpirun_program();
        command.arguments = {"-np", QString::number(options.processes), nwchem_program(), input};
    } else {
        command.program = nwchem_program();
        command.arguments = {input};
    }
    command.environment = QProcessEnvironment::systemEnvironment().toStringList();
    const QString tree = nwchem_folder().to_QString();
    // Without this folder the library variables stay as the system environment has them.
    if (QFileInfo(tree).isDir()) {
        command.environment << "NWCHEM_BASIS_LIBRARY=" + tree + "usr.local.lib.nwchem/libraries/"
                            << "NWCHEM_NWPW_LIBRARY=" + tree + "usr.local.lib.nwchem/libraryps/";
        command.environment = with_search_path(command.environment, tree + "bin/");
    }
    return command;
}

Quantum_program orca_command()
{
    Quantum_program command;
    command.program = orca_program();
    command.arguments = {orca_files().input_path().to_QString()};
    command.environment = QProcessEnvironment::systemEnvironment().toStringList();
    // A bare name has no folder to add. For /opt/orca/orca the folder /opt/orca goes to the end of
    // PATH, behind the entries already there.
    if (command.program.contains('/'))
        command.environment = with_search_path(command.environment, QFileInfo(command.program).absolutePath());
    return command;
}

} // namespace CX
