// The base of the force-field interaction sets of a model: one accumulator per
// energy term (kcal/mol), the cut-off settings, the coupling parameters and the
// energy report; and Commonplace_interactions, a plain all-pairs reference
// computed straight from the atoms.
#pragma once

#include "interactions/interaction.h"

namespace CX
{

class Bond_group;
class Force_field;
class Model;

class Common_interactions : public Interaction_frame
{
public:
    explicit Common_interactions(Model* model) : model(model) {}

    void add_local_force() override { add_force(); }
    // The energy report: the name, then one line per term and the total.
    void print(Text& out) override;
    void set_lambda(double value) override { lambda = value; }
    void set_lambda_q(double value) override { lambda_q = value; }
    void set_lambda_6(double value) override { lambda_6 = value; }
    void set_lambda_12(double value) override { lambda_12 = value; }

    // A new interaction of the same class for the given model, or for the same
    // model.
    virtual Common_interactions* new_for(Model* model) = 0;
    virtual Common_interactions* clone() = 0;
    virtual bool query_flag() { return false; }

    // The terms of the last potential; they compute nothing.
    virtual double Van_der_Waals_energy() { return Van_der_Waals; }
    virtual double electrostatic_energy() { return electrostatic; }
    virtual double bond_stretching_energy() { return bond_stretching; }
    virtual double angle_bending_energy() { return angle_bending; }
    virtual double torsional_energy() { return torsional; }
    virtual double improper_torsional_energy() { return improper_torsional; }
    virtual double hydrophobic_energy() { return hydrophobic; }
    virtual double intermolecular_energy() { return intermolecular_2 + intermolecular_1 + intermolecular_3; }
    // Parts 1, 2, 3; Flaw for another number.
    virtual double intermolecular_part(int k);
    // Parts 1, 2; Flaw for another number.
    virtual double solvation_part(int k);
    virtual double solvation_energy() { return solvation_2 + solvation_1; }
    virtual double induction_energy() { return induction; }
    virtual double water_energy() { return water; }

    // The model's force field, the one its kit holds.
    Force_field& force_field();
    // E and every energy term to 0.
    void zero_terms();

    Model* model;
    double Van_der_Waals = 0;
    double electrostatic = 0;
    double bond_stretching = 0;
    double angle_bending = 0;
    double torsional = 0;
    double improper_torsional = 0;
    double hydrophobic = 0;
    double solvation_1 = 0;
    double solvation_2 = 0;
    double induction = 0;
    double water = 0;
    double intermolecular_1 = 0;
    double intermolecular_2 = 0;
    double intermolecular_3 = 0;
    // Pair-list radius (Å), and whether the force field's cut-off replaces it.
    double cutoff = 1000000.0;
    bool use_force_field_cutoff = false;
    // The radius the set cuts pairs at (Å): the force field's cut-off where
    // use_force_field_cutoff, else cutoff.
    double listing_radius();
    double lambda = 1.0;
    double lambda_q = 1.0;
    double lambda_6 = 1.0;
    double lambda_12 = 1.0;
};

// Reports a failure of an evaluation to the user; the report itself never
// throws.
void report_evaluation_failure(const char* text) noexcept;

// Lennard-Jones and Coulomb (332.05382 kcal·Å/(mol·e²)) over every pair of
// atoms, bonded or not, without cut-off; no bonded terms, and no forces.
class Commonplace_interactions : public Common_interactions
{
public:
    explicit Commonplace_interactions(Model* model);

    double potential() override;
    // Sets every atom's total force to zero.
    void zero_forces() override;
    void add_force() override { zero_forces(); }
    Text name() const override { return "Commonplace"; }
    Common_interactions* new_for(Model* model) override { return new Commonplace_interactions(model); }
    Common_interactions* clone() override { return new Commonplace_interactions(model); }

    int atom_count() const;
    int bond_count() const;

private:
    void nonbonded_energy(int i);

    Bond_group* bond_group_;
};

} // namespace CX
