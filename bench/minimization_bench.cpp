// Times the minimisation a new user runs before the first MD run of a solvated protein, the
// protocol line `Optimization` of `tidewell -ct --protocol`, next to OpenMM's
// LocalEnergyMinimizer on the CPU platform: crambin solvated by OpenMM's Modeller (1 nm of TIP3P,
// 0.05 M NaCl, about 10,800 atoms; read by the program from the PDB file as Modeller writes it).
// Both cut at 9 Å (ours AMBER94, OpenMM the force field Modeller added the hydrogens with).
// Figures: the cost of an iteration (a run of 1 + iterations less a run of 1), our evaluations per
// iteration (from the run's log), the cost of one force and energy evaluation of OpenMM, and a whole
// minimisation of each with its defaults (ours: the protocol line's, OpenMM: tolerance 10 kJ/(mol
// nm), no iteration limit), with the energy and root-mean-square force it ends at. One thread is
// timed by processor time, all threads by the wall clock; each figure is the least of the repeats,
// taken in turn.
// Usage: minimization_bench [iterations] [repeats] [--no-whole] [names]; names as protein_systems.py
// takes them (modeller_amber14_1 by default); --no-whole leaves the whole minimisations out.
#include "bench_start.h"
#include "bench_support.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "protein_models.h"
#include "protocol_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{

namespace fs = bench::fs;

constexpr double kJ_per_kcal = 4.184;

// What a minimisation took and where it ended (kcal/mol, kcal/(mol·Å)); the evaluations of
// energies alone and of forces (ours only).
struct Minimisation {
    double seconds = std::numeric_limits<double>::max();
    double energy = 0, rms_force = 0;
    int values = 0, gradients = 0, iterations = 0;
};

void keep_least(Minimisation& least, const Minimisation& run)
{
    if (run.seconds < least.seconds)
        least = run;
}

// The numbers of the last minimisation record of our log: energy, gradient measure (|g| / 3N),
// iterations, and the calls.
Minimisation read_log(const fs::path& log, int atoms)
{
    const std::string text = bench::read_file(log);
    Minimisation m;
    const std::size_t energy = text.rfind("\nEnergy ");
    const std::size_t calls = text.rfind("Call: ");
    if (energy == std::string::npos || calls == std::string::npos)
        throw std::runtime_error("no minimisation record in " + log.string());
    double measure = 0, step = 0, function = 0, iterations = 0;
    std::sscanf(text.c_str() + energy, "\nEnergy %lf Gradient %lf Step %lf Function %lf Iteration %lf", &m.energy,
                &measure, &step, &function, &iterations);
    m.iterations = static_cast<int>(iterations);
    // |g| / n with n = 3N: the root mean square of the 3N components is that times √(3N), and of
    // the N atoms' force vectors √3 times that again.
    m.rms_force = measure * std::sqrt(3.0 * atoms) * std::sqrt(3.0);
    std::sscanf(text.c_str() + calls, "Call: %d function, %d gradient", &m.values, &m.gradients);
    return m;
}

// Our protocol run of one Optimization line, on the threads given.
Minimisation ours(const fs::path& program, const fs::path& work, const fs::path& pdb, const std::string& line,
                  int threads, int atoms)
{
    const fs::path protocol = work / "minimisation.txt", home = work / "home";
    std::ofstream(protocol) << line << "\n";
    const fs::path log = home / ".local" / "share" / "tidewell" / "Report" / "_log.txt";
    fs::remove(log);
    const bench::Child_run run = bench::run_protocol(program, protocol, pdb, home, threads);
    Minimisation m = read_log(log, atoms);
    m.seconds = threads == 1 ? run.processor : run.wall;
    return m;
}

// OpenMM's context of the system protein_systems.py serialised, on the CPU platform.
struct Peer {
    Peer(const fs::path& folder, const std::string& name, int threads)
    {
        static const bool loaded =
            (OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory()), true);
        (void)loaded;
        std::ifstream system_file(folder / (name + ".xml")), state_file(folder / (name + "_state.xml"));
        system.reset(OpenMM::XmlSerializer::deserialize<OpenMM::System>(system_file));
        state.reset(OpenMM::XmlSerializer::deserialize<OpenMM::State>(state_file));
        context =
            std::make_unique<OpenMM::Context>(*system, integrator, OpenMM::Platform::getPlatformByName("CPU"),
                                              std::map<std::string, std::string>{{"Threads", std::to_string(threads)}});
        context->setState(*state);
        one = threads == 1;
    }
    double now() const { return one ? bench::processor_seconds() : bench::wall_seconds(); }

    std::unique_ptr<OpenMM::System> system;
    std::unique_ptr<OpenMM::State> state;
    OpenMM::VerletIntegrator integrator{0.001};
    std::unique_ptr<OpenMM::Context> context;
    bool one = true;
};

Minimisation peer_minimisation(const fs::path& folder, const std::string& name, int threads, double tolerance,
                               int iterations)
{
    Peer peer(folder, name, threads);
    peer.context->getState(OpenMM::State::Forces);
    const double t0 = peer.now();
    OpenMM::LocalEnergyMinimizer::minimize(*peer.context, tolerance, iterations);
    Minimisation m;
    m.seconds = peer.now() - t0;
    const OpenMM::State end = peer.context->getState(OpenMM::State::Energy | OpenMM::State::Forces);
    m.energy = end.getPotentialEnergy() / kJ_per_kcal;
    double sum = 0;
    for (const OpenMM::Vec3& f : end.getForces())
        sum += f.dot(f);
    m.rms_force = std::sqrt(sum / static_cast<double>(end.getForces().size())) / kJ_per_kcal / 10;
    m.iterations = iterations;
    return m;
}

// Seconds of one force and energy evaluation of OpenMM, the least of some.
double peer_evaluation(const fs::path& folder, const std::string& name, int threads)
{
    Peer peer(folder, name, threads);
    double least = std::numeric_limits<double>::max();
    for (int k = 0; k < 6; ++k) {
        // A new position of one atom, so that nothing computed before is reused.
        std::vector<OpenMM::Vec3> positions = peer.state->getPositions();
        positions[0][0] += 1e-4 * (k + 1);
        peer.context->setPositions(positions);
        const double t0 = peer.now();
        peer.context->getState(OpenMM::State::Energy | OpenMM::State::Forces);
        least = std::min(least, peer.now() - t0);
    }
    return least;
}

int atoms_of(const fs::path& state)
{
    std::ifstream in(state);
    std::string line;
    int atoms = 0;
    while (std::getline(in, line))
        atoms += line.find("<Position ") != std::string::npos;
    return atoms;
}

} // namespace

int main(int argc, char** argv)
{
    CX::start_up_to_runs();
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    std::vector<std::string> names;
    bool whole_runs = true;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-whole")
            whole_runs = false;
        else
            names.push_back(argv[i]);
    }
    if (names.empty())
        names = {"modeller_amber14_1"};
    const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    char program[] = "minimization_bench", mode[] = "-cs";
    char* arguments[] = {program, mode, nullptr};
    try {
        CX::Configurations configurations(2, arguments);
        const fs::path root = bench::build_root();
        const fs::path work = bench::work_folder("minimization_bench");
        fs::create_directories(work / "home");
        bench::make_protein_systems(BENCH_SOURCE_DIR "/protein_systems.py", root / "data" / "Tests" / "1crn.pdb", work,
                                    names);
        const fs::path tidewell = bench::make_installation(root, work / "installation", 9.0);
        std::printf("Minimisation of a Modeller-solvated protein: the protocol line Optimization (HLSCD)\n"
                    "against OpenMM's LocalEnergyMinimizer (CPU), 9 Å cut-off; 1 thread (processor time) and\n"
                    "%d threads (wall clock), least of %d, in turn.\n",
                    threads, repeats);
        for (const std::string& name : names) {
            const fs::path pdb = work / (name + ".pdb");
            const int atoms = atoms_of(work / (name + "_state.xml"));
            std::printf("%s: %d atoms\n", name.c_str(), atoms);
            const std::string first = "Optimization HLSCD 1",
                              longer = "Optimization HLSCD " + std::to_string(1 + iterations);
            for (int t : {1, threads}) {
                Minimisation a, b, pa, pb, whole, peer_whole;
                double evaluation = std::numeric_limits<double>::max();
                for (int r = 0; r < repeats; ++r) {
                    keep_least(a, ours(tidewell, work, pdb, first, t, atoms));
                    keep_least(b, ours(tidewell, work, pdb, longer, t, atoms));
                    keep_least(pa, peer_minimisation(work, name, t, 1e-9, 1));
                    keep_least(pb, peer_minimisation(work, name, t, 1e-9, 1 + iterations));
                    evaluation = std::min(evaluation, peer_evaluation(work, name, t));
                    if (!whole_runs)
                        continue;
                    keep_least(whole, ours(tidewell, work, pdb, "Optimization", t, atoms));
                    keep_least(peer_whole, peer_minimisation(work, name, t, 10, 0));
                }
                const double ours_iteration = (b.seconds - a.seconds) / iterations;
                const double evaluations = static_cast<double>(b.values + b.gradients - a.values - a.gradients);
                std::printf("  %d thread%s:\n", t, t == 1 ? "" : "s");
                std::printf("    ours:   %8.1f ms per iteration, %.2f evaluations per iteration (%.1f ms each)\n",
                            1e3 * ours_iteration, evaluations / iterations,
                            1e3 * (b.seconds - a.seconds) / evaluations);
                std::printf("    OpenMM: %8.1f ms per iteration; one force and energy evaluation %.1f ms\n",
                            1e3 * (pb.seconds - pa.seconds) / iterations, 1e3 * evaluation);
                std::printf(
                    "    after %d iterations: ours E %.1f kcal/mol, RMS force %.3f kcal/(mol Å); OpenMM E %.1f, "
                    "RMS force %.3f\n",
                    1 + iterations, b.energy, b.rms_force, pb.energy, pb.rms_force);
                if (whole_runs)
                    std::printf("    whole run with the defaults: ours %.1f s, %d iterations, E %.1f, RMS force %.3f; "
                                "OpenMM %.1f s, E %.1f, RMS force %.3f\n",
                                whole.seconds, whole.iterations, whole.energy, whole.rms_force, peer_whole.seconds,
                                peer_whole.energy, peer_whole.rms_force);
            }
        }
        bench::keep_or_remove(work);
        CX::destroy_prototype_repository();
    } catch (...) {
        return CX::report_failure();
    }
    return 0;
}
