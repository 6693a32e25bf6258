// The Nose-Hoover family: a friction driven by the deviation of the temperature from its
// target, integrated in half steps around the MD step (S. Nose, J. Chem. Phys. 81, 511 (1984);
// W. G. Hoover, Phys. Rev. A 31, 1695 (1985)); the isokinetic thermostat; and a massive chain
// of three thermostats per Cartesian direction of every atom (G. J. Martyna, M. L. Klein and
// M. Tuckerman, J. Chem. Phys. 97, 2635 (1992)). Response constants in picoseconds.
#pragma once

#include "core/mersenne_twister.h"
#include "simulation/thermostat.h"

namespace CX
{

class Nose_Hoover_thermostat : public Thermostat
{
public:
    Nose_Hoover_thermostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "Nose-Hoover"; }
    // The friction to 0 at every run start.
    void setup() override { friction_variable() = 0; }
    double response_constant() const override { return picoseconds(tau_); }
    void set_response_constant(double ps) override { tau_ = internal_time(ps); }
    // The half step that ends this MD step, then the one that begins the next.
    void step() override
    {
        second_half();
        first_half();
    }
    virtual void first_half();
    virtual void second_half();

    // The friction of the whole group (internal units).
    double friction() const;

protected:
    // The friction correction of a temperature.
    double correction(double T) const;
    double half_substep() const { return dt() / (2 * substeps_); }
    // The atoms the Nose-Hoover steps act on: light-atom filter, frozen atoms left out.
    bool thermostatted(const Atom& atom) const;

    double tau_;
    int substeps_ = 1;

private:
    // The model's kit keeps the friction; a thermostat without a model keeps its own.
    double& friction_variable();

    double own_friction_ = 0;
};

// Rescales to the target at the start of a run; per atom it keeps every atom at the target
// after each step; otherwise the MD subject's isokinetic kicks hold the temperature.
class Isokinetic_termostat : public Nose_Hoover_thermostat
{
public:
    using Nose_Hoover_thermostat::Nose_Hoover_thermostat;
    const char* name() const override { return "Isokinetic"; }
    bool is_isokinetic() const override { return true; }
    double response_constant() const override { return 0; }
    void set_response_constant(double) override {}
    void setup() override;
    void step() override;
};

class Nose_Hoover_chain_thermostat : public Nose_Hoover_thermostat
{
public:
    Nose_Hoover_chain_thermostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "Nose-Hoover chain"; }
    bool per_atom() const override { return true; }
    // Draws the chain velocities.
    void setup() override;
    void step() override
    {
        chain_half(2);
        chain_half(1);
    }
    virtual void chain_half(int part);
    // Makes the chain velocities that setup draws repeat; a new thermostat draws them from the
    // random device.
    void seed(std::uint32_t s) { generator_.seed(s); }

private:
    void propagate(Atom& atom);

    double R_ = 0;
    double delta_ = 0;
    double c_ = 0;
    Mersenne_twister generator_;
};

} // namespace CX
