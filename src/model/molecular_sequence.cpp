/*
 * Sorts a model's molecules into kinds by comparing each one with the first molecule of every kind
 * found so far. The comparison depends on atom order: the same structure with its atoms listed
 * differently counts as another kind.
 */
#include "model/molecular_sequence.h"

#include "model/atom_kit.h"
#include "model/model.h"
#include "model/molecule.h"

namespace CX
{

Molecular_sequence* Molecular_sequence::create(Model& model) { return new Molecular_sequence_impl(model); }

void Molecular_sequence_impl::build()
{
    // Rebuilding invalidates references to kinds obtained earlier.
    types_.clear();
    for (int i = 0; i < model_->molecule_count(); ++i) {
        Molecule& molecule = model_->molecule(i);
        Molecular_type* kind = nullptr;
        for (Molecular_type& t : types_)
            if (same_molecules(t.molecule(0), molecule)) {
                kind = &t;
                break;
            }
        if (kind == nullptr)
            kind = &types_.emplace_back();
        kind->add(molecule);
    }
}

namespace
{

void number_atoms(Molecule& molecule)
{
    for (int i = 0; i < molecule.atom_count(); ++i)
        molecule.atom(i).kit().set_number(i);
}

bool same_atoms(const Atom& a, const Atom& b)
{
    if (a.element() != b.element() || a.bound_count() != b.bound_count())
        return false;
    // Numbers are positions within each molecule, so both molecules must be numbered before this
    // comparison. Neighbours must also be bound in the same order: 1, 2 does not match 2, 1.
    for (int k = 0; k < a.bound_count(); ++k)
        if (a.bound(k).kit().number() != b.bound(k).kit().number())
            return false;
    return true;
}

} // namespace

bool same_molecules(Molecule& m1, Molecule& m2)
{
    if (m1.atom_count() != m2.atom_count())
        return false;
    number_atoms(m1);
    number_atoms(m2);
    for (int i = 0; i < m1.atom_count(); ++i)
        if (!same_atoms(m1.atom(i), m2.atom(i)))
            return false;
    return true;
}

} // namespace CX
