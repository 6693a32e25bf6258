// Stochastic thermostats that replace velocities in random collisions after every MD step:
// Andersen's single-atom collisions (H. C. Andersen, J. Chem. Phys. 72, 2384 (1980)) and the
// pairwise scheme of C. P. Lowe (Europhys. Lett. 47, 145 (1999)), which thermalises the
// relative velocity of atom pairs along their line of centres and conserves momentum.
// Collision frequencies in inverse AKMA time units. Both streams start from the seed 1966.
#pragma once

#include "core/mersenne_twister.h"
#include "simulation/thermostat.h"

namespace CX
{

class Andersen_thermostat : public Thermostat
{
public:
    Andersen_thermostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "Andersen"; }
    bool can_remove_COM_motion() const override { return false; }
    double response_constant() const override { return nu_; }
    void set_response_constant(double nu) override { nu_ = nu; }
    void step() override;

private:
    double nu_ = 0.1;
    Mersenne_twister generator_;
};

class Lowe_thermostat : public Thermostat, public DbC
{
public:
    Lowe_thermostat(Model* model, Atom_group* group, MD* run);
    const char* name() const override { return "Lowe"; }
    double response_constant() const override { return gamma_; }
    void set_response_constant(double gamma) override { gamma_ = gamma; }
    // Pairs farther apart than √1000 Å, and pairs at one place, are left alone. In a periodic box
    // (the model's) distances are minimum images with the edge of the box's vector a in all
    // three directions, and pairs within half that edge collide. Distances are those of the
    // positions the integrator works with.
    void step() override;

private:
    // The collision range of this step; an edge of 0: no periodic image.
    struct Reach {
        double edge = 0;
        double cutoff_squared = 1000.0;
    };

    void collide(Atom& a, Atom& b, double kT);

    double gamma_ = 10.0;
    Reach reach_;
    Mersenne_twister generator_;
};

} // namespace CX
