// The run of an outside quantum-chemistry program.
#include "quantum/quantum_run.h"

#include "core/user.h"
#include "quantum/quantum_text.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace CX
{

Quantum_run::Quantum_run(const Text& name, const Quantum_files& files, Output_reader& reader, QObject* parent)
    : QObject(parent), name_(name), files_(files), reader_(reader)
{
    output_file_.setFileName(files_.output_path().to_QString());
    process_.setReadChannel(QProcess::StandardOutput);
    connect(&process_, &QProcess::started, this, [this] { run_for_user([this] { started(); }); });
    connect(&process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { run_for_user([&] { finished(code, status); }); });
    connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { run_for_user([this] { read(); }); });
    reader_.stop_run = [this] { stop_quietly(); };
}

Quantum_run::~Quantum_run()
{
    reader_.stop_run = [] {};
    process_.disconnect(this);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    if (output_file_.isOpen()) {
        output_file_.flush();
        output_file_.close();
    }
}

void Quantum_run::delete_work_files()
{
    QDir folder(files_.folder.to_QString());
    QStringList patterns;
    for (const char* pattern : files_.work_patterns)
        patterns << pattern;
    for (const QString& file : folder.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(file);
    folder.remove(files_.input.to_QString());
    folder.remove(files_.output.to_QString());
}

bool Quantum_run::tune(const Text& input)
{
    delete_work_files();
    QFile file(files_.input_path().to_QString());
    const QByteArray bytes(input.c_str());
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
    if (!written)
        report_fatal_error(files_.input_path());
    user().status(name_ + " input generated.");
    return written;
}

void Quantum_run::start(const Quantum_program& program, Model* model, bool optimization)
{
    if (process_.state() != QProcess::NotRunning) {
        stop();
        return;
    }
    user().info("_______________________________________________________");
    if (output_file_.isOpen())
        output_file_.close();
    if (!output_file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        user().error("Can not open 'output' file " + files_.output_path() + ".");
        return;
    }
    reader_.begin_run(model, optimization);
    stopped_ = false;
    process_.setWorkingDirectory(files_.folder.to_QString());
    process_.setEnvironment(program.environment);
    // The child alone runs at a lower priority; the program keeps its own.
    process_.setChildProcessModifier([] {
        if (nice(5) == -1) {
        }
    });
    process_.start(program.program, program.arguments, QIODevice::ReadWrite);
    if (!process_.waitForStarted(3000)) {
        const QString folder = QFileInfo(program.program).path();
        report_fatal_error("Can not start " + name_ + ".\n\nPlease check that there are \"" + name_ + "\" \nin " +
                           Text(folder == "." ? QString("the search path") : folder) + " folder.\n" +
                           error_text(process_.error()) + "\nOutput: " + files_.output_path());
        output_file_.close();
        emit idle();
    }
}

void Quantum_run::stop()
{
    stopped_ = true;
    emit released();
    if (terminate_first_)
        process_.terminate();
    process_.kill();
    user().info("Simulation was stopped by the user.");
}

void Quantum_run::stop_quietly()
{
    stopped_ = true;
    emit released();
    process_.kill();
}

void Quantum_run::started()
{
    user().status(name_ + " started");
    emit busy();
}

void Quantum_run::read()
{
    // The reader keeps the window alive, which may deliver the next output here again: this
    // call takes those lines too, each once and in order.
    if (reading_)
        return;
    reading_ = true;
    try {
        read_lines();
    } catch (...) {
        reading_ = false;
        throw;
    }
    reading_ = false;
    // An end that came while the lines were read is judged after the last of them.
    if (const std::optional<std::pair<int, QProcess::ExitStatus>> end = std::exchange(pending_end_, std::nullopt))
        finished(end->first, end->second);
}

void Quantum_run::read_lines()
{
    char buffer[1024];
    while (process_.canReadLine()) {
        const qint64 length = process_.readLine(buffer, sizeof buffer);
        if (length <= 0)
            break;
        output_file_.write(buffer, length);
        if (buffer[length - 1] == '\n')
            buffer[length - 1] = '\0';
        reader_.read_line(buffer);
    }
    output_file_.flush();
}

void Quantum_run::finished(int exit_code, QProcess::ExitStatus status)
{
    if (reading_) {
        pending_end_ = {exit_code, status};
        return;
    }
    read();
    report_end(exit_code, status);
    emit idle();
    output_file_.close();
}

void Quantum_run::report_end(int exit_code, QProcess::ExitStatus status)
{
    const Text output = " Its output is in " + files_.output_path() + ".";
    if (status == QProcess::CrashExit && !stopped_) {
        user().status(name_ + " crashed. ");
        user().error(name_ + " crashed. " + error_text(process_.error()) + output);
        return;
    }
    output_file_.flush();
    QThread::yieldCurrentThread();
    if (!stopped_ && exit_code != 0) {
        user().status(name_ + " failed. ");
        user().error(name_ + " ended with exit code " + Text(exit_code) + "." + output + error_output_tail());
    } else if (!stopped_ && !reader_.saw_normal_end()) {
        user().status(name_ + " failed. ");
        user().error(name_ + " ended without its normal-end line." + output + error_output_tail());
    } else
        user().status(name_ + (stopped_ ? " stopped" : " finished "));
}

Text Quantum_run::error_output_tail()
{
    const QList<QByteArray> lines = process_.readAllStandardError().trimmed().split('\n');
    if (lines.size() == 1 && lines.front().isEmpty())
        return "";
    Text tail = " Its last messages:";
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 5); i < lines.size(); ++i)
        tail += "\n" + Text(lines[i].constData());
    return tail;
}

Text Quantum_run::error_text(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return "The process failed to start. Either the invoked program is missing, or you may have insufficient "
               "permissions to invoke the program.";
    case QProcess::Crashed:
        return "The process crashed some time after starting successfully.";
    case QProcess::Timedout:
        return "Timed out";
    case QProcess::ReadError:
        return "An error occurred when attempting to read from the process. For example, the process may not be "
               "running.";
    case QProcess::WriteError:
        return "An error occurred when attempting to write to the process.";
    case QProcess::UnknownError:
        break;
    }
    return "An unknown error occurred.";
}

} // namespace CX
