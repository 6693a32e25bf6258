// Molecules: formulas in byte order of the symbols, membership kept in step with the atoms'
// kits, residues in order of their first atom, and rigid moves.
#include "model/molecule.h"

#include <memory>
#include <vector>

#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/atom_settings.h"
#include "model/measure.h"
#include "model/residue.h"
#include "testing/test.h"

namespace CX
{

// Runs four independent sub-tests, each on its own atoms and molecules. Atoms are declared before
// the molecule that lists them and so outlive it, as the molecule holds plain pointers.
class Molecule_test : public Test
{
public:
    Molecule_test() : Test("correctness") {}

    void run() override
    {
        formulas();
        end_sub_test();
        membership();
        end_sub_test();
        residues_and_names();
        end_sub_test();
        moves();
        end_sub_test();
    }

private:
    // Atoms made from "symbol:count" pairs, in the given order.
    struct Atoms {
        Atoms(std::initializer_list<std::pair<const char*, int>> counts)
        {
            for (auto [symbol, count] : counts)
                for (int i = 0; i < count; ++i)
                    list.push_back(std::make_unique<Atom_impl>(Element(symbol)));
        }
        // Each atom has its own allocation, so the addresses held by molecules and residues stay
        // valid when the vector grows or the struct is moved.
        std::vector<std::unique_ptr<Atom_impl>> list;
    };

    // Builds each molecule from its pairs and compares both forms of the formula. The atoms are
    // mostly given out of byte order, so a formula that followed the atom list would fail.
    void formulas()
    {
        struct Case {
            // A list only views its array; initialised in place within the table, that array lives
            // as long as the table does.
            std::initializer_list<std::pair<const char*, int>> atoms;
            const char* plain;
            const char* html;
        };
        const Case cases[] = {
            {{{"H", 42}, {"C", 20}}, "C20H42", "C<sub>20</sub>H<sub>42</sub>"},
            {{{"P", 6}, {"O", 36}, {"N", 21}, {"H", 69}, {"C", 60}},
             "C60H69N21O36P6",
             "C<sub>60</sub>H<sub>69</sub>N<sub>21</sub>O<sub>36</sub>P<sub>6</sub>"},
            {{{"H", 1}}, "H", "H"},
            {{{"H", 2}}, "H2", "H<sub>2</sub>"},
            {{{"O", 2}, {"Cl", 1}, {"C", 1}}, "CClO2", "CClO<sub>2</sub>"},
            {{{"H", 3}, {"Cl", 1}, {"C", 6}}, "C6ClH3", "C<sub>6</sub>ClH<sub>3</sub>"},
            {{}, "", ""},
        };
        for (const Case& c : cases) {
            Atoms atoms(c.atoms);
            Molecule_impl molecule;
            for (auto& atom : atoms.list)
                molecule.add_atom(*atom);
            CX_CHECK_MSG(Text(c.plain), molecule.molecular_formula(false) == Text(c.plain));
            CX_CHECK_MSG(Text(c.html), molecule.molecular_formula(true) == Text(c.html));
        }
    }

    // Follows one molecule through adding, removing, adding again and erasing, checking the list,
    // the kits and the mm type after the steps. The type is set to a nonzero value before a
    // change, as a reset to 0 would not show otherwise.
    void membership()
    {
        Atoms atoms({{"C", 2}, {"O", 1}});
        Atom& c1 = *atoms.list[0];
        Atom& c2 = *atoms.list[1];
        Atom& o = *atoms.list[2];
        c1.set_charge(0.25);
        o.set_charge(-0.5);
        Molecule_impl molecule;
        CX_CHECK(molecule.name() == Text("-") && molecule.number() == -1 && molecule.mm_type() == 0);
        const Atom_settings plain;
        CX_CHECK(molecule.mass(plain) == 0 && molecule.charge(plain) == 0);
        for (Atom* atom : {&c1, &c2, &o})
            molecule.add_atom(*atom);
        molecule.set_mm_type(7);
        // The type staying 7 shows that the call returned early, since a real addition would have
        // set it to 0.
        molecule.add_atom(c1); // already here: nothing changes
        CX_CHECK(molecule.atom_count() == 3 && molecule.mm_type() == 7);
        CX_CHECK(c1.kit().molecule() == &molecule);
        CX_CHECK_EQUAL(2 * 12.011 + 15.9994, molecule.mass(plain), 1e-9);
        // 0.25 from c1 and −0.5 from o; c2 was given no charge and adds nothing.
        CX_CHECK_EQUAL(-0.25, molecule.charge(plain), 1e-12);

        molecule.remove_atom(c2);
        CX_CHECK(molecule.atom_count() == 2 && molecule.mm_type() == 0);
        CX_CHECK(c2.kit().molecule() == &Molecule::none());
        // The second removal must throw and leave the two remaining atoms listed.
        bool refused = false;
        try {
            molecule.remove_atom(c2);
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused && molecule.atom_count() == 2);

        molecule.set_mm_type(3);
        // Goes to the end of the list, which is now c1, o, c2.
        molecule.add_atom(c2);
        CX_CHECK(molecule.atom_count() == 3 && molecule.mm_type() == 0);
        // Marking alone leaves o in the list; the next call takes it out, and c1 and c2 keep their
        // order.
        o.set_erased(true);
        molecule.remove_erased_atoms();
        CX_CHECK(molecule.atom_count() == 2 && &molecule.atom(0) == &c1 && &molecule.atom(1) == &c2);
        // The temporary owner lives to the end of the full expression, so the cast sees a live
        // clone, which is then deleted.
        CX_CHECK(dynamic_cast<Molecule_impl*>(std::unique_ptr<Molecule>(molecule.clone()).get()) != nullptr);
    }

    // Atoms 0 and 2 belong to r1, atom 1 to r2 and atom 3 to no residue. The collection must
    // therefore give r1 once, then r2, and nothing for atom 3.
    void residues_and_names()
    {
        Atoms atoms({{"C", 4}});
        Residue_impl r1, r2;
        r1.add_atom(*atoms.list[2]);
        r2.add_atom(*atoms.list[1]);
        r1.add_atom(*atoms.list[0]);
        r1.set_local_id("7");
        r2.set_local_id("8");
        Molecule_impl molecule;
        for (auto& atom : atoms.list)
            molecule.add_atom(*atom);
        molecule.collect_residues();
        CX_CHECK(molecule.residue_count() == 2 && &molecule.residue(0) == &r1 && &molecule.residue(1) == &r2);
        molecule.set_name("water");
        // Reaches the residues through the collected list, so it has to come after
        // collect_residues.
        molecule.clear_names();
        CX_CHECK(molecule.name() == Text("") && r1.local_id() == Text("") && r2.local_id() == Text(""));
        r2.set_erased(true);
        molecule.remove_erased_residues();
        CX_CHECK(molecule.residue_count() == 1 && &molecule.residue(0) == &r1);

        // A molecule whose only atom has no residue must end with an empty list, not with the
        // placeholder in it.
        Molecule_impl bare;
        Atom_impl lone(Element("H"));
        bare.add_atom(lone);
        bare.collect_residues();
        CX_CHECK(bare.residue_count() == 0);
    }

    // Checks that random turns keep the shape and the mass centre, and that a shift moves the
    // atoms and the centre by the same vector.
    void moves()
    {
        Atoms atoms({{"O", 1}, {"H", 2}});
        const double xyz[3][3] = {{0, 0, 0}, {0.96, 0, 0}, {-0.24, 0.93, 0}};
        Molecule_impl molecule;
        for (int i = 0; i < 3; ++i) {
            atoms.list[i]->set_position_raw(xyz[i][0], xyz[i][1], xyz[i][2]);
            molecule.add_atom(*atoms.list[i]);
        }
        // The pairs come in the order 0-1, 0-2, 1-2; the first is 0.96 before the turns and the
        // second about 0.9605.
        auto distances = [&] {
            std::vector<double> d;
            for (int i = 0; i < 3; ++i)
                for (int k = i + 1; k < 3; ++k)
                    d.push_back(atoms.list[i]->position().distance(atoms.list[k]->position()));
            return d;
        };
        auto centre = [&] {
            Point_3D_impl c;
            Mass_centre(molecule, Atom_settings()).compute(c, nullptr, nullptr);
            return c;
        };
        const std::vector<double> before = distances();
        const Point_3D_impl centre_before = centre();
        // Several turns try several random axes and angles, and let an error that grows from turn
        // to turn show.
        for (int turn = 0; turn < 5; ++turn)
            molecule.disorient(Atom_settings(), true);
        const std::vector<double> after = distances();
        for (int i = 0; i < 3; ++i)
            CX_CHECK_EQUAL(before[i], after[i], 1e-12);
        // Unchanged distances alone would also allow a drift of the whole molecule; this rules it
        // out.
        CX_CHECK(centre().distance(centre_before) < 1e-12);

        // The turns leave the atom at a random place, so the shift is measured from its present x.
        const double x = atoms.list[1]->x();
        molecule.move(Vector_3D_impl(1, 2, 3), false);
        CX_CHECK_EQUAL(x + 1, atoms.list[1]->x(), 1e-12);
        CX_CHECK(centre().distance(Point_3D_impl(centre_before.x() + 1, centre_before.y() + 2, centre_before.z() + 3)) <
                 1e-12);
    }
};

namespace
{
Molecule_test molecule_test;
}

} // namespace CX
