// One run of an outside quantum-chemistry program as a child process: the input file and the
// work files in the program's per-user work folder, the start with an argument list (never a
// shell) at a lower scheduling priority, the standard output copied byte for byte to the output
// copy and read line by line, Stop, and the report of the end: a normal end, a crash, a non-zero
// exit or an output without its normal-end line, the last three naming the output copy.
#pragma once

#include "core/text.h"
#include "quantum/output_reader.h"

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace CX
{

class Model;

// What a run starts and where.
struct Quantum_program {
    QString program;
    QStringList arguments;
    // NAME=value entries.
    QStringList environment;
};

// Where a program's files lie: the work folder (ending with "/"), the input and the output copy
// in it, and the name patterns of the work files that the next input replaces.
struct Quantum_files {
    Text folder;
    Text input;
    Text output;
    std::vector<const char*> work_patterns;

    Text input_path() const { return folder + input; }
    Text output_path() const { return folder + output; }
};

class Quantum_run : public QObject
{
    Q_OBJECT

public:
    // name: the program's name in messages ("NWChem").
    Quantum_run(const Text& name, const Quantum_files& files, Output_reader& reader, QObject* parent = nullptr);
    ~Quantum_run() override;

    const Quantum_files& files() const { return files_; }
    bool is_running() const { return process_.state() != QProcess::NotRunning; }
    QProcess::ProcessState state() const { return process_.state(); }
    // Terminate before kill on Stop, for a program that cleans up its own children.
    void set_terminate_first(bool on) { terminate_first_ = on; }

    // Deletes the work files, the input and the output copy, then writes the input; a file that
    // cannot be written is reported with its path. False when the input was not written.
    bool tune(const Text& input);
    // Starts the program on the input that lies in the work folder; the reader follows the
    // model (null for none). A run in progress is stopped instead.
    void start(const Quantum_program& program, Model* model, bool optimization);
    // Ends the run: the process is killed; the end is reported when it has gone.
    void stop();
    // Takes every complete line the program has printed.
    void read();

    // The text for a process error, as the crash report gives it.
    static Text error_text(QProcess::ProcessError error);

signals:
    // The program runs: only Stop applies.
    void busy();
    // The run is over (or never started): Tune, Start and Run apply again.
    void idle();
    // The run was stopped and is ending: other panels may take the run controls.
    void released();

private:
    void started();
    void read_lines();
    void finished(int exit_code, QProcess::ExitStatus status);
    // The judgement of a finished run, after its last lines were read.
    void report_end(int exit_code, QProcess::ExitStatus status);
    // The last lines the program wrote to its standard error.
    Text error_output_tail();
    void stop_quietly();
    void delete_work_files();

    Text name_;
    Quantum_files files_;
    Output_reader& reader_;
    QProcess process_;
    QFile output_file_;
    bool stopped_ = false;
    bool terminate_first_ = false;
    // Lines are being read; an end that comes meanwhile waits in pending_end_.
    bool reading_ = false;
    std::optional<std::pair<int, QProcess::ExitStatus>> pending_end_;
};

} // namespace CX
