// Data files, script and run of gnuplot for the graphs of monitors.
#include "monitors/gnuplot_graph.h"

#include "monitors/collect_scalar.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace CX
{

namespace
{

// Function-local static, built on first use and returned by reference, so the getter and the
// setter below share one process-wide value.
Text& program_setting()
{
    static Text program = "gnuplot";
    return program;
}

// In milliseconds, shared by all graphs in the same way as the program name.
int& timeout_setting()
{
    static int milliseconds = 10000;
    return milliseconds;
}

// "%g": general notation with six significant digits.
Text number(double x) { return Text(x, 6); }

// Replaces earlier content. A short write counts as a failure just like a file that cannot be
// opened.
void write_file(const Text& path, const Text& content)
{
    QFile file(path.to_QString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        file.write(content.c_str(), content.size()) != content.size())
        throw Text("Cannot write the gnuplot file " + path + ": " + Text(file.errorString()) + ".");
}

// The quoted path for a gnuplot script: its quotes and backslashes escaped.
Text quoted(const Text& path)
{
    Text out = "\"";
    for (int i = 0; i < path.size(); ++i) {
        // Without the escape a quote in the folder name would end the string early and a backslash
        // would start an escape sequence: a\b is written as "a\\b".
        if (path[i] == '"' || path[i] == '\\')
            out += "\\";
        out += path[i];
    }
    return out + "\"";
}

} // namespace

Text gnuplot_program() { return program_setting(); }
void set_gnuplot_program(const Text& program) { program_setting() = program; }
int gnuplot_timeout() { return timeout_setting(); }
void set_gnuplot_timeout(int milliseconds) { timeout_setting() = milliseconds; }

// The cast drops the fraction: w = 400 and f = 1 give 2.2 × 398 = 875.6, so 875 pixels.
int gnuplot_picture_width(int w, int f) { return static_cast<int>(2.2 * (w - f - 1)); }
// h = 300 and f = 1 give 2.2 × 296 = 651.2, so 651 pixels.
int gnuplot_picture_height(int h, int f) { return static_cast<int>(2.2 * (h - f - 3)); }

Gnuplot_graph::Gnuplot_graph(const Text& folder) : folder_(folder) {}

void Gnuplot_graph::write_samples(const Collect_scalar& monitor) const
{
    Text lines;
    const int n = monitor.sample_total();
    for (int i = 0; i < n; ++i) {
        // i + 1 is converted first, so the step is computed as a double. The column order is fixed
        // by script(), which plots columns 3 and 4 by number.
        lines += number(double(i + 1) * monitor.period()) + "\t" + number(monitor.value_at(i)) + "\t" +
                 number(monitor.running_average(i)) + "\t";
        // Samples after the last full block get no fourth column: of 250 samples the first 200
        // have one, and the block curve ends there.
        if (i < monitor.block_100_samples())
            lines += number(monitor.block_average_100(i)) + "\t";
        lines += "\n";
    }
    write_file(data_file(), lines);
}

// Runs over the samples of the first monitor, so the second must have at least as many; draw()
// checks that the counts are equal.
void Gnuplot_graph::write_pairs(const Collect_scalar& first, const Collect_scalar& second) const
{
    Text lines;
    for (int i = 0; i < first.sample_total(); ++i)
        lines += number(first.value_at(i)) + "\t" + number(second.value_at(i)) + "\n";
    write_file(pairs_file(), lines);
}

// Only the folder is quoted from outside. The script changes into it first, so the data and
// picture names can stay relative, and they must agree with data_file(), pairs_file() and
// picture_file().
Text Gnuplot_graph::script(bool pairs, int width, int height) const
{
    Text text = "cd " + quoted(folder_) + "\nset output \"_gnuplot.png\"\nset terminal png giant size " + Text(width) +
                ", " + Text(height) + "\nset grid\n\n";
    if (pairs)
        return text + "plot '_gnuplot.corr' lt rgb \"#446666\" lw 1 pt 6 ps 2 notitle\n";
    // The samples and averages of one monitor read as curves over the steps.
    return text + "set style data lines\n"
                  "plot '_gnuplot.data' smooth frequency lt rgb \"#446666\" lw 2 notitle, \\\n"
                  "'_gnuplot.data' using 1:4 smooth frequency lt rgb \"#bbbb99\" lw 2 notitle, \\\n"
                  "'_gnuplot.data' using 1:3 smooth frequency lt rgb \"#00DDFF\" lw 2 notitle\n";
}

Text Gnuplot_graph::draw(const Collect_scalar& first, const Collect_scalar* second, int width, int height) const
{
    // Removed before any check, so that an early return or an exception while writing cannot leave
    // an old picture that looks like the new one.
    QFile::remove(picture_file().to_QString());
    if (!first.has_samples())
        return "";
    if (second != nullptr) {
        // Sample i of both monitors is paired by index alone, which matches the same step only
        // when the periods and the counts agree.
        if (second->period() != first.period() || second->sample_total() != first.sample_total())
            return "";
        write_pairs(first, *second);
    } else {
        write_samples(first);
    }
    // Data and script must both be on disk before gnuplot starts, as it reads them from there.
    write_file(script_file(), script(second != nullptr, width, height));
    run_gnuplot();
    return picture_file();
}

// Returns only when a picture with content exists; each failure from the running program removes
// the picture before it throws.
void Gnuplot_graph::run_gnuplot() const
{
    const QString program = QStandardPaths::findExecutable(gnuplot_program().to_QString());
    if (program.isEmpty())
        throw Text("Cannot draw the graph: the program " + gnuplot_program() +
                   " was not found (install gnuplot, e.g. the package gnuplot-nox).");
    QProcess gnuplot;
    gnuplot.setWorkingDirectory(folder_.to_QString());
    gnuplot.start(program, {script_file().to_QString()});
    // Starting and finishing are waited for separately, each with the full timeout, so the two
    // waits together can last up to twice the setting.
    const bool finished = gnuplot.waitForStarted(gnuplot_timeout()) && gnuplot.waitForFinished(gnuplot_timeout());
    if (!finished) {
        gnuplot.kill();
        // Gives the killed process up to a second to end, before the picture it may have been
        // writing is removed.
        gnuplot.waitForFinished(1000);
        QFile::remove(picture_file().to_QString());
        throw Text("Cannot draw the graph: " + gnuplot_program() + " did not finish within " +
                   Text(gnuplot_timeout() / 1000.0) + " s.");
    }
    // Trimmed because the text goes inside parentheses in the message below.
    const Text errors = Text(QString::fromLocal8Bit(gnuplot.readAllStandardError()).trimmed());
    // A crash is tested apart from the exit code, which has meaning only after a normal exit.
    if (gnuplot.exitStatus() != QProcess::NormalExit || gnuplot.exitCode() != 0) {
        QFile::remove(picture_file().to_QString());
        throw Text("Error: can not execute " + gnuplot_program() + ". Err: " + Text(gnuplot.exitCode()) +
                   (errors.size() > 0 ? " (" + errors + ")" : Text("")));
    }
    // QFile reports size 0 for a file that does not exist, so this covers a missing picture as
    // well as an empty one.
    if (QFile(picture_file().to_QString()).size() == 0) {
        QFile::remove(picture_file().to_QString());
        throw Text("Cannot draw the graph: " + gnuplot_program() + " wrote no picture " + picture_file() + ".");
    }
}

} // namespace CX
