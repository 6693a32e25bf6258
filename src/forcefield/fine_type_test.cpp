/*
 * Tests the fine type registry, the retyping of atoms when their model is given a force field, and
 * the residue tables derived from a template model. The registry and the residue tables outlive
 * each run, so the names carry a test_ prefix and are registered through add_once(). Within a
 * sub-test the types are registered and mapped first, then given to atoms, and only then is the
 * force field set or the tables filled.
 */
#include "forcefield/fine_type.h"

#include "core/dbc.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/atom_kit.h"
#include "model/residue.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <algorithm>

namespace CX
{

class Fine_type_test : public Test
{
public:
    Fine_type_test() : Test("correctness") {}

    void run() override
    {
        table();
        end_sub_test();
        retyping();
        end_sub_test();
        residue_tables();
        end_sub_test();
    }

private:
    // The table lives as long as the program, and the suite may run more than once.
    static void add_once(const char* name)
    {
        if (!Fine_type::exists(name))
            Fine_type::add(name);
    }

    void table()
    {
        CX_CHECK(Fine_type::exists("-") && Fine_type::index("-") == 0 && Text(Fine_type::name(0)) == "-");
        CX_CHECK(starts_with(flaw_message([] { Fine_type::name(-1); }), "No Fine_type - -1"));
        add_once("test_X");
        CX_CHECK(starts_with(flaw_message([] { Fine_type::add("test_X"); }), "Fine_type 'test_X' already exist."));
        // The exact index depends on what was registered earlier in the program, so only its being
        // past the reserved 0 is checked.
        CX_CHECK(Fine_type::index("test_X") > 0);
        Fine_type::map("test_X", "CA", 0.1, "test_opls");
        Fine_type::map("test_X", "C1", Fine_type::no_value, "PDB");
        std::vector<Text> fields;
        Fine_type::force_fields(fields);
        CX_CHECK(std::count(fields.begin(), fields.end(), Text("test_opls")) == 1);
        // The 7 is a marker: the first mapping overwrites it with 0.1, the second carries no value
        // and must leave it as it is.
        double v = 7;
        CX_CHECK(Text(Fine_type::name_in("test_X", "test_opls", &v)) == "CA" && v == 0.1);
        v = 7;
        CX_CHECK(Text(Fine_type::name_in("test_X", "PDB", &v)) == "C1" && v == 7);
        CX_CHECK(Fine_type::name_in("test_X", "SYBYL", nullptr) == nullptr);
        // A conflicting mapping keeps the first one.
        Fine_type::map("test_X", "CB", 0.2, "test_opls");
        CX_CHECK(Text(Fine_type::name_in("test_X", "test_opls", nullptr)) == "CA");
        CX_CHECK(starts_with(flaw_message([] { Fine_type::name_in("test_Y", "test_opls", nullptr); }),
                             "No Fine_type - test_Y"));
    }

    // A new force field gives atoms with fine types its type, mass and charge.
    void retyping()
    {
        add_once("test_W_O");
        Fine_type::map("test_W_O", "OW", -0.834, "AMBER94");
        add_once("test_W_H");
        Fine_type::map("test_W_H", "HW", Fine_type::no_value, "AMBER94");
        Model_impl model;
        add_waters(model);
        model.atom(0).kit().set_fine_type("test_W_O");
        model.atom(1).kit().set_fine_type("test_W_H");
        // With its type cleared, the oxygen can get "OW" only through the mapping of its fine
        // type.
        model.atom(0).kit().clear_mm_type();
        // The hydrogen's mapping has no charge. A charge of 0.5 set beforehand shows that the
        // no_value marker is not written to the atom.
        model.atom(1).set_charge(0.5);
        // This atom has no fine type, so the new force field has nothing to map and must leave
        // "CT" alone.
        model.atom(2).kit().set_mm_type("CT");
        model.kit().set_force_field("AMBER94");
        const Atom_kit& oxygen = model.atom(0).kit();
        CX_CHECK(oxygen.mm_type() == "OW" && model.atom(0).own_charge() == -0.834);
        CX_CHECK(oxygen.mass() == Micro_object_type::instance().value(oxygen.mm_type_index()));
        // No charge in the mapping: the charge stays; no fine type: the type stays.
        CX_CHECK(model.atom(1).kit().mm_type() == "HW" && model.atom(1).own_charge() == 0.5);
        CX_CHECK(model.atom(2).kit().mm_type() == "CT");
    }

    void residue_tables()
    {
        add_once("test_GLY_CA");
        Fine_type::map("test_GLY_CA", "CA", Fine_type::no_value, "PDB");
        add_once("test_GLY_HA2");
        add_once("test_GLY_HA3");
        Model_impl templates;
        add_molecule(templates, {{"C", "CT", 0, 0, 0, 0}, {"H", "H1", 1, 0, 0, 0}, {"H", "H1", 0, 1, 0, 0}},
                     {{0, 1}, {0, 2}});
        auto* residue = new Residue_impl;
        // A residue name the installed templates lack: the tables are process-wide.
        residue->set_name("U");
        templates.add_residue(residue);
        // Only the carbon joins the residue; the hydrogens are reached through their bonds to it.
        // "U" is a polymer residue name, so the fill gives the carbon the PDB attributes that the
        // key "CA-U" is made from.
        residue->add_atom(templates.atom(0));
        templates.atom(0).kit().set_fine_type("test_GLY_CA");
        templates.atom(0).kit().set_Qint(0.5);
        templates.atom(1).kit().set_fine_type("test_GLY_HA2");
        templates.atom(2).kit().set_fine_type("test_GLY_HA3");
        Fine_type::fill_residue_tables_from(templates);
        // at() throws for a missing key, so the second half also checks that an atom without
        // hydrogens gets an entry of 0.
        CX_CHECK(Fine_type::hydrogen_count_of().at("test_GLY_CA") == 2 &&
                 Fine_type::hydrogen_count_of().at("test_GLY_HA2") == 0);
        // Of the two hydrogens, the one bonded last is kept.
        CX_CHECK(Fine_type::hydrogen_type_of().at("test_GLY_CA") == "test_GLY_HA3");
        CX_CHECK(Fine_type::Qint_of().at("test_GLY_CA") == 0.5);
        CX_CHECK(Fine_type::fine_type_of_pdb_name().at("CA-U") == "test_GLY_CA");
    }
};

namespace
{
Fine_type_test fine_type_test;
}

} // namespace CX
