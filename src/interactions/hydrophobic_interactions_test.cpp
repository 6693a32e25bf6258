#include "interactions/hydrophobic_interactions.h"

#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/test_support/finite_differences.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/box.h"
#include "testing/test.h"

#include <cmath>
#include <string>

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

    static double shifted(double r, double R)
    {
        return r < R ? (1 / r) * (1 - 1.5 * r / R + 0.5 * std::pow(r / R, 3)) : 0;
    }

    void hydrophobic_pair()
    {
        CX_CHECK_EQUAL(Rough_hydrophobic_interactions::hydrophobicity(0, 0.3, 2.0), -0.6, 1e-15);
        CX_CHECK_EQUAL(Rough_hydrophobic_interactions::hydrophobicity(100, 0.3, 2.0), 2.0 * 0.7, 1e-7);
        Model_impl model;
        hydrophobic_field(model);
        add_molecule(model, {{"H", "HC", 0, 0, 0, 0}, {"H", "HC", 2.6, 0, 0, 0}}, {});
        Rough_hydrophobic_interactions set(&model);
        set.potential();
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
        CX_CHECK_MSG("induction " + Text(shifted_coulomb.induction_energy()), shifted_coulomb.induction_energy() < 0);
    }
};

// The all-pairs shifted-Coulomb set: the closed form of a charged pair, the two energy forms of
// the Coulomb term, periodic images in a box with a different edge on each axis, and the virial.
class Yakub_Ronchi_interactions_test : public Test
{
public:
    Yakub_Ronchi_interactions_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        Rm_to_0_forms();
        end_sub_test();
        rectangular_box();
        end_sub_test();
    }

private:
    static Van_der_Waals_pair zero_pair(Force_field& ff, const char* type)
    {
        const int t = Micro_object_type::instance().index(type);
        const Van_der_Waals_pair kept = ff.pair_table[t][t];
        ff.set_pair(t, t, {});
        return kept;
    }

    // Two charges without van der Waals terms: the plain Coulomb energy less the shift, under
    // both forms, and the same forces.
    void Rm_to_0_forms()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        Force_field& ff = model.kit().force_field();
        const int HC = Micro_object_type::instance().index("HC");
        const Van_der_Waals_pair kept = zero_pair(ff, "HC");
        add_molecule(model, {{"H", "HC", 0, 0, 0, 0.4}, {"H", "HC", 3, 0.5, 0, -0.7}}, {});
        Yakub_Ronchi_interactions set(&model);
        const double r = std::sqrt(9.25), Rs = ff.Rm, q = 0.4 * -0.7;
        ff.Rm_to_0 = true;
        CX_CHECK_EQUAL(set.potential(), 332.05382 * q * (1 / r - 1.5 / Rs + 0.5 * r * r / (Rs * Rs * Rs)), 1e-12);
        set.zero_forces();
        set.add_force();
        const double F = model.atom(0).kit().force().x();
        CX_CHECK_EQUAL(F, 332.05382 * q * -3 / (r * r * r), 1e-9);
        ff.Rm_to_0 = false;
        CX_CHECK_EQUAL(set.potential(), 332.05382 * q * (1 / r + 0.5 * r * r / (Rs * Rs * Rs)), 1e-12);
        set.zero_forces();
        set.add_force();
        CX_CHECK(model.atom(0).kit().force().x() == F);
        // Beyond the shift radius, within the cut-off: nothing, or the constant 1.5/Rs.
        ff.Rm = 2.5;
        CX_CHECK_EQUAL(set.potential(), 332.05382 * q * 1.5 / 2.5, 1e-12);
        ff.Rm_to_0 = true;
        CX_CHECK(set.potential() == 0);
        ff.set_pair(HC, HC, kept);
    }

    // A 20 × 30 × 40 Å box: each axis takes its own nearest image, the cut-off is half the
    // shortest edge, forces are the gradient, the virial's components add up to it; a cell that
    // is not rectangular is refused.
    void rectangular_box()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"H", "HC", 1, 1, 1, 0.4}, {"H", "HC", 2.5, 27, 1.5, -0.7}}, {});
        add_molecule(model, {{"O", "O", 18, 3, 38, -0.5}, {"C", "CT", 3, 2, 2, 0.3}}, {});
        Boundary_conditions& boundary = model.kit().boundary_conditions();
        boundary.set_type("Box");
        boundary.box().set_lattice(20, 30, 40, 90, 90, 90);
        Yakub_Ronchi_interactions set(&model);
        set.use_force_field_cutoff = true;
        model.kit().force_field().Rm = 100;
        // The H-H pair is 4.1 Å apart through the y face; without its image it would lie beyond
        // the 10 Å cut-off.
        set.potential();
        CX_CHECK(set.electrostatic_energy() < -5);
        const Force_mismatch worst = compare_forces(
            model, [&] { return set.potential(); },
            [&] {
                set.zero_forces();
                set.zero_virial();
                set.add_force();
            });
        CX_CHECK_MSG("box forces: atom " + Text(worst.atom), forces_agree(worst));
        double x, y, z;
        const double scalar = set.virial(x, y, z);
        CX_CHECK(scalar != 0);
        CX_CHECK_EQUAL(x + y + z, scalar, 1e-9 * std::abs(scalar));
        boundary.box().set_lattice(20, 30, 40, 90, 90, 100);
        bool refused = false;
        try {
            set.potential();
        } catch (const Text& message) {
            refused = std::string(message.c_str()).find("rectangular") != std::string::npos;
        }
        CX_CHECK(refused);
    }
};

namespace
{
Rough_hydrophobic_interactions_test rough_hydrophobic_interactions_test;
Yakub_Ronchi_interactions_test yakub_ronchi_interactions_test;
} // namespace

} // namespace CX
