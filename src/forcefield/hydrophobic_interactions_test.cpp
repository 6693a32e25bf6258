/*
 * Checks the hydrophobic pair energy against a formula written out here, then checks for two
 * interaction sets that their forces are the negative gradient of their energies. Each sub test
 * builds its own model and passes it through one helper, which fixes the force-field values that
 * the expected numbers rest on. The force check adds a bonded molecule, so bonded terms act beside
 * the non-bonded sums.
 */
#include "forcefield/hydrophobic_interactions.h"

#include "forcefield/finite_differences.h"
#include "forcefield/force_field.h"
#include "forcefield/molecule_builder.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

class Rough_hydrophobic_interactions_test : public Test
{
public:
    Rough_hydrophobic_interactions_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        hydrophobic_pair();
        end_sub_test();
        forces();
        end_sub_test();
    }

private:
    static Force_field& hydrophobic_field(Model& model)
    {
        model.kit().set_force_field("AMBER94");
        Force_field& ff = model.kit().force_field();
        ff.hydrophobic_strength = 2.0;
        ff.hydrophobic_offset = 0.3;
        ff.hydrophobic_cutoff = 8.0;
        ff.Rm = 12.0;
        return ff;
    }

    // 1/r times a polynomial that brings both value and slope to zero at R: 1 - 1.5 + 0.5 = 0. For
    // r = 2.6 and R = 8 the polynomial is 0.5297 and the result 0.2037.
    static double shifted(double r, double R)
    {
        return r < R ? (1 / r) * (1 - 1.5 * r / R + 0.5 * std::pow(r / R, 3)) : 0;
    }

    void hydrophobic_pair()
    {
        CX_CHECK_EQUAL(Rough_hydrophobic_interactions::hydrophobicity(0, 0.3, 2.0), -0.6, 1e-15);
        // A large charge saturates at strength * (1 - offset) = 1.4.
        CX_CHECK_EQUAL(Rough_hydrophobic_interactions::hydrophobicity(100, 0.3, 2.0), 2.0 * 0.7, 1e-7);
        Model_impl model;
        hydrophobic_field(model);
        add_molecule(model, {{"H", "HC", 0, 0, 0, 0}, {"H", "HC", 2.6, 0, 0, 0}}, {});
        Rough_hydrophobic_interactions set(&model);
        set.potential();
        // Each uncharged atom has hydrophobicity -0.6, so the pair sums to -1.2, and -1.2 * 0.2037
        // is about -0.2445.
        CX_CHECK_EQUAL(set.hydrophobic_energy(), -2 * 2.0 * 0.3 * shifted(2.6, 8.0), 1e-12);
        // Nothing at the cut-offs.
        model.atom(1).set_position_raw(8.0, 0, 0);
        set.potential();
        CX_CHECK_EQUAL(set.hydrophobic_energy(), 0, 1e-15);
    }

    // Two charged atoms and a bonded chain: the force is minus the gradient of
    // the energy, for both variants of the non-bonded sums.
    void forces()
    {
        Model_impl model;
        hydrophobic_field(model);
        add_molecule(model, {{"H", "HC", 0, -3, 0, 1.0}, {"H", "HC", 2.6, -2.7, 0.1, 1.0}}, {});
        add_methylacetamide(model);
        Rough_hydrophobic_interactions rough(&model);
        const Force_mismatch worst = compare_forces(
            model, [&] { return rough.potential(); },
            [&] {
                // Zeroing first keeps forces left by an earlier evaluation out of the comparison.
                rough.zero_forces();
                rough.add_force();
            });
        CX_CHECK_MSG("rough hydrophobic: atom " + Text(worst.atom), forces_agree(worst));
        Yakub_Ronchi_interactions shifted_coulomb(&model);
        shifted_coulomb.cutoff = 6.0;
        model.kit().force_field().I = 0.01;
        const Force_mismatch yr = compare_forces(
            model, [&] { return shifted_coulomb.potential(); },
            [&] {
                shifted_coulomb.zero_forces();
                shifted_coulomb.add_force();
            });
        CX_CHECK_MSG("Yakub-Ronchi: atom " + Text(yr.atom), forces_agree(yr));
        // A strictly negative value shows that the induction term took part in the gradient check
        // above.
        CX_CHECK_MSG("induction " + Text(shifted_coulomb.induction_energy()), shifted_coulomb.induction_energy() < 0);
    }
};

namespace
{
Rough_hydrophobic_interactions_test rough_hydrophobic_interactions_test;
}

} // namespace CX
