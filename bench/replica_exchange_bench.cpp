// Times replica exchange of eight water boxes (flexible TIP3P-charged water, pair-list interaction
// cut at 9 Å, velocity Verlet, Bussi-Donadio-Parrinello thermostats on a 300-370 K ladder) with
// the replicas' steps on P threads against the same run in series, and prints the speed-up next
// to the 0.6·P it should reach. Each run is repeated and the median quoted, with the processor
// time of all threads (spinning and contention show as processor time above the serial run's),
// the wall time split into the start of the replicas, the exchange passes, the parallel block of
// the replicas' steps and the serial rest (step commands, subject updates), and the heap
// allocations per replica step. Next to it stands what the machine gives at that moment: the
// throughput of P threads of plain arithmetic against one, the ceiling of any speed-up on a shared
// machine, and the load average. Its heap is set as the program's (core/allocation.cpp).
// Usage: replica_exchange_bench [steps] [waters per replica] [repeats] [solvation]; with
// "solvation" the replicas take the solvation set of the program's models (its water walks) in
// place of the pair-list set.
#include "bench_clock.h"
#include "bench_start.h"
#include "bench_support.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/stopwatch.h"
#include "core/system_of_units.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "interactions/main_interactions.h"
#include "model/project.h"
#include "nonbonded/pair_list.h"
#include "simulation/md_simulator.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "simulation/replica_exchange.h"
#include "simulation/test_support/md_fixtures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using namespace CX;

namespace
{
std::atomic<long> allocations{0};
} // namespace

// Counts the heap allocations of the program; the address sanitizer keeps its own allocator.
#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace
{
constexpr int replicas = 8;

// Seconds of one run: wall and processor time in total, and wall time by phase.
struct Split {
    double total = 0, processor = 0, start = 0, exchange = 0, parallel = 0, serial = 0;
    long allocations = 0;
};

// Books the wall time between the marks of a run into its phases: the exchange passes, the
// parallel block (ended by a step command of the exchange) and the serial rest (ended by a step
// command of the last replica's run, inside the publish block).
class Phase_clock
{
public:
    void start(double start_seconds)
    {
        split_ = Split();
        split_.start = start_seconds;
        watch_.restart();
        mark_ = 0;
    }
    void lap(double Split::*phase)
    {
        const double now = watch_.seconds();
        split_.*phase += now - mark_;
        mark_ = now;
    }
    const Split& split() const { return split_; }

private:
    Stopwatch watch_;
    double mark_ = 0;
    Split split_;
};

class Lap : public Command
{
public:
    Lap(Phase_clock& clock, double Split::*phase) : clock_(clock), phase_(phase) {}
    void execute() override { clock_.lap(phase_); }

private:
    Phase_clock& clock_;
    double Split::*phase_;
};

class Timed_exchange : public Replica_exchange
{
public:
    void start() override
    {
        Stopwatch watch;
        Replica_exchange::start();
        clock.start(watch.seconds());
    }
    void exchange() override
    {
        clock.lap(&Split::serial);
        Replica_exchange::exchange();
        clock.lap(&Split::exchange);
    }
    void finish() override
    {
        clock.lap(&Split::serial);
        Replica_exchange::finish();
    }
    Phase_clock clock;
};

MD_simulator_impl& add_replica(Project& project, int waters, double T, bool solvation)
{
    auto model = std::make_unique<Model_impl>();
    make_water_box(*model, waters);
    use_pair_list_interaction(*model, 9.0);
    if (solvation) {
        model->kit().interaction().set_main(new Solvation_interactions(model.get()));
        model->kit().interaction().main()->use_force_field_cutoff = true;
    }
    MD_simulator_impl& simulator = model->kit().md_simulator();
    simulator.set_method("Velocity_verlet");
    Duration_unit d(0.01);
    d.time_step = 0.001;
    simulator.set_duration(d);
    Temperature_unit unit;
    AKMA_units().set_temperature(unit, T);
    simulator.set_desired_temperature(unit);
    project.add_model(model.release());
    return simulator;
}

// Processor seconds of all threads of the process.
double processor_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Split run(Timed_exchange& exchange, int steps)
{
    exchange.steps = steps;
    const long allocated = allocations;
    const double processor = processor_seconds();
    Stopwatch watch;
    exchange.run();
    Split split = exchange.clock.split();
    split.total = watch.seconds();
    split.processor = processor_seconds() - processor;
    split.allocations = allocations - allocated;
    return split;
}

// The run with the median total of some repeats.
Split median_run(Timed_exchange& exchange, int steps, int repeats)
{
    std::vector<Split> splits;
    for (int r = 0; r < repeats; ++r)
        splits.push_back(run(exchange, steps));
    std::sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) { return a.total < b.total; });
    return splits[splits.size() / 2];
}

// The throughput of P threads of arithmetic in their own registers against one thread's: what
// the idle cores give at the moment.
double machine_ceiling(int P)
{
    auto seconds = [](int threads) {
        std::vector<double> sinks(8 * threads, 0.0); // a cache line apart
        Stopwatch watch;
        std::vector<std::thread> team;
        for (int t = 0; t < threads; ++t)
            team.emplace_back([&sinks, t] {
                double x = 1 + t, sum = 0;
                for (int i = 0; i < 20000000; ++i) {
                    sum += 1 / std::sqrt(x);
                    x += 1e-9;
                }
                sinks[8 * t] = sum;
            });
        for (std::thread& thread : team)
            thread.join();
        return watch.seconds();
    };
    const double one = seconds(1);
    return P * one / seconds(P);
}

void print(const char* label, const Split& s, double serial, int P, int steps, int ran, double ceiling)
{
    const double ms = 1000.0 / steps;
    std::printf("  %-7s %8.3f %8.2f %6.1f %7.1f %8.3f %8.3f %9.2f %9.2f %9.2f %9.1f %5.1f", label, s.total,
                serial / s.total, 0.6 * P, ceiling, s.processor, s.start, s.exchange * ms, s.parallel * ms,
                s.serial * ms, static_cast<double>(s.allocations) / (steps * replicas), bench::load_average());
    if (ran > 0)
        std::printf("  (%d threads ran)", ran);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
try {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 100;
    const int waters = argc > 2 ? std::atoi(argv[2]) : 512;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const bool solvation = argc > 4 && Text(argv[4]) == "solvation";
    start_up_to_simulation();
    core_prototype_registrations().run();
    Simulation_test_models models;
    Quiet_user quiet;
    hold_prototype<User>(&quiet);
    register_protocol_view();
    Project_impl project;
    hold_prototype<Project>(&project);
    Timed_exchange exchange;
    for (int r = 0; r < replicas; ++r) {
        MD_simulator_impl& simulator = add_replica(project, waters, 300 + 10 * r, solvation);
        if (r == replicas - 1)
            simulator.add_step_command(new Lap(exchange.clock, &Split::serial));
    }
    exchange.step_commands.add(new Lap(exchange.clock, &Split::parallel));
    exchange.seed(1);
    exchange.period = 10;
    exchange.attempts = replicas;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    std::printf("Replica exchange of %d boxes of %d waters (%d atoms each, %s set), %d steps, median of %d runs, "
                "%d hardware threads, load average %.1f before\n",
                replicas, waters, 3 * waters, solvation ? "solvation" : "pair-list", steps, repeats, cores,
                bench::load_average());
    run(exchange, 2); // lists and caches built once before the timing
    std::printf("  %-7s %8s %8s %6s %7s %8s %8s %9s %9s %9s %9s %5s\n", "threads", "seconds", "speed-up", "0.6*P",
                "machine", "cpu s", "start s", "exch ms", "par ms", "rest ms", "allocs", "load");
    std::printf("  %-7s %8s %8s %6s %7s %8s %8s %9s %9s %9s %9s\n", "", "", "", "", "ceiling", "", "", "per step",
                "per step", "per step", "per rstep");
    set_parallel_replicas(false);
    const Split serial = median_run(exchange, steps, repeats);
    print("serial", serial, serial.total, 1, steps, 0, 1);
    set_parallel_replicas(true);
    for (int P : {1, 2, 4, 8}) {
        if (P > cores)
            break;
        set_team_threads(P);
        const Split parallel = median_run(exchange, steps, repeats);
        print(Text(P).c_str(), parallel, serial.total, P, steps, exchange.thread_count(), machine_ceiling(P));
    }
    return 0;
} catch (...) {
    return report_failure();
}
