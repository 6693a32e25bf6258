// Clash removal on a small molecule with two atoms pushed into each other: the energy falls, the
// run ends within its 20 iterations, frozen atoms stay, the user can stop it, and the summary and
// the log record report the same energy.
#include "simulation/clash_removal.h"

#include "core/paths.h"
#include "core/user.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/composite_interaction.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/model_kit.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace CX
{

namespace
{

// Methylacetamide with a methyl hydrogen pushed 0.9 Å from the carbonyl oxygen.
void make_clashing_molecule(Model& model)
{
    model.kit().set_force_field("AMBER94");
    add_methylacetamide(model);
    model.atom(1).set_position_raw(1.5, 1.3, 0.4);
}

} // namespace

class Clash_removal_test : public Test
{
public:
    Clash_removal_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        energy_falls_within_twenty_iterations();
        end_sub_test();
        frozen_atoms_stay();
        end_sub_test();
        user_stops_the_run();
        end_sub_test();
        nothing_may_move();
        end_sub_test();
    }

private:
    void energy_falls_within_twenty_iterations()
    {
        Model_impl model;
        make_clashing_molecule(model);
        const double before = model.kit().interaction().potential();
        const Text gradient_file = report_prefix() + "Minimizer relative_gradient.txt";
        std::remove(gradient_file.c_str());
        Log_capture log;
        Standard_output_capture output;
        remove_clashes_report(model);
        const double after = model.kit().interaction().potential();
        CX_CHECK_MSG(Text(before) + " -> " + Text(after), after < before - 10);
        CX_CHECK(model.kit().busy == 0);
        CX_CHECK(std::ifstream(gradient_file.c_str()).good());
        const Text status = output.text();
        CX_CHECK_MSG(status, has_text(status, "20 iterations of optimization started"));
        CX_CHECK(has_text(status, "Removing clashes: iteration 1 of 20"));
        CX_CHECK(has_text(status, " E = " + Text(after)) && has_text(status, " Iter = "));
        CX_CHECK(!has_text(status, "iteration 21"));
        CX_CHECK(has_text(log.text(), "Energy " + Text(after, 15)));
        CX_CHECK(has_text(log.text(), "Call: "));
    }

    void frozen_atoms_stay()
    {
        Model_impl model;
        make_clashing_molecule(model);
        model.atom(1).kit().set_frozen(true);
        model.atom(5).kit().set_frozen(true);
        const Point_3D_impl h(model.atom(1).position()), o(model.atom(5).position());
        Standard_output_capture output;
        const Clash_removal r = remove_clashes(model);
        CX_CHECK(r.iterations >= 1 && r.iterations <= 20);
        CX_CHECK(model.atom(1).position().distance(h) == 0 && model.atom(5).position().distance(o) == 0);
        CX_CHECK(model.atom(0).position().distance(Point_3D_impl(0, 0, 0)) > 0);
    }

    void user_stops_the_run()
    {
        Model_impl model;
        make_clashing_molecule(model);
        int asked = 0;
        Standard_output_capture output;
        remove_clashes_report(model, [&] { return ++asked >= 2; });
        CX_CHECK_MSG(Text(asked), asked >= 2 && asked <= 4);
        CX_CHECK(has_text(output.text(), "Stopped by the user"));
        CX_CHECK(!has_text(output.text(), "iteration 4 of 20"));
    }

    // An empty model, or one whose atoms are all frozen, has no clashes to remove: no run and no
    // gradient of nothing (once "Grad = -nan").
    void nothing_may_move()
    {
        Model_impl empty;
        Model_impl frozen;
        make_clashing_molecule(frozen);
        for (int i = 0; i < frozen.atom_count(); ++i)
            frozen.atom(i).kit().set_frozen(true);
        for (Model* model : {static_cast<Model*>(&empty), static_cast<Model*>(&frozen)}) {
            Standard_output_capture output;
            remove_clashes_report(*model);
            CX_CHECK_MSG(output.text(), has_text(output.text(), "No clashes to remove") &&
                                            !has_text(output.text(), "nan") && !has_text(output.text(), "Grad"));
        }
    }
};

static Clash_removal_test clash_removal_test;

} // namespace CX
