// What a run checks before it starts and of what it samples: atoms that overlap (through the
// images of a box too), a box too small for its atoms or for the cut-off its force field sets,
// and energies beyond what the atoms can hold; the progress line of a long run. (Runs that go
// beyond any real system: the monitors' Hostile_runs_test.)
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/box.h"
#include "model/model_kit.h"
#include "simulation/run_progress.h"
#include "simulation/run_watch.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace CX
{

namespace
{

// What the process holds of data (VmData, bytes).
double process_data_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    double kilobytes = 0;
    while (status >> key)
        if (key == "VmData:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}

} // namespace

class Run_watch_test : public Test
{
public:
    Run_watch_test() : Test("correctness") {}

    void run() override
    {
        refused_starts();
        end_sub_test();
        memory_known_before_the_run();
        end_sub_test();
        temperatures();
        end_sub_test();
        energy_bounds();
        end_sub_test();
        progress_lines();
        end_sub_test();
    }

private:
    void refused_starts()
    {
        Simulation_test_models models;
        const auto in_box = [](double edge) {
            return [edge](Model& model) {
                model.kit().boundary_conditions().set_type("Box");
                model.kit().boundary_conditions().box().set_lengths(edge, edge, edge);
            };
        };
        struct Case {
            const char* name;
            double second_x; // the second argon's place on the x axis; the first is at 0
            std::function<void(Model&)> setup;
            const char* problem; // empty: the run may start
        } cases[] = {
            {"apart", 3.8, nullptr, ""},
            {"overlapping", 0.3, nullptr,
             "The run cannot start: atom 1 (Ar) and atom 2 (Ar) overlap, 0.3 Å apart. Move or remove the "
             "overlapping atoms, or minimise the model first (the Optimize panel, or an 'Optimization' line before "
             "the run's stages in a protocol file)."},
            {"overlapping across the box", 9.8, in_box(10),
             "The run cannot start: atom 1 (Ar) and atom 2 (Ar) overlap, 0.2 Å apart at their nearest images in "
             "the box."},
            {"in a box", 3.8, in_box(10), ""},
            {"in a box without room", 0.2, in_box(0.4),
             "The run cannot start: the periodic box (0.4 × 0.4 × 0.4 Å) is too small for any atom: each one lies "
             "within 0.5 Å of its own images."},
            {"with a cut-off beyond half the box", 3.8,
             [&](Model& model) {
                 in_box(10)(model);
                 model.kit().force_field().Rm = 6;
             },
             "The run cannot start: the shortest edge of the periodic box (10 × 10 × 10 Å) is shorter than twice "
             "the cut-off of 6 Å"},
        };
        for (const Case& c : cases) {
            Model_impl model;
            add_molecule(model, {{"Ar", "Ar", 0, 0, 0, 0}, {"Ar", "Ar", c.second_x, 0, 0, 0}}, {});
            if (c.setup)
                c.setup(model);
            const Text problem = run_start_problem(model, 2);
            CX_CHECK_MSG(Text(c.name) + ": " + problem,
                         c.problem[0] == '\0' ? problem.size() == 0 : starts_with(problem, c.problem));
        }
        // A minimisation, which is what removes overlaps, is refused the box alone.
        Model_impl boxed;
        add_molecule(boxed, {{"Ar", "Ar", 0, 0, 0, 0}, {"Ar", "Ar", 0.1, 0, 0, 0}}, {});
        CX_CHECK(box_problem(boxed).size() == 0);
        in_box(0.4)(boxed);
        CX_CHECK(starts_with(box_problem(boxed), "the periodic box (0.4 × 0.4 × 0.4 Å) is too small"));
        // Many overlaps: the closest pair is named, and the others counted.
        Model_impl crowd;
        for (int i = 0; i < 5; ++i)
            add_molecule(crowd, {{"Ar", "Ar", 0.1 * i, 0, 0, 0}}, {});
        const Text crowded = run_start_problem(crowd, 2);
        CX_CHECK_MSG(crowded, text_has(crowded, "0.1 Å apart, and 9 more pairs of atoms lie closer than 0.5 Å."));
    }

    // Pairs whose lists would take more than half of what the process may hold are walked
    // instead; where the walk too would take more, the run is refused before anything is made,
    // with the sizes, the limit and the setting that makes them smaller. The lists' skin counts.
    void memory_known_before_the_run()
    {
        // 8000 argon atoms 3.8 Å apart in a box of 76 Å: without a cut-off each keeps the atoms
        // within 40 Å, some 230 MB of lists, and a run that walks them some 50 MB.
        Model_impl model;
        for (int i = 0; i < 8000; ++i)
            add_molecule(model, {{"Ar", "Ar", 3.8 * (i % 20), 3.8 * (i / 20 % 20), 3.8 * (i / 400), 0}}, {});
        model.kit().boundary_conditions().set_type("Box");
        model.kit().boundary_conditions().box().set_lengths(76, 76, 76);
        CX_CHECK(run_start_problem(model, 2).size() == 0);
        const struct {
            double room, cutoff, skin;
            // Parts of the refusal, or none where the run starts.
            std::vector<const char*> refusal;
        } cases[] = {
            {96e6, no_cutoff, 2, {}},
            {16e6,
             no_cutoff,
             2,
             {"The run cannot start: its pair lists would take about ",
              "(8000 atoms, each with the atoms within 40 Å: the cut-off of half the box's shortest edge, 38 Å, as "
              "the force field sets none, and 2 Å to spare), and its pairs walked without lists about 49.2 MB",
              "this process can still take (the process's limit on its data (RLIMIT_DATA)). Set a shorter cut-off: "
              "Rm on the Force Field panel"}},
            {24e6, 8, 2, {}},
            {24e6, 8, 12, {"each with the atoms within 20 Å: the force field's cut-off of 8 Å, and 12 Å to spare"}},
        };
        rlimit saved{};
        getrlimit(RLIMIT_DATA, &saved);
        for (const auto& c : cases) {
            model.kit().force_field().Rm = c.cutoff;
            rlimit limited = saved;
            limited.rlim_cur = static_cast<rlim_t>(process_data_bytes() + c.room);
            if (limited.rlim_cur >= saved.rlim_max || setrlimit(RLIMIT_DATA, &limited) != 0)
                return skip("the limit on the process's data cannot be lowered here");
            const Text problem = run_start_problem(model, c.skin);
            const Text minimised = memory_problem(model, c.skin);
            setrlimit(RLIMIT_DATA, &saved);
            bool found = c.refusal.empty() == (problem.size() == 0) && (minimised.size() == 0) == c.refusal.empty();
            for (const char* part : c.refusal)
                found = found && text_has(problem, part);
            CX_CHECK_MSG(Text(c.room) + " bytes, skin " + Text(c.skin) + ": " + problem, found);
        }
    }

    // A step whose drifts moved the atoms at a temperature a thousand times above what the run
    // asks for (300 K at least, and the temperature it started at) stops the run; so does a step
    // that moved an atom too far, whatever its temperature.
    void temperatures()
    {
        struct Subject : Recording_subject {
            double K() override { return kinetic_now; }
            Step_motion take_step_motion() override { return motion; }
            double kinetic_now = 0;
            Step_motion motion;
        };
        const double R = 0.0019872; // kcal/(mol·K)
        // Six degrees of freedom: K = 3 R T.
        struct Case {
            double desired, start, reached;
            bool beyond, stops;
        } cases[] = {
            {300, 300, 2.9e5, false, false}, {300, 300, 3.1e5, false, true}, {0, 0, 3.1e5, false, true},
            {1e4, 300, 9e6, false, false},   {300, 5e3, 4e6, false, false},  {300, 300, 300, true, true},
        };
        for (const Case& c : cases) {
            Subject subject;
            subject.kinetic_now = 3 * R * c.start;
            Run_watch watch;
            watch.start(subject, c.desired);
            subject.motion = {true, 3 * R * c.reached, c.beyond};
            Text stopped;
            try {
                watch.check(subject, 7, 0.0409);
            } catch (const Text& text) {
                stopped = text;
            }
            const Text what = Text(c.desired) + " K asked, " + Text(c.reached) + " K reached: " + stopped;
            CX_CHECK_MSG(what, (stopped.size() > 0) == c.stops);
            if (c.stops && !c.beyond)
                CX_CHECK_MSG(what, starts_with(stopped, "The run is stopped at step 7: the temperature reached " +
                                                            Text(c.reached, 3) +
                                                            " K, over 1000 times what the run "
                                                            "asks for (300 K)"));
        }
    }

    // A sampled energy beyond a hundred thousand kcal/mol an atom stops the run, either sign.
    void energy_bounds()
    {
        struct Case {
            double energy;
            int atoms;
            bool beyond;
        } cases[] = {{-1e6, 81, false}, {8.1e6, 81, false}, {8.2e6, 81, true}, {-1.3e14, 642, true}, {5e4, 0, false}};
        for (const Case& c : cases) {
            const Text stopped = energy_beyond_bound(500, "Potential", c.energy, c.atoms);
            CX_CHECK_MSG(stopped, (stopped.size() > 0) == c.beyond);
        }
        CX_CHECK_MSG(energy_beyond_bound(500, "Potential", 8.1e16, 5000),
                     starts_with(energy_beyond_bound(500, "Potential", 8.1e16, 5000),
                                 "The run is stopped at step 500: Potential reached 8.1e+16 kcal/mol, beyond what "
                                 "5000 atoms can hold (1e+05 kcal/mol each)"));
    }

    // The progress line: the step, the simulated time, the speed and the time left.
    void progress_lines()
    {
        const Run_progress progress("Stage 2 of 3", 100000, 0.002);
        struct Case {
            long done;
            double seconds;
            const char* line;
        } cases[] = {
            {0, 0, "Stage 2 of 3: step 0 of 100000 (0 of 200 ps)"},
            {25000, 30, "Stage 2 of 3: step 25000 of 100000 (50 of 200 ps), 144 ns/day, 1 min 30 s left"},
            {50000, 3600, "Stage 2 of 3: step 50000 of 100000 (100 of 200 ps), 2.4 ns/day, 1 h 0 min left"},
            {99999, 2, "Stage 2 of 3: step 99999 of 100000 (199.998 of 200 ps), 8640 ns/day, 0 s left"},
        };
        for (const Case& c : cases)
            CX_CHECK_MSG(progress.line(c.done, c.seconds), progress.line(c.done, c.seconds) == c.line);
    }
};

namespace
{
Run_watch_test run_watch_test;
}

} // namespace CX
