// Times replica exchange of eight water boxes (flexible TIP3P-charged water, cut-off 9 Å, pair
// lists on, velocity Verlet, Bussi-Donadio-Parrinello thermostats on a 300-370 K ladder) with the
// replicas' steps on P threads against the same run in series, and prints the speed-up next to
// the 0.6·P it should reach. The machine's load average is printed with the figures: on a shared
// machine the speed-up is bounded by the idle cores.
// Usage: replica_exchange_bench [steps] [waters per replica].
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/stopwatch.h"
#include "core/system_of_units.h"
#include "core/user.h"
#include "forcefield/common_interactions.h"
#include "forcefield/composite_interaction.h"
#include "forcefield/force_field.h"
#include "forcefield/pair_list.h"
#include "model/project.h"
#include "simulation/md_fixtures.h"
#include "simulation/md_simulator.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "simulation/replica_exchange.h"
#include "simulation/water_box.h"

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace CX;

namespace
{
constexpr int replicas = 8;

class Quiet_user : public User
{
public:
    void status(const Text&) override {}
    void info(const Text&) override {}
    void warning(const Text& text) override { std::fprintf(stderr, "Warning: %s\n", text.c_str()); }
    void error(const Text& text) override { std::fprintf(stderr, "Error: %s\n", text.c_str()); }
    void fatal_error(const Text& text) override { std::fprintf(stderr, "Fatal error: %s\n", text.c_str()); }
    void clock() override {}
    bool question(const Text&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, int&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, Text&) override { return false; }
};

void add_replica(Project& project, int waters, double T)
{
    auto model = std::make_unique<Model_impl>();
    make_water_box(*model, waters);
    model->kit().force_field().Rm = 9.0;
    model->kit().interaction().main()->use_force_field_cutoff = true;
    MD_simulator_impl& simulator = model->kit().md_simulator();
    simulator.set_method("Velocity_verlet");
    Duration_unit d(0.01);
    d.time_step = 0.001;
    simulator.set_duration(d);
    Temperature_unit unit;
    AKMA_units().set_temperature(unit, T);
    simulator.set_desired_temperature(unit);
    project.add_model(model.release());
}

double seconds_of_run(Replica_exchange& exchange, int steps)
{
    exchange.steps = steps;
    Stopwatch watch;
    exchange.run();
    return watch.seconds();
}

double load_average()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}
} // namespace

int main(int argc, char** argv)
try {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
    const int waters = argc > 2 ? std::atoi(argv[2]) : 512;
    core_prototype_registrations().run();
    Simulation_test_models models;
    Quiet_user quiet;
    hold_prototype<User>(&quiet);
    register_protocol_view();
    Project_impl project;
    hold_prototype<Project>(&project);
    use_atom_pair_lists = true;
    for (int r = 0; r < replicas; ++r)
        add_replica(project, waters, 300 + 10 * r);
    Replica_exchange exchange;
    exchange.seed(1);
    exchange.period = 10;
    exchange.attempts = replicas;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    std::printf("Replica exchange of %d boxes of %d waters (%d atoms each), %d steps, %d hardware threads, "
                "load average %.1f before\n",
                replicas, waters, 3 * waters, steps, cores, load_average());
    seconds_of_run(exchange, 2); // lists and caches built once before the timing
    set_parallel_replicas(false);
    const double serial = seconds_of_run(exchange, steps);
    std::printf("  %-9s %9s %9s %9s %6s\n", "threads", "seconds", "speed-up", "0.6*P", "load");
    std::printf("  %-9s %9.3f %9s %9s %6.1f\n", "serial", serial, "1", "", load_average());
    set_parallel_replicas(true);
    for (int P : {1, 2, 4, 8}) {
        if (P > cores)
            break;
        omp_set_num_threads(P);
        const double parallel = seconds_of_run(exchange, steps);
        std::printf("  %-9d %9.3f %9.2f %9.1f %6.1f  (%d threads ran)\n", P, parallel, serial / parallel, 0.6 * P,
                    load_average(), exchange.thread_count());
    }
    return 0;
} catch (const Flaw& flaw) {
    std::fprintf(stderr, "%s\n", flaw.message().c_str());
    return 1;
} catch (const Text& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}
