// The command-line protocol run: a short protocol on the water box of the test data shows its
// thread count and each stage and leaves the simulator's monitor tables; unreadable files, bad
// lines and stages that fail their check stop the run with an error that names the file.
#include "runs/protocol_run.h"

#include "core/paths.h"
#include "core/thread_team.h"
#include "runs/test_support/protocol_run_support.h"
#include "testing/test.h"

#include <filesystem>
#include <string>
#include <vector>

namespace CX
{

using namespace file_test;

namespace
{

const char* const short_example = "Initial_conditions 300K 1atm start from random velocities\n"
                                  "Equilibration MD 20steps 300K 1atm Berendsen coupling\n"
                                  "Pause 0.01 look at the structure\n";

} // namespace

class Protocol_run_test : public Test
{
public:
    Protocol_run_test() : Test("correctness") {}

    void run() override
    {
        Test_file_models models;
        whole_run();
        end_sub_test();
        // Before the failures: the class must not end on a run whose monitors still hold the
        // temperature table when the suite runs it again in the same process.
        proteins();
        end_sub_test();
        // Before the failures too: the project's protocol must not keep a stage of the default
        // length, which a later test of the suite that starts the protocol panel would run.
        refused_before_a_step();
        end_sub_test();
        failures();
        end_sub_test();
    }

private:
    void whole_run()
    {
        // Monitors that earlier tests left alive may hold the plain table name: this run's table is then numbered.
        const std::filesystem::path plain((report_prefix() + "dyn_Temperature.xls").c_str());
        const auto temperature_tables = [&plain] {
            std::vector<std::filesystem::path> tables;
            for (const auto& entry : std::filesystem::directory_iterator(plain.parent_path()))
                if (entry.path().filename().string().rfind(plain.stem().string(), 0) == 0)
                    tables.push_back(entry.path());
            return tables;
        };
        for (const std::filesystem::path& table : temperature_tables())
            std::filesystem::remove(table);
        // Progress as often as the steps that are counted allow: every 16th.
        const Run run = run_protocol(write_file("protocol.txt", short_example), tests_folder() + "Water_27.cxm", {}, 0);
        const Outcome& shown = run.outcome;
        CX_CHECK_MSG(Text(run.error.c_str()), shown.done);
        CX_CHECK_MSG(Text(shown.messages.c_str()),
                     shown.told("Threads: " + std::to_string(team_threads()) + " (") &&
                         shown.told("Stage 1 of 3: Initial conditions 300 K 1 atm\n") &&
                         shown.told("Stage 2 of 3: Equilibration MD 20 steps 300 K 1 atm (20 steps of 0.003 ps)\n") &&
                         shown.told("Status:  Stage 2 of 3: step 16 of 20 (0.048 of 0.06 ps), ") &&
                         shown.told(" ns/day, 0 s left\n") && shown.told("Stage 3 of 3: Pause 0.01 sec\n"));
        CX_CHECK(run.temperature > 0);
        CX_CHECK(!temperature_tables().empty());
    }

    void failures()
    {
        struct Case {
            const char* protocol; // null: no such file
            const char* model;    // a file of the test data, or the content of a model file
            const char* message;
        };
        const Case cases[] = {
            {nullptr, "Water_27.cxm", "Can not open the protocol file"},
            {short_example, "No_such_model.cxm", "Can not open the model file"},
            {short_example, "@Table Atoms\nt\nn\n0 Qq 0 0 0 0\n", "could not be read"},
            {"Initial_conditions 300K 1atm\n\nHeating MD 1ps 300K 1atm\n", "Water_27.cxm", "protocol.txt, line 3: "},
            {"Equilibration MD 0ps 300K 1atm\n", "Water_27.cxm", "Stage 1 (Equilibration): No steps in simulation."},
        };
        for (const Case& c : cases) {
            const Text protocol = c.protocol ? write_file("protocol.txt", c.protocol) : scratch_path("none.txt");
            const bool is_content = std::string(c.model).find('\n') != std::string::npos;
            const Text model = is_content ? write_file("broken.cxm", c.model) : tests_folder() + c.model;
            const Run run = run_protocol(protocol, model);
            CX_CHECK_MSG(Text(c.message) + ": " + run.error.c_str(), run.error.find(c.message) != std::string::npos);
            if (is_content)
                CX_CHECK_MSG(Text(run.outcome.messages.c_str()), run.outcome.told("is broken at line 4"));
        }
    }

    // A model whose atoms overlap is refused before the first step, once the stage was shown with
    // the length it would have run: the default one, when its line gives none.
    void refused_before_a_step()
    {
        std::string water = read_file(tests_folder() + "Water_27.cxm");
        const std::string atom_3 = "\n3    O     0.00000";
        water.replace(water.find(atom_3), atom_3.size(), "\n3    O    -3.10412");
        const Run run =
            run_protocol(write_file("protocol.txt", "Equilibration MD\n"), write_file("overlap.cxm", water));
        CX_CHECK_MSG(Text(run.error.c_str()),
                     run.error == "The run cannot start: atom 1 (O, water_O) and atom 4 (O, water_O) overlap, 0 Å "
                                  "apart at their nearest images in the box. Move or remove the overlapping atoms, "
                                  "or minimise the model first (the Optimize panel, or an 'Optimization' line "
                                  "before the run's stages in a protocol file).");
        CX_CHECK_MSG(Text(run.outcome.messages.c_str()),
                     run.outcome.told("Stage 1 of 1: Equilibration MD (no length given: the default 100000 ps, "
                                      "50000000 steps of 0.002 ps)\n"));
        // The way out the refusal names: an optimisation line before the run, with its progress.
        water.replace(water.find("\n3    O    -3.10412"), 19, "\n3    O    -2.80412");
        const Run minimised = run_protocol(
            write_file("protocol.txt", "Optimization SD 40\nEquilibration MD 5steps 300K 1atm Berendsen\n"),
            write_file("overlap.cxm", water), {}, 0);
        const Text said(minimised.outcome.messages.c_str());
        CX_CHECK_MSG(Text(minimised.error.c_str()), minimised.outcome.done);
        CX_CHECK_MSG(said, minimised.outcome.told("Stage 1 of 2: Optimization SD (Steepest Descent, at most 40 "
                                                  "iterations, gradient tolerance 1e-06 kcal/(mol·Å) (no gradient "
                                                  "tolerance on the line: the default))\n") &&
                               minimised.outcome.told("Status:  Stage 1 of 2: iteration 1 of at most 40, E = ") &&
                               minimised.outcome.told("Stage 1 of 2 minimised: E = "));
    }

    // A protein file is typed by the residue templates and runs; a model whose atoms have no
    // force-field type does not run, and the error counts and names them.
    void proteins()
    {
        const Text protocol = write_file("protocol.txt", "Equilibration MD 5steps 300K 1atm Berendsen coupling\n");
        const Run typed = run_protocol(protocol, tests_folder() + "1crn.pdb");
        CX_CHECK_MSG(Text(typed.error.c_str()), typed.outcome.done);
        CX_CHECK_MSG(Text(typed.outcome.messages.c_str()), typed.outcome.told("Matching ") &&
                                                               typed.outcome.told("3 disulfide bridges") &&
                                                               !typed.outcome.told("no force-field type"));
        const Run untyped = run_protocol(protocol, write_file("untyped.xyz", "2\nCO\nC 0 0 0\nO 1.2 0 0\n"));
        CX_CHECK_MSG(Text(untyped.error.c_str()),
                     untyped.error.find("2 of 2 atoms have no force-field type (first: C (atom 1), O (atom 2))") !=
                         std::string::npos);
    }
};

static Protocol_run_test protocol_run_test;

} // namespace CX
