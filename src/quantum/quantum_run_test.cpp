// The run of an outside program, with a small stand-in for ORCA (a script that checks its
// argument and folder, then prints hand-made output): the output copy byte for byte, a single
// point that leaves the atoms where they are, a normal end, a non-zero exit, an output without
// its normal-end line, a crash, Stop, Run during a run, lines read once each while the window
// has its events, a missing program, the work files that Tune replaces, the lowered priority,
// and the command lines and search paths.
#include "core/paths.h"
#include "quantum/quantum_calculation.h"
#include "quantum/test_support/quantum_support.h"
#include "testing/test.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <thread>

#include <sys/resource.h>

namespace CX
{

namespace
{

using namespace quantum_test;

// Writes an executable stand-in with the body after a check of its one argument, the input in
// the folder it runs in; exit 9 when the check fails.
QString stand_in(const char* name, const char* body)
{
    const QString folder = (tests_rubbish_folder() + "orca-stand-in/").to_QString();
    QDir().mkpath(folder);
    QFile file(folder + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#!/bin/sh\n[ \"$#\" -eq 1 ] && [ \"$1\" -ef MyMol.inp ] || exit 9\n");
    file.write(body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file.fileName();
}

QByteArray contents(const Text& path)
{
    QFile file(path.to_QString());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

const char* const normal_output = "printf 'line one\\r\\n'\n"
                                  "printf 'CARTESIAN COORDINATES (ANGSTROEM)\\n---------\\n'\n"
                                  "printf '  O 0.1 0.2 0.3\\n  H 1.1 1.2 1.3\\n  H 2.1 2.2 2.3\\n\\n'\n"
                                  "printf 'FINAL SINGLE POINT ENERGY       -76.4\\n'\n"
                                  "printf '****ORCA TERMINATED NORMALLY****\\n'\n"
                                  "printf 'NICE %s\\n' \"$(nice)\"\n"
                                  "printf 'unterminated tail'\n";

// Lets the window have its events before it takes each line, as the NWChem reader's clock does:
// output that arrives meanwhile must not be read from inside the reading, ahead of this line.
class Pumping_reader : public Output_reader
{
public:
    void begin_run(Model*, bool) override { lines.clear(); }
    void read_line(const char* line) override
    {
        // Slower than the program writes, so that its end comes while lines are read.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        lines.emplace_back(line);
    }
    bool saw_normal_end() const override { return !lines.empty() && lines.back() == "END"; }
    std::vector<std::string> lines;
};

} // namespace

class Quantum_run_test : public Test
{
public:
    Quantum_run_test() : Test("correctness") {}

    void run() override
    {
        Application_scope application;
        normal_end();
        end_sub_test();
        failed_ends();
        end_sub_test();
        stop_and_run_during_a_run();
        end_sub_test();
        lines_each_once();
        end_sub_test();
        missing_program();
        end_sub_test();
        work_files();
        end_sub_test();
        command_lines();
        end_sub_test();
        set_orca_program("");
    }

private:
    void normal_end()
    {
        Recording_user user;
        Model_pointer model = water_elsewhere();
        const std::vector<Point_3D_impl> before = positions(*model);
        Orca_calculation calculation;
        set_orca_program(stand_in("orca-normal", normal_output));
        calculation.tune(*model);
        const bool ended = run_until_idle(calculation.control, [&] { calculation.start(model.get()); });
        CX_CHECK_MSG(user.all_messages(), ended && user.errors.empty() && user.fatal_errors.empty());
        CX_CHECK_MSG(user.all_messages(),
                     user.statuses == std::vector<std::string>({"ORCA input generated.", "ORCA started",
                                                                "ORCA finished normally", "ORCA finished "}));
        CX_CHECK(has(user.infos, " E &nbsp; -76.4 Hartree"));
        CX_CHECK_MSG("A single point leaves the atoms where they are", largest_shift(positions(*model), before) == 0);
        // The copy holds every complete line as printed; the last piece without a line feed is
        // neither copied nor read.
        const QByteArray copy = contents(orca_files().output_path());
        CX_CHECK_MSG(copy.constData(),
                     copy.startsWith("line one\r\nCARTESIAN") &&
                         copy.endsWith("TERMINATED NORMALLY****\nNICE " +
                                       QByteArray::number(std::min(19, getpriority(PRIO_PROCESS, 0) + 5)) + "\n"));
    }

    void failed_ends()
    {
        struct Case {
            const char* name;
            const char* body;
            const char* error;
        };
        Model_pointer model = water();
        for (const Case& c : {Case{"orca-exit", "echo 'FINAL SINGLE POINT ENERGY -1.0'\necho 'trouble' >&2\nexit 2\n",
                                   "ORCA ended with exit code 2. Its output is in "},
                              Case{"orca-no-end", "echo 'FINAL SINGLE POINT ENERGY -1.0'\n",
                                   "ORCA ended without its normal-end line. Its output is in "},
                              Case{"orca-crash", "echo 'FINAL SINGLE POINT ENERGY -1.0'\nkill -SEGV $$\n",
                                   "ORCA crashed. The process crashed some time after starting successfully. Its "
                                   "output is in "}}) {
            Recording_user user;
            Orca_calculation calculation;
            set_orca_program(stand_in(c.name, c.body));
            const bool ended = run_until_idle(calculation.control, [&] { calculation.run(*model); });
            const std::string output = orca_files().output_path().c_str();
            CX_CHECK_MSG(user.all_messages(),
                         ended && user.errors.size() == 1 && user.errors[0].rfind(c.error + output, 0) == 0);
            CX_CHECK_MSG(user.all_messages(), !has(user.statuses, "ORCA finished ") && has(user.infos, "-1 Hartree"));
        }
    }

    void stop_and_run_during_a_run()
    {
        Recording_user user;
        Model_pointer model = water();
        Orca_calculation calculation;
        set_orca_program(stand_in("orca-sleep", "echo 'waiting'\nexec sleep 30\n"));
        int released = 0;
        QObject::connect(&calculation.control, &Quantum_run::released, [&] { ++released; });
        // Run pressed during the run stops it, as Stop does.
        QObject::connect(&calculation.control, &Quantum_run::busy,
                         [&] { QTimer::singleShot(500, [&] { calculation.run(*model); }); });
        const bool ended = run_until_idle(
            calculation.control, [&] { calculation.run(*model); }, 10000);
        CX_CHECK_MSG(user.all_messages(), ended && released == 1 && user.errors.empty());
        CX_CHECK_MSG(user.all_messages(),
                     has(user.infos, "Simulation was stopped by the user.") && user.statuses.back() == "ORCA stopped");
        CX_CHECK(!calculation.control.is_running());
        CX_CHECK(contents(orca_files().output_path()) == "waiting\n");
    }

    // Lines that arrive while the reader keeps the window alive are read once each, in order, and
    // an end that comes meanwhile is judged after the last of them.
    void lines_each_once()
    {
        Recording_user user;
        Pumping_reader reader;
        const Quantum_files files{tests_rubbish_folder() + "pumped-run/", "in.txt", "out.txt", {}};
        QDir().mkpath(files.folder.to_QString());
        Quantum_run run("Stand-in", files, reader);
        CX_CHECK(run.tune("input\n"));
        const bool ended = run_until_idle(run, [&] {
            run.start({"/bin/sh", {"-c", "for i in 1 2; do seq 500; sleep 0.05; done; echo END"}, {}}, nullptr, false);
        });
        std::vector<std::string> expected;
        for (int burst = 0; burst < 2; ++burst)
            for (int i = 1; i <= 500; ++i)
                expected.push_back(std::to_string(i));
        expected.push_back("END");
        CX_CHECK_MSG(user.all_messages(), ended && reader.lines == expected);
        CX_CHECK_MSG(user.all_messages(), user.errors.empty() && user.statuses.back() == "Stand-in finished ");
    }

    void missing_program()
    {
        Recording_user user;
        Model_pointer model = water();
        Orca_calculation calculation;
        set_orca_program("/no/such/folder/orca");
        const bool idle = run_until_idle(
            calculation.control, [&] { calculation.start(model.get()); }, 5000);
        CX_CHECK_MSG(user.all_messages(), idle && user.fatal_errors.size() == 1);
        CX_CHECK(
            has(user.fatal_errors, "Can not start ORCA.\n\nPlease check that there are \"ORCA\" \nin /no/such/folder"));
        CX_CHECK(has(user.fatal_errors, orca_files().output_path().c_str()));
    }

    void work_files()
    {
        Recording_user user;
        Model_pointer model = water();
        const Quantum_files files = orca_files();
        for (const char* name : {"MyMol.gbw", "MyMol.tmp.1", "MyMol.out", "MyMolecule.txt"}) {
            QFile file((files.folder + name).to_QString());
            file.open(QIODevice::WriteOnly);
        }
        Orca_calculation calculation;
        CX_CHECK(calculation.tune(*model));
        const QStringList left = QDir(files.folder.to_QString()).entryList(QDir::Files, QDir::Name);
        CX_CHECK_MSG(left.join(" "), left == QStringList({"MyMol.inp", "MyMolecule.txt"}));
        CX_CHECK(contents(files.input_path()).startsWith("# New.cxm Def2-SVP Energy\n"));
        CX_CHECK((QFile::permissions(files.folder.to_QString()) & (QFile::ReadOther | QFile::ReadGroup)) == 0);
    }

    void command_lines()
    {
        Nwchem_options options;
        set_nwchem_program("/opt/nwchem/bin/nwchem");
        const QString input = "!task.nw";
        Quantum_program direct = nwchem_command(options);
        options.parallel = true;
        Quantum_program one = nwchem_command(options);
        options.processes = 4;
        Quantum_program four = nwchem_command(options);
        set_nwchem_program("");
        options.parallel = false;
        Quantum_program alone = nwchem_command(options);
        CX_CHECK(direct.program == "/opt/nwchem/bin/nwchem" && direct.arguments == QStringList({input}));
        CX_CHECK(one.program == direct.program && one.arguments == direct.arguments);
        CX_CHECK_MSG(four.arguments.join(" "),
                     four.program == mpirun_program() &&
                         four.arguments == QStringList({"-np", "4", "/opt/nwchem/bin/nwchem", input}));
        CX_CHECK(alone.arguments == QStringList({input}) && !alone.program.isEmpty());
        CX_CHECK(with_search_path({"HOME=/home/a", "PATH=/usr/bin", "Path=/x"}, "/opt/orca") ==
                 QStringList({"HOME=/home/a", "PATH=/usr/bin:/opt/orca", "Path=/x"}));
        CX_CHECK(with_search_path({"HOME=/home/a"}, "/opt/orca") == QStringList({"HOME=/home/a"}));
        set_orca_program("/opt/orca/orca");
        const Quantum_program orca = orca_command();
        CX_CHECK(orca.arguments == QStringList({orca_files().input_path().to_QString()}));
        CX_CHECK(orca.environment.filter(QRegularExpression("^PATH=.*:/opt/orca$")).size() == 1);
    }
};

static Quantum_run_test quantum_run_test;

} // namespace CX
