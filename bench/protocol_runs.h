// Runs of the program the way users start them, `tidewell -ct --protocol <protocol> <model>`,
// timed from outside: a private copy of the installation (its force field given a cut-off), a
// protocol of some steps, and a run's processor time, wall time and largest resident size.
#pragma once

#include "child_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace bench
{

namespace fs = std::filesystem;

// The build's root, the folder above bin/: it holds data/ too.
inline fs::path build_root() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// A work folder of this run's own in the temporary folder: tidewell_<name>_<process id>.
inline fs::path work_folder(const std::string& name)
{
    return fs::temp_directory_path() / ("tidewell_" + name + "_" + std::to_string(getpid()));
}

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

// A protocol of random velocities at 300 K and a run of the default method of the length given (a
// length word such as "20ps"), with its thermostat at 300 K or without a thermostat. The program
// draws velocities from a generator of fixed seed: with draws > 1 the protocol draws that many times
// and runs from the last, so that runs of different draws start from different velocities.
inline fs::path write_protocol(const fs::path& folder, const std::string& length, bool thermostat = true, int draws = 1)
{
    const fs::path file = folder / ("protocol_" + length + (thermostat ? "" : "_without_thermostat") +
                                    (draws > 1 ? "_draw_" + std::to_string(draws) : "") + ".txt");
    std::ofstream out(file);
    for (int k = 0; k < draws; ++k)
        out << "Initial_conditions 300K - start from random velocities\n";
    out << "Equilibration MD " << length << " " << (thermostat ? "300K" : "-") << " -\n";
    return file;
}

inline fs::path write_protocol(const fs::path& folder, int steps, bool thermostat = true)
{
    return write_protocol(folder, std::to_string(steps) + "steps", thermostat);
}

// The program run on the protocol and the model, with a home of its own and the threads given;
// what it prints goes to the file named by output, when one is.
inline Child_run run_protocol(const fs::path& program, const fs::path& protocol, const fs::path& model,
                              const fs::path& home, int threads, const fs::path& output = {})
{
    return run_child({program.string(), "-ct", "--protocol", protocol.string(), model.string()},
                     {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
                      "QT_QPA_PLATFORM=offscreen", "OMP_NUM_THREADS=" + std::to_string(threads)},
                     false, "", output.string());
}

// The monitor table of that name that the last protocol run with the home wrote.
inline fs::path report_table(const fs::path& home, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == name)
            return entry.path();
    throw std::runtime_error("the protocol run wrote no " + name + " under " + home.string());
}

// What a pair of runs of the same model took, one of 5 steps and one of 5 + steps: processor time
// on one thread, the wall clock on more.
struct Run_pair {
    double short_seconds = 0, long_seconds = 0;
};

inline Run_pair run_pair(const Child_run& short_run, const Child_run& long_run, int threads)
{
    return threads == 1 ? Run_pair{short_run.processor, long_run.processor} : Run_pair{short_run.wall, long_run.wall};
}

// A step's cost over repeated pairs of runs: the least short run and the least long run are kept
// apart, since the least of the differences pairs a slow start with a fast run (a step that takes
// less time than the spread of starts came out several times too fast). A figure timed inside the
// peer's loop counts as a long run without a start.
class Step_cost
{
public:
    explicit Step_cost(int steps) : steps_(steps) {}

    void add(const Run_pair& runs)
    {
        least_short_ = std::min(least_short_, runs.short_seconds);
        least_long_ = std::min(least_long_, runs.long_seconds);
    }
    void add_per_step(double seconds) { add({0, seconds * steps_}); }

    double seconds_per_step() const { return (least_long_ - least_short_) / steps_; }
    // The least short run less its 5 steps: the start.
    double start() const { return least_short_ - 5 * seconds_per_step(); }

private:
    int steps_;
    double least_short_ = std::numeric_limits<double>::max(), least_long_ = least_short_;
};

// Our protocol runs of 5 and 5 + steps steps on the threads given, with the thermostat or
// without. The long run's largest resident size goes to peak_MB.
inline Run_pair protocol_runs(const fs::path& program, const fs::path& work, const fs::path& model, int steps,
                              int threads, double* peak_MB = nullptr, bool thermostat = true)
{
    const Child_run a = run_protocol(program, write_protocol(work, 5, thermostat), model, work / "home", threads);
    const Child_run b =
        run_protocol(program, write_protocol(work, 5 + steps, thermostat), model, work / "home", threads);
    if (peak_MB)
        *peak_MB = b.peak_MB;
    return run_pair(a, b, threads);
}

// Seconds per step of our protocol run and of a peer, each on one thread (processor time) and on
// all (wall clock), over repeats.
struct Side_by_side {
    explicit Side_by_side(int steps) : ours(steps), ours_all(steps), peer(steps), peer_all(steps) {}
    Step_cost ours, ours_all, peer, peer_all;
};

// The four figures of a model as atom-steps/s and ms/step, with the ratios: our rows named by
// `ours` and followed by the notes, the peer's by `peer`.
inline void print_side_by_side(const std::string& ours, const std::string& peer, int atoms, const Side_by_side& s,
                               const std::string& note = "", const std::string& note_all = "")
{
    const auto row = [atoms](const std::string& what, double seconds_per_step) {
        std::printf("    %-30s %12.3e %10.3f", what.c_str(), atoms / seconds_per_step, 1e3 * seconds_per_step);
    };
    const double one = s.ours.seconds_per_step(), all = s.ours_all.seconds_per_step();
    const double peer_one = s.peer.seconds_per_step(), peer_all = s.peer_all.seconds_per_step();
    row(ours + ", 1 thread", one);
    std::printf("   %.2fx one thread, %.2fx all threads%s\n", peer_one / one, peer_all / all, note.c_str());
    row(ours + ", all threads", all);
    std::printf("   %.2fx one thread%s\n", one / all, note_all.c_str());
    row(peer + ", 1 thread", peer_one);
    std::printf("\n");
    row(peer + ", all threads", peer_all);
    std::printf("   %.2fx one thread\n", peer_one / peer_all);
}

// Keeps the benchmark's work folder when BENCH_KEEP is set in the environment (to profile a run
// of its models), else removes it.
inline void keep_or_remove(const fs::path& work)
{
    if (std::getenv("BENCH_KEEP"))
        std::printf("The models and the private installation are kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
}

} // namespace bench
