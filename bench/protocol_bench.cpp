// Times a run the way users start one, `tidewell -ct --protocol <protocol> <model>`, on water boxes
// tiled from the test data's Water_27.cxm (648 to 27,783 atoms), at a 9 Å cut-off and at the
// default one (half the box edge), next to OpenMM's CPU platform on the same waters, cut-off and
// thread count. The program runs in a private copy of the installation whose force field has the
// cut-off; a step's cost is the difference between a long and a short run, so the start (reading,
// lists, monitors) is left out and reported apart. Smaller boxes take proportionally more steps,
// so that every long run outlasts the noise of a start.
// Usage: protocol_bench [steps of the largest box] [largest tiling] [repeats]. Each figure comes
// from the least short and the least long run of the repeats (1 by default), which time the two
// programs in turn, as a loaded machine's speed drifts between minutes. The smaller boxes' steps
// scale from the largest box asked: for the 648-atom box alone, `protocol_bench 2600 2 3`. Run it
// from an optimised build; the program's processor time is that of the child process.
// TIDEWELL_KERNEL_LANES=4 in the environment times the program with its four-lane (AVX2) kernels,
// as on a processor without AVX-512.
#include "openmm_water.h"
#include "protocol_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr double step_ps = 0.003; // the protocols' default step

void print_row(const char* what, int atoms, double seconds_per_step)
{
    std::printf("    %-26s %12.3e %10.3f", what, atoms / seconds_per_step, step_ps * 1e-3 * 86400 / seconds_per_step);
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 60;
    const int largest = argc > 2 ? std::atoi(argv[2]) : 7;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    try {
        const fs::path root = bench::build_root();
        const fs::path work = bench::work_folder("protocol_bench");
        fs::create_directories(work / "home");
        const bench::Template t = bench::read_template(root / "data" / "Tests" / "Water_27.cxm");
        const fs::path short_run = bench::write_protocol(work, 5);
        const int largest_atoms = static_cast<int>(t.atoms.size()) * largest * largest * largest;
        std::printf(
            "Protocol runs (tidewell -ct --protocol, defaults: rRESPA 4, thermostat) against OpenMM CPU\n"
            "(velocity Verlet); per step = (run of 5 + s steps - run of 5) / s, s = %d x (%d atoms / the\n"
            "box's atoms); ns/day at %.0f fs for both.\n"
            "Both are timed on 1 thread (processor time) and on %d (wall clock; ours through OMP_NUM_THREADS);\n"
            "each figure is the least of %d.\n",
            steps, largest_atoms, step_ps * 1000, threads, repeats);
        std::printf("    %-26s %12s %10s   %s\n", "", "atom-steps/s", "ns/day", "ratio to OpenMM");
        for (double cutoff : {9.0, 0.0}) {
            const fs::path program = bench::make_installation(root, work / (cutoff > 0 ? "cut" : "default"), cutoff);
            std::vector<int> tilings;
            for (int n : {2, 3, 4})
                if (n <= largest)
                    tilings.push_back(n);
            if (largest > 4)
                tilings.push_back(largest);
            for (int n : tilings) {
                const fs::path model = work / ("water_" + std::to_string(n) + ".cxm");
                const std::vector<bench::Water_site> sites = bench::write_tiled(t, n, model);
                const int atoms = static_cast<int>(sites.size());
                const int box_steps = steps * std::max(1, largest_atoms / atoms);
                const fs::path long_run = bench::write_protocol(work, 5 + box_steps);
                const double edge = n * t.edge, Rc = cutoff > 0 ? std::min(cutoff, edge / 2) : edge / 2;
                std::printf("%d atoms, cut-off %.2f Å%s\n", atoms, Rc, cutoff > 0 ? "" : " (default: half the box)");
                // A step's cost on some threads, processor time on one and wall time on more.
                const auto ours_on = [&](int on) {
                    return bench::run_pair(bench::run_protocol(program, short_run, model, work / "home", on),
                                           bench::run_protocol(program, long_run, model, work / "home", on), on);
                };
                // OpenMM refuses a cut-off of half the box, which its single-precision box may round below.
                const double peer_Rc = std::min(Rc, edge / 2 * (1 - 1e-6));
                const auto openmm_on = [&](int on) {
                    return bench::openmm_seconds_per_step(sites, edge, peer_Rc, 0.001, box_steps, on);
                };
                // Each repeat times both programs one after the other, so that a change of the
                // machine's speed between minutes falls on both alike.
                bench::Side_by_side s(box_steps);
                for (int r = 0; r < repeats; ++r) {
                    s.ours.add(ours_on(1));
                    s.peer.add_per_step(openmm_on(1));
                    s.ours_all.add(ours_on(threads));
                    s.peer_all.add_per_step(openmm_on(threads));
                }
                const double ours = s.ours.seconds_per_step(), ours_wall = s.ours_all.seconds_per_step();
                const double openmm_one = s.peer.seconds_per_step(), openmm_all = s.peer_all.seconds_per_step();
                print_row("protocol run, 1 thread", atoms, ours);
                std::printf("   %.2fx one thread, %.2fx (wall) all threads; start %.2f s\n", openmm_one / ours,
                            openmm_all / ours_wall, s.ours.start());
                print_row("protocol run, all threads", atoms, ours_wall);
                std::printf("   %.2fx one thread\n", ours / ours_wall);
                print_row("OpenMM CPU, 1 thread", atoms, openmm_one);
                std::printf("\n");
                print_row("OpenMM CPU, all threads", atoms, openmm_all);
                std::printf("   %.2fx one thread\n", openmm_one / openmm_all);
            }
        }
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "protocol_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
