// Graphs of monitors through gnuplot: the data and pair files line by line, the picture size
// rule, monitors that cannot be drawn together, a real picture, and a missing, failing or
// hanging gnuplot, each with a clear message and no picture left from before.
#include "core/paths.h"
#include "monitors/collect_scalar.h"
#include "monitors/gnuplot_graph.h"
#include "monitors/test_support/monitor_support.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sstream>
#include <string>

namespace CX
{

namespace
{

// A scalar monitor of the values the test feeds it.
class Collect_fed : public Collect_scalar
{
public:
    // No group is needed, because value() returns x without looking at atoms.
    Collect_fed() : Collect_scalar(nullptr, "test") {}
    Monitor* create(Atom_group*, const Text&, const Text&) override { return nullptr; }
    Text class_name() const override { return "Collect_fed"; }
    Text title() const override { return "Fed"; }
    double value() override { return x; }
    // Feeds the repeating series 0, 0.5, 1, 1.5, 2, 2.5, 3, so that averages can be worked out by
    // hand. The cycle starts again from 0 with each call.
    void feed(int samples)
    {
        for (int i = 0; i < samples; ++i) {
            x = 0.5 * (i % 7);
            add_data();
        }
    }
    double x = 0;
};

// Counts tabs, which equals the number of fields in a data line because each field there is
// followed by a tab, the last one included.
int fields(const std::string& line)
{
    int n = 0;
    for (char c : line)
        n += c == '\t';
    return n;
}

// A stand-in for gnuplot: a shell script of that name with the body given.
Text stand_in(const Text& folder, const char* name, const char* body)
{
    QFile file((folder + name).to_QString());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write((Text("#!/bin/sh\n") + body + "\n").c_str());
    // Closing flushes the buffered script, so the shell finds the whole body when it runs.
    file.close();
    // The execute permission is what lets QStandardPaths::findExecutable accept the script as a
    // program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return Text(file.fileName());
}

} // namespace

class Gnuplot_graph_test : public Test
{
public:
    Gnuplot_graph_test() : Test("correctness") {}

    void run() override
    {
        // The trailing slash matters, since file names are appended to the folder as plain text.
        folder_ = tests_rubbish_folder() + "gnuplot/";
        QDir().mkpath(folder_.to_QString());
        files();
        end_sub_test();
        pictures();
        end_sub_test();
        failures();
        end_sub_test();
    }

private:
    Text folder_;

    void files()
    {
        const Gnuplot_graph graph(folder_);
        Collect_fed monitor;
        // A large period makes the last step 250 × 4000 = 1000000, which no longer fits six
        // significant digits and tests the exponent form.
        monitor.set_period(4000);
        // Two full blocks of 100 and an incomplete one of 50, so that lines with and without a
        // block average both occur.
        monitor.feed(250);
        graph.write_samples(monitor);
        std::istringstream data(monitor_test::file_text(graph.data_file()));
        std::string line;
        int count = 0;
        bool four = true, three = true;
        while (std::getline(data, line)) {
            ++count;
            (count <= 200 ? four : three) &= fields(line) == (count <= 200 ? 4 : 3);
            if (count == 250)
                CX_CHECK(line.rfind("1e+06\t", 0) == 0);
        }
        CX_CHECK(count == 250 && four && three);
        // The first block holds 14 cycles with a sum of 10.5 each, then 0 and 0.5: 147.5 / 100 =
        // 1.475. The running average of the first two samples is 0.5 / 2 = 0.25.
        CX_CHECK(
            monitor_test::file_text(graph.data_file()).rfind("4000\t0\t0\t1.475\t\n8000\t0.5\t0.25\t1.475\t\n", 0) ==
            0);

        Collect_fed other;
        other.set_period(4000);
        // The same series as in the first monitor, so both columns of each pair line must be
        // equal.
        other.feed(250);
        graph.write_pairs(monitor, other);
        const std::string pairs = monitor_test::file_text(graph.pairs_file());
        CX_CHECK(pairs.rfind("0\t0\n0.5\t0.5\n1\t1\n", 0) == 0);

        CX_CHECK(gnuplot_picture_width(400, 1) == 875 && gnuplot_picture_height(300, 1) == 651);
        const Text script = graph.script(false, 875, 651);
        CX_CHECK(text_has(
            script,
            "set terminal png giant size 875, 651\nset grid\n\nset style data lines\nplot '_gnuplot.data' smooth"));
        CX_CHECK(text_has(graph.script(true, 10, 20), "plot '_gnuplot.corr' lt rgb \"#446666\" lw 1 pt 6 ps 2"));
    }

    void pictures()
    {
        // A missing gnuplot counts as a failed check, not as a skipped one; the return only avoids
        // errors that would follow from it.
        if (QStandardPaths::findExecutable("gnuplot").isEmpty()) {
            CX_CHECK_MSG("gnuplot is not installed (package gnuplot-nox)", false);
            return;
        }
        const Gnuplot_graph graph(folder_);
        Collect_fed a, b, c;
        a.feed(250);
        b.feed(250);
        c.feed(250);
        // Only the period sets c apart from a, as both hold 250 samples, so the refusal below
        // comes from the period check.
        c.set_period(10);
        const Text picture = graph.draw(a, nullptr, 500, 300);
        // More than 1000 bytes rules out an empty or barely started picture without depending on
        // the exact image.
        CX_CHECK(picture == graph.picture_file() && QFile(picture.to_QString()).size() > 1000);
        CX_CHECK(graph.draw(a, &b, 300, 300) == picture && QFile(picture.to_QString()).size() > 1000);
        // Monitors of different periods or none with samples: nothing drawn, nothing left.
        CX_CHECK(graph.draw(a, &c, 300, 300) == "" && !QFile::exists(picture.to_QString()));
        // Draws a picture again, so that the next check can show that a monitor without samples
        // removes it.
        graph.draw(a, nullptr, 300, 300);
        Collect_fed empty;
        CX_CHECK(graph.draw(empty, nullptr, 300, 300) == "" && !QFile::exists(picture.to_QString()));
    }

    void failures()
    {
        const Gnuplot_graph graph(folder_);
        Collect_fed a;
        // Some samples are needed, because draw() returns early for an empty monitor and would
        // never reach the program.
        a.feed(20);
        struct Case {
            Text program;
            int timeout;
            const char* message;
        };
        const Case cases[] = {
            {"no-such-gnuplot-here", 10000, "was not found"},
            {stand_in(folder_, "failing", "echo 'line 3: unknown terminal' >&2\nexit 3"), 10000,
             "Err: 3 (line 3: unknown terminal)"},
            {stand_in(folder_, "hanging", "sleep 5"), 300, "did not finish within 0.3 s"},
            {stand_in(folder_, "silent", "exit 0"), 10000, "wrote no picture"},
        };
        for (const Case& c : cases) {
            // The temporary creates an empty file and closes it at the end of the statement, so
            // the check after draw() tests a real removal.
            QFile(graph.picture_file().to_QString()).open(QIODevice::WriteOnly); // a picture from before
            set_gnuplot_program(c.program);
            set_gnuplot_timeout(c.timeout);
            Text message;
            try {
                graph.draw(a, nullptr, 300, 300);
            } catch (const Text& text) {
                // If nothing is thrown the message stays empty and the text check below fails.
                message = text;
            }
            CX_CHECK_MSG(message.c_str(), text_has(message, c.message));
            CX_CHECK(!QFile::exists(graph.picture_file().to_QString()));
        }
        // Program and timeout are process-wide, so the defaults are put back for whatever draws a
        // graph next.
        set_gnuplot_program("gnuplot");
        set_gnuplot_timeout(10000);
    }
};

static Gnuplot_graph_test gnuplot_graph_test;

} // namespace CX
