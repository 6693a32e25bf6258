// Thermostats that multiply velocities by a factor after every MD step: Berendsen's weak
// coupling (H. J. C. Berendsen et al., J. Chem. Phys. 81, 3684 (1984)), exact rescaling of
// the group or of every atom, the stochastic velocity rescaling of G. Bussi, D. Donadio and
// M. Parrinello (J. Chem. Phys. 126, 014101 (2007)), and ERESPA, which holds the total energy
// at its value at the start of the run. Response constants in picoseconds unless stated.
#pragma once

#include "simulation/thermostat.h"

namespace CX
{

class Berendsen_thermostat : public Thermostat
{
public:
    Berendsen_thermostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "Berendsen"; }
    double response_constant() const override { return picoseconds(tau_); }
    void set_response_constant(double ps) override { tau_ = internal_time(ps); }
    // Scales by the deviation of the previous step; a deviation beyond τ/dt, which would
    // reverse the velocities, stops the atoms instead of giving NaN.
    void step() override;

private:
    double tau_;
    double delta_ = 0;
};

class Velocity_rescaling_termostat : public Thermostat
{
public:
    using Thermostat::Thermostat;
    const char* name() const override { return "Velocity rescaling"; }
    double response_constant() const override { return 0; }
    void set_response_constant(double) override {}
    // Brings the group (or every atom, per atom) to T0.
    void step() override;
};

class Gaussian_isokinetic_termostat : public Velocity_rescaling_termostat
{
public:
    Gaussian_isokinetic_termostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "Gaussian isokinetic"; }
};

class Bussi_Donadio_Parrinello_termostat : public Thermostat
{
public:
    using Thermostat::Thermostat;
    const char* name() const override { return "Bussi-Donadio-Parrinello"; }
    // The coupling time in steps ÷ 500.
    double response_constant() const override { return k_ / 500; }
    void set_response_constant(double value) override { k_ = 500 * value; }
    // A group without degrees of freedom (one atom) is left alone.
    void step() override;

private:
    double k_ = 10.0;
};

class ERESPA_thermostat : public Thermostat
{
public:
    ERESPA_thermostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "ERESPA"; }
    double response_constant() const override { return picoseconds(tau_); }
    void set_response_constant(double ps) override { tau_ = internal_time(ps); }
    // Takes the reference energy.
    void setup() override;
    // Frozen atoms are stopped; a kinetic energy too small to absorb the drift stops the
    // atoms instead of giving NaN.
    void step() override;
    // The run's potential energy plus the kinetic energy K of the atoms that are not frozen
    // (kcal/mol).
    virtual double total_energy(double& K);

private:
    double tau_;
    double H0_ = 0;
};

// The generators of the Bussi-Donadio-Parrinello thermostat, one stream for the program (inside
// a Worker_context, the context's): the minimal standard generator of Park and Miller with a
// Bays-Durham shuffle (thermostat_deviates), normal deviates by the polar method, and gamma
// deviates of integer order (Numerical Recipes, 2nd ed., 7.1-7.3).
double uniform_deviate();
double gaussian_deviate();
double gamma_deviate(int n);
// The sum of the squares of m standard normal deviates.
double sum_noises(int m);
// A canonical resampling of the temperature K towards K0 with f degrees of freedom and
// coupling time k in steps.
double resample_temperature(double K, double K0, int f, double k);

} // namespace CX
