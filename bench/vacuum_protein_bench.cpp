// Times proteins without a box (copies of crambin side by side, written by OpenMM's Modeller) the
// way users run them, the protocol run with the default cut-off (none: all pairs), next to
// OpenMM's CPU platform with NoCutoff on the same atoms, and both again with generalized Born
// (ours: the program's default method; OpenMM: GBSA-OBC). Ours takes the protocols' defaults
// (rRESPA 4 at 3 fs, thermostat), OpenMM velocity Verlet at 1 fs; the two are compared per step,
// with the largest resident size of our run. A step's cost is the difference between a long and a
// short run, so the start is left out.
// Usage: vacuum_protein_bench [--ours-alone] [steps of the largest model] [repeats] [copies...].
// With --ours-alone only our runs are timed (OpenMM's all-pairs step takes seconds at 20,000
// atoms): for the resident size of the largest models. Copies of 642 atoms each (2, 8 and 31 by
// default: 1,284, 5,136 and 19,902 atoms); a smaller model takes more steps, in the square of the
// atom ratio. Each repeat times the two programs in turn on one thread (processor time) and on all
// (wall clock); a step's cost takes the least short and the least long run of the repeats. The
// generalized-Born runs are the protocol run inside this program with the implicit solvent on
// (`vacuum_protein_bench --protocol-with-GB <protocol> <model>`), as the solvation panel sets it.
// With BENCH_KEEP set in the environment, the models and the private installation are kept.
#include "bench_start.h"
#include "bench_support.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "interactions/force_field_parts.h"
#include "interactions/main_interactions.h"
#include "protein_models.h"
#include "protocol_runs.h"
#include "runs/protocol_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// Our runs with generalized Born of 5 and 5 + steps steps, in child processes.
bench::Run_pair GB_runs(const bench::fs::path& work, const bench::fs::path& model, int steps, int threads,
                        double* peak_MB)
{
    const auto run = [&](int n) {
        return bench::run_child({bench::fs::read_symlink("/proc/self/exe").string(), "--protocol-with-GB",
                                 bench::write_protocol(work, n).string(), model.string()},
                                {"HOME=" + (work / "home").string(), "QT_QPA_PLATFORM=offscreen",
                                 "OMP_NUM_THREADS=" + std::to_string(threads)});
    };
    const bench::Child_run a = run(5), b = run(5 + steps);
    *peak_MB = b.peak_MB;
    return bench::run_pair(a, b, threads);
}

int protocol_with_GB(char* protocol, char* model)
{
    char program[] = "vacuum_protein_bench", mode[] = "-cs";
    char* arguments[] = {program, mode, nullptr};
    CX::Configurations configurations(2, arguments);
    CX::set_main_interaction_factory([](CX::Model* model) -> CX::Common_interactions* {
        auto* set = new CX::Solvation_interactions(model);
        set->solvation_settings.set_implicit_solvent(true, false);
        return set;
    });
    CX::Protocol_run(protocol, model).execute();
    CX::destroy_prototype_repository();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CX::start_up_to_runs();
    try {
        if (argc == 4 && std::strcmp(argv[1], "--protocol-with-GB") == 0)
            return protocol_with_GB(argv[2], argv[3]);
        const bool ours_alone = argc > 1 && std::strcmp(argv[1], "--ours-alone") == 0;
        if (ours_alone)
            --argc, ++argv;
        const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
        const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
        std::vector<int> copies;
        for (int i = 3; i < argc; ++i)
            copies.push_back(std::atoi(argv[i]));
        if (copies.empty())
            copies = {2, 8, 31};
        const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
        char program[] = "vacuum_protein_bench", mode[] = "-cs";
        char* arguments[] = {program, mode, nullptr};
        CX::Configurations configurations(2, arguments);
        const bench::fs::path root = bench::build_root();
        const bench::fs::path work = bench::work_folder("vacuum_bench");
        bench::fs::create_directories(work / "home");
        std::vector<std::string> names;
        for (int c : copies)
            names.push_back("vacuum" + std::to_string(c));
        bench::make_protein_systems(BENCH_SOURCE_DIR "/protein_systems.py", root / "data" / "Tests" / "1crn.pdb", work,
                                    names);
        const bench::fs::path tidewell = bench::make_installation(root, work / "installation", 0);
        std::printf("Proteins without a box: protocol runs (tidewell -ct --protocol, defaults: rRESPA 4 at 3 fs,\n"
                    "thermostat, all pairs) against OpenMM CPU (velocity Verlet at 1 fs, NoCutoff), then both with\n"
                    "generalized Born (OpenMM: GBSA-OBC); 1 thread (processor time) and %d threads (wall clock),\n"
                    "least of %d, in turn; our largest resident size.\n",
                    threads, repeats);
        std::printf("    %-30s %12s %10s   %s\n", "", "atom-steps/s", "ms/step", "ratio to OpenMM");
        const int largest = 642 * *std::max_element(copies.begin(), copies.end());
        for (const std::string& name : names) {
            const bench::fs::path model = work / (name + ".cxm");
            bench::write_native_model(work, name, root / "data", model);
            const int atoms = 642 * std::atoi(name.c_str() + 6);
            const double ratio = static_cast<double>(largest) / atoms;
            const int model_steps = std::max(5, static_cast<int>(steps * ratio * ratio));
            std::printf("%s: %d atoms, %d steps\n", name.c_str(), atoms, model_steps);
            for (const bool GB : {false, true}) {
                const auto ours_on = [&](int threads, double* peak) {
                    return GB ? GB_runs(work, model, model_steps, threads, peak)
                              : bench::protocol_runs(tidewell, work, model, model_steps, threads, peak);
                };
                const auto peer_on = [&](int threads) {
                    return ours_alone ? 0.0
                                      : bench::openmm_protein_seconds_per_step(work, name, GB, model_steps, threads);
                };
                bench::Side_by_side s(model_steps);
                double peak = 0, peak_all = 0;
                for (int r = 0; r < repeats; ++r) {
                    // In turn, in this order.
                    s.ours.add(ours_on(1, &peak));
                    s.peer.add_per_step(peer_on(1));
                    s.ours_all.add(ours_on(threads, &peak_all));
                    s.peer_all.add_per_step(peer_on(threads));
                }
                const auto megabytes = [](double MB) {
                    return "; " + std::to_string(static_cast<long>(MB + 0.5)) + " MB";
                };
                const char* ours = GB ? "generalized Born" : "all pairs";
                if (ours_alone) {
                    for (const auto& [what, seconds, MB] :
                         {std::tuple{", 1 thread", s.ours.seconds_per_step(), peak},
                          std::tuple{", all threads", s.ours_all.seconds_per_step(), peak_all}})
                        std::printf("    %-30s %12.3e %10.3f   %s\n", (ours + std::string(what)).c_str(),
                                    atoms / seconds, 1e3 * seconds, megabytes(MB).c_str() + 2);
                    continue;
                }
                bench::print_side_by_side(ours, "OpenMM CPU", atoms, s, megabytes(peak), megabytes(peak_all));
            }
        }
        bench::keep_or_remove(work);
        CX::destroy_prototype_repository();
    } catch (...) {
        return CX::report_failure();
    }
    return 0;
}
