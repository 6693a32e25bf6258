// Atom cloning: what a clone keeps of its source, over two generations, and its own identity.
#include "core/id.h"
#include "core/own.h"
#include "core/type_name.h"
#include "model/atom_impl.h"
#include "testing/test.h"

#include <typeinfo>

namespace CX
{

// Follows one atom through two generations: a bare prototype, a clone that is then altered, and a
// clone of that clone.
class Clone_test : public Test
{
public:
    Clone_test() : Test("correctness") {}

    void run() override
    {
        Own<Atom_impl> prototype(new Atom_impl(Element("C")));
        // Cloned through the base class, so the checks below also cover that the concrete type
        // survives.
        Own<Atom> clone(prototype().clone());
        CX_CHECK_MSG("Clone belong to the same element.", clone().element() == "C");
        CX_CHECK_MSG("Clone has the same mass.", clone().own_mass() == prototype().own_mass());
        // The prototype was given no attributes, and cloning must not invent empty ones.
        CX_CHECK_MSG("Clone has not pdb attributes.", !clone().kit().has_pdb_attributes());
        CX_CHECK_MSG("Clone has not hyperchem attributes.", !clone().kit().has_hyperchem_attributes());
        // Applied to references of a polymorphic class, typeid yields the dynamic type, so a clone
        // cut down to a base class would be noticed.
        CX_CHECK_MSG("Clone (" + type_name(typeid(clone())) + ") belong to the same class as prototype (" +
                         type_name(typeid(prototype())) + ").",
                     typeid(clone()) == typeid(prototype()));

        // The reference form of dynamic_cast throws on a wrong type, so the code below can rely on
        // having an Atom_impl.
        Atom_impl& clone1 = dynamic_cast<Atom_impl&>(clone());
        // Everything is changed away from the prototype's state, so that the second clone can be
        // seen to copy its direct source and not the first carbon.
        clone1.set_element(Element("Mn"));
        clone1.set_x(1);
        clone1.set_y(2);
        clone1.set_z(3);
        auto* pdb = new Pdb_attributes;
        pdb->set_name("PDB Name");
        pdb->set_residue_name("PDB Residue name");
        pdb->set_residue_number(321);
        pdb->set_chain_id(111);
        pdb->set_number(123);
        clone1.kit().set_pdb_attributes(pdb);
        // These attributes are constructed with the atom they belong to, unlike the PDB ones.
        auto* hyperchem = new Hyperchem_attributes(&clone1);
        hyperchem->set_number(555);
        hyperchem->set_name("HH name");
        hyperchem->set_type("HH type");
        hyperchem->set_flags("HH flags");
        clone1.kit().set_hyperchem_attributes(hyperchem);

        Own<Atom_impl> clone2(dynamic_cast<Atom_impl*>(static_cast<Atom&>(clone1).clone()));
        // Equality and inequality are checked separately, so that both operators on identifiers
        // are exercised.
        CX_CHECK(!(clone2().id() == clone1.id()));
        CX_CHECK(clone2().id() != clone1.id());
        CX_CHECK(clone2().element() == "Mn" && clone2().element() != "C");
        // Exact comparison is fine here: small whole numbers are represented exactly and are
        // copied without arithmetic.
        CX_CHECK(clone2().x() == 1 && clone2().y() == 2 && clone2().z() == 3);
        CX_CHECK_MSG("Clone has pdb attributes", clone2().kit().has_pdb_attributes());
        CX_CHECK_MSG("Clone has hyperchem attributes", clone2().kit().has_hyperchem_attributes());
        CX_CHECK(clone2().kit().pdb().name() == "PDB Name");
        CX_CHECK(clone2().kit().pdb().residue_name() == "PDB Residue name");
        CX_CHECK(clone2().kit().pdb().residue_number() == 321);
        CX_CHECK(clone2().kit().pdb().chain_id() == 111);
        CX_CHECK(clone2().kit().pdb().number() == 123);
        CX_CHECK(clone2().kit().hyperchem().number() == 555);
        CX_CHECK(clone2().kit().hyperchem().name() == "HH name");
        CX_CHECK(clone2().kit().hyperchem().type() == "HH type");
        CX_CHECK(clone2().kit().hyperchem().flags() == "HH flags");
        end_sub_test();
        // Releases the atoms from the newest clone back to the prototype, at a fixed point inside
        // the test.
        clone2.reset();
        clone.reset();
        prototype.reset();
    }
};

namespace
{
Clone_test clone_test;
}

} // namespace CX
