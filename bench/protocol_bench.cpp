// Times a run the way users start one, `tidewell -ct --protocol <protocol> <model>`, on water boxes
// tiled from the test data's Water_27.cxm (648 to 27,783 atoms), at a 9 Å cut-off and at the
// default one (half the box edge), next to OpenMM's CPU platform on the same waters, cut-off and
// thread count. The program runs in a private copy of the installation whose force field has the
// cut-off; a step's cost is the difference between a long and a short run, so the start (reading,
// lists, monitors) is left out and reported apart. Smaller boxes take proportionally more steps,
// so that every long run outlasts the noise of a start.
// Usage: protocol_bench [steps of the largest box] [largest tiling] [repeats]. Each figure is the
// least of the repeats (1 by default), which time the two programs in turn, as a loaded machine's
// speed drifts between minutes. The smaller boxes' steps scale from the largest box asked: for the
// 648-atom box alone, `protocol_bench 2600 2 3`. Run it from an optimised build; the program's
// processor time is that of the child process. TIDEWELL_KERNEL_LANES=4 in the environment times
// the program with its four-lane (AVX2) kernels, as on a processor without AVX-512.
#include "openmm_water.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

constexpr double step_ps = 0.003; // the protocols' default step

// The rows of the test box: the header up to the atom table, the atom rows, and the box edge.
struct Template {
    std::vector<std::string> header; // from the MM types table to the atom table's column names
    std::vector<std::string> atoms;
    double edge = 0;
};

Template read_template(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    Template t;
    std::string line;
    bool in_types = false, in_atoms = false;
    int column_lines = 0;
    while (std::getline(in, line)) {
        if (line.rfind("@Box", 0) == 0)
            t.edge = std::stod(line.substr(4));
        if (line.rfind("@Table MM_types", 0) == 0) {
            in_types = true;
            continue;
        }
        if (line.rfind("@Table Atoms", 0) == 0) {
            in_types = false, in_atoms = true;
            continue;
        }
        if (in_types && !line.empty())
            t.header.push_back(line);
        if (in_atoms) {
            if (line.empty())
                break;
            if (column_lines++ < 2)
                t.header.push_back(line);
            else
                t.atoms.push_back(line);
        }
    }
    return t;
}

// The box tiled n times along each axis, written as a native model file; the sites for OpenMM.
std::vector<bench::Water_site> write_tiled(const Template& t, int n, const fs::path& file)
{
    std::ostringstream atoms, bonds;
    std::vector<bench::Water_site> sites;
    const int per_copy = static_cast<int>(t.atoms.size());
    const double shift = (n - 1) * t.edge / 2;
    for (int copy = 0; copy < n * n * n; ++copy)
        for (int a = 0; a < per_copy; ++a) {
            std::istringstream row(t.atoms[a]);
            std::string id, element, type, molecule;
            double x, y, z, q;
            row >> id >> element >> x >> y >> z >> q >> type >> molecule;
            x += t.edge * (copy % n) - shift, y += t.edge * (copy / n % n) - shift,
                z += t.edge * (copy / (n * n)) - shift;
            const int index = copy * per_copy + a;
            char text[160];
            std::snprintf(text, sizeof text,
                          "%-6d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %6d   -  0.0000    -      -        -      -\n",
                          index, element.c_str(), x, y, z, q, type.c_str(), index / 3);
            atoms << text;
            sites.push_back({x, y, z, q});
            if (a % 3 == 0)
                bonds << index << " " << index + 1 << " s - - \n" << index << " " << index + 2 << " s - - \n";
        }
    std::ofstream out(file);
    const double edge = n * t.edge;
    out.precision(10);
    out << "# Corvex format (*.cxm).\n\n@Comment_line tiled water box\n\n@Box " << edge << " " << edge << " " << edge
        << "\n\n@Table MM_types\n";
    for (std::size_t k = 0; k + 2 < t.header.size(); ++k)
        out << t.header[k] << "\n";
    out << "\n@Table Atoms " << sites.size() << "\n"
        << t.header[t.header.size() - 2] << "\n"
        << t.header.back() << "\n"
        << atoms.str() << "\n@Table Bonds " << 2 * sites.size() / 3
        << "\nstr  str  str   double   double   str\nID1  ID2 Order R-eqv    Force    Comment\n"
        << bonds.str() << "\n@End\n";
    return sites;
}

// A private installation: the program and the data, the force field given the cut-off (Å; 0 keeps
// the default).
fs::path make_installation(const fs::path& root, const fs::path& into, double cutoff)
{
    fs::create_directories(into / "bin");
    fs::copy_file(root / "bin" / "tidewell", into / "bin" / "tidewell", fs::copy_options::overwrite_existing);
    fs::copy(root / "data", into / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (cutoff > 0) {
        std::ofstream ff(into / "data" / "ForceField" / "AMBER94.ff", std::ios::app);
        ff << "Rough_hydrophobic\t" << cutoff << " 0 0 0\tcut-off of the non-bonded terms\n";
    }
    return into / "bin" / "tidewell";
}

struct Timing {
    double processor = 0, wall = 0;
};

// Runs the program on the protocol and the model, its output dropped, with a home of its own and
// the threads given.
Timing run_protocol(const fs::path& program, const fs::path& protocol, const fs::path& model, const fs::path& home,
                    int threads)
{
    rusage before, after;
    getrusage(RUSAGE_CHILDREN, &before);
    const double wall = bench::wall_seconds();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string home_variable = "HOME=" + home.string();
    std::vector<std::string> env{home_variable, "QT_QPA_PLATFORM=offscreen",
                                 "OMP_NUM_THREADS=" + std::to_string(threads)};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("HOME=", 0) != 0 && std::string(*e).rfind("OMP_NUM_THREADS=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string p = program.string(), a = protocol.string(), m = model.string();
    char ct[] = "-ct", sw[] = "--protocol";
    char* argv[] = {p.data(), ct, sw, a.data(), m.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, p.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        throw std::runtime_error("cannot start " + p);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the protocol run failed on " + m);
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return {seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime),
            bench::wall_seconds() - wall};
}

fs::path write_protocol(const fs::path& folder, int steps)
{
    const fs::path file = folder / ("protocol_" + std::to_string(steps) + ".txt");
    std::ofstream(file) << "Initial_conditions 300K - start from random velocities\n"
                        << "Equilibration MD " << steps << "steps 300K -\n";
    return file;
}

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
        const fs::path root = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        const fs::path work = fs::temp_directory_path() / ("tidewell_protocol_bench_" + std::to_string(getpid()));
        fs::create_directories(work / "home");
        const Template t = read_template(root / "data" / "Tests" / "Water_27.cxm");
        const fs::path short_run = write_protocol(work, 5);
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
            const fs::path program = make_installation(root, work / (cutoff > 0 ? "cut" : "default"), cutoff);
            std::vector<int> tilings;
            for (int n : {2, 3, 4})
                if (n <= largest)
                    tilings.push_back(n);
            if (largest > 4)
                tilings.push_back(largest);
            for (int n : tilings) {
                const fs::path model = work / ("water_" + std::to_string(n) + ".cxm");
                const std::vector<bench::Water_site> sites = write_tiled(t, n, model);
                const int atoms = static_cast<int>(sites.size());
                const int box_steps = steps * std::max(1, largest_atoms / atoms);
                const fs::path long_run = write_protocol(work, 5 + box_steps);
                const double edge = n * t.edge, Rc = cutoff > 0 ? std::min(cutoff, edge / 2) : edge / 2;
                std::printf("%d atoms, cut-off %.2f Å%s\n", atoms, Rc, cutoff > 0 ? "" : " (default: half the box)");
                // A step's cost on some threads, processor time on one and wall time on more; on
                // one, also the least start (the short run less its steps).
                double start = std::numeric_limits<double>::max();
                const auto ours_on = [&](int on) {
                    const Timing a = run_protocol(program, short_run, model, work / "home", on);
                    const Timing b = run_protocol(program, long_run, model, work / "home", on);
                    const double per_step =
                        on == 1 ? (b.processor - a.processor) / box_steps : (b.wall - a.wall) / box_steps;
                    if (on == 1)
                        start = std::min(start, a.processor - 5 * per_step);
                    return per_step;
                };
                // OpenMM refuses a cut-off of half the box, which its single-precision box may round below.
                const double peer_Rc = std::min(Rc, edge / 2 * (1 - 1e-6));
                const auto openmm_on = [&](int on) {
                    return bench::openmm_seconds_per_step(sites, edge, peer_Rc, 0.001, box_steps, on);
                };
                // Each repeat times both programs one after the other, so that a change of the
                // machine's speed between minutes falls on both alike.
                double ours = std::numeric_limits<double>::max(), ours_wall = ours, openmm_one = ours,
                       openmm_all = ours;
                for (int r = 0; r < repeats; ++r) {
                    ours = std::min(ours, ours_on(1));
                    openmm_one = std::min(openmm_one, openmm_on(1));
                    ours_wall = std::min(ours_wall, ours_on(threads));
                    openmm_all = std::min(openmm_all, openmm_on(threads));
                }
                print_row("protocol run, 1 thread", atoms, ours);
                std::printf("   %.2fx one thread, %.2fx (wall) all threads; start %.2f s\n", openmm_one / ours,
                            openmm_all / ours_wall, start);
                print_row("protocol run, all threads", atoms, ours_wall);
                std::printf("\n");
                print_row("OpenMM CPU, 1 thread", atoms, openmm_one);
                std::printf("\n");
                print_row("OpenMM CPU, all threads", atoms, openmm_all);
                std::printf("\n");
            }
        }
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "protocol_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
