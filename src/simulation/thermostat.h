// Thermostat and Barostat: what the MD run calls on them once per step (the thermostat acts on
// the velocities of an atom group, the barostat on the periodic box), their common state, and
// the null objects No_thermostat and No_barostat that a run holds until its simulator gives it
// real ones. Temperatures in kelvin, times in AKMA time units unless a name says picoseconds.
#pragma once

#include "core/unit.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_settings.h"
#include "simulation/atom_loops.h"

#include <vector>

namespace CX
{

class Atom;
class Atom_group;
class Atom_kit;
class MD;
class Model;

// The gas constant of the AKMA system, kcal/(mol·K): m·|v|²/R is in kelvin.
double gas_constant();
// The instantaneous temperature of the atoms that are not frozen, the centre-of-mass motion
// taken out: (Σ m·|v|² − M·|V|²) / ((3·N − 3)·R); a single moving atom gives m·|v|²/(3·R).
// Masses by the settings of the group's model; summed on up to threads threads.
double kinetic_temperature(const Atom_group& group, const Atom_settings& settings, int threads = 1);
// The same of n atoms given by their kits and masses (amu).
double kinetic_temperature(Atom_kit* const* kits, const double* masses, int n, int threads = 1);
// m·|v|²/(3·R) of one atom.
double atom_temperature(const Atom& atom, const Atom_settings& settings);
// Picoseconds to AKMA time units and back.
double internal_time(double picoseconds);
double picoseconds(double internal);

class Thermostat
{
public:
    // None of the three is owned; group holds the thermostatted atoms, model the atoms whose
    // centre-of-mass motion is removed (the MD simulator passes its model as both). A thermostat
    // without a model has no centre of mass to correct.
    Thermostat(Model* model, Atom_group* group, MD* run);
    virtual ~Thermostat() = default;

    // The MD subject chooses isokinetic kicks when this is true.
    virtual bool is_isokinetic() const { return false; }
    virtual bool is_enabled() const { return enabled_; }
    virtual bool is_disabled() const { return !enabled_; }
    virtual void set_enabled(bool on) { enabled_ = on; }
    // Each atom has its own temperature (and, where the method has one, its own variable).
    virtual bool per_atom() const { return per_atom_; }
    // Only atoms of at most the model's minimum mass (amu) are thermostatted.
    virtual bool lights_only() const { return lights_only_; }
    virtual void set_per_atom(bool on) { per_atom_ = on; }
    virtual void set_lights_only(bool on) { lights_only_ = on; }
    virtual bool can_remove_COM_motion() const { return true; }
    virtual bool removes_COM_motion() const { return removes_COM_; }
    virtual void set_removes_COM_motion(bool on) { removes_COM_ = on; }
    // Removes a thousandth of the model's centre-of-mass velocity; nothing without a model.
    virtual void remove_COM_motion();
    virtual const char* name() const = 0;
    // Called by the run's start after the integrator's start.
    virtual void setup() {}
    // Called once after every step: step when enabled, then the centre-of-mass correction.
    virtual void apply();
    // Of the group's atoms taken for the run's steps, when atoms is the group, from them.
    virtual double temperature(const Atom_group& atoms) const;
    // 0 without a group (the null thermostat).
    virtual double temperature() const { return group_ ? temperature(*group_) : 0; }
    virtual double desired_temperature_value() const { return T0_; }
    virtual const Temperature_unit& desired_temperature();
    virtual void set_desired_temperature(const Temperature_unit& t);
    // The method's response constant; its meaning and unit are the class's.
    virtual double response_constant() const = 0;
    virtual void set_response_constant(double value) = 0;
    // The update of the velocities.
    virtual void step() = 0;
    // The group's kits and masses, asked once for all the steps of a run: each atom's kit and
    // mass are virtual calls, the mass through the element, which every step's passes made for
    // every atom. Masses stay as they were taken, as the run's integrator keeps them. The run
    // takes them while it steps and drops them after (Step_atoms_scope): the atoms may change
    // between runs.
    void take_step_atoms();
    void drop_step_atoms();

protected:
    // The light-atom filter.
    bool takes_part(const Atom& atom) const;
    // The model's, or the plain settings without a model.
    const Atom_settings& atom_settings() const;
    // The run's time step; 0 without a run.
    double dt() const;
    MD* run() const { return run_; }
    Atom_group& group() const { return *group_; }
    Model* model() const { return model_; }
    double T0() const { return T0_; }
    // The threads of the model's step loops; 1 without a model.
    int threads() const;
    // f(atom) for every atom of the group that takes part, on the step's threads: f touches its
    // atom alone.
    template <class F>
    void for_taking_part(F f) const;
    // Multiplies the velocity of every atom of the group that takes part by s.
    void scale_velocities(double s) const;

private:
    Temperature_unit desired_unit_;
    Model* model_;
    Atom_group* group_;
    MD* run_;
    double T0_;
    bool enabled_ = true;
    bool per_atom_ = false;
    bool lights_only_ = false;
    bool removes_COM_ = false;
    // Taken by take_step_atoms, one of each per atom of the group; empty otherwise.
    std::vector<Atom_kit*> step_kits_;
    std::vector<double> step_masses_;
};

// Takes a thermostat's step atoms for its lifetime.
class Step_atoms_scope
{
public:
    explicit Step_atoms_scope(Thermostat& thermostat) : thermostat_(thermostat) { thermostat_.take_step_atoms(); }
    Step_atoms_scope(const Step_atoms_scope&) = delete;
    Step_atoms_scope& operator=(const Step_atoms_scope&) = delete;
    ~Step_atoms_scope() { thermostat_.drop_step_atoms(); }

private:
    Thermostat& thermostat_;
};

// Leaves the velocities alone; desired temperature 298.15 K.
class No_thermostat : public Thermostat
{
public:
    No_thermostat() : Thermostat(nullptr, nullptr, nullptr) {}
    const char* name() const override { return "No"; }
    double response_constant() const override { return 0; }
    void set_response_constant(double) override {}
    void step() override {}
    // Without a model there is no centre of mass to correct.
    bool can_remove_COM_motion() const override { return false; }
    // The one instance that runs share.
    static No_thermostat& instance();
};

class Barostat
{
public:
    // Neither is owned.
    Barostat(Model* model, MD* run) : model_(model), run_(run) {}
    virtual ~Barostat() = default;
    virtual const char* name() const = 0;
    // Called by the run's start after the thermostat's setup.
    virtual void setup() {}
    // Called once after every step, after the thermostat: step when enabled, unless the step
    // was to be skipped.
    virtual void apply();
    virtual void step() = 0;
    // The current pressure (internal pressure unit); 0 for a barostat without a model.
    virtual double pressure() const { return 0; }
    // Desired pressure in the internal pressure unit.
    virtual double desired_pressure() const { return P0_; }
    virtual void set_desired_pressure(double p) { P0_ = p; }

    bool enabled = false;
    // One-shot: the next apply does not step (set after a rejected hybrid Monte Carlo trial).
    bool skip_next = false;

protected:
    Model* model() const { return model_; }
    MD* run() const { return run_; }

private:
    Model* model_;
    MD* run_;
    double P0_ = 0;
};

class No_barostat : public Barostat
{
public:
    No_barostat() : Barostat(nullptr, nullptr) {}
    const char* name() const override { return "No"; }
    void step() override {}
    static No_barostat& instance();
};

template <class F>
void Thermostat::for_taking_part(F f) const
{
    Atom_group& atoms = group();
    for_atoms(atoms.atom_count(), threads(), [&](int i) {
        Atom& atom = atoms.atom(i);
        if (takes_part(atom))
            f(atom);
    });
}

} // namespace CX
