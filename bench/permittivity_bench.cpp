// The static dielectric permittivity of a periodic box of flexible TIP3P-charged water at 298 K
// from the permittivity monitor over a long MD run (velocity Verlet, 1 fs, Bussi-Donadio-Parrinello
// thermostat, shifted-force Coulomb, which is a reaction field with conducting surroundings, so
// that the fluctuation formula with conducting boundaries holds), printed as the run goes and at
// its end next to the published TIP3P values, 82 (W. L. Jorgensen and C. Jenson, J. Comput. Chem.
// 19, 1179 (1998)) to 97 (P. Mark and L. Nilsson, J. Phys. Chem. A 105, 9954 (2001)). The box
// dipole decorrelates over about 10 ps: the estimate needs a nanosecond to come within 10 %.
// Usage: permittivity_bench [production ps] [waters] [cut-off Å]; build it optimised.
#include "bench_start.h"
#include "bench_support.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/stopwatch.h"
#include "core/user.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/list_interactions.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "monitors/dipole_monitors.h"
#include "nonbonded/pair_list.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace CX;

namespace
{
constexpr double time_step_ps = 0.001;
constexpr double equilibration_ps = 20;
constexpr int sample_period = 10;

// Prints the running permittivity and dipole every report_steps steps.
class Progress : public Command
{
public:
    Progress(Collect_dielectric_permittivity& epsilon, int report_steps) : epsilon_(epsilon), every_(report_steps) {}
    void execute() override
    {
        // The monitor's readers need a sample: the first comes after a sampling period.
        if (++steps_ % every_ != 0 || !epsilon_.has_samples())
            return;
        std::printf("  %8.2f ps %10.1f %10.1f %9.0f\n", steps_ * time_step_ps, epsilon_.last_value(),
                    std::hypot(epsilon_.Mx, epsilon_.My, epsilon_.Mz), watch_.seconds());
        std::fflush(stdout);
    }

private:
    Collect_dielectric_permittivity& epsilon_;
    int every_;
    int steps_ = 0;
    Stopwatch watch_;
};

// The whole argument as a number, else a Text naming it.
double number_argument(const char* argument, const char* name)
{
    char* end = nullptr;
    const double value = std::strtod(argument, &end);
    if (end == argument || *end != '\0')
        throw Text(name) + " \"" + argument + "\" is not a number.";
    return value;
}

void run_for(MD_simulator_impl& simulator, double ps)
{
    Duration_unit duration(ps);
    duration.time_step = time_step_ps;
    simulator.set_duration(duration);
    simulator.tune();
    simulator.start();
}
} // namespace

int main(int argc, char** argv)
try {
    const double production_ps = argc > 1 ? number_argument(argv[1], "The production length") : 1000;
    const int waters = argc > 2 ? static_cast<int>(number_argument(argv[2], "The number of waters")) : 216;
    const double cutoff = argc > 3 ? number_argument(argv[3], "The cut-off") : 9;
    if (production_ps < sample_period * time_step_ps)
        throw "A production of " + Text(production_ps) + " ps takes no sample of the permittivity: give at least " +
            Text(sample_period * time_step_ps) + " ps (one sample every " + Text(sample_period) + " fs).";
    start_up_to_monitors();
    core_prototype_registrations().run();
    Simulation_test_models models;
    Quiet_user quiet;
    hold_prototype<User>(&quiet);

    Model_impl model;
    make_water_box(model, waters);
    const double edge = model.kit().boundary_conditions().box().a_length();
    use_pair_list_interaction(model, std::min(cutoff, edge / 2));
    MD_simulator_impl& simulator = model.kit().md_simulator();
    simulator.set_method("Velocity_verlet");
    simulator.set_barostat_enabled(false);
    set_random_velocities(model, simulator.desired_temperature());
    std::printf("%d flexible TIP3P-charged waters in a %.2f Å box at 298.15 K, cut-off %.1f Å, %.0f ps of "
                "equilibration, then %.0f ps sampled every %d fs\n",
                waters, edge, std::min(cutoff, edge / 2), equilibration_ps, production_ps, sample_period);
    run_for(simulator, equilibration_ps);

    auto* epsilon = new Collect_dielectric_permittivity(model, "model");
    epsilon->set_period(sample_period);
    model.kit().monitors().add(epsilon);
    auto* progress = new Progress(*epsilon, std::max(1, static_cast<int>(production_ps / 10 / time_step_ps)));
    simulator.add_step_command(progress);
    std::printf("  %11s %10s %10s %9s\n", "time", "epsilon", "|M| e·Å", "seconds");
    run_for(simulator, production_ps);
    simulator.remove_step_command(progress);
    std::printf("epsilon = %.1f after %g ps; published for TIP3P: 82 (Jorgensen and Jenson 1998) to 97 "
                "(Mark and Nilsson 2001)\n",
                epsilon->last_value(), production_ps);
    return 0;
} catch (...) {
    return report_failure();
}
