// Editing the partial charges of a model's selected atoms (elementary charges): hydrogens selected
// by kind, charges set or shifted, with "keep dipole" balancing a terminal atom's change over its
// neighbourhood so that the total charge stays the same; and the sum over the selection.
#pragma once

namespace CX
{

class Model;

// Which hydrogens: all of them, or those whose first bound atom is a carbon bound to three atoms
// (HCR2) or to four (HCR3).
struct Hydrogen_kinds {
    bool all = false;
    bool HCR2 = false;
    bool HCR3 = false;
};

// Selects (on) or deselects the model's hydrogens of the kinds; other atoms keep their state.
void select_hydrogens(Model& model, Hydrogen_kinds kinds, bool on);

// Every selected atom gets the charge q. With keep_dipole only atoms bound to exactly one atom X
// change; the change Δ is taken from X's unselected neighbours Y in proportion to L0 / L (L0
// the atom's bond length, L that of X–Y, over the selected neighbours of X) and the rest from X.
void set_selected_charges(Model& model, double q, bool keep_dipole);
// The same with the change v added to each charge.
void add_to_selected_charges(Model& model, double v, bool keep_dipole);

struct Charge_sum {
    int atoms = 0;
    double sum = 0;
};
// The selected atoms and the sum of their charges.
Charge_sum selected_charges(Model& model);

} // namespace CX
