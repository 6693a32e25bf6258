/*
 * Supplies the monitors a simulator starts with and implements two of them. The desired
 * temperature is read afresh at each sample. Replica diffusion works in two phases: reset() fixes
 * the ladder's ends and the model's starting half, then value() compares the current temperature
 * with them and updates the crossing state. A call of value() can therefore change the count, and
 * it relies on a reset() made while the exchange runs.
 */
#include "monitors/simulator_monitors.h"

#include "core/prototype_repository.h"
#include "core/tolerances.h"
#include "model/model.h"
#include "model/project.h"
#include "monitors/phase_trajectory.h"
#include "monitors/run_settings.h"
#include "monitors/thermodynamic_monitors.h"
#include "simulation/replica_exchange.h"

#include <algorithm>

namespace CX
{

Collect_desired_temperature::Collect_desired_temperature(Model& model, const Text& name, Simulator* simulator)
    : Collect_scalar(&model, name), model_(&model), simulator_(simulator)
{
    set_output_file("dyn_Desired_temperature.xls");
}

Monitor* Collect_desired_temperature::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_desired_temperature(dynamic_cast<Model&>(*target), name);
}

double Collect_desired_temperature::value()
{
    return simulator_ ? desired_temperature(*simulator_) : desired_temperature(*model_);
}

Collect_replica_diffusion::Collect_replica_diffusion(Model& model, const Text& name)
    : Collect_scalar(&model, name), model_(&model)
{
    set_period(16);
}

Monitor* Collect_replica_diffusion::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_replica_diffusion(dynamic_cast<Model&>(*target), name);
}

void Collect_replica_diffusion::reset()
{
    Collect_scalar::reset();
    set_enabled(Replica_exchange::instance().is_running());
    crossings_ = 0;
    if (!enabled())
        return;
    // Nudged inwards, so that a replica at an end of the ladder counts as having reached it.
    const double delta = sqrt_tolerance_double;
    // Start values that the first model replaces, whatever its usual temperature.
    lower_ = 1e9;
    upper_ = 0;
    Project& project = prototype<Project>();
    for (int i = 0; i < project.model_count(); ++i) {
        const double T = desired_temperature(project.model(i));
        lower_ = std::min(lower_, T + delta);
        upper_ = std::max(upper_, T - delta);
    }
    // The starting half decides which end counts first: on a ladder from 300 to 320 K the middle
    // is 310, so a replica at 300 must first reach 320.
    below_middle_ = (lower_ + upper_) / 2 > desired_temperature(*model_);
}

double Collect_replica_diffusion::value()
{
    const double T = desired_temperature(*model_);
    // Only the end opposite to the last one counts: from 300 K, the sequence 320, 310, 320, 300
    // gives two crossings, at the first 320 and at 300.
    if (below_middle_ && T >= upper_) {
        ++crossings_;
        below_middle_ = false;
    } else if (!below_middle_ && T <= lower_) {
        ++crossings_;
        below_middle_ = true;
    }
    return double(crossings_) / step_count();
}

std::vector<Monitor*> standard_monitors(Model& model, Simulator& simulator)
{
    const Text name = "Simulator";
    // The order matters to code that picks monitors by index, such as 7 for the desired
    // temperature and 9 for the trajectory.
    return {new Collect_temperature(model, name),
            new Collect_molecular_mass_center_temperature(model, name),
            new Collect_density(model, name),
            new Collect_pressure(model, name),
            new Collect_potential(model, name),
            new Collect_intermolecular_energy(model, name),
            new Collect_energy(model, name),
            new Collect_desired_temperature(model, name, &simulator),
            new Collect_replica_diffusion(model, name),
            new Collect_phase_trajectory(model, "Phase_trajectory.xmol", 6, name)};
}

} // namespace CX
