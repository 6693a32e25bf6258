// Times a protein in water the way users run it, `tidewell -ct --protocol <protocol> <model>`, next
// to OpenMM's CPU platform on the same atoms, cut-off (9 Å) and thread count: crambin in a 10 Å
// layer of water with 0.1 M NaCl (about 11,000 atoms) and that box tiled 2 x 2 x 1 (about 44,000
// atoms), both written by OpenMM's Modeller. Ours takes the protocols' defaults (rRESPA 4 at
// 3 fs, thermostat); OpenMM velocity Verlet at 1 fs with flexible TIP3P and AMBER96, reaction
// field; the two are compared per step. A step's cost is the difference between a long and a
// short run, so the start is left out.
// Usage: solvated_protein_bench [steps of the larger box] [repeats] [names]. Names: solvated,
// solvated4 (both by default). Each repeat times the two programs in turn; a step's cost takes the
// least short and the least long run of the repeats. One thread is timed by processor time, all
// threads by the wall clock.
// With BENCH_KEEP set in the environment, the models and the private installation are kept (to
// profile a run of them).
#include "bench_start.h"
#include "bench_support.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "protein_models.h"
#include "protocol_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    CX::start_up_to_runs();
    const int steps = argc > 1 ? std::atoi(argv[1]) : 300;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i)
        names.push_back(argv[i]);
    if (names.empty())
        names = {"solvated", "solvated4"};
    const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    char program[] = "solvated_protein_bench", mode[] = "-cs";
    char* arguments[] = {program, mode, nullptr};
    try {
        CX::Configurations configurations(2, arguments);
        const bench::fs::path root = bench::build_root();
        const bench::fs::path work = bench::work_folder("solvated_bench");
        bench::fs::create_directories(work / "home");
        bench::make_protein_systems(BENCH_SOURCE_DIR "/protein_systems.py", root / "data" / "Tests" / "1crn.pdb", work,
                                    names);
        const bench::fs::path tidewell = bench::make_installation(root, work / "installation", 9.0);
        std::printf("Protein in water: protocol runs (tidewell -ct --protocol, defaults: rRESPA 4 at 3 fs,\n"
                    "thermostat) against OpenMM CPU (velocity Verlet at 1 fs), same atoms, 9 Å cut-off;\n"
                    "1 thread (processor time) and %d threads (wall clock), least of %d, in turn.\n",
                    threads, repeats);
        std::printf("    %-30s %12s %10s   %s\n", "", "atom-steps/s", "ms/step", "ratio to OpenMM");
        std::vector<int> sizes;
        for (const std::string& name : names) {
            const bench::fs::path model = work / (name + ".cxm");
            bench::write_native_model(work, name, root / "data", model);
            int atoms = 0;
            {
                std::ifstream state(work / (name + "_state.xml"));
                std::string line;
                while (std::getline(state, line))
                    atoms += line.find("<Position ") != std::string::npos;
            }
            sizes.push_back(atoms);
        }
        const int largest = *std::max_element(sizes.begin(), sizes.end());
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::string& name = names[k];
            const int atoms = sizes[k];
            const int box_steps = steps * std::max(1, largest / atoms);
            const bench::fs::path model = work / (name + ".cxm");
            std::printf("%s: %d atoms, %d steps\n", name.c_str(), atoms, box_steps);
            bench::Side_by_side s(box_steps);
            for (int r = 0; r < repeats; ++r) {
                // In turn, in this order.
                s.ours.add(bench::protocol_runs(tidewell, work, model, box_steps, 1));
                s.peer.add_per_step(bench::openmm_protein_seconds_per_step(work, name, false, box_steps, 1));
                s.ours_all.add(bench::protocol_runs(tidewell, work, model, box_steps, threads));
                s.peer_all.add_per_step(bench::openmm_protein_seconds_per_step(work, name, false, box_steps, threads));
            }
            bench::print_side_by_side("protocol run", "OpenMM CPU", atoms, s);
        }
        bench::keep_or_remove(work);
        CX::destroy_prototype_repository();
    } catch (...) {
        return CX::report_failure();
    }
    return 0;
}
