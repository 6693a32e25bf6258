// Tests that the force fields of the installation read without a line reported and give the
// parameters of their published tables.
#include "forcefield/force_field.h"

#include "core/paths.h"
#include "forcefield/force_field_errors.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/type_index.h"
#include "forcefield/test_support/written_force_fields.h"
#include "testing/test.h"

#include <QFileInfo>
#include <QString>

#include <memory>
#include <numbers>

namespace CX
{

namespace
{

bool exists(const Text& path) { return QFileInfo::exists(path.to_QString()); }

} // namespace

// The sub tests depend on their order. The first reads both force fields into the members that the
// next three use, and the last inspects the files left by the read that came just before it, the
// default one.
class Installed_force_fields_test : public Test
{
public:
    Installed_force_fields_test() : Test("correctness") {}

    void run() override
    {
        read_cleanly();
        end_sub_test();
        AMBER94();
        end_sub_test();
        OPLS();
        end_sub_test();
        default_force_field();
        end_sub_test();
        dumps();
        end_sub_test();
    }

private:
    // Filled by read_cleanly() and dereferenced without a null check afterwards, so that sub test
    // has to run first.
    std::unique_ptr<Force_field> amber, opls;

    void read_cleanly()
    {
        // Other tests of the same run may have written to the log already: only growth counts.
        Force_field_errors::start_run();
        // Taken after start_run() and before either force field is read, so a difference later can
        // only come from lines that these two reads added.
        const Text before = read_text(Force_field_errors::path());
        amber = std::make_unique<Force_field>("AMBER94");
        opls = std::make_unique<Force_field>("OPLS");
        const Text log = read_text(Force_field_errors::path());
        CX_CHECK_MSG(log, log == before);
        // Index 0 stands for an unknown type, so a non-zero index together with the name shows
        // that the installed table really holds the water types.
        CX_CHECK(water_oxygen_type() != 0 && Text(Micro_object_type::instance().name(water_oxygen_type())) == "OW");
        CX_CHECK(water_hydrogen_type() != 0 && Text(Micro_object_type::instance().name(water_hydrogen_type())) == "HW");
    }

    // Values of the AMBER parm94 tables (Cornell et al., J. Am. Chem. Soc. 117 (1995) 5179).
    void AMBER94()
    {
        Force_field& ff = *amber;
        CX_CHECK(ff.name == "AMBER94");
        CX_CHECK_EQUAL(ff.scale_14_electrostatic, 1 / 1.2, 1e-14);
        CX_CHECK_EQUAL(ff.scale_14_Van_der_Waals, 0.5, 1e-12);
        CX_CHECK(ff.exclude_12 && ff.exclude_13 && !ff.exclude_14);
        // Clears the problem count, so the check for zero further down covers just the lookups
        // made in this sub test.
        ff.reset_problems(true);
        double K = 0, r0 = 0;
        ff.bond_parameters(type_index("CT"), type_index("HC"), K, r0);
        CX_CHECK(ff.found && K == 340 && r0 == 1.09);
        ff.angle_parameters(type_index("HC"), type_index("CT"), type_index("CT"), K, r0);
        CX_CHECK(ff.found && K == 50);
        // The angle comes back in radians: 109.5 degrees is about 1.911. The force constant is
        // compared as it stands in the table.
        CX_CHECK_EQUAL(r0, 109.5 * std::numbers::pi / 180, 1e-15);
        const auto* terms =
            ff.torsion_parameters(type_index("HC"), type_index("CT"), type_index("CT"), type_index("HC"));
        CX_CHECK(terms && terms->size() == 1);
        // The pointer may be null and the list empty. Both are failures already recorded by the
        // check above, and the guard keeps front() from being called on them.
        if (terms && !terms->empty())
            CX_CHECK(terms->front().divider == 9 && terms->front().V == 1.4 && terms->front().periodicity == 3 &&
                     terms->front().phase == 0);
        CX_CHECK_EQUAL(ff.problem_count, 0, 1e-12);
        // CT with CT: R* = 1.908 Å, epsilon = 0.1094 kcal/mol.
        const Van_der_Waals_pair CT = ff.pair_table[type_index("CT")][type_index("CT")];
        // With the energy written as A/r^12 - B/r^6, the well depth is B^2/(4A) and the minimum
        // lies at (2A/B)^(1/6). Working back from the stored A and B recovers epsilon = 0.1094 and
        // the distance 2 * 1.908 = 3.816 Å, the sum of the two radii.
        CX_CHECK_EQUAL(CT.B * CT.B / (4 * CT.A), 0.1094, 1e-12);
        CX_CHECK_EQUAL(std::pow(2 * CT.A / CT.B, 1.0 / 6.0), 2 * 1.908, 1e-12);
    }

    void OPLS()
    {
        Force_field& ff = *opls;
        CX_CHECK(ff.name == "OPLS");
        CX_CHECK(ff.sigma_rule == "geometrical" && ff.epsilon_rule == "geometrical");
        CX_CHECK_EQUAL(ff.scale_14_electrostatic, 0.5, 1e-12);
        ff.reset_problems(true);
        double K = 0, r0 = 0;
        ff.bond_parameters(type_index("CT"), type_index("HC"), K, r0);
        // The bond constant is only held to a range, while the length must match exactly.
        CX_CHECK(ff.found && K > 300 && K < 360 && r0 == 1.09);
        CX_CHECK_EQUAL(ff.problem_count, 0, 1e-12);
    }

    // "default.ff" names AMBER94: the same parameters as the force field read by that name.
    void default_force_field()
    {
        // This is the last force field read before dumps(), so the record checked there belongs to
        // it. Reading another one in between would change the expected values.
        const Force_field ff;
        CX_CHECK(ff.name == amber->name);
        const int CT = type_index("CT"), HC = type_index("HC");
        // Exact equality is meant here: the same input read twice goes through the same arithmetic
        // and must give identical numbers. The larger tables are compared by size alone.
        CX_CHECK(ff.bond_table[CT][HC].K == amber->bond_table[CT][HC].K);
        CX_CHECK(ff.pair_table[CT][HC].A == amber->pair_table[CT][HC].A);
        CX_CHECK(ff.angle_table.count() == amber->angle_table.count());
        CX_CHECK(ff.torsion_table.count() == amber->torsion_table.count());
        CX_CHECK(ff.improper_list.size() == amber->improper_list.size());
        CX_CHECK(ff.charges.size() == amber->charges.size());
    }

    // The record of the last read lies in the report folder, never in the installation.
    void dumps()
    {
        const Text names[] = {"last.ff", "last_0_atom_types.xls", "last_6_partial_charges.xls"};
        for (const Text& name : names) {
            CX_CHECK_MSG(name, exists(report_prefix() + name));
            CX_CHECK_MSG(name, !exists(force_field_folder() + name));
        }
        // These tables must not be written, although the definition checked below still names
        // last_1_bond.xls.
        const Text others[] = {"last_1_bond.xls", "last_2_angle.xls", "last_3_torsional.xls",
                               "last_4_improper_torsions.xls", "last_5_Van_der_Waals.xls"};
        for (const Text& name : others)
            CX_CHECK_MSG(name, !exists(report_prefix() + name));
        const Text definition = read_text(report_prefix() + "last.ff");
        CX_CHECK(contains(definition, "bond_stretching   \tlast_1_bond.xls\t\n"));
        // The factor 1/1.2 written with six digits, which shows that the record is that of
        // AMBER94; OPLS would give 0.5.
        CX_CHECK(contains(definition, "14_electrostatic  \t0.833333\t\n"));
        CX_CHECK(contains(definition, "epsilon_rule      \tgeometrical\t\n"));
        const Text charges = read_text(report_prefix() + "last_6_partial_charges.xls");
        CX_CHECK(contains(charges, "string \tdouble \tstring   \nType   \tCharge \tReference\n"));
        CX_CHECK(contains(charges, "\nOW\t-0.834\t\n"));
    }
};

namespace
{
Installed_force_fields_test installed_force_fields_test;
} // namespace

} // namespace CX
