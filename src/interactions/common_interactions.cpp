/*
 * Keeps the energy terms shared by the interaction sets and provides a plain evaluation over all
 * atom pairs. potential() clears the terms, then calls nonbonded_energy() for each atom, which
 * adds that atom's pairs with later atoms to the running sums. That path fills only the van der
 * Waals and electrostatic terms and their total E; the others stay at 0. Forces are cleared
 * separately and are not touched by it.
 */
#include "interactions/common_interactions.h"

#include "core/dbc.h"
#include "core/logger.h"
#include "forcefield/force_field.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <cmath>

namespace CX
{

namespace
{

void append_term(Text& out, const char* label, double value) { out += Text(label) + Text(value, 15); }

} // namespace

// Being noexcept, it can run inside a catch block without replacing the exception being handled.
void report_evaluation_failure(const char* text) noexcept { log_failure_place(text); }

double Common_interactions::intermolecular_part(int k)
{
    switch (k) {
    case 1:
        return intermolecular_1;
    case 2:
        return intermolecular_2;
    case 3:
        return intermolecular_3;
    }
    // Parts are numbered from 1, so 0 or 4 ends here.
    CX_FLAW("No intermolecular part " + Text(k) + ".");
}

double Common_interactions::solvation_part(int k)
{
    // Checked first because the conditional below would take any number other than 1 for part 2.
    CX_REQUIRE(k == 1 || k == 2, "No solvation part " + Text(k) + ".");
    return k == 1 ? solvation_1 : solvation_2;
}

Force_field& Common_interactions::force_field() { return model->kit().force_field(); }

double Common_interactions::listing_radius() { return use_force_field_cutoff ? force_field().Rm : cutoff; }

// Evaluation adds to these fields, so a term left out here would carry its last value into the
// next result.
void Common_interactions::zero_terms()
{
    E = 0;
    Van_der_Waals = electrostatic = bond_stretching = angle_bending = torsional = improper_torsional = 0;
    hydrophobic = solvation_1 = solvation_2 = induction = water = 0;
    intermolecular_1 = intermolecular_2 = intermolecular_3 = 0;
}

// Evaluates no energy itself: E is the stored total, not a sum of the lines above it. Text already
// in out is kept.
void Common_interactions::print(Text& out)
{
    out += name();
    out += "\n";
    append_term(out, "\nwater           \t", water);
    append_term(out, "\nbond            \t", bond_stretching);
    append_term(out, "\nangle           \t", angle_bending);
    append_term(out, "\ntorsion         \t", torsional);
    append_term(out, "\nimproper        \t", improper_torsional);
    append_term(out, "\nVan der Waals   \t", Van_der_Waals);
    append_term(out, "\nelectrostatic   \t", electrostatic);
    append_term(out, "\nsolvation        \t", solvation_energy());
    append_term(out, "\ninduction        \t", induction_energy());
    out += "\n";
    out += "\n E = " + Text(E);
    out += "\n";
}

Commonplace_interactions::Commonplace_interactions(Model* model)
    : Common_interactions(model), bond_group_(model ? static_cast<Bond_group*>(model) : nullptr)
{
}

int Commonplace_interactions::atom_count() const { return model->atom_count(); }

// A set made without a model has no bond group and reports 0 bonds, whereas atom_count() needs a
// model.
int Commonplace_interactions::bond_count() const { return bond_group_ ? bond_group_->bond_count() : 0; }

double Commonplace_interactions::potential()
{
    zero_terms();
    Atom_numerator numbering(*model);
    try {
        for (int i = 0; i < atom_count(); ++i)
            nonbonded_energy(i);
    } catch (...) {
        // The failure is logged and the same exception passed on; the terms then hold only partial
        // sums.
        report_evaluation_failure("Commonplace_interactions: Unknown exception.");
        throw;
    }
    return E;
}

void Commonplace_interactions::nonbonded_energy(int i)
{
    Force_field& ff = force_field();
    const Atom_settings& settings = model->kit().atom_settings;
    const Atom& a = model->atom(i);
    const int ta = a.kit().mm_type_index();
    double vdw = 0, coulomb = 0;
    // Starting after i counts each pair once, and the last atom adds nothing. No cut-off is
    // applied, so the work grows with the square of the atom count.
    for (int j = i + 1; j < atom_count(); ++j) {
        const Atom& b = model->atom(j);
        const Van_der_Waals_pair& p = ff.pair_table[ta][b.kit().mm_type_index()];
        const double g = b.kit().interaction_scale();
        const double r2 = a.position().squared_distance(b.position());
        const double r6 = r2 * r2 * r2;
        vdw += (p.A / (r6 * r6) - p.B / r6) * g;
        // Only this part needs the distance itself; the van der Waals part uses even powers, for
        // example r2 = 4 giving r6 = 64.
        coulomb += 332.05382 * a.charge(settings) * b.charge(settings) * g / (ff.dielectric * std::sqrt(r2));
    }
    Van_der_Waals += vdw;
    electrostatic += coulomb;
    E += vdw + coulomb;
}

void Commonplace_interactions::zero_forces()
{
    for (int i = 0; i < atom_count(); ++i)
        model->atom(i).kit().force().zero();
}

} // namespace CX
