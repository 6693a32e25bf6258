// Times water boxes tiled from the test data's Water_27.cxm the way users run them,
// `tidewell -ct --protocol`, next to GROMACS (`gmx mdrun`) on the same waters with the same
// flexible water model (the force field's TIP3P, which the program gives waters typed as it:
// harmonic O-H stretches and H-O-H bend, TIP3P charges and oxygen van der Waals), a 9 Å cut-off
// (reaction field in GROMACS), no dispersion correction, v-rescale. Ours takes the protocols' defaults (rRESPA 4 at
// 3 fs); GROMACS steps 1 fs with its own pair-list buffer. Both are compared per step and per atom.
// A step's cost is the difference between a long and a short run, so the starts are left out.
// Usage: gromacs_water_bench [steps of the largest box] [repeats] [tilings]. Tilings n give
// 81 n³ atoms (3: 2,187; 7: 27,783, the defaults). Each repeat times the two programs in turn on
// one thread (processor time) and on all (wall clock); a step's cost takes the least short and
// the least long run of the repeats.
// Needs gmx on the path (Debian's package gromacs). Debian's gmx stops at start on a processor
// without the rdtscp instruction (some virtual machines): there the bench runs it on the copy of
// its library that gmx_without_rdtscp.py writes into the work folder, unless LD_LIBRARY_PATH is
// set. With BENCH_KEEP set, the work folder (models, GROMACS's inputs and logs) is kept.
#include "gromacs_water.h"
#include "protocol_runs.h"
#include "water_boxes.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 300;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<int> tilings;
    for (int i = 3; i < argc; ++i)
        tilings.push_back(std::atoi(argv[i]));
    if (tilings.empty())
        tilings = {3, 7};
    const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    try {
        const fs::path root = bench::build_root();
        const fs::path work = bench::work_folder("gromacs_bench");
        fs::create_directories(work / "home");
        const bench::Template t = bench::read_template(root / "data" / "Tests" / "Water_27.cxm");
        const fs::path program = bench::make_installation(root, work / "installation", 9.0);
        const std::vector<std::string> gromacs_env = bench::gromacs_environment(work);
        const int largest = *std::max_element(tilings.begin(), tilings.end());
        std::printf("Water boxes: protocol runs (tidewell -ct --protocol, rRESPA 4 at 3 fs) against GROMACS\n"
                    "(gmx mdrun, 1 fs), same flexible waters, 9 Å cut-off, no dispersion correction, v-rescale;\n"
                    "1 thread (processor time) and %d threads (wall clock), least of %d, in turn.\n",
                    threads, repeats);
        std::printf("    %-30s %12s %10s   %s\n", "", "atom-steps/s", "ms/step", "ratio to GROMACS");
        for (int n : tilings) {
            const fs::path folder = work / ("water_" + std::to_string(n));
            fs::create_directories(folder);
            const fs::path model = folder / "water.cxm";
            const std::vector<bench::Water_site> sites = bench::write_tiled(t, n, model);
            bench::write_gromacs_input(folder, sites, n * t.edge);
            const int atoms = static_cast<int>(sites.size());
            const int box_steps = steps * std::max(1, largest * largest * largest / (n * n * n));
            std::printf("%d atoms, %d steps\n", atoms, box_steps);
            bench::Side_by_side s(box_steps);
            for (int r = 0; r < repeats; ++r) {
                // In turn, in this order.
                s.ours.add(bench::protocol_runs(program, work, model, box_steps, 1));
                s.peer.add(bench::gromacs_runs(folder, box_steps, 1, gromacs_env));
                s.ours_all.add(bench::protocol_runs(program, work, model, box_steps, threads));
                s.peer_all.add(bench::gromacs_runs(folder, box_steps, threads, gromacs_env));
            }
            bench::print_side_by_side("protocol run", "GROMACS", atoms, s);
        }
        bench::keep_or_remove(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gromacs_water_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
