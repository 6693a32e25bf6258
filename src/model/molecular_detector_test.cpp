// Molecule detection: which molecule objects survive, which are made or removed, their order,
// and which keep their mm type.
#include "model/molecular_detector.h"

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/test_support/hint_log.h"
#include "testing/test.h"

namespace CX
{

// Builds small models by hand, runs detection and compares molecules and atoms by address, so a
// molecule replaced by an equal copy would fail the checks.
class Molecular_detector_test : public Test
{
public:
    Molecular_detector_test() : Test("correctness") {}

    void run() override
    {
        components_gather_into_the_first_atoms_molecule();
        end_sub_test();
        detection_of_matching_molecules_changes_nothing();
        end_sub_test();
        bonds_split_and_join_molecules();
        end_sub_test();
    }

private:
    // The charge only labels the atom: in the first test 21 is the first atom of pair 2 and 22 the
    // second. No check reads it. The returned pointer serves for bonding and for comparing
    // addresses.
    static Atom* add_carbon(Model& model, double charge)
    {
        auto* atom = new Atom_impl(Element("C"));
        atom->set_charge(charge);
        model.add_atom(atom);
        return atom;
    }

    static void bond(Model& model, Atom* a, Atom* b) { model.add_bond(new Default_bond(*a, *b, Order("Single"))); }

    // The type is set after the atoms are added, because a change of atoms resets it to 0; the
    // expected table of the first test relies on that.
    static Molecule* add_molecule(Model& model, std::initializer_list<Atom*> atoms, int mm_type)
    {
        auto* molecule = new Molecule_impl;
        model.add_molecule(molecule);
        for (Atom* atom : atoms)
            molecule->add_atom(*atom);
        molecule->set_mm_type(mm_type);
        return molecule;
    }

    // Five pairs cover the starting states: pair 1 is already right, pair 2 has only its second
    // atom in a molecule, pair 3 only its first, pair 4 has none, and pair 5 shares a molecule
    // without a bond.
    void components_gather_into_the_first_atoms_molecule()
    {
        Own<Model> model(prototype<Model>().clone());
        Atom* a1 = add_carbon(model(), 11);
        Atom* b1 = add_carbon(model(), 12);
        Atom* a2 = add_carbon(model(), 21);
        Atom* b2 = add_carbon(model(), 22);
        Atom* a3 = add_carbon(model(), 31);
        Atom* b3 = add_carbon(model(), 32);
        Atom* a4 = add_carbon(model(), 41);
        Atom* b4 = add_carbon(model(), 42);
        Atom* a5 = add_carbon(model(), 51);
        Atom* b5 = add_carbon(model(), 52);
        bond(model(), a1, b1);
        bond(model(), a2, b2);
        bond(model(), a3, b3);
        bond(model(), a4, b4);
        Molecule* m1 = add_molecule(model(), {a1, b1}, 1);
        // The pointer is not kept because this molecule does not survive: the walk starts at a2,
        // which has no molecule, so a new one is made and takes b2, and the emptied one is
        // deleted.
        add_molecule(model(), {b2}, 2);
        Molecule* m3 = add_molecule(model(), {a3}, 3);
        Molecule* m4 = add_molecule(model(), {a5, b5}, 5);
        CX_CHECK(model().atom_count() == 10);
        CX_CHECK(model().bond_count() == 4);
        CX_CHECK(model().molecule_count() == 4);

        Molecular_detector(model()).detect();

        struct Expected {
            Molecule* object; // null for a new molecule
            int mm_type;
            std::vector<Atom*> atoms;
        };
        // Survivors keep their relative order and new molecules follow in the order their first
        // atoms are met: a2, a4, b5. The count goes from 4 to 7 with these three, then to 6 when
        // the emptied molecule is deleted. Only m1 keeps its type, as m3 gains b3 and m4 loses b5.
        const Expected expected[] = {
            {m1, 1, {a1, b1}},      {m3, 0, {a3, b3}},      {m4, 0, {a5}},
            {nullptr, 0, {a2, b2}}, {nullptr, 0, {a4, b4}}, {nullptr, 0, {b5}},
        };
        CX_CHECK(model().atom_count() == 10);
        CX_CHECK(model().bond_count() == 4);
        CX_CHECK(model().molecule_count() == 6);
        // The loop below indexes six molecules, so a wrong count has to end the test here.
        if (model().molecule_count() != 6)
            return;
        for (int i = 0; i < 6; ++i) {
            Molecule& molecule = model().molecule(i);
            const Expected& e = expected[i];
            CX_CHECK_MSG(Text("molecule ") + Text(i), e.object == nullptr || &molecule == e.object);
            CX_CHECK_MSG(Text("molecule ") + Text(i), molecule.mm_type() == e.mm_type);
            CX_CHECK_MSG(Text("molecule ") + Text(i), molecule.atom_count() == int(e.atoms.size()));
            // Both bounds are needed so that a wrong atom count, reported just above, does not
            // lead to reading past the shorter list.
            for (int k = 0; k < molecule.atom_count() && k < int(e.atoms.size()); ++k) {
                CX_CHECK_MSG(Text("molecule ") + Text(i), &molecule.atom(k) == e.atoms[k]);
                // Membership is stored on both sides, so the atom's link back must agree with the
                // molecule's list.
                CX_CHECK_MSG(Text("molecule ") + Text(i), molecule.atom(k).kit().molecule() == &molecule);
            }
        }
        // Detection must leave no visited bit behind, because a later walk that does not clear
        // first would skip the marked atoms.
        bool marked = false;
        for (int i = 0; i < model().atom_count(); ++i)
            marked |= (model().atom(i).kit().flags() & Atom_kit::visited) != 0;
        CX_CHECK(!marked);
    }

    // Each walk here finds its atoms already in the right molecule and meets as many atoms as the
    // molecule holds, so no step reports a change.
    void detection_of_matching_molecules_changes_nothing()
    {
        Own<Model> model(prototype<Model>().clone());
        Atom* a = add_carbon(model(), 0);
        Atom* b = add_carbon(model(), 0);
        Atom* c = add_carbon(model(), 0);
        bond(model(), a, b);
        Molecule* m1 = add_molecule(model(), {a, b}, 1);
        Molecule* m2 = add_molecule(model(), {c}, 2);
        // The log is attached after the model is built, so it holds only what detection sends.
        std::vector<int>& hints = Hint_log::attach(model());
        Molecular_detector(model()).detect();
        CX_CHECK(model().molecule_count() == 2);
        CX_CHECK(&model().molecule(0) == m1 && m1->mm_type() == 1);
        CX_CHECK(&model().molecule(1) == m2 && m2->mm_type() == 2);
        CX_CHECK(hints.empty());
    }

    void bonds_split_and_join_molecules()
    {
        Own<Model> model(prototype<Model>().clone());
        Atom* atoms[4];
        for (Atom*& atom : atoms)
            atom = add_carbon(model(), 0);
        // The bonds form a chain 0-1-2-3, which makes the bond at index 1 the middle one.
        bond(model(), atoms[0], atoms[1]);
        bond(model(), atoms[1], atoms[2]);
        bond(model(), atoms[2], atoms[3]);
        model().detect_molecules();
        CX_CHECK(model().molecule_count() == 1);
        Molecule* whole = &model().molecule(0);

        // Deleting the middle bond leaves the first half in the old molecule.
        model().bond(1).set_erased(true);
        // The erased bond must really leave the model, since the walk follows bound atoms without
        // looking at the erased flag.
        model().remove_erased();
        model().detect_molecules();
        CX_CHECK(model().molecule_count() == 2);
        // The walk from atom 0 meets 2 of the 4 atoms, so atoms 2 and 3 are dropped as strays;
        // atom 2 then starts a new molecule and takes atom 3.
        CX_CHECK(&model().molecule(0) == whole && whole->atom_count() == 2 && &whole->atom(0) == atoms[0]);
        CX_CHECK(model().molecule(1).atom_count() == 2 && &model().molecule(1).atom(0) == atoms[2]);

        // Four single atoms joined by new bonds merge into the first atom's molecule; the emptied
        // neighbours are all removed.
        Own<Model> loose(prototype<Model>().clone());
        Atom* singles[4];
        for (Atom*& atom : singles)
            atom = add_carbon(loose(), 0);
        loose().detect_molecules();
        CX_CHECK(loose().molecule_count() == 4);
        Molecule* first = &loose().molecule(0);
        // The bonds form a star around atom 0, so one walk meets all four atoms and empties three
        // adjacent molecules. Their removal fails if the index moves on after a deletion.
        for (int i = 1; i < 4; ++i)
            bond(loose(), singles[0], singles[i]);
        loose().detect_molecules();
        CX_CHECK(loose().molecule_count() == 1 && &loose().molecule(0) == first && first->atom_count() == 4);
    }
};

namespace
{
Molecular_detector_test molecular_detector_test;
}

} // namespace CX
