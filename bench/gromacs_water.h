// GROMACS's inputs for the water boxes of the benchmarks: the waters as the program takes them from
// the tiled test box, whose oxygens carry the force field's water type (flexible TIP3P: the force
// field's harmonic O-H stretches and H-O-H bend, TIP3P charges and oxygen van der Waals), reaction
// field with a conducting boundary at the cut-off, no dispersion correction, v-rescale at 300 K;
// and the environment gmx runs in on this machine. Needs gmx on the path (Debian's package
// gromacs). Lengths in the program's Å unless said.
#pragma once

#include "energy_drift.h"
#include "protocol_runs.h"
#include "water_boxes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench
{

namespace fs = std::filesystem;

// What the run input asks beyond the model: the cut-off (Å), the step (ps), the constraints
// (GROMACS's word), steps, energies every so many steps (0: none; else a multiple of 100), the
// v-rescale thermostat, and Berendsen pressure coupling at 1 atm with the program's barostat's
// coupling time.
struct Gromacs_run_settings {
    double cutoff = 9.0;
    double step_ps = 0.001;
    std::string constraints = "none";
    long steps = 0;
    int energy_interval = 0;
    bool thermostat = true;
    bool pressure = false;
};

// The run input of GROMACS (topol.tpr) in the folder, from the topology, coordinates and settings
// written there.
inline void write_gromacs_input(const fs::path& folder, const std::vector<Water_site>& sites, double edge_A,
                                const Gromacs_run_settings& run = {})
{
    constexpr double kcal = 4.184; // kJ
    // The force field's HW-OW stretch K (r − r0)² and HW-OW-HW bend K (θ − θ0)² (AMBER94_bonds.xls
    // and AMBER94_angles.xls: kcal/(mol·Å²), Å, kcal/(mol·rad²), degrees), in GROMACS's ½ k x²
    // form and units (nm, kJ/mol).
    constexpr double K_OH = 553, r0_OH = 0.9572, K_HOH = 100, theta0_HOH = 104.52;
    std::ofstream top(folder / "topol.top");
    top << "[ defaults ]\n1 2 no 1.0 1.0\n\n[ atomtypes ]\n"
        << "OW 8 15.9994 0.0 A " << 2 * 1.7682 / std::pow(2.0, 1.0 / 6) / 10 << " " << 0.1521 * kcal << "\n"
        << "HW 1 1.008 0.0 A 0 0\n\n[ moleculetype ]\nSOL 2\n\n[ atoms ]\n"
        << "1 OW 1 SOL OW 1 " << sites[0].charge << " 15.9994\n"
        << "2 HW 1 SOL HW1 1 " << sites[1].charge << " 1.008\n"
        << "3 HW 1 SOL HW2 1 " << sites[2].charge << " 1.008\n\n"
        << "[ bonds ]\n"
        << "1 2 1 " << r0_OH / 10 << " " << 2 * K_OH * kcal * 100 << "\n"
        << "1 3 1 " << r0_OH / 10 << " " << 2 * K_OH * kcal * 100 << "\n\n"
        << "[ angles ]\n"
        << "2 1 3 1 " << theta0_HOH << " " << 2 * K_HOH * kcal << "\n\n"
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
    gro.close();
    top.close();
    std::ofstream mdp(folder / "grompp.mdp");
    mdp << "integrator = md\ndt = " << run.step_ps << "\nnsteps = " << run.steps
        << "\ncutoff-scheme = Verlet\npbc = xyz\n"
        << "coulombtype = Reaction-field\nepsilon-rf = 0\nrcoulomb = " << run.cutoff / 10
        << "\nvdwtype = Cut-off\nrvdw = " << run.cutoff / 10 << "\n"
        << "DispCorr = no\nconstraints = " << run.constraints << "\n"
        << (run.thermostat ? "tcoupl = v-rescale\ntc-grps = System\ntau-t = 0.1\nref-t = 300\n" : "tcoupl = no\n")
        << "gen-vel = yes\ngen-temp = 300\nnstcalcenergy = 100\nnstenergy = " << run.energy_interval
        << "\nnstlog = 0\ncomm-mode = None\n";
    if (run.pressure)
        mdp << "pcoupl = Berendsen\npcoupltype = isotropic\ntau-p = 2.0\nref-p = 1.01325\ncompressibility = 4.5e-5\n"
            << "nstpcouple = 10\n";
    mdp.close();
    // grompp warns against leaving the centre of mass free, as the program does, with pressure
    // coupling or without a thermostat; and against Berendsen, which is the program's barostat we
    // compare with.
    const int warnings = run.pressure ? 2 : run.thermostat ? 0 : 1;
    run_child({"gmx", "-quiet", "grompp", "-f", (folder / "grompp.mdp").string(), "-c", (folder / "conf.gro").string(),
               "-p", (folder / "topol.top").string(), "-o", (folder / "topol.tpr").string(), "-po",
               (folder / "mdout.mdp").string(), "-maxwarn", std::to_string(warnings)});
}

inline bool processor_has_rdtscp()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("flags", 0) == 0)
            return (line + " ").find(" rdtscp ") != std::string::npos;
    return true;
}

// The environment gmx runs in: where the processor lacks rdtscp and the user has not pointed
// LD_LIBRARY_PATH elsewhere, at a copy of GROMACS's library that does without it.
inline std::vector<std::string> gromacs_environment(const fs::path& work)
{
    if (processor_has_rdtscp() || std::getenv("LD_LIBRARY_PATH"))
        return {};
    const fs::path library = work / "gromacs_library";
    run_child({"/usr/bin/python3", GMX_WITHOUT_RDTSCP_SCRIPT, library.string()});
    std::printf("The processor lacks rdtscp: GROMACS runs on a copy of its library that reads rdtsc.\n");
    return {"LD_LIBRARY_PATH=" + library.string()};
}

// gmx mdrun on the run input of the folder, writing run.* there, with the threads given: the
// input's steps, or as many as given. The last frame is not written: making its molecules whole
// failed now and then on a water across the box's edge.
inline Child_run run_gromacs(const fs::path& folder, int threads, const std::vector<std::string>& env, long steps = -1)
{
    std::vector<std::string> settings = env;
    settings.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
    std::vector<std::string> arguments{"gmx",
                                       "-quiet",
                                       "mdrun",
                                       "-s",
                                       (folder / "topol.tpr").string(),
                                       "-deffnm",
                                       (folder / "run").string(),
                                       "-ntmpi",
                                       "1",
                                       "-ntomp",
                                       std::to_string(threads),
                                       "-pin",
                                       "off",
                                       "-nb",
                                       "cpu",
                                       "-noconfout"};
    if (steps >= 0)
        arguments.insert(arguments.end(), {"-nsteps", std::to_string(steps)});
    try {
        return run_child(arguments, settings);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + " (GROMACS's log: " + (folder / "run.log").string() +
                                 ", kept)");
    }
}

// GROMACS's runs of 5 and 5 + steps steps on the threads given.
inline Run_pair gromacs_runs(const fs::path& folder, int steps, int threads, const std::vector<std::string>& env)
{
    const Child_run a = run_gromacs(folder, threads, env, 5), b = run_gromacs(folder, threads, env, 5 + steps);
    return run_pair(a, b, threads);
}

// A term of the last run's energies (gmx energy's name of it, such as "Density") over time, as
// GROMACS writes it (ps and the term's unit).
inline Time_series gromacs_term(const fs::path& folder, const std::string& term, const std::vector<std::string>& env)
{
    // gmx energy asks which terms on its input.
    const fs::path answer = folder / "term.txt", table = folder / "term.xvg";
    std::ofstream(answer) << term << "\n";
    run_child({"gmx", "-quiet", "energy", "-f", (folder / "run.edr").string(), "-o", table.string()}, env, false,
              answer.string());
    return read_columns(table, '#');
}

} // namespace bench
