// Times the generalized-Born energy and forces of proteins in vacuum (crambin and copies of it)
// and OpenMM's CPU platform with GBSA-OBC on the same atoms, all pairs and with a 20 Å cut-off
// (ours by cells and by testing every pair), one thread each, and prints evaluations/s and
// atom-steps/s side by side, per second of processor time.
// Usage: solvation_bench <path of 1crn.pdb> [seconds per figure]
#include "bench_start.h"
#include "core/console.h"
#include "core/prototype_repository.h"
#include "solvation/test_support/protein_fixture.h"

#include <OpenMM.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace CX;

namespace
{

// The processor time of the process (s): on a machine shared with other work the wall clock
// would count their share too.
double now()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Evaluations per second of operation, run for about the given time after one warm-up call.
template <typename Operation>
double rate(double seconds, Operation operation)
{
    operation();
    int count = 0;
    const double start = now();
    double elapsed = 0;
    while (elapsed < seconds) {
        operation();
        ++count;
        elapsed = now() - start;
    }
    return count / elapsed;
}

// OpenMM's GBSA-OBC (OBC2) energy and forces on the protein's atoms, one thread; cutoff in Å or 0.
double openmm_rate(const Protein_fixture& protein, double cutoff, double seconds)
{
    OpenMM::System system;
    auto* gb = new OpenMM::GBSAOBCForce();
    gb->setSoluteDielectric(1.0);
    gb->setSolventDielectric(78.3);
    std::vector<OpenMM::Vec3> positions;
    for (std::size_t i = 0; i < protein.positions.size(); ++i) {
        system.addParticle(12.0);
        gb->addParticle(protein.topology.charges[i], protein.topology.intrinsic_radii[i] / 10, 0.8);
        const Site& x = protein.positions[i];
        positions.emplace_back(x[0] / 10, x[1] / 10, x[2] / 10);
    }
    gb->setNonbondedMethod(cutoff > 0 ? OpenMM::GBSAOBCForce::CutoffNonPeriodic : OpenMM::GBSAOBCForce::NoCutoff);
    if (cutoff > 0)
        gb->setCutoffDistance(cutoff / 10);
    system.addForce(gb);
    OpenMM::VerletIntegrator integrator(0.001);
    OpenMM::Context context(system, integrator, OpenMM::Platform::getPlatformByName("CPU"), {{"Threads", "1"}});
    context.setPositions(positions);
    return rate(seconds, [&] { context.getState(OpenMM::State::Energy | OpenMM::State::Forces); });
}

void row(const char* engine, const char* pairs, int atoms, double evaluations)
{
    std::printf("%-26s %-10s %6d %12.1f %14.4g\n", engine, pairs, atoms, evaluations, evaluations * atoms);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: solvation_bench <path of 1crn.pdb> [seconds per figure]\n");
        return 1;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    start_up_to_simulation();
    static Console_user console;
    hold_prototype<User>(&console);
    OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory());

    std::printf("%-26s %-10s %6s %12s %14s\n", "engine", "pairs", "atoms", "evaluations/s", "atom-steps/s");
    for (int copies : {2, 8}) {
        const Protein_fixture protein = crambin(0, copies, argv[1]);
        const int n = static_cast<int>(protein.positions.size());
        const Solvation_settings settings;
        Generalized_Born gb(settings);
        gb.prepare(protein.topology);
        std::vector<Site> forces(n);
        auto ours = [&] { return rate(seconds, [&] { gb.add_forces(protein.positions, forces); }); };
        row("Tidewell GB (method 1)", "all", n, ours());
        gb.set_cutoff(20, false);
        row("Tidewell GB, every pair", "20 A", n, ours());
        gb.set_cutoff(20, true);
        row("Tidewell GB, cells", "20 A", n, ours());
        row("OpenMM CPU GBSA-OBC", "all", n, openmm_rate(protein, 0, seconds));
        row("OpenMM CPU GBSA-OBC", "20 A", n, openmm_rate(protein, 20, seconds));
    }
    return 0;
}
