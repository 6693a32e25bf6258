/*
 * Selects hydrogens by their surroundings and edits or sums the charges of the selected atoms.
 * Both editing functions hand a rule for the new charge to one loop, which either assigns it
 * directly or passes the difference to the dipole-keeping step. That step also alters unselected
 * neighbours, so the result depends on the selection around each atom.
 */
#include "model/charge_editing.h"

#include "model/atom.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/selection.h"

#include <functional>

namespace CX
{

namespace
{

// Looks at the first bound atom alone; an unbound hydrogen matches nothing but "all".
bool of_kind(Atom& hydrogen, Hydrogen_kinds kinds)
{
    if (kinds.all)
        return true;
    if (hydrogen.bound_count() == 0)
        return false;
    const Atom& x = hydrogen.bound(0);
    return x.element() == 6 && ((kinds.HCR2 && x.bound_count() == 3) || (kinds.HCR3 && x.bound_count() == 4));
}

double distance(Atom& a, Atom& b) { return a.position().distance(b.position()); }

// Changes the terminal atom's charge by delta and takes it from its neighbourhood.
void change_keeping_dipole(Atom& atom, double delta)
{
    Atom& x = atom.bound(0);
    const double L0 = distance(atom, x);
    atom.set_charge(atom.own_charge() + delta);
    // Counts the changed atom too, because it is selected and bound to x, so the divisor below is
    // at least 1.
    int selected = 0;
    for (int i = 0; i < x.bound_count(); ++i)
        selected += x.bound(i).kit().is_selected();
    // With delta 0.3, L0 1.0, one selected neighbour and two others at 1.5, each of these gains
    // 0.3 * 1.0 / 1.5 = 0.2 and x gets -0.3 - 0.4 = -0.7, so the total is unchanged.
    double rest = -delta;
    for (int i = 0; i < x.bound_count(); ++i) {
        Atom& y = x.bound(i);
        if (y.kit().is_selected())
            continue;
        const double L = distance(x, y);
        // Coinciding atoms would divide by zero; their share becomes 0 and stays with x.
        const double share = L > 0 ? delta * L0 / (L * selected) : 0;
        y.set_charge(y.own_charge() + share);
        rest -= share;
    }
    x.set_charge(x.own_charge() + rest);
}

void change_selected(Model& model, bool keep_dipole, const std::function<double(const Atom&)>& new_charge)
{
    Selected_atoms selected(model);
    for (int i = 0; i < selected.atom_count(); ++i) {
        Atom& atom = selected.atom(i);
        if (!keep_dipole)
            atom.set_charge(new_charge(atom));
        else if (atom.bound_count() == 1)
            change_keeping_dipole(atom, new_charge(atom) - atom.own_charge());
    }
}

} // namespace

void select_hydrogens(Model& model, Hydrogen_kinds kinds, bool on)
{
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        if (atom.element() == 1 && of_kind(atom, kinds))
            model.kit().selection().select(atom, on);
    }
}

void set_selected_charges(Model& model, double q, bool keep_dipole)
{
    change_selected(model, keep_dipole, [q](const Atom&) { return q; });
}

void add_to_selected_charges(Model& model, double v, bool keep_dipole)
{
    change_selected(model, keep_dipole, [v](const Atom& atom) { return atom.own_charge() + v; });
}

Charge_sum selected_charges(Model& model)
{
    Selected_atoms selected(model);
    Charge_sum sum;
    // Reads the charge through the kit's atom settings, whereas the editing above works on
    // own_charge.
    for (int i = 0; i < selected.atom_count(); ++i)
        sum.sum += selected.atom(i).charge(model.kit().atom_settings);
    sum.atoms = selected.atom_count();
    return sum;
}

} // namespace CX
