// Times water boxes tiled from the test data's Water_27.cxm the way users run them,
// `tidewell -ct --protocol`, next to GROMACS (`gmx mdrun`) on the same waters with the same
// flexible water model (the program's default: Morse O-H stretches, a harmonic H-H stretch and
// the two coupling terms, which GROMACS has as Morse bonds, a harmonic bond, cross_bond_bond and
// cross_bond_angle), TIP3P charges and oxygen van der Waals, a 9 Å cut-off (reaction field in
// GROMACS), no dispersion correction, v-rescale. Ours takes the protocols' defaults (rRESPA 4 at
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

namespace
{

constexpr double kcal = 4.184; // kJ

// The program's default flexible water (its interaction set's constructor), in GROMACS's units
// (nm, kJ/mol): O-H and H-H references, Morse steepness and the force constants a, b, c, d given
// there in kJ/(mol·Å²).
constexpr double ReqvOH = 0.1, ReqvHH = 0.1633, rho = 25.66; // nm, nm, 1/nm
constexpr double a = 5619.12, b = 1374.82, c = -884.63, d = 467.31;

void write_files(const fs::path& folder, const std::vector<bench::Water_site>& sites, double edge_A)
{
    const double D = a / (2 * (rho / 10) * (rho / 10)); // kJ/mol, a/(2 ρ²) with ρ in 1/Å
    std::ofstream top(folder / "topol.top");
    top << "[ defaults ]\n1 2 no 1.0 1.0\n\n[ atomtypes ]\n"
        << "OW 8 15.9994 0.0 A " << 2 * 1.7682 / std::pow(2.0, 1.0 / 6) / 10 << " " << 0.1521 * kcal << "\n"
        << "HW 1 1.008 0.0 A 0 0\n\n[ moleculetype ]\nSOL 2\n\n[ atoms ]\n"
        << "1 OW 1 SOL OW 1 " << sites[0].charge << " 15.9994\n"
        << "2 HW 1 SOL HW1 1 " << sites[1].charge << " 1.008\n"
        << "3 HW 1 SOL HW2 1 " << sites[2].charge << " 1.008\n\n"
        << "[ bonds ]\n"
        << "1 2 3 " << ReqvOH << " " << D << " " << rho << "\n"
        << "1 3 3 " << ReqvOH << " " << D << " " << rho << "\n"
        << "2 3 1 " << ReqvHH << " " << 100 * b << "\n\n"
        << "[ angles ]\n"
        << "2 1 3 3 " << ReqvOH << " " << ReqvOH << " " << 100 * d << "\n"
        << "2 1 3 4 " << ReqvOH << " " << ReqvOH << " " << ReqvHH << " " << 100 * c << "\n\n"
        << "[ system ]\nwater\n\n[ molecules ]\nSOL " << sites.size() / 3 << "\n";
    std::ofstream gro(folder / "conf.gro");
    gro << "water\n" << sites.size() << "\n";
    const double shift = edge_A / 2;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        char line[80];
        const char* name = i % 3 == 0 ? "OW" : i % 3 == 1 ? "HW1" : "HW2";
        std::snprintf(line, sizeof line, "%5d%-5s%5s%5d%8.3f%8.3f%8.3f\n", static_cast<int>(i / 3 + 1) % 100000, "SOL",
                      name, static_cast<int>(i + 1) % 100000, (sites[i].x + shift) / 10, (sites[i].y + shift) / 10,
                      (sites[i].z + shift) / 10);
        gro << line;
    }
    gro << edge_A / 10 << " " << edge_A / 10 << " " << edge_A / 10 << "\n";
    std::ofstream(folder / "grompp.mdp")
        << "integrator = md\ndt = 0.001\nnsteps = 0\ncutoff-scheme = Verlet\npbc = xyz\n"
        << "coulombtype = Reaction-field\nepsilon-rf = 0\nrcoulomb = 0.9\nvdwtype = Cut-off\nrvdw = 0.9\n"
        << "DispCorr = no\nconstraints = none\ntcoupl = v-rescale\ntc-grps = System\ntau-t = 0.1\nref-t = 300\n"
        << "gen-vel = yes\ngen-temp = 300\nnstcalcenergy = 100\nnstenergy = 0\nnstlog = 0\ncomm-mode = None\n";
}

// The run input of GROMACS from the files written.
void write_topology(const fs::path& folder, const std::vector<bench::Water_site>& sites, double edge_A)
{
    write_files(folder, sites, edge_A);
    bench::run_child({"gmx", "-quiet", "grompp", "-f", (folder / "grompp.mdp").string(), "-c",
                      (folder / "conf.gro").string(), "-p", (folder / "topol.top").string(), "-o",
                      (folder / "topol.tpr").string(), "-po", (folder / "mdout.mdp").string()});
}

bool processor_has_rdtscp()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("flags", 0) == 0)
            return (line + " ").find(" rdtscp ") != std::string::npos;
    return true;
}

// The environment gmx runs in: where the processor lacks rdtscp and the user has not pointed
// LD_LIBRARY_PATH elsewhere, at a copy of GROMACS's library that does without it.
std::vector<std::string> gromacs_environment(const fs::path& work)
{
    if (processor_has_rdtscp() || std::getenv("LD_LIBRARY_PATH"))
        return {};
    const fs::path library = work / "gromacs_library";
    bench::run_child({"/usr/bin/python3", GMX_WITHOUT_RDTSCP_SCRIPT, library.string()});
    std::printf("The processor lacks rdtscp: GROMACS runs on a copy of its library that reads rdtsc.\n");
    return {"LD_LIBRARY_PATH=" + library.string()};
}

// GROMACS's runs of 5 and 5 + steps steps on the threads given. The last frame is not
// written: making its molecules whole failed now and then on a water across the box's edge.
bench::Run_pair gromacs_runs(const fs::path& folder, int steps, int threads, const std::vector<std::string>& env)
{
    const auto run = [&](int n) {
        std::vector<std::string> settings = env;
        settings.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
        try {
            return bench::run_child({"gmx", "-quiet", "mdrun", "-s", (folder / "topol.tpr").string(), "-deffnm",
                                     (folder / "run").string(), "-nsteps", std::to_string(n), "-ntmpi", "1", "-ntomp",
                                     std::to_string(threads), "-pin", "off", "-nb", "cpu", "-noconfout"},
                                    settings);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string(e.what()) + " (GROMACS's log: " + (folder / "run.log").string() +
                                     ", kept)");
        }
    };
    const bench::Child_run a = run(5), b = run(5 + steps);
    return bench::run_pair(a, b, threads);
}

} // namespace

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
        const fs::path root = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        const fs::path work = fs::temp_directory_path() / ("tidewell_gromacs_bench_" + std::to_string(getpid()));
        fs::create_directories(work / "home");
        const bench::Template t = bench::read_template(root / "data" / "Tests" / "Water_27.cxm");
        const fs::path program = bench::make_installation(root, work / "installation", 9.0);
        const std::vector<std::string> gromacs_env = gromacs_environment(work);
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
            write_topology(folder, sites, n * t.edge);
            const int atoms = static_cast<int>(sites.size());
            const int box_steps = steps * std::max(1, largest * largest * largest / (n * n * n));
            std::printf("%d atoms, %d steps\n", atoms, box_steps);
            bench::Side_by_side s(box_steps);
            for (int r = 0; r < repeats; ++r) {
                // In turn, in this order.
                s.ours.add(bench::protocol_runs(program, work, model, box_steps, 1));
                s.peer.add(gromacs_runs(folder, box_steps, 1, gromacs_env));
                s.ours_all.add(bench::protocol_runs(program, work, model, box_steps, threads));
                s.peer_all.add(gromacs_runs(folder, box_steps, threads, gromacs_env));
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
