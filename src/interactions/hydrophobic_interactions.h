// Two variants of the conventional interaction set that replace only the
// per-atom non-bonded sums (kcal/mol, Å): Yakub_Ronchi_interactions with the
// shifted Coulomb form (1/r)(1 − 1.5 r/R + 0.5 (r/R)³), whose energy and force
// vanish at the cut-off R (E. Yakub and C. Ronchi, J. Chem. Phys. 119, 11556
// (2003)), a cut-off Lennard-Jones term and an induction estimate; and
// Rough_hydrophobic_interactions, which adds a pair term between the atoms'
// hydrophobicities, computed from their charges alone.
#pragma once

#include "interactions/conventional_interactions.h"

namespace CX
{

class Yakub_Ronchi_interactions : public Conventional_interactions
{
public:
    explicit Yakub_Ronchi_interactions(Model* model) : Conventional_interactions(model) {}

    void nonbonded_energy(Atom_record& i) override;
    void nonbonded_force(Atom_record& i) override;
    Common_interactions* new_for(Model* model) override { return new Yakub_Ronchi_interactions(model); }
    Common_interactions* clone() override { return new Yakub_Ronchi_interactions(model); }

private:
    struct Pair_terms;
    // Calls apply (record j, separation i − j, terms) for every later record
    // within the cut-off.
    template <class Apply>
    void for_pairs(Atom_record& i, Apply apply);
};

// Coulomb (332.05382 kcal·Å/(mol·e²)) within the force field's cut-off R1, and
// the hydrophobic term (H_i + H_j) S(r) within R2, H = h (q⁴/(q⁴ + 0.5) − b),
// h, b and R2 from the force field's "Rough_hydrophobic" line; Lennard-Jones
// without cut-off.
class Rough_hydrophobic_interactions : public Conventional_interactions
{
public:
    explicit Rough_hydrophobic_interactions(Model* model) : Conventional_interactions(model) {}

    void nonbonded_energy(Atom_record& i) override;
    // Into pair_slot, beside the plain non-bonded forces.
    void nonbonded_force(Atom_record& i) override;

    // The hydrophobicity of an atom of charge q (e).
    static double hydrophobicity(double q, double offset, double strength);
};

} // namespace CX
