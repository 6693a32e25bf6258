// The density of the program's water at 300 K and 1 atm under the Berendsen barostat, run as users
// run it (`tidewell -ct --protocol`: random velocities, then an equilibration at the protocols'
// defaults, rRESPA 4 at 3 fs), beside GROMACS (`gmx mdrun`, 1 fs, Berendsen at 1 atm, v-rescale) on
// the same waters, model and cut-off (gromacs_water.h); both densities are averages over the second
// half of the run, in g/cm³, with their ratio.
// Usage: water_density_bench [picoseconds] [tiling] [cut-offs in Å]. The tiling n gives 81 n³ atoms
// (4, the default: 1,728 waters); a cut-off of 0 is the program's default, half the box edge, which
// GROMACS takes as the largest its buffered lists allow in the box (printed). Defaults: 40 ps, 9 Å
// and 0. With BENCH_KEEP set, the work folder (models, inputs, tables and logs) is kept.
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

namespace
{

// The mean of the values whose time (or step) is at least from.
double mean_from(const bench::Time_series& table, double from)
{
    double sum = 0;
    long count = 0;
    for (std::size_t i = 0; i < table.t.size(); ++i)
        if (table.t[i] >= from)
            sum += table.value[i], ++count;
    if (count == 0)
        throw std::runtime_error("no rows past " + std::to_string(from));
    return sum / count;
}

// Our density: the protocol run's density table (step, value, ...) over the second half of its
// steps, in g/cm³.
double our_density(const fs::path& program, const fs::path& work, const fs::path& model, double picoseconds,
                   int threads)
{
    const fs::path home = work / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path protocol = work / "density_protocol.txt";
    std::ofstream(protocol) << "Initial_conditions 300K 1atm start from random velocities\n"
                            << "Equilibration MD " << picoseconds << "ps 300K 1atm Berendsen\n";
    bench::run_protocol(program, protocol, model, home, threads);
    const bench::Time_series table = bench::read_columns(bench::report_table(home, "dyn_Density.xls"), '#');
    return mean_from(table, table.t.back() / 2);
}

// GROMACS's density over the second half of its run, in g/cm³.
double gromacs_density(const fs::path& folder, const std::vector<bench::Water_site>& sites, double edge, double cutoff,
                       double picoseconds, int threads, const std::vector<std::string>& env)
{
    bench::Gromacs_run_settings settings;
    settings.cutoff = cutoff;
    settings.steps = std::lround(picoseconds * 1000);
    settings.energy_interval = 100;
    settings.pressure = true;
    bench::write_gromacs_input(folder, sites, edge, settings);
    bench::run_gromacs(folder, threads, env);
    return mean_from(bench::gromacs_term(folder, "Density", env), picoseconds / 2) / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    const double picoseconds = argc > 1 ? std::atof(argv[1]) : 40;
    const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    std::vector<double> cutoffs;
    for (int i = 3; i < argc; ++i)
        cutoffs.push_back(std::atof(argv[i]));
    if (cutoffs.empty())
        cutoffs = {9.0, 0.0};
    const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    try {
        const fs::path root = bench::build_root();
        const fs::path work = bench::work_folder("density_bench");
        fs::create_directories(work);
        const bench::Template t = bench::read_template(root / "data" / "Tests" / "Water_27.cxm");
        const std::vector<std::string> gromacs_env = bench::gromacs_environment(work);
        const fs::path model = work / "water.cxm";
        const std::vector<bench::Water_site> sites = bench::write_tiled(t, n, model);
        const double edge = n * t.edge;
        constexpr double grams_per_cubic_centimetre = 1.66053907; // amu/Å³
        const double start = sites.size() / 3 * 18.0154 / (edge * edge * edge) * grams_per_cubic_centimetre;
        std::printf("Water at 300 K and 1 atm under Berendsen, %zu waters, %g ps from %.4f g/cm³, %d threads:\n"
                    "ours (protocol run, rRESPA 4 at 3 fs) and GROMACS (1 fs), means over the second half.\n",
                    sites.size() / 3, picoseconds, start, threads);
        std::printf("    %-22s %12s %12s %8s\n", "cut-off", "ours g/cm³", "GROMACS", "ratio");
        for (double cutoff : cutoffs) {
            const fs::path folder = work / ("cutoff_" + std::to_string(static_cast<int>(cutoff * 10)));
            fs::create_directories(folder);
            const fs::path program = bench::make_installation(root, folder / "installation", cutoff);
            const double ours = our_density(program, folder, model, picoseconds, threads);
            // Half the edge less GROMACS's list buffer and the shrinking of the box.
            const double peer_cutoff = cutoff > 0 ? cutoff : std::floor(edge / 2 * 0.93 * 10) / 10;
            const double theirs = gromacs_density(folder, sites, edge, peer_cutoff, picoseconds, threads, gromacs_env);
            char label[64];
            if (cutoff > 0)
                std::snprintf(label, sizeof label, "%.1f Å", cutoff);
            else
                std::snprintf(label, sizeof label, "half box (GROMACS %.1f Å)", peer_cutoff);
            std::printf("    %-22s %12.4f %12.4f %8.4f\n", label, ours, theirs, ours / theirs);
        }
        bench::keep_or_remove(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "water_density_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
