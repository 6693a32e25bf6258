/*
 * Checks the text and sums of the energy report, the all-pairs reference against a pair energy
 * worked out in place, and the long-range Lennard-Jones correction without and with a periodic
 * box. Each case builds its own model and interaction set, and run closes each case with
 * end_sub_test.
 */
#include "interactions/common_interactions.h"

#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/conventional_interactions.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/box.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

class Common_interactions_test : public Test
{
public:
    Common_interactions_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        report();
        end_sub_test();
        commonplace();
        end_sub_test();
        long_range_correction();
        end_sub_test();
    }

private:
    void report()
    {
        Model_impl model;
        Conventional_interactions set(&model);
        Text text;
        set.print(text);
        CX_CHECK(text == "Conventional\n\nwater           \t0\nbond            \t0\nangle  "
                         "         \t0"
                         "\ntorsion         \t0\nimproper        \t0\nVan der Waals   "
                         "\t0\nelectrostatic   \t0"
                         "\nsolvation        \t0\ninduction        \t0\n\n E = 0\n");
        // Distinct powers of two make a dropped or doubled term show in the sum: 1 + 2 + 4 = 7 and
        // 8 + 16 = 24.
        set.intermolecular_1 = 1;
        set.intermolecular_2 = 2;
        set.intermolecular_3 = 4;
        set.solvation_1 = 8;
        set.solvation_2 = 16;
        CX_CHECK(set.intermolecular_energy() == 7 && set.intermolecular_part(3) == 4 && set.solvation_energy() == 24);
    }

    // Bonded atoms still interact through the full pair terms, with the other
    // Coulomb constant.
    void commonplace()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"C", "CT", 0, 0, 0, 0.5}, {"C", "CT", 1.5, 0, 0, -0.5}}, {{0, 1}});
        Commonplace_interactions set(&model);
        const Van_der_Waals_pair& p = model.kit().force_field().pair_table[model.atom(0).kit().mm_type_index()]
                                                                          [model.atom(1).kit().mm_type_index()];
        // At 1.5 Å r⁶ is 11.390625, and the charges 0.5 and −0.5 give a Coulomb term of about
        // −55.34 kcal/mol.
        const double r6 = std::pow(1.5, 6);
        CX_CHECK_EQUAL(set.potential(), p.A / (r6 * r6) - p.B / r6 + 332.05382 * -0.25 / 1.5, 1e-9);
        CX_CHECK(set.name() == "Commonplace");
        // A force set beforehand shows that add_force clears it; on a fresh atom the check could
        // pass without any clearing.
        model.atom(0).kit().force().set_x(3);
        set.add_force();
        CX_CHECK(model.atom(0).kit().force().x() == 0);
    }

    void long_range_correction()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"C", "CT", 0, 0, 0, 0.5}, {"C", "CT", 5, 0, 0, -0.5}}, {});
        Conventional_interactions set(&model);
        // Starting from 1 shows that the call writes both values even where there is no box to
        // correct for.
        double energy = 1, pressure = 1;
        set.LJ_correction(energy, pressure);
        CX_CHECK(energy == 0 && pressure == 0);
        // A 20 Å box cuts at 10 Å, below the force field's cut-off.
        model.kit().box().a() = Vector_3D_impl(20, 0, 0);
        model.kit().box().b() = Vector_3D_impl(0, 20, 0);
        model.kit().box().c() = Vector_3D_impl(0, 0, 20);
        model.kit().boundary_conditions().set_type("Box");
        set.LJ_correction(energy, pressure);
        const Van_der_Waals_pair& p = model.kit().force_field().pair_table[model.atom(0).kit().mm_type_index()]
                                                                          [model.atom(0).kit().mm_type_index()];
        // Three pairs of one type: two self pairs at weight 1/2 and one cross pair.
        const double per_pair = p.A / (9 * std::pow(10.0, 9)) - p.B / (3 * 1000.0);
        // The factor is 4π over the volume, 20³ = 8000 Å3, and the pair weights add to 2 · 1/2 + 1
        // = 2.
        CX_CHECK_EQUAL(energy, 12.566370614359172 / 8000.0 * 2 * per_pair, 1e-12);
        // The call without a box left 0 here, so a nonzero pressure comes from this one.
        CX_CHECK(pressure != 0);
    }
};

namespace
{
Common_interactions_test common_interactions_test;
}

} // namespace CX
