// Times whole MD steps of water boxes through the MD simulator beside OpenMM's CPU platform on the
// same box: velocity Verlet and rRESPA 4 (cut-off 9 Å, pair lists on, thermostat and barostat off),
// and rRESPA 4 with the program's main interaction set (the solvation set and its water walks, as
// protocol runs use). Then what the step loop costs besides the forces (the kicks' and drifts' share
// of a step, heap allocations per step once the run is going), and whole velocity-Verlet steps under
// the Bussi-Donadio-Parrinello thermostat on 1, 2, 4 and 8 threads by the wall clock, with the
// speed-up over the first count; last, on the first and the last count, the wall time of each phase
// of a step of rRESPA 4 with the solvation set on a 27,783-atom box as the profiler books it, which
// shows the parts of the step that lose on more threads. Single-threaded figures are the process's
// processor time. The load printed beside the figures says how far to trust them on a shared
// machine. Its heap is set as the program's (core/allocation.cpp).
// Usage: md_bench [steps] [thread counts ...]; with thread counts, only the whole steps on those
// counts are timed.
#include "core/console.h"
#include "core/profiler.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "interactions/main_interactions.h"
#include "model/model.h"
#include "nonbonded/pair_list.h"
#include "simulation/md_simulator.h"
#include "simulation/simulation_parts.h"

#include "bench_start.h"
#include "openmm_water.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

using namespace CX;

namespace
{
std::atomic<long> allocations{0};
} // namespace

// Counts the heap allocations of the program; the address sanitizer keeps its own allocator.
#ifndef __SANITIZE_ADDRESS__
constexpr bool counting_allocations = true;

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#else
constexpr bool counting_allocations = false;
#endif

namespace
{
constexpr double cutoff = 9.0;
constexpr double time_step_ps = 0.001;

using bench::processor_seconds;

// The phases of a step the profiler books on the thread that runs the step (wall time), under the
// profiler panel's names.
struct Phase {
    const char* name;
    double Profiler::*seconds;
};
constexpr Phase phases[] = {{"kick", &Profiler::hidden_1},
                            {"drift", &Profiler::hidden_2},
                            {"update", &Profiler::hidden_4},
                            {"make_list", &Profiler::make_list},
                            {"make_sublist", &Profiler::make_list_2},
                            {"add_atom_force", &Profiler::add_atom_force},
                            {"add_bond_force", &Profiler::add_bond_force},
                            {"add_full_nonbonded_force", &Profiler::add_full_nonbonded_force},
                            {"add_long_force", &Profiler::add_long_force},
                            {"add_switching_force", &Profiler::add_switching_force},
                            {"add_water_force", &Profiler::add_switching_force_2},
                            {"flush_force", &Profiler::flush_force},
                            {"lock", &Profiler::hidden_3},
                            {"others", &Profiler::other}};
constexpr int phase_count = static_cast<int>(std::size(phases));
using Phase_seconds = std::array<double, phase_count>;

// Adds each phase's time of every step to its sum (the profiler clears its phases at the start of
// each step, and runs its commands at the end).
class Phase_times : public Command
{
public:
    explicit Phase_times(Phase_seconds* sums) : sums_(sums) {}
    void execute() override
    {
        for (int k = 0; k < phase_count; ++k)
            (*sums_)[k] += profiler().*phases[k].seconds;
    }

private:
    Phase_seconds* sums_;
};

// The heap allocations made in each step, in a list reserved beforehand.
class Allocation_counts : public Command
{
public:
    explicit Allocation_counts(std::vector<long>* counts) : counts_(counts), last_(allocations) {}
    void execute() override
    {
        const long now = allocations;
        counts_->push_back(now - last_);
        last_ = now;
    }

private:
    std::vector<long>* counts_;
    long last_;
};

struct Figures {
    double seconds_per_step = 0;
    double wall_per_step = 0;
    double integrator_share = 0;
    // Each phase's wall time per step.
    Phase_seconds phase_per_step{};
    // The first step also counts the run's start (term lists, pair lists, monitors).
    long first_step_allocations = 0;
    int allocating_steps = 0;
    long most_allocations = 0;
    long median_allocations = 0;
    Text interaction;
};

// Kit parts without a file front: the benchmark saves nothing.
class Bench_parts : public Simulation_parts
{
public:
    using Simulation_parts::Simulation_parts;
    bool save() override { return false; }
    bool save_as(const Text&, const Text&) override { return false; }
    bool reopen(const Text&, const Text&) override { return false; }
    bool load(const Text&, const Text&, bool) override { return false; }
    bool pull_on(const Text&, const Text&) override { return false; }
};

class Bench_factory : public Kit_parts_factory
{
public:
    Kit_parts* new_parts(Model_kit& kit) override { return new Bench_parts(kit); }
};

// The interaction set of a timed box: the pair-list set, or the solvation set of the program's
// models.
enum class Set { pair_list, solvation };

Figures time_ours(int waters, const char* method, int steps, bool thermostat = false, Set set = Set::pair_list)
{
    Model_impl model;
    make_water_box(model, waters);
    use_pair_list_interaction(model, cutoff);
    if (set == Set::solvation)
        model.kit().interaction().set_main(new Solvation_interactions(&model));
    model.kit().interaction().main()->use_force_field_cutoff = true;
    Common_interactions* main = model.kit().interaction().main();
    MD_simulator_impl& simulator = model.kit().md_simulator();
    simulator.set_method(method);
    simulator.set_thermostat_enabled(thermostat);
    simulator.set_barostat_enabled(false);
    Duration_unit d(time_step_ps * 10);
    d.time_step = time_step_ps;
    simulator.set_duration(d);
    simulator.tune();
    simulator.start(); // lists, buffers and monitors reach their working sizes

    Figures f;
    f.interaction = main->name();
    Phase_seconds phase_sums{};
    auto* command = new Phase_times(&phase_sums);
    profiler().commands.add(command);
    profiler().enabled = true;
    d.set(time_step_ps * steps, Duration_unit::name(Duration_unit::ps));
    simulator.set_duration(d);
    simulator.tune();
    std::vector<long> counts;
    counts.reserve(steps + 1);
    auto* counter = new Allocation_counts(&counts);
    simulator.add_step_command(counter);
    const double t0 = processor_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    simulator.start();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double t = processor_seconds() - t0;
    simulator.remove_step_command(counter);
    profiler().enabled = false;
    profiler().commands.remove(command);
    f.seconds_per_step = t / steps;
    f.wall_per_step = wall / steps;
    // The profiler reads the wall clock.
    f.integrator_share = (phase_sums[0] + phase_sums[1]) / wall;
    for (int k = 0; k < phase_count; ++k)
        f.phase_per_step[k] = phase_sums[k] / steps;
    f.first_step_allocations = counts.empty() ? 0 : counts.front();
    for (size_t s = 1; s < counts.size(); ++s) {
        f.allocating_steps += counts[s] > 0;
        f.most_allocations = std::max(f.most_allocations, counts[s]);
    }
    std::sort(counts.begin(), counts.end());
    f.median_allocations = counts[counts.size() / 2];
    return f;
}

// Seconds per step of OpenMM's CPU platform on one thread: the same flexible waters, reaction-field
// cut-off, velocity Verlet.
double time_openmm(int waters, int steps)
{
    Model_impl model;
    make_water_box(model, waters);
    std::vector<bench::Water_site> sites;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        sites.push_back({atom.x(), atom.y(), atom.z(), atom.own_charge()});
    }
    const double edge = model.kit().boundary_conditions().box().a_length();
    return bench::openmm_seconds_per_step(sites, edge, cutoff, time_step_ps, steps, 1);
}

// Whole steps of one box on 1, 2, 4 and 8 threads.
void time_threads(int waters, int steps, const std::vector<int>& counts)
{
    const int atoms = 3 * waters;
    std::printf("%d atoms, velocity Verlet with thermostat, wall time\n", atoms);
    std::printf("  %-8s %10s %12s %9s %14s %6s\n", "threads", "steps/s", "atom-steps/s", "speed-up", "kicks+drifts",
                "load");
    const int asked = CX::team_threads();
    double one = 0;
    for (int P : counts) {
        CX::set_team_threads(P);
        const Figures f = time_ours(waters, "Velocity_verlet", steps, true);
        if (one == 0)
            one = f.wall_per_step;
        std::printf("  %-8d %10.1f %12.3e %9.2f %12.1f %% %6.1f\n", P, 1 / f.wall_per_step, atoms / f.wall_per_step,
                    one / f.wall_per_step, 100 * f.integrator_share, bench::load_average());
    }
    CX::set_team_threads(asked);
}

// Where a step of rRESPA 4 (1 fs) with the solvation set, as protocol runs take it, spends its
// wall time on each thread count: each phase's milliseconds per step, and its ratio to the first
// count's.
void time_phases(int waters, int steps, const std::vector<int>& counts)
{
    std::printf("%d atoms, rRESPA 4 with the solvation set, wall time of the phases, ms/step (ratio to %d thread%s)\n",
                3 * waters, counts.front(), counts.front() == 1 ? "" : "s");
    const int asked = CX::team_threads();
    std::vector<Figures> figures;
    std::printf("  %-26s", "threads");
    for (int P : counts) {
        CX::set_team_threads(P);
        figures.push_back(time_ours(waters, "rRESPA_4", steps, false, Set::solvation));
        std::printf(" %16d", P);
    }
    CX::set_team_threads(asked);
    std::printf("\n");
    const auto row = [&](const char* name, auto seconds_of) {
        std::printf("  %-26s", name);
        for (const Figures& f : figures) {
            const double one = seconds_of(figures.front()), here = seconds_of(f);
            std::printf(" %8.3f (%5.2f)", 1e3 * here, one > 0 ? here / one : 0.0);
        }
        std::printf("\n");
    };
    for (int k = 0; k < phase_count; ++k)
        if (std::any_of(figures.begin(), figures.end(), [k](const Figures& f) { return f.phase_per_step[k] > 0; }))
            row(phases[k].name, [k](const Figures& f) { return f.phase_per_step[k]; });
    row("whole step", [](const Figures& f) { return f.wall_per_step; });
    std::printf("  load %.1f\n\n", bench::load_average());
}

void print(const char* what, int atoms, double seconds_per_step)
{
    const double ns_per_day = 86400 / seconds_per_step * time_step_ps * 1e-3;
    std::printf("  %-24s %10.1f %10.3f %12.3e", what, 1 / seconds_per_step, ns_per_day, atoms / seconds_per_step);
}
} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 200;
    std::vector<int> counts;
    for (int a = 2; a < argc; ++a)
        counts.push_back(std::max(1, std::atoi(argv[a])));
    const bool only_threads = !counts.empty();
    if (!only_threads)
        counts = {1, 2, 4, 8};
    start_up_to_simulation();
    core_prototype_registrations().run();
    static Console_user console;
    hold_prototype<User>(&console);
    register_kit_parts_factory(new Bench_factory);
    std::printf("MD steps of flexible TIP3P-charged water, cut-off %.0f Å, time step %.3f ps, %d steps, one thread\n",
                cutoff, time_step_ps, steps);
    std::printf("  %-24s %10s %10s %12s   %s\n", "", "steps/s", "ns/day", "atom-steps/s", "kicks+drifts, allocations");
    const bool done =
        only_threads || run_for_user([&] {
            for (int waters : {883, 1667}) {
                const int atoms = 3 * waters;
                std::printf("%d atoms\n", atoms);
                struct Row {
                    const char* label;
                    const char* method;
                    Set set;
                };
                for (const Row& row : {Row{"Velocity_verlet", "Velocity_verlet", Set::pair_list},
                                       Row{"rRESPA_4", "rRESPA_4", Set::pair_list},
                                       Row{"rRESPA_4, solvation set", "rRESPA_4", Set::solvation}}) {
                    const Figures f = time_ours(waters, row.method, steps, false, row.set);
                    print(row.label, atoms, f.seconds_per_step);
                    std::printf("   %5.1f %% of a step, ", 100 * f.integrator_share);
                    if (counting_allocations)
                        std::printf("start %ld, then %d of %d steps allocate (at most %ld)", f.first_step_allocations,
                                    f.allocating_steps, steps - 1, f.most_allocations);
                    else
                        std::printf("not counted");
                    std::printf(" (%s)\n", f.interaction.c_str());
                }
                print("OpenMM CPU, Verlet", atoms, time_openmm(waters, steps));
                std::printf("\n");
            }
        });
    std::printf("Both schemes take the same time step; rRESPA 4 splits the non-bonded forces into levels.\n"
                "Allocations: the first step's, which include the run's start, then those of the later steps.\n\n");
    const bool threaded = done && run_for_user([&] {
                              for (int waters : {1667, 5000})
                                  time_threads(waters, steps, counts);
                              time_phases(9261, steps, {counts.front(), counts.back()});
                          });
    register_kit_parts_factory(nullptr);
    destroy_prototype_repository();
    return done && threaded ? 0 : 1;
}
