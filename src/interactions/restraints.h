// Two-atom interactions added beside a model's force field: a soft distance
// restraint that pulls a distance towards a target, and a plain harmonic
// spring. Lengths in Å, force constants in kcal/(mol·Å²), energies in kcal/mol.
#pragma once

#include "interactions/interaction.h"

namespace CX
{

class Atom;

// E = k Δ² / (Δ + 1), Δ = |r − L|: quadratic for small deviations, slope k for
// large ones.
class Distance_restraint : public Interaction_frame
{
public:
    // The prototype: the placeholder atom twice.
    Distance_restraint();
    // A new restraint made from the prototype; the caller owns it.
    Distance_restraint* create(Atom& first, Atom& second, double L, double k) const;

    // Positions are the records' while the model's main interaction holds them,
    // else the atoms'.
    double potential() override;
    // Reads the atoms' records, which the model's main interaction holds during
    // an evaluation; adds to the atoms and to their records, both in stretch_slot.
    void add_force() override;
    Text name() const override { return "Distance restraint"; }

    Atom& first() const { return *first_; }
    Atom& second() const { return *second_; }
    // The target distance L (Å) and the force constant k.
    double length() const { return L_; }
    double force_constant() const { return k_; }

private:
    Distance_restraint(Atom& first, Atom& second, double L, double k);

    Atom* first_;
    Atom* second_;
    double L_ = 0;
    double k_ = 0;
};

// E = k (r − L)².
class Harmonic_potential : public Interaction_frame
{
public:
    // k = 1, L = 0.
    Harmonic_potential(Atom& first, Atom& second);
    Harmonic_potential(Atom& first, Atom& second, double L, double k);

    double potential() override;
    // Adds to the atoms' first force part and total force, and to their records
    // when the main interaction holds them, so that the forces survive the
    // release of the records.
    void add_force() override;
    Text name() const override { return "Harmonic"; }

private:
    Atom* first_;
    Atom* second_;
    double k_;
    double L_;
};

// Makes the distance restraint's prototype and lets builders add restraints made from it.
void register_distance_restraint();

} // namespace CX
