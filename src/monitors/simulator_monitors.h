// The monitors that every molecular-dynamics simulator runs besides the thermodynamic ones:
// the desired (thermostat target) temperature of the model's simulator (K), and how fast the
// model's replica travels across the temperature ladder of a replica-exchange run (crossings
// per step). Also the maker of the simulators' standard monitor set.
#pragma once

#include "monitors/collect_scalar.h"

#include <vector>

namespace CX
{

class Model;
class Simulator;

// The desired temperature of the simulator that runs the monitor (a protocol stage's own, for
// one); made without one, of the model's current simulator.
class Collect_desired_temperature : public Collect_scalar
{
public:
    // Table "dyn_Desired_temperature.xls". The simulator is not owned.
    Collect_desired_temperature(Model& model, const Text& name, Simulator* simulator = nullptr);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_desired_temperature"; }
    Text title() const override { return "Desired temperature"; }
    double value() override;

private:
    Model* model_;
    Simulator* simulator_;
};

// Counts each arrival of the model's desired temperature at the end of the ladder opposite to
// the last one reached; the value is crossings per step since the reset. Enabled at a reset
// exactly when the program's replica exchange runs; the ladder's ends, the lowest and highest
// desired temperatures of the project's models, are fixed then.
class Collect_replica_diffusion : public Collect_scalar
{
public:
    // Period 16, no table.
    Collect_replica_diffusion(Model& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_replica_diffusion"; }
    Text title() const override { return "Replica diffusion"; }
    void reset() override;
    double value() override;

    double lower_bound() const { return lower_; }
    double upper_bound() const { return upper_; }
    int crossings() const { return crossings_; }

private:
    Model* model_;
    double lower_ = 1e9;
    double upper_ = 0;
    int crossings_ = 0;
    bool below_middle_ = false;
};

// The standard monitors of a molecular-dynamics simulator of the model, named "Simulator", in
// the order the simulator keeps them.
std::vector<Monitor*> standard_monitors(Model& model, Simulator& simulator);

} // namespace CX
