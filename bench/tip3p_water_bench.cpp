// Times a box of waters typed from a PDB file as the force field's TIP3P (with its own stretch and
// bend) against the same atoms as the program's own water model (the test box's types), each run
// the way users start one, `tidewell -ct --protocol <protocol> <model>`, at a 9 Å cut-off: both
// should take the batched water walks and cost the same per step. The waters are OpenMM's
// equilibrated tip3p.pdb (895 waters in 30 Å), tiled n times along each axis. A step's cost is the
// difference between a long and a short run; each figure the least of the repeats, taken in turn.
// Usage: tip3p_water_bench [steps] [tiling] [repeats] (defaults 300, 2, 3).
#include "protocol_runs.h"
#include "water_boxes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char* const tip3p_pdb = "/usr/lib/python3/dist-packages/openmm/app/data/tip3p.pdb";

// The waters of the PDB file as a template of the test box's rows and types, with its cell edge.
bench::Template tip3p_template(const fs::path& test_box)
{
    bench::Template t = bench::read_template(test_box);
    const std::string rows[2] = {t.atoms[0], t.atoms[1]}; // an oxygen's row, then a hydrogen's
    t.atoms.clear();
    std::ifstream in(tip3p_pdb);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + tip3p_pdb);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CRYST1", 0) == 0)
            t.edge = std::stod(line.substr(6, 9));
        if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0)
            continue;
        const bool oxygen = line.substr(12, 4).find('O') != std::string::npos;
        std::istringstream row(rows[oxygen ? 0 : 1]);
        std::string id, element, x, y, z, q, type;
        row >> id >> element >> x >> y >> z >> q >> type;
        t.atoms.push_back("0 " + element + " " + line.substr(30, 8) + " " + line.substr(38, 8) + " " +
                          line.substr(46, 8) + " " + q + " " + type + " 0");
    }
    return t;
}

// The sites (oxygen, hydrogen, hydrogen of each water) as a PDB file with the cell.
void write_pdb(const std::vector<bench::Water_site>& sites, double edge, const fs::path& file)
{
    std::ofstream out(file);
    char text[100];
    std::snprintf(text, sizeof text, "CRYST1%9.3f%9.3f%9.3f  90.00  90.00  90.00 P 1           1\n", edge, edge, edge);
    out << text;
    static const char* const names[3] = {" O  ", " H1 ", " H2 "};
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const bench::Water_site& s = sites[i];
        std::snprintf(text, sizeof text, "ATOM  %5zu %s HOH A%4zu    %8.3f%8.3f%8.3f  1.00  0.00           %s\n",
                      (i + 1) % 100000, names[i % 3], (i / 3 + 1) % 10000, s.x, s.y, s.z, i % 3 ? "H" : "O");
        out << text;
    }
    out << "END\n";
}

void print_row(const char* what, int atoms, double seconds_per_step)
{
    std::printf("    %-34s %12.3e %10.3f", what, atoms / seconds_per_step, 1e3 * seconds_per_step);
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int tiling = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const int threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    try {
        const fs::path root = bench::build_root();
        const fs::path work = bench::work_folder("tip3p_bench");
        fs::create_directories(work / "home");
        const bench::Template t = tip3p_template(root / "data" / "Tests" / "Water_27.cxm");
        const fs::path own = work / "own_water.cxm", typed = work / "tip3p.pdb";
        const std::vector<bench::Water_site> sites = bench::write_tiled(t, tiling, own);
        write_pdb(sites, tiling * t.edge, typed);
        const int atoms = static_cast<int>(sites.size());
        const fs::path tidewell = bench::make_installation(root, work / "installation", 9.0);
        std::printf("TIP3P waters typed from a PDB file against the program's own water model on the same %d\n"
                    "atoms (OpenMM's tip3p.pdb tiled %d x %d x %d), protocol runs of %d steps at 9 Å; 1 thread\n"
                    "(processor time) and %d threads (wall clock), least of %d, in turn.\n",
                    atoms, tiling, tiling, tiling, steps, threads, repeats);
        std::printf("    %-34s %12s %10s\n", "", "atom-steps/s", "ms/step");
        for (int t_count : {1, threads}) {
            bench::Step_cost own_cost(steps), typed_cost(steps);
            for (int r = 0; r < repeats; ++r) {
                own_cost.add(bench::protocol_runs(tidewell, work, own, steps, t_count));
                typed_cost.add(bench::protocol_runs(tidewell, work, typed, steps, t_count));
            }
            const std::string suffix = t_count == 1 ? ", 1 thread" : ", " + std::to_string(t_count) + " threads";
            print_row(("own water model" + suffix).c_str(), atoms, own_cost.seconds_per_step());
            std::printf("\n");
            print_row(("TIP3P from the PDB file" + suffix).c_str(), atoms, typed_cost.seconds_per_step());
            std::printf("   %.2fx the own model's time\n", typed_cost.seconds_per_step() / own_cost.seconds_per_step());
        }
        bench::keep_or_remove(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
