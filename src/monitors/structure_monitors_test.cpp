// dRMSD, lRMSD and Holm-Sander monitors against the conformation at construction: zero for a
// rigid motion, known values for a stretched pair, copies onto other models, and no samples
// once the model has other atoms.
#include "model/atom_impl.h"
#include "monitors/structure_monitors.h"
#include "monitors/test_support/monitor_support.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <random>

namespace CX
{

using namespace monitor_test;

class Structure_monitors_test : public Test
{
public:
    Structure_monitors_test() : Test("correctness") {}

    void run() override
    {
        rigid_motion();
        end_sub_test();
        stretched_pair();
        end_sub_test();
        copies_and_grown_models();
        end_sub_test();
    }

private:
    void rigid_motion()
    {
        Own<Model> model = new_model();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> coordinate(-5, 5);
        for (int i = 0; i < 12; ++i)
            add_atom(model(), "C", coordinate(random), coordinate(random), coordinate(random));
        Collect_dRMSD drmsd(model(), "model", false, false);
        Collect_lRMSD lrmsd(model(), "model", false);
        Collect_Holm_and_Sander_score score(model(), "model", false);
        Collect_scalar* all[] = {&drmsd, &lrmsd, &score};
        for (Collect_scalar* m : all)
            CX_CHECK_EQUAL(m->value(), 0.0, 1e-12);
        model().rotate(Vector_3D_impl(1, 2, 3), Point_3D_impl(1, -1, 0.5), 1.1);
        model().move(Vector_3D_impl(10, -4, 2));
        for (Collect_scalar* m : all)
            CX_CHECK_EQUAL(m->value(), 0.0, 1e-6);
        // Any real deformation shows in all three.
        model().atom(0).set_position_raw(20, 20, 20);
        for (Collect_scalar* m : all)
            CX_CHECK(m->value() > 0.01);
    }

    // Two atoms pulled from 1 Å to 2 Å apart: one pair whose distance grew by 1 Å.
    void stretched_pair()
    {
        Own<Model> model = new_model();
        add_atom(model(), "C", 0, 0, 0);
        Atom& moved = add_atom(model(), "C", 1, 0, 0);
        Collect_dRMSD plain(model(), "model", false, false);
        Collect_dRMSD heavy(model(), "model", false, true);
        Collect_Holm_and_Sander_score score(model(), "model", false);
        Collect_Holm_and_Sander_score backbone(model(), "model", true);
        moved.set_position_raw(2, 0, 0);
        CX_CHECK_EQUAL(plain.value(), 1.0, 1e-12);
        CX_CHECK_EQUAL(heavy.value(), 1.0, 1e-12);
        CX_CHECK_EQUAL(score.value(), 1.0 / 3, 1e-12);
        CX_CHECK(plain.title() == "dRMSD" && heavy.title() == "dRMSD heavy");
        CX_CHECK(plain.file_presentation()->file_name() == "mon_dRMSD.xls" &&
                 heavy.file_presentation()->file_name() == "mon_dRMSD_heavy.xls");
        CX_CHECK(backbone.title() == "Holm-Sander backbone" && score.title() == "Holm-Sander score");
        // No backbone atoms: nothing to compare.
        CX_CHECK(backbone.value() == 0);
        // Coincident atoms in both conformations agree perfectly.
        moved.set_position_raw(0, 0, 0);
        Collect_Holm_and_Sander_score coincident(model(), "model", false);
        CX_CHECK(coincident.value() == 0);
    }

    void copies_and_grown_models()
    {
        Own<Model> first = new_model();
        for (int i = 0; i < 4; ++i)
            add_atom(first(), "C", i, i * i, 0);
        Collect_dRMSD drmsd(first(), "model", false, false);
        Collect_lRMSD lrmsd(first(), "model", false);
        Collect_Holm_and_Sander_score score(first(), "model", false);
        Collect_scalar* all[] = {&drmsd, &lrmsd, &score};
        // A model of the same atoms placed elsewhere: the copies compare it with the first
        // model's reference.
        Own<Model> second = new_model();
        for (int i = 0; i < 4; ++i)
            add_atom(second(), "C", i + 3, i * i, 1);
        Own<Model> smaller = new_model();
        add_atom(smaller(), "C", 0, 0, 0);
        for (Collect_scalar* m : all) {
            CX_CHECK(m->create(&smaller(), "", "model") == nullptr);
            Own<Monitor> copy(m->create(&second(), "", "model"));
            auto& scalar = dynamic_cast<Collect_scalar&>(copy());
            CX_CHECK_EQUAL(scalar.value(), 0.0, 1e-7);
            second().atom(3).set_position_raw(0, 0, 0);
            CX_CHECK(scalar.value() > 0.01);
            second().atom(3).set_position_raw(6, 9, 1);
        }
        // An atom added after construction: no sample, one warning until the next reset.
        first().add_atom(new Atom_impl(Element("O")));
        Standard_output_capture capture;
        for (Collect_scalar* m : all) {
            m->set_period(1);
            m->execute();
            m->execute();
            CX_CHECK(m->sample_count() == 0);
        }
        const std::string told = capture.text().c_str();
        CX_CHECK_MSG(told.c_str(), told.find("was set up for 4 atoms; the model now has 5") != std::string::npos);
        CX_CHECK(told.find("lRMSD") != std::string::npos &&
                 told.find("lRMSD", told.find("lRMSD") + 1) == std::string::npos);
    }
};

static Structure_monitors_test structure_monitors_test;

} // namespace CX
