/*
 * Script calls that drive a model's energies, dynamics, optimisation, replica exchange and
 * monitors. The slots work inside script_call and look up the model's simulator or interaction set
 * through the link at each call instead of storing it. Long runs carry a step command or callback
 * that handles pending events and passes a Stop on to whatever is running. Replica settings are
 * one static record: replicate reads the temperatures, run the rest. A monitor object keeps a bare
 * pointer, which held compares with the model's present monitors.
 */
#include "scripting/simulation_scripts.h"

#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "model/project.h"
#include "monitors/collect_scalar.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/geometry_optimization.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/minimizer.h"
#include "simulation/replica_exchange.h"
#include "simulation/thermostat.h"
#include "solvation/solvation_settings.h"

#include "core/user.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace CX
{

namespace
{

Model& made_current(const Model_link& link)
{
    Model& model = link.model();
    prototype<Project>().set_current_model(&model);
    return model;
}

// A step command that keeps the window alive during a run and ends the run when the script
// is stopped.
class Script_run_pump : public Command
{
public:
    explicit Script_run_pump(std::function<void()> stop) : stop_(std::move(stop)) {}
    void execute() override
    {
        // Events come first, so that a Stop still waiting in the queue is seen by the check below
        // at this step.
        pump_script_events();
        if (script_interrupted())
            stop_();
    }

private:
    // The lambdas given here hold a reference to the simulator or exchange they stop, so that
    // object must outlive the pump's use.
    std::function<void()> stop_;
};

// The settings of replica exchange that the REMD objects share.
struct Replica_settings {
    bool exchange = true;
    double temperature_from = 300;
    double temperature_to = 400;
    int period = 16;
    int attempts = 32;
    int steps = 1000;
};

Replica_settings& replica_settings()
{
    static Replica_settings settings;
    return settings;
}

} // namespace

// Interaction_script

Interaction_script::Interaction_script(const Model_link& model) : model_(model) { setObjectName("interaction"); }

namespace
{

Composite_interaction& interactions(const Model_link& link) { return link.model().kit().interaction(); }

// The solvation settings of the model's pair-list set; Text when its set adds no implicit solvent.
Solvation_settings& solvation_of(const Model_link& link)
{
    List_interactions* set = list_interactions_of(link.model());
    if (!set)
        throw Text("The model's interaction set has no implicit solvent to set.");
    return set->solvation_settings;
}

} // namespace

double Interaction_script::potential()
{
    return script_call([&] { return interactions(model_).potential(); });
}

double Interaction_script::intermolecular_energy()
{
    return script_call([&] {
        Composite_interaction& set = interactions(model_);
        // Called for its effect, not its result: the intermolecular energy read next would
        // otherwise belong to an earlier evaluation.
        set.potential();
        return set.main() == nullptr ? 0.0 : set.main()->intermolecular_energy();
    });
}

double Interaction_script::LJ_correction()
{
    return script_call([&] {
        double energy = 0, pressure = 0;
        interactions(model_).LJ_correction(energy, pressure);
        return energy;
    });
}

void Interaction_script::zero_forces()
{
    script_call([&] { interactions(model_).zero_forces(); });
}

void Interaction_script::add_force()
{
    script_call([&] { interactions(model_).add_force(); });
}

void Interaction_script::zero_virial()
{
    script_call([&] { interactions(model_).zero_virial(); });
}

double Interaction_script::virial()
{
    return script_call([&] { return interactions(model_).virial(); });
}

void Interaction_script::set_method(const QString& method)
{
    script_call([&] {
        // The solvation settings are fetched only for a known name, so any other text passes
        // without an error even when the model has no implicit solvent. The on/off state is handed
        // back as it was: choosing a method does not switch the solvent on.
        if (method == "Sheffield" || method == "Generalized Born") {
            Solvation_settings& s = solvation_of(model_);
            s.set_implicit_solvent(s.solvation_on, method == "Sheffield");
        }
    });
}

void Interaction_script::set_implicit_water(bool on)
{
    script_call([&] {
        Solvation_settings& s = solvation_of(model_);
        // The mirror case of set_method: the method is handed back unchanged, so switching off and
        // on again keeps it.
        s.set_implicit_solvent(on, s.Sheffield_model);
    });
}

void Interaction_script::set_reduced_charges(double factor)
{
    script_call([&] { model_.model().kit().atom_settings.charge_reduction_factor = factor; });
}

void Interaction_script::set_lambda(double lambda)
{
    script_call([&] { interactions(model_).set_lambda(lambda); });
}

void Interaction_script::set_lambda_q(double lambda)
{
    script_call([&] { interactions(model_).set_lambda_q(lambda); });
}

void Interaction_script::set_lambda_6(double lambda)
{
    script_call([&] { interactions(model_).set_lambda_6(lambda); });
}

void Interaction_script::set_lambda_12(double lambda)
{
    script_call([&] { interactions(model_).set_lambda_12(lambda); });
}

// MD_simulator_script

MD_simulator_script::MD_simulator_script(const Model_link& model) : model_(model) { setObjectName("MD"); }

MD_simulator_impl& MD_simulator_script::simulator() const { return model_.model().kit().md_simulator(); }

void MD_simulator_script::run()
{
    script_call([&] {
        made_current(model_);
        simulator().tune();
    });
    // Has its own script_call, so it follows the first one. It is virtual: a derived class's start
    // is what runs, whereas the tuning above goes straight to the simulator.
    start();
}

void MD_simulator_script::tune()
{
    script_call([&] {
        made_current(model_);
        simulator().tune();
    });
}

void MD_simulator_script::start()
{
    script_call([&] {
        made_current(model_);
        MD_simulator_impl& md = simulator();
        auto* pump = new Script_run_pump([&md] { md.stop(); });
        // Added for this run only and removed on both ways out; a pump left behind would act again
        // in the next run, with one more for each start.
        md.add_step_command(pump);
        try {
            md.start();
        } catch (...) {
            md.remove_step_command(pump);
            throw;
        }
        md.remove_step_command(pump);
    });
}

void MD_simulator_script::set_duration(double picoseconds)
{
    script_call([&] {
        // An empty text means the value is acceptable. The limit on steps makes the time step
        // matter: 10 ps is 5000 steps at 2 fs but 10000 at 1 fs.
        if (const Text problem = duration_problem(picoseconds, time_step_fs(simulator())); problem.size() > 0)
            throw Script_error{problem};
        Duration_unit duration = simulator().duration();
        duration.set(picoseconds, Duration_unit::name(Duration_unit::ps));
        simulator().set_duration(duration);
    });
}

void MD_simulator_script::set_desired_temperature(double kelvin)
{
    script_call([&] {
        if (const Text problem = temperature_problem(kelvin); problem.size() > 0)
            throw Script_error{problem};
        Temperature_unit temperature = simulator().desired_temperature();
        temperature.set(kelvin, Temperature_unit::name(Temperature_unit::K));
        simulator().set_desired_temperature(temperature);
    });
}

void MD_simulator_script::set_thermostat_response_constant(double value)
{
    // Acts on the thermostat the simulator has now, as the per-atom, lights-only and on/off calls
    // do, so the order relative to set_thermostat can matter.
    script_call([&] { simulator().thermostat().set_response_constant(value); });
}

void MD_simulator_script::set_desired_pressure(double pressure)
{
    script_call([&] { simulator().set_desired_pressure(pressure); });
}

void MD_simulator_script::set_barostat_response_constant(double picoseconds)
{
    script_call([&] {
        auto* barostat = dynamic_cast<Berendsen_barostat*>(&simulator().barostat());
        if (barostat == nullptr)
            throw Script_error{"The simulator's barostat is not a Berendsen barostat."};
        // The barostat keeps tau in AKMA time, so picoseconds are converted; written directly they
        // would give a coupling time about 20 times too short.
        barostat->tau = AKMA_units().duration(Duration_unit(picoseconds), nullptr);
    });
}

void MD_simulator_script::turn_barostat(bool on)
{
    script_call([&] { simulator().set_barostat_enabled(on); });
}

void MD_simulator_script::set_thermostat(const QString& name)
{
    // The pointer belongs to a temporary Text that dies at the end of this statement, so the name
    // may be read during the call but the pointer not kept.
    script_call([&] { simulator().set_thermostat(Text(name).c_str()); });
}

void MD_simulator_script::set_thermostat_per_atom(bool on)
{
    script_call([&] { simulator().thermostat().set_per_atom(on); });
}

void MD_simulator_script::set_thermostat_lights_only(bool on)
{
    script_call([&] { simulator().thermostat().set_lights_only(on); });
}

void MD_simulator_script::turn_thermostat(bool on)
{
    script_call([&] { simulator().thermostat().set_enabled(on); });
}

// Optimize_script

Optimize_script::Optimize_script(const Model_link& model) : model_(model) { setObjectName("optimize"); }

namespace
{

// Passed to optimize_geometry as its callback: the counterpart of Script_run_pump for a minimizer,
// which is ended by user_break.
void pump_optimization(Minimizer& minimizer)
{
    pump_script_events();
    if (script_interrupted())
        minimizer.user_break();
}

} // namespace

void Optimize_script::run()
{
    script_call([&] {
        const Geometry_optimization result = optimize_geometry(made_current(model_), pump_optimization);
        user().status("Optimized: E = " + Text(result.energy) + " kcal/mol after " + Text(result.iterations) +
                      " iterations; " + result.stop_reason);
    });
}

// REMD_script

REMD_script::REMD_script(const Model_link& model) : model_(model) { setObjectName("REMD"); }

void REMD_script::set_mode(const QString& mode)
{
    script_call([&] { replica_settings().exchange = mode == "Replica exchange"; });
}

void REMD_script::set_temperature_from(double kelvin)
{
    // Only replicate reads the temperatures, so a change reaches the models when it is next
    // called, not at run.
    script_call([&] { replica_settings().temperature_from = kelvin; });
}

void REMD_script::set_temperature_to(double kelvin)
{
    script_call([&] { replica_settings().temperature_to = kelvin; });
}

void REMD_script::set_exchange_per_step(int period)
{
    script_call([&] { replica_settings().period = std::max(1, period); });
}

void REMD_script::set_attempts(int attempts)
{
    script_call([&] { replica_settings().attempts = std::max(0, attempts); });
}

void REMD_script::set_steps(int steps)
{
    script_call([&] { replica_settings().steps = std::max(0, steps); });
}

void REMD_script::replicate(int n)
{
    script_call([&] {
        Model& model = made_current(model_);
        Project& project = prototype<Project>();
        // The replica panel's ladder, refused before any copy is made when it cannot exist.
        const Replica_settings& settings = replica_settings();
        // Counts all open models, not just the copies: with 2 open and n = 3, 2 + 2 = 4 models
        // share the ladder. An n of 1 or less adds no copy and only spreads the temperatures anew.
        const int count = project.model_count() + std::max(0, n - 1);
        // Five models from 300 to 400 K get 300, 325, 350, 375 and 400. A single model has nothing
        // to spread and takes the first temperature.
        const std::vector<double> ladder =
            count > 1 ? replica_ladder(settings.temperature_from, settings.temperature_to, count)
                      : std::vector<double>{settings.temperature_from};
        // Starts at 1 because the model itself is one of the n.
        for (int i = 1; i < n; ++i) {
            Model* copy = model.clone();
            copy->kit().set_file_name(model.kit().file_name());
            project.add_model(copy);
        }
        // Temperatures follow the order of the models in the project, so the script's own model
        // need not get the first one.
        for (int i = 0; i < project.model_count(); ++i) {
            Temperature_unit temperature;
            temperature.set(ladder.at(i), Temperature_unit::name(Temperature_unit::K));
            project.model(i).kit().md_simulator().set_desired_temperature(temperature);
        }
        project.set_current_model(&model);
    });
}

void REMD_script::run()
{
    script_call([&] {
        made_current(model_);
        const Replica_settings& settings = replica_settings();
        Replica_exchange& exchange = Replica_exchange::instance();
        exchange.period = settings.period;
        // Parallel dynamics is expressed as 0 attempts; the stored number stays, so a setting of
        // 32 is back as soon as the mode is.
        exchange.attempts = settings.exchange ? settings.attempts : 0;
        exchange.steps = settings.steps;
        auto* pump = new Script_run_pump([&exchange] { exchange.stop(); });
        // The exchange instance is shared and outlives the run, so the pump has to come off after
        // a failure too.
        exchange.step_commands.add(pump);
        try {
            exchange.run();
        } catch (...) {
            exchange.step_commands.remove(pump);
            throw;
        }
        exchange.step_commands.remove(pump);
    });
}

// Monitor_script

Monitor_script::Monitor_script(const Model_link& model, const Text& title) : model_(model)
{
    setObjectName("monitor");
    Model& m = model.model();
    // The null test in both loop conditions ends the search at the first match: a title found in
    // the simulator and in the model gives the simulator's monitor. With no match monitor_ stays
    // null and the statistics read as 0.
    if (MD_simulator_impl* simulator = m.kit().current_simulator)
        for (int i = 0; i < simulator->monitor_count() && monitor_ == nullptr; ++i)
            if (simulator->monitor(i).title() == title)
                monitor_ = &simulator->monitor(i);
    Array_of_own<Monitor>& own = m.kit().monitors();
    for (int i = 0; i < own.size() && monitor_ == nullptr; ++i)
        if (own.at(i).title() == title)
            monitor_ = &own.at(i);
}

Monitor_script::Monitor_script(const Model_link& model, Monitor* monitor) : model_(model), monitor_(monitor)
{
    setObjectName(monitor == nullptr ? QString("monitor") : monitor->title().to_QString());
}

// The monitor may have been deleted since, so the pointer is only compared by address here, not
// followed. Of the simulators just the current one is searched: a monitor of a simulator that is
// no longer current counts as gone. Null comes back only for an object that never had a monitor.
Monitor* Monitor_script::held() const
{
    if (monitor_ == nullptr)
        return nullptr;
    Model& model = model_.model();
    bool held = false;
    if (MD_simulator_impl* simulator = model.kit().current_simulator)
        for (int i = 0; i < simulator->monitor_count() && !held; ++i)
            held = &simulator->monitor(i) == monitor_;
    Array_of_own<Monitor>& own = model.kit().monitors();
    for (int i = 0; i < own.size() && !held; ++i)
        held = &own.at(i) == monitor_;
    if (!held)
        throw Script_error{"The monitor of this script object is gone."};
    return monitor_;
}

// The check in held comes first, since dynamic_cast reads the object. A monitor of another kind
// gives null, as does none at all.
Collect_scalar* Monitor_script::scalar() const { return dynamic_cast<Collect_scalar*>(held()); }

// Calls read_value only with a scalar monitor that has samples, so the functions passed in need no
// checks of their own.
template <class Read>
double Monitor_script::read(Read read_value) const
{
    return script_call([&] {
        const Collect_scalar* monitor = scalar();
        return monitor != nullptr && monitor->has_samples() ? read_value(*monitor) : 0.0;
    });
}

double Monitor_script::last_value()
{
    return read([](const Collect_scalar& m) { return m.last_value(); });
}

double Monitor_script::average()
{
    return read([](const Collect_scalar& m) { return m.average(); });
}

double Monitor_script::rmsd()
{
    return read([](const Collect_scalar& m) { return m.rmsd(); });
}

int Monitor_script::period()
{
    return script_call([&] {
        // Uses held rather than scalar, so monitors that are not scalar report their period too.
        const Monitor* monitor = held();
        return monitor != nullptr ? monitor->period() : 0;
    });
}

void Monitor_script::set_period(int steps)
{
    script_call([&] {
        // Tested before the monitor is looked up: a period of 0 is an error even without a
        // monitor, while a valid one is then ignored.
        if (steps < 1)
            throw Script_error{"A monitor's period is a number of steps, at least 1; " + Text(steps) + " is not."};
        if (Monitor* monitor = held())
            monitor->set_period(steps);
    });
}

} // namespace CX
