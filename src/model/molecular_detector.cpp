/*
 * Makes each molecule match one connected component of the bond graph. Every atom not yet visited
 * starts a breadth-first walk that pulls the atoms it meets into one molecule, and molecules left
 * empty are deleted afterwards. The visited bits tie the steps together, so they must be clear
 * before the first walk.
 */
#include "model/molecular_detector.h"

#include <vector>

#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/molecular_iterator.h"
#include "model/molecule.h"

namespace CX
{

void Molecular_detector::detect()
{
    clear_visited(*model_);
    bool changed = false;
    for (int i = 0; i < model_->atom_count(); ++i)
        if (!is_visited(model_->atom(i)))
            changed |= gather_component(model_->atom(i));
    changed |= remove_empty_molecules();
    // Clearing comes before the notification, so a listener that walks the graph finds no stale
    // marks.
    clear_visited(*model_);
    if (changed)
        model_->kit().notify(Model_event::structure_changed);
}

bool Molecular_detector::gather_component(Atom& start)
{
    bool changed = false;
    Molecule* molecule = &Molecule::of(start);
    if (molecule == &Molecule::none()) {
        molecule = prototype<Molecule>().clone();
        molecule->add_atom(start);
        model_->add_molecule(molecule);
        changed = true;
    }
    int met = 0;
    for (Molecular_width_iterator it(start); it.is_valid(); it.next(), ++met) {
        Atom& atom = it.current();
        Molecule* former = &Molecule::of(atom);
        if (former == molecule)
            continue;
        if (former != &Molecule::none())
            former->remove_atom(atom);
        molecule->add_atom(atom);
        changed = true;
    }
    // Example: two unbonded atoms share a molecule, so the walk meets 1 while the molecule holds
    // 2, and the second atom is a stray.
    if (molecule->atom_count() > met) {
        // Atoms no longer connected to the start get their own molecule when the outer loop meets them.
        std::vector<Atom*> strays;
        for (int i = 0; i < molecule->atom_count(); ++i)
            if (!is_visited(molecule->atom(i)))
                strays.push_back(&molecule->atom(i));
        // Strays are collected first because removal would shift the indices of the loop above.
        for (Atom* atom : strays)
            molecule->remove_atom(*atom);
        changed = true;
    }
    if (molecule->atom_count() < met)
        CX_FLAW("Number of atom in molecule are less then were added.");
    return changed;
}

bool Molecular_detector::remove_empty_molecules()
{
    bool changed = false;
    // The index advances only past a kept molecule, since a removal moves the next one into the
    // same position.
    for (int i = 0; i < model_->molecule_count();) {
        Molecule& molecule = model_->molecule(i);
        if (molecule.atom_count() > 0) {
            molecule.collect_residues();
            ++i;
            continue;
        }
        delete model_->remove_molecule(molecule);
        changed = true;
    }
    return changed;
}

} // namespace CX
