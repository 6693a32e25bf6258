// Times the thread team itself: the cost of a work of empty tasks by thread and task count; two
// passes over the records of a solvated protein's atoms (11,000 of 200 bytes), the second by the
// shares of the first or by shares moved one thread on, which makes each record's memory move
// between processors as it does where two loops of a step cut the atoms differently; and a step of
// such loops with serial parts between them on an idle machine, with two of the processors it may
// run on kept busy by other processes, and on two threads fewer.
// Usage: thread_team_bench [works]; least of three rounds, µs a work (a pair of passes), ms a step.
#include "bench_clock.h"
#include "core/thread_team.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// About the size of a step's atom record: positions, five force parts and the rest.
struct Record {
    double x, y, z, parts[15], charge, factor, rest[4];
};

template <class Work>
double least_microseconds(int works, Work work)
{
    double least = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double start = bench::wall_seconds();
        for (int w = 0; w < works; ++w)
            work();
        least = std::min(least, (bench::wall_seconds() - start) / works * 1e6);
    }
    return least;
}

void empty_works(int works)
{
    std::printf("empty works, us a work:\n%8s", "tasks");
    const int thread_counts[] = {2, 4, 8};
    for (int threads : thread_counts)
        std::printf("  %2d threads", threads);
    std::printf("\n");
    for (int tasks : {2, 8, 32, 69, 128}) {
        std::printf("%8d", tasks);
        for (int threads : thread_counts) {
            std::vector<double> sink(64 * threads);
            const auto work = [&] { CX::run_tasks(tasks, threads, [&](int k, int slot) { sink[64 * slot] += k; }); };
            std::printf("  %10.2f", least_microseconds(works, work));
        }
        std::printf("\n");
    }
}

void record_passes(int works)
{
    const int n = 11000;
    std::vector<Record> records(n, Record{});
    std::printf("two passes over %d records, us a pair:\n%8s  %12s  %12s\n", n, "threads", "same shares",
                "moved shares");
    for (int threads : {1, 2, 4, 8}) {
        std::printf("%8d", threads);
        for (int moved : {0, 1}) {
            const int shares = CX::loop_shares(n, threads), by = moved * shares / threads;
            const auto work = [&] {
                CX::for_each_share(n, threads, [&](int first, int end, int) {
                    for (int i = first; i < end; ++i)
                        records[i].x += 1e-9 * records[i].parts[3], records[i].y += 1e-9, records[i].z += 1e-9;
                });
                CX::run_tasks(shares, threads, [&](int s, int) {
                    const auto [first, end] = CX::share_of(n, (s + by) % shares, shares);
                    for (int i = first; i < end; ++i)
                        records[i].parts[3] = 0.5 * records[i].x, records[i].parts[4] = records[i].y;
                });
            };
            std::printf("  %12.2f", least_microseconds(works / 10, work));
        }
        std::printf("\n");
    }
}

// Processes that keep the first `count` processors the bench may run on busy until they are ended.
class Busy_processors
{
public:
    explicit Busy_processors(int count)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int p = 0; p < CPU_SETSIZE && static_cast<int>(children_.size()) < count; ++p) {
            if (!CPU_ISSET(p, &allowed))
                continue;
            const pid_t child = fork();
            if (child == 0) {
                // Ends with the bench, however the bench ends.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(p, &one);
                sched_setaffinity(0, sizeof one, &one);
                volatile unsigned long spin = 0;
                while (true)
                    spin = spin + 1;
            }
            if (child > 0)
                children_.push_back(child);
        }
    }
    ~Busy_processors()
    {
        for (pid_t child : children_) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    Busy_processors(const Busy_processors&) = delete;
    Busy_processors& operator=(const Busy_processors&) = delete;

private:
    std::vector<pid_t> children_;
};

// A step of `loops` loops over the records, each item some arithmetic on its record, with a serial
// part of a twentieth of a loop's items between loops.
void step(std::vector<Record>& records, int loops, int threads)
{
    const int n = static_cast<int>(records.size());
    const auto item = [&](int i) {
        Record& r = records[i];
        double x = r.x;
        for (int k = 0; k < 12; ++k)
            x = std::fma(x, 0.999999, 1e-9 * r.parts[k]);
        r.x = x, r.parts[loops % 15] += 1e-12 * x;
    };
    for (int loop = 0; loop < loops; ++loop) {
        CX::for_each_index(n, threads, item);
        for (int i = loop % 20; i < n; i += 20)
            item(i);
    }
}

void busy_processors(int works)
{
    const int threads = CX::team_threads(), loops = 40, steps = std::max(10, works / 200);
    std::vector<Record> records(11000, Record{});
    const auto ms_a_step = [&](int step_threads) {
        CX::set_team_threads(step_threads);
        // Long enough for the team to measure the load it meets.
        for (const double until = bench::wall_seconds() + 1; bench::wall_seconds() < until;)
            step(records, loops, step_threads);
        const double ms = least_microseconds(steps, [&] { step(records, loops, step_threads); }) / 1000;
        CX::set_team_threads(threads);
        return ms;
    };
    std::printf("a step of %d loops over %zu records, ms a step:\n%8s  %10s  %10s  %10s  %8s  %8s\n", loops,
                records.size(), "threads", "idle", "two busy", "idle, -2", "busy/idle", "busy/-2");
    const double idle = ms_a_step(threads), fewer = ms_a_step(std::max(1, threads - 2));
    double busy = 0;
    {
        const Busy_processors two(2);
        busy = ms_a_step(threads);
    }
    std::printf("%8d  %10.3f  %10.3f  %10.3f  %8.2f  %8.2f\n", threads, idle, busy, fewer, busy / idle, busy / fewer);
}

} // namespace

int main(int argc, char** argv)
{
    const int works = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    empty_works(works);
    record_passes(works);
    busy_processors(works);
    return 0;
}
