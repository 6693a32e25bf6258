// Runs of the program the way users start them, `tidewell -ct --protocol <protocol> <model>`,
// timed from outside: a private copy of the installation (its force field given a cut-off), a
// protocol of some steps, and a run's processor time, wall time and largest resident size.
#pragma once

#include "child_runs.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace bench
{

namespace fs = std::filesystem;

// A private installation: the program and the data, the force field given the cut-off (Å; 0 keeps
// the default).
inline fs::path make_installation(const fs::path& root, const fs::path& into, double cutoff)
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

// A protocol of random velocities at 300 K and the steps of the default method.
inline fs::path write_protocol(const fs::path& folder, int steps)
{
    const fs::path file = folder / ("protocol_" + std::to_string(steps) + ".txt");
    std::ofstream(file) << "Initial_conditions 300K - start from random velocities\n"
                        << "Equilibration MD " << steps << "steps 300K -\n";
    return file;
}

// The program run on the protocol and the model, with a home of its own and the threads given.
inline Child_run run_protocol(const fs::path& program, const fs::path& protocol, const fs::path& model,
                              const fs::path& home, int threads)
{
    return run_child({program.string(), "-ct", "--protocol", protocol.string(), model.string()},
                     {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
                      "QT_QPA_PLATFORM=offscreen", "OMP_NUM_THREADS=" + std::to_string(threads)});
}

// A step's cost on the threads given, from a run of 5 steps and one of 5 + steps: processor time
// on one thread, the wall clock on more. The long run's largest resident size goes to peak_MB.
inline double protocol_seconds_per_step(const fs::path& program, const fs::path& work, const fs::path& model, int steps,
                                        int threads, double* peak_MB = nullptr)
{
    const Child_run a = run_protocol(program, write_protocol(work, 5), model, work / "home", threads);
    const Child_run b = run_protocol(program, write_protocol(work, 5 + steps), model, work / "home", threads);
    if (peak_MB)
        *peak_MB = b.peak_MB;
    return threads == 1 ? (b.processor - a.processor) / steps : (b.wall - a.wall) / steps;
}

} // namespace bench
