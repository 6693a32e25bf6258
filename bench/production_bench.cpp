// Simulated time per day and energy conservation as users feel them: the program at its defaults,
// the way users run it (`tidewell -ct --protocol`: rRESPA 4 at 3 fs, flexible water), against the
// peers at their usual production settings: OpenMM's CPU platform at 2 fs with bonds to hydrogen
// constrained and rigid water (SETTLE), and GROMACS 2022 (gmx, mixed precision) at 2 fs with bonds
// to hydrogen constrained (LINCS; the water's angle stays flexible). Same atoms, 9 Å cut-off,
// reaction field, no dispersion correction. The models: crambin in water as
// solvated_protein_bench builds it ("solvated", 11,040 atoms; against OpenMM alone, as GROMACS
// has no topology of it here) and the water boxes of gromacs_water_bench ("water3", 2,187 atoms;
// "water7", 27,783 atoms).
// For each program: ns/day on one thread (processor time) and on all (wall clock), from runs
// without a thermostat of 5 and 5 + steps steps (a smaller model takes proportionally more), the
// least short and least long run of the repeats, the programs in turn; and the drift of the total
// energy per atom of runs of some picoseconds without a thermostat on all threads (GROMACS's on
// one), each from new random velocities at 300 K: the slope of a straight line fitted past the
// run's first tenth, with its standard error; over several runs, their mean and spread (sample
// standard deviation), as one run's slope varies between runs by several times its error. The
// water boxes start from the tiled test box melted by 5 ps of OpenMM with a thermostat; the
// protein from Modeller's box.
// Usage: production_bench [--ours-alone] [--drift-runs=N] [picoseconds of the drift runs] [steps
// of 27,783 atoms] [repeats] [models]. Defaults: one drift run, 20 ps, 300 steps, 3 repeats, all
// three models. With --ours-alone only our runs are made (to try the defaults); with 0 repeats only
// the drifts. With BENCH_KEEP set, the work folder (models, private installation, tables and logs)
// is kept.
#include "bench_start.h"
#include "bench_support.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "gromacs_water.h"
#include "openmm_water.h"
#include "protein_models.h"
#include "protocol_runs.h"
#include "water_boxes.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

namespace fs = bench::fs;

constexpr double kcal_per_kJ = 1 / 4.184;
constexpr double peer_step_ps = 0.002;
// The tiled water boxes are lattices: they melt first (openmm_water.h).
constexpr double equilibration_ps = 5;

// The models' timed steps are those of this many atoms, in proportion.
constexpr int largest_atoms = 27783;

// The drift of several runs: their mean and spread (sample standard deviation; 0 for one run).
struct Drifts {
    std::vector<bench::Drift> runs;

    double mean() const
    {
        double sum = 0;
        for (const bench::Drift& d : runs)
            sum += d.per_atom;
        return sum / static_cast<double>(runs.size());
    }
    double spread() const
    {
        if (runs.size() < 2)
            return 0;
        const double m = mean();
        double squares = 0;
        for (const bench::Drift& d : runs)
            squares += (d.per_atom - m) * (d.per_atom - m);
        return std::sqrt(squares / static_cast<double>(runs.size() - 1));
    }
    // "mean ± spread", or a single run's "slope ± error".
    std::string text() const
    {
        char out[64];
        if (runs.size() == 1)
            std::snprintf(out, sizeof out, "%.4f ± %.4f", runs[0].per_atom, runs[0].error);
        else
            std::snprintf(out, sizeof out, "%.4f ± %.4f", mean(), spread());
        return out;
    }
};

// A program as the bench runs it: its step, its timed runs on some threads, its drift runs (run
// k from velocities of its own; the first may learn the step); and what they gave.
struct Contender {
    std::string name;
    double step_ps = 0;
    std::function<bench::Run_pair(int threads)> time;
    std::function<bench::Time_series(Contender&, int run)> energies;
    bench::Step_cost one{0}, all{0};
    Drifts drift;

    double ns_per_day(const bench::Step_cost& cost) const { return step_ps * 1e-3 * 86400 / cost.seconds_per_step(); }
};

// The step of our run (ps), as it names it in its output: "(... steps of 0.003 ps)".
double step_of_output(const fs::path& output)
{
    const std::string text = bench::read_file(output);
    const std::size_t at = text.find(" steps of ");
    if (at == std::string::npos)
        throw std::runtime_error("no step length in the protocol run's output " + output.string());
    return std::stod(text.substr(at + 10));
}

// Our protocol runs of the model: the drift run's energies (steps become ps by the step it names),
// and the timed runs.
Contender ours(const fs::path& program, const fs::path& work, const fs::path& model, double picoseconds, int steps,
               int threads)
{
    Contender c;
    c.name = "ours (defaults)";
    c.time = [=](int on) { return bench::protocol_runs(program, work, model, steps, on, nullptr, false); };
    c.energies = [=](Contender& self, int run) {
        const fs::path home = work / "home", output = work / "drift_run.txt";
        fs::remove_all(home);
        fs::create_directories(home);
        char length[32];
        std::snprintf(length, sizeof length, "%gps", picoseconds);
        bench::run_protocol(program, bench::write_protocol(work, length, false, run + 1), model, home, threads, output);
        self.step_ps = step_of_output(output);
        bench::Time_series series = bench::read_columns(bench::report_table(home, "dyn_Energy.xls"), '#');
        for (double& t : series.t)
            t *= self.step_ps;
        return series;
    };
    return c;
}

Contender openmm(const bench::Openmm_system& peer, double picoseconds, int steps, int threads)
{
    Contender c;
    c.name = "OpenMM CPU (2 fs, HBonds, rigid water)";
    c.step_ps = peer_step_ps;
    c.time = [&peer, steps](int on) {
        return bench::Run_pair{
            0, steps * bench::openmm_seconds_per_step(*peer.system, peer.start, peer_step_ps, steps, on)};
    };
    c.energies = [&peer, picoseconds, threads](Contender&, int run) {
        return bench::openmm_energies(*peer.system, peer.start, peer_step_ps,
                                      static_cast<int>(picoseconds / peer_step_ps + 0.5), 250, threads, 51 + run);
    };
    return c;
}

// GROMACS on the waters, its input written into the folder.
Contender gromacs(const fs::path& folder, const std::vector<bench::Water_site>& sites, double edge, double picoseconds,
                  int steps, const std::vector<std::string>& env)
{
    bench::Gromacs_run_settings settings;
    settings.step_ps = peer_step_ps;
    settings.constraints = "h-bonds";
    settings.steps = static_cast<long>(picoseconds / peer_step_ps + 0.5);
    settings.energy_interval = 100;
    settings.thermostat = false;
    Contender c;
    c.name = "GROMACS mixed (2 fs, h-bonds)";
    c.step_ps = peer_step_ps;
    c.time = [=](int on) { return bench::gromacs_runs(folder, steps, on, env); };
    // Its drift run on one thread: on a loaded machine its waiting threads spin and the run crawls.
    // Its input is written anew for each: the velocities are drawn then.
    c.energies = [=](Contender&, int) {
        bench::write_gromacs_input(folder, sites, edge, settings);
        bench::run_gromacs(folder, 1, env);
        bench::Time_series series = bench::gromacs_term(folder, "Total-Energy", env);
        for (double& e : series.value)
            e *= kcal_per_kJ;
        return series;
    };
    return c;
}

// Drift runs first (ours names its step in them), each run's drift printed as it comes, then the
// timed runs in turn; then the table.
void compare(std::vector<Contender>& contenders, int atoms, double picoseconds, int steps, int repeats, int threads,
             int drift_runs)
{
    for (Contender& c : contenders) {
        c.one = c.all = bench::Step_cost(steps);
        for (int run = 0; run < drift_runs; ++run) {
            c.drift.runs.push_back(bench::drift_per_atom(c.energies(c, run), atoms, picoseconds / 10));
            if (drift_runs > 1)
                std::printf("    %-40s drift run %d: %.4f ± %.4f\n", c.name.c_str(), run + 1,
                            c.drift.runs.back().per_atom, c.drift.runs.back().error);
        }
    }
    for (int r = 0; r < repeats; ++r)
        for (int on : {1, threads})
            for (Contender& c : contenders)
                (on == 1 ? c.one : c.all).add(c.time(on));
    if (repeats == 0) {
        for (const Contender& c : contenders)
            std::printf("    %-40s step %.1f fs, drift %s\n", c.name.c_str(), c.step_ps * 1000, c.drift.text().c_str());
        return;
    }
    std::printf("    %-40s %7s %11s %11s %8s %18s\n", "", "step fs", "ns/day, 1", "ns/day, all", "scaling",
                drift_runs > 1 ? "drift ± spread" : "drift ± error");
    for (const Contender& c : contenders)
        std::printf("    %-40s %7.1f %11.2f %11.2f %7.2fx %18s\n", c.name.c_str(), c.step_ps * 1000,
                    c.ns_per_day(c.one), c.ns_per_day(c.all), c.one.seconds_per_step() / c.all.seconds_per_step(),
                    c.drift.text().c_str());
    const Contender& us = contenders.front();
    for (std::size_t k = 1; k < contenders.size(); ++k)
        std::printf("    ours / %s: ns/day %.2fx on one thread, %.2fx on all\n", contenders[k].name.c_str(),
                    us.ns_per_day(us.one) / contenders[k].ns_per_day(contenders[k].one),
                    us.ns_per_day(us.all) / contenders[k].ns_per_day(contenders[k].all));
}

} // namespace

int main(int argc, char** argv)
{
    CX::start_up_to_runs();
    // Each model's table as soon as it is measured: a whole run takes many minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool ours_alone = false;
    int drift_runs = 1;
    for (; argc > 1 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
        if (std::strcmp(argv[1], "--ours-alone") == 0) {
            ours_alone = true;
        } else if (std::strncmp(argv[1], "--drift-runs=", 13) == 0 && std::atoi(argv[1] + 13) > 0) {
            drift_runs = std::atoi(argv[1] + 13);
        } else {
            std::fprintf(stderr, "production_bench: unknown option %s\n", argv[1]);
            return 2;
        }
    }
    const double picoseconds = argc > 1 ? std::atof(argv[1]) : 20;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    const int repeats = argc > 3 ? std::max(0, std::atoi(argv[3])) : 3;
    std::vector<std::string> names;
    for (int i = 4; i < argc; ++i)
        names.push_back(argv[i]);
    if (names.empty())
        names = {"solvated", "water3", "water7"};
    // All the processors it may run on (taskset narrows them).
    cpu_set_t allowed;
    const int threads = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                            ? CPU_COUNT(&allowed)
                            : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    char program[] = "production_bench", mode[] = "-cs";
    char* arguments[] = {program, mode, nullptr};
    try {
        CX::Configurations configurations(2, arguments);
        const fs::path root = bench::build_root();
        const fs::path work = bench::work_folder("production_bench");
        fs::create_directories(work / "home");
        const fs::path tidewell = bench::make_installation(root, work / "installation", 9.0);
        const std::vector<std::string> gromacs_env =
            ours_alone ? std::vector<std::string>{} : bench::gromacs_environment(work);
        const bench::Template water = bench::read_template(root / "data" / "Tests" / "Water_27.cxm");
        std::printf("Simulated time per day and energy drift (kcal/mol/ns per atom) without a thermostat, 9 Å\n"
                    "cut-off, reaction field; ns/day on 1 thread (processor time) and on %d (wall clock), least of\n"
                    "%d, in turn; drift over %g ps on %d threads (GROMACS 1), fitted from %g ps, %d run(s) each.\n"
                    "Load %.1f at the start.\n",
                    threads, repeats, picoseconds, threads, picoseconds / 10, drift_runs, bench::load_average());
        for (const std::string& name : names) {
            const fs::path folder = work / name;
            fs::create_directories(folder / "home");
            const fs::path model = folder / (name + ".cxm");
            bench::Openmm_system peer;
            std::vector<bench::Water_site> sites;
            double edge = 0;
            if (name == "solvated") {
                bench::make_protein_systems(BENCH_SOURCE_DIR "/protein_systems.py",
                                            root / "data" / "Tests" / "1crn.pdb", folder, {name});
                bench::write_native_model(folder, name, root / "data", model);
                peer = bench::openmm_protein(folder, name, "_constrained");
            } else if (name == "water3" || name == "water7") {
                const int n = name.back() - '0';
                edge = n * water.edge;
                sites = bench::equilibrated(bench::tiled_sites(water, n), edge, 9.0, equilibration_ps, threads);
                bench::write_water_model(water, sites, edge, model);
                peer = bench::openmm_water(sites, edge, 9.0, true);
            } else {
                throw std::runtime_error("no model " + name + " (solvated, water3, water7)");
            }
            const int atoms = static_cast<int>(peer.start.positions.size());
            const int model_steps = steps * std::max(1, largest_atoms / atoms);
            std::printf("%s: %d atoms, timed over %d steps\n", name.c_str(), atoms, model_steps);
            std::vector<Contender> contenders{ours(tidewell, folder, model, picoseconds, model_steps, threads)};
            if (!ours_alone) {
                contenders.push_back(openmm(peer, picoseconds, model_steps, threads));
                if (!sites.empty())
                    contenders.push_back(gromacs(folder, sites, edge, picoseconds, model_steps, gromacs_env));
            }
            compare(contenders, atoms, picoseconds, model_steps, repeats, threads, drift_runs);
            std::printf("    load %.1f\n", bench::load_average());
        }
        bench::keep_or_remove(work);
        CX::destroy_prototype_repository();
    } catch (...) {
        return CX::report_failure();
    }
    return 0;
}
