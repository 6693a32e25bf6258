/*
 * Checks the composite interaction, the distance restraint and the harmonic spring against
 * energies worked out by hand, and their forces against the change of those energies with
 * position. Each sub-test builds its own small model, so no state passes from one to the next. The
 * last one checks that a spring's force survives while the main interaction holds the records.
 */
#include "interactions/composite_interaction.h"

#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/conventional_interactions.h"
#include "interactions/lock.h"
#include "interactions/restraints.h"
#include "interactions/test_support/finite_differences.h"
#include "interactions/test_support/holdable_interaction.h"
#include "interactions/test_support/test_kit_parts.h"
#include "testing/test.h"

#include <string>

namespace CX
{

class Interaction_test : public Test
{
public:
    Interaction_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        composite();
        end_sub_test();
        restraints();
        end_sub_test();
        harmonic_forces_kept();
        end_sub_test();
    }

private:
    void composite()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_methylacetamide(model);
        Composite_interaction& set = model.kit().interaction();
        const double main_energy = set.main()->potential();
        // With nothing added, the set's energy is the main interaction's, and clearing an empty
        // set of restraints must leave it so.
        CX_CHECK_EQUAL(set.potential(), main_energy, 1e-12);
        set.clear_restraints();
        CX_CHECK_EQUAL(set.potential(), main_energy, 1e-12);
        set.add(new Harmonic_potential(model.atom(0), model.atom(8), 3.0, 2.0));
        double x, y, z, x0, y0, z0;
        set.force();
        const double virial = set.virial(x, y, z);
        set.main()->virial(x0, y0, z0);
        // The spring is already in the set here, yet the virial must equal the main interaction's
        // exactly: the spring's share is not in it.
        CX_CHECK(virial == set.main()->virial() && x == x0 && y == y0 && z == z0);
        const double r = model.atom(0).position().distance(model.atom(8).position());
        CX_CHECK_EQUAL(set.potential(), main_energy + 2.0 * (r - 3.0) * (r - 3.0), 1e-9);
        Text report;
        set.print(report);
        const std::string text = report.c_str();
        // The added interactions are reported before the main one, so the text has to begin with
        // the spring's name.
        CX_CHECK(text.find("Harmonic") == 0 && text.find(set.main()->name().c_str()) != std::string::npos);
        // Forces of the set are those of its energy.
        const Force_mismatch worst = compare_forces(
            model, [&] { return set.potential(); }, [&] { set.force(); });
        CX_CHECK(forces_agree(worst));
        // Without the main interaction it is still held but contributes nothing.
        Composite_interaction additional_only(false, true);
        auto* holdable = new Holdable;
        additional_only.set_main(new Conventional_interactions(&model));
        additional_only.add(holdable);
        // The whole 2.5 comes from the Holdable; the energy of the main interaction must not show
        // up.
        CX_CHECK_EQUAL(additional_only.potential(), 2.5, 1e-15);
        CX_CHECK(additional_only.name() == "Composite_interaction");
    }

    void restraints()
    {
        Model_impl model;
        add_molecule(model, {{"C", "CT", 0, 0, 0, 0}, {"C", "CT", 3.5, 0, 0, 0}}, {});
        Own<Distance_restraint> restraint(
            prototype<Distance_restraint>().create(model.atom(0), model.atom(1), 3.0, 10));
        // The atoms are 3.5 Å apart and the target is 3.0, so the squared deviation is 0.25 and
        // the energy 2.5 / 1.5 = 1.66667, the figure the report prints below.
        CX_CHECK_EQUAL(restraint().potential(), 10 * 0.25 / 1.5, 1e-12);
        CX_CHECK(restraint().name() == "Distance restraint");
        Text line;
        restraint().print(line);
        CX_CHECK(line == "Distance restraint\t1.66667\n");
        const Force_mismatch worst = compare_forces(
            model, [&] { return restraint().potential(); },
            [&] {
                // add_force adds to what the atoms already carry, so both are cleared first;
                // otherwise successive evaluations would pile up.
                for (int i = 0; i < 2; ++i)
                    model.atom(i).kit().force().zero();
                restraint().add_force();
            });
        CX_CHECK(forces_agree(worst));
        // With the target at the actual distance both energy and force must be exactly zero.
        Own<Distance_restraint> at_target(
            prototype<Distance_restraint>().create(model.atom(0), model.atom(1), 3.5, 10));
        model.atom(0).kit().force().zero();
        at_target().add_force();
        CX_CHECK(at_target().potential() == 0 && model.atom(0).kit().force().length() == 0);
        Harmonic_potential spring(model.atom(0), model.atom(1));
        // Without the last two arguments the energy is that of a spring with constant 1 and rest
        // length 0: 3.5² = 12.25.
        CX_CHECK_EQUAL(spring.potential(), 3.5 * 3.5, 1e-12);
        const Force_mismatch spring_worst = compare_forces(
            model, [&] { return spring.potential(); },
            [&] {
                for (int i = 0; i < 2; ++i)
                    model.atom(i).kit().force().zero();
                spring.add_force();
            });
        CX_CHECK(forces_agree(spring_worst));
    }

    // While the main interaction holds its records, the release writes the sum of
    // the parts to the atoms; the spring's force must be among them.
    void harmonic_forces_kept()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"C", "CT", 0, 0, 0, 0}, {"C", "CT", 3.5, 0, 0, 0}}, {});
        Conventional_interactions main(&model);
        main.cache();
        main.cache_bonds();
        main.held = true;
        // Clearing comes before the spring adds its force and the flush after it; in another order
        // the force would be wiped or not written out.
        main.zero_forces();
        Harmonic_potential spring(model.atom(0), model.atom(1), 3.0, 1.0);
        spring.add_force();
        main.flush_forces();
        main.held = false;
        main.discard();
        // The spring is stretched by 0.5 with constant 1, so the force is 2 · 1 · 0.5 = 1 on each
        // atom: towards negative x on atom 1, and the opposite on atom 0.
        CX_CHECK_EQUAL(model.atom(1).kit().force().x(), -2 * 0.5, 1e-12);
        CX_CHECK_EQUAL(model.atom(0).kit().force().x(), 2 * 0.5, 1e-12);
    }
};

namespace
{
Interaction_test interaction_test;
}

} // namespace CX
