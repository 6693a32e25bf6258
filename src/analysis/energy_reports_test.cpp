// The energy measurements as the Analyse menu reports them: the energy equals the engine's and
// is shown in four units, the relative gradient from forces agrees with the one from
// differences of the energy, frozen atoms count but do not contribute, the differences leave the
// atoms in place and can be stopped, and dummy atoms are never stripped without a word.
#include "analysis/energy_reports.h"

#include "core/user.h"
#include "forcefield/atom_matching.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/composite_interaction.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/builder.h"
#include "model/model_kit.h"
#include "testing/recording_user.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace CX
{

namespace
{

void make_methylacetamide(Model& model)
{
    model.kit().set_force_field("AMBER94");
    add_methylacetamide(model);
}

// Copies the coordinates out of the model, so that a later move of an atom cannot change the
// places remembered.
std::vector<Point_3D_impl> positions(Model& model)
{
    std::vector<Point_3D_impl> places;
    for (int i = 0; i < model.atom_count(); ++i)
        places.emplace_back(model.atom(i).position());
    return places;
}

} // namespace

// Every sub-test builds its own model, so frozen flags, moved atoms or stripped atoms of one
// cannot affect the next. The reports are run inside a recorder that hands back what the user was
// told, which lets both the returned number and the wording be checked.
class Energy_reports_test : public Test
{
public:
    Energy_reports_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        energy_in_four_units();
        end_sub_test();
        gradients_agree();
        end_sub_test();
        frozen_atoms();
        end_sub_test();
        stopped_differences_leave_atoms_in_place();
        end_sub_test();
        dummy_atoms_are_stripped_with_a_word();
        end_sub_test();
        untyped_atoms_are_named();
        end_sub_test();
    }

private:
    void energy_in_four_units()
    {
        Model_impl model;
        make_methylacetamide(model);
        // Taken straight from the interaction set before the report runs. The comparison below is
        // exact, so two evaluations of unmoved atoms must agree to the last bit; the bound of 1e-3
        // keeps two zeros from passing as agreement.
        const double engine = model.kit().interaction().potential();
        double E = 0;
        const Text text = told_by([&] { E = energy_report(model); });
        CX_CHECK(E == engine && std::fabs(E) > 1e-3);
        CX_CHECK_MSG(text, has_text(text, energy_units_text("Energy ", E).c_str()));
        CX_CHECK(has_text(text, " sec   "));
        // A round input shows each factor and the rounding of the text: 10 · 0.001593601 =
        // 0.01593601 is shown as 0.015936, and 10 · 503.222717 = 5032.22717 as 5032.23.
        CX_CHECK(energy_units_text("Energy ", 10) ==
                 Text("Energy 10 kcal/mol, &nbsp;&nbsp;&nbsp; 41.84 kJ/mol, &nbsp;&nbsp;&nbsp; 0.015936 Hartrees, "
                      "&nbsp;&nbsp;&nbsp; 5032.23 K "));
        // One molecule: no intermolecular energy, and its text starts with a blank.
        const Text inter = told_by([&] { CX_CHECK(intermolecular_energy_report(model) == 0); });
        CX_CHECK(has_text(inter, "intermolecular Van der Waals 0\nintermolecular electrostatic 0"));
        CX_CHECK(has_text(inter, " 0 kcal/mol"));
        const Text lj = told_by([&] { lj_corrections_report(model); });
        CX_CHECK(has_text(lj, "Ecorr ") && has_text(lj, " atm"));
    }

    void gradients_agree()
    {
        Model_impl model;
        make_methylacetamide(model);
        double analytic = 0, numerical = 0;
        const Text text = told_by([&] {
            analytic = gradient_report(model);
            numerical = numerical_gradient_report(model);
        });
        // Rules out a geometry near a minimum, where the relative tolerance of the next check
        // would shrink towards nothing.
        CX_CHECK(analytic > 1);
        // The tolerance is relative because a forward difference carries an error of its own: for
        // a gradient of 5 the two may differ by less than 0.0005.
        CX_CHECK_MSG(Text(analytic) + " " + Text(numerical), std::fabs(analytic - numerical) < 1e-4 * analytic);
        CX_CHECK(has_text(text, "gradient ") && has_text(text, " time "));
    }

    // Every atom frozen: both measures are 0, since frozen atoms still count in N.
    void frozen_atoms()
    {
        // With all atoms frozen neither sum receives a term, so the results are exactly 0 and can
        // be compared without a tolerance.
        Model_impl model;
        make_methylacetamide(model);
        for (int i = 0; i < model.atom_count(); ++i)
            model.atom(i).kit().set_frozen(true);
        told_by([&] {
            CX_CHECK(gradient_report(model) == 0);
            CX_CHECK(numerical_gradient_report(model) == 0);
        });
        // The other way to a zero: no atoms at all, where dividing by 3N would be 0 / 0 and the
        // report answers with a message instead.
        Model_impl empty;
        empty.kit().set_force_field("AMBER94");
        CX_CHECK(has_text(told_by([&] { CX_CHECK(gradient_report(empty) == 0); }), "The model has no atoms."));
    }

    // Runs the differences once to the end and once broken off, and compares the places only after
    // both, so a displacement left by either would show. The comparison is exact because the atoms
    // are set back to stored coordinates rather than shifted back.
    void stopped_differences_leave_atoms_in_place()
    {
        Model_impl model;
        make_methylacetamide(model);
        const std::vector<Point_3D_impl> before = positions(model);
        told_by([&] { numerical_gradient_report(model); });
        // Counts the questions: one comes after each atom, so the third falls after atom 3 of 12.
        // That it is still 3 afterwards shows that nothing was asked once the answer was yes.
        int asked = 0;
        double g = 0;
        const Text text = told_by([&] { g = numerical_gradient_report(model, [&] { return ++asked == 3; }); });
        CX_CHECK(g < 0 && asked == 3);
        CX_CHECK(has_text(text, "Numerical gradient stopped at atom 3 of 12."));
        const std::vector<Point_3D_impl> after = positions(model);
        for (std::size_t i = 0; i < before.size(); ++i)
            CX_CHECK(after[i].x() == before[i].x() && after[i].y() == before[i].y() && after[i].z() == before[i].z());
    }

    void dummy_atoms_are_stripped_with_a_word()
    {
        Model_impl model;
        make_methylacetamide(model);
        // The model now has 13 atoms; the report must bring it back to the 12 of the molecule and
        // say so.
        add_molecule(model, {{"He", "0", 9, 9, 9, 0}}, {});
        const Text text = told_by([&] { energy_report(model); });
        CX_CHECK(model.atom_count() == 12);
        CX_CHECK(has_text(text, "Stripped 1 dummy atoms and 0 dummy bonds."));
        // A second report finds nothing left to strip and must not mention it.
        CX_CHECK(!has_text(told_by([&] { energy_report(model); }), "Stripped"));
    }

    // An energy of atoms the force field does not type names them; once the drawn molecule is
    // completed and typed, nothing is said.
    void untyped_atoms_are_named()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        Default_builder builder;
        // The atoms are placed 1.5 Å apart along x, with y alternating between 0.3 and 0, so that
        // no two coincide and the energy can be evaluated.
        for (const char* element : {"C", "C", "O"})
            builder.add_atom(model, Element(element))
                ->set_position_raw(1.5 * model.atom_count(), 0.3 * (model.atom_count() % 2), 0);
        builder.add_bond(model, model.atom(0), model.atom(1), Order("Single"));
        builder.add_bond(model, model.atom(1), model.atom(2), Order("Single"));
        // Used directly here because the errors have to be examined apart from the other messages.
        Recording_user user;
        energy_report(model);
        CX_CHECK_MSG(user.all_messages(),
                     user.error_contains("The energy is computed with untyped atoms: 3 of 3 atoms have no force-field "
                                         "type (first: C (atom 1), C (atom 2), O (atom 3))."));
        // The bare C–C–O chain has no types; adding its hydrogens completes the molecule and gives
        // every atom one, as the empty error list below confirms.
        Atom_matching::add_hydrogens(model);
        // Drops the error of the first report, so the check below sees only what the second one
        // says.
        user.clear();
        const double E = energy_report(model);
        CX_CHECK_MSG(user.all_messages(), user.errors.empty() && std::isfinite(E));
    }
};

static Energy_reports_test energy_reports_test;

} // namespace CX
