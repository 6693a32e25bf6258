// Times the thread team itself: the cost of a work of empty tasks by thread and task count, and two
// passes over the records of a solvated protein's atoms (11,000 of 200 bytes), the second by the
// shares of the first or by shares moved one thread on, which makes each record's memory move
// between processors as it does where two loops of a step cut the atoms differently.
// Usage: thread_team_bench [works]; least of three rounds, µs a work (a pair of passes).
#include "bench_clock.h"
#include "core/thread_team.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

} // namespace

int main(int argc, char** argv)
{
    const int works = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    empty_works(works);
    record_passes(works);
    return 0;
}
