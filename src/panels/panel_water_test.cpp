// The water panel on a box of flexible waters: the two parameter sets give the water atoms their
// charges and the water types their van der Waals pairs (A = √E·R¹², B = 2·√E·R⁶; Nikitin's mixed
// pair set directly), which changes the energy; edits reach the derived well depth and limit
// factor; a steepness of 0 or a harmonic limit not beyond the O-H reference is refused beside the
// fields, the model unchanged; a model without a water-holding interaction set is refused whole.
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"

#include "core/own.h"
#include "core/prototype_repository.h"
#include "forcefield/micro_object_type.h"
#include "interactions/conventional_interactions.h"
#include "interactions/flexible_water.h"
#include "model/atom.h"
#include "model/model.h"
#include "panels/panel_water.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QComboBox>
#include <QLabel>

#include <cmath>

namespace CX
{

namespace
{

// The coefficients of a well of depth E (kcal/mol) at distance R (Å).
Van_der_Waals_pair pair_of(double E, double R)
{
    return {std::sqrt(E) * std::pow(R, 12), 2 * std::sqrt(E) * std::pow(R, 6)};
}

bool same_pair(const Force_field& ff, int i, int j, const Van_der_Waals_pair& p)
{
    const Van_der_Waals_pair& d = ff.pair_table[i][j];
    const Van_der_Waals_pair_float& f = ff.pair_table_float[i][j];
    auto close = [](double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b)); };
    auto close_float = [](float a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); };
    return close(d.A, p.A) && close(d.B, p.B) && close_float(f.A, p.A) && close_float(f.B, p.B);
}

// Every water atom carries the set's charge.
bool charges(Model& model, double oxygen, double hydrogen)
{
    for (int i = 0; i < model.atom_count(); ++i) {
        const int type = model.atom(i).kit().mm_type_index();
        const double expected = type == water_oxygen_type() ? oxygen : hydrogen;
        if (model.atom(i).own_charge() != expected)
            return false;
    }
    return true;
}

} // namespace

class Panel_Water_test : public Test
{
public:
    Panel_Water_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Main_window_user_scope messages;
        Model& model = panel_test::show_water_window(window, 8);
        open_panel("Panel_Water", "fSPC water");
        Panel_Water* panel = Dynamic_singleton<Panel_Water>::existing();
        CX_CHECK(panel != nullptr);
        if (panel == nullptr)
            return;
        Conventional_interactions& water = water_interaction(model);
        CX_CHECK(panel->comboBox->count() == 2 && panel->comboBox->currentText() == "Toukan-Rahman");
        CX_CHECK(panel->doubleSpinBox_rho->value() == water.rho &&
                 panel->doubleSpinBox_RlimOH->value() == water.RlimOH);
        parameter_sets(*panel, model);
        end_sub_test();
        edits(*panel, water);
        end_sub_test();
        refusals(*panel, water);
        end_sub_test();
        const Text unseen_panel_water = shell_test::unseen_parts(*panel, "Panel_Water");
        CX_CHECK_MSG(unseen_panel_water, unseen_panel_water.size() == 0);
        panel->close();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    void parameter_sets(Panel_Water& panel, Model& model)
    {
        Conventional_interactions& water = water_interaction(model);
        const Force_field& ff = model.kit().force_field();
        const int OW = water_oxygen_type(), HW = water_hydrogen_type();
        const double TIP3P = model.kit().interaction().potential();
        emit panel.comboBox->textActivated("Nikitin");
        CX_CHECK(water.ReqvHH == 1.66 && panel.doubleSpinBox_ReqvHH->value() == 1.66 &&
                 charges(model, -0.8476, 0.4238));
        CX_CHECK(same_pair(ff, OW, OW, pair_of(0.05 * 0.05, 3.78)) && same_pair(ff, HW, HW, pair_of(0.2 * 0.2, 2.0)) &&
                 same_pair(ff, OW, HW, {570, 0}) && same_pair(ff, HW, OW, {570, 0}));
        const double Nikitin = model.kit().interaction().potential();
        const double Nikitin_vdW = model.kit().interaction().main()->Van_der_Waals_energy();
        emit panel.comboBox->textActivated("Toukan-Rahman");
        CX_CHECK(water.ReqvHH == 1.633 && charges(model, -0.82, 0.41));
        CX_CHECK(same_pair(ff, OW, OW, pair_of(0.02411809, 3.5532)) && same_pair(ff, HW, HW, pair_of(0.0001, 0.4)) &&
                 same_pair(ff, OW, HW, pair_of(0.001553, 1.9766)) && ff.pair_table[HW][OW].B > 0);
        CX_CHECK(water.rho == 2.566 && water.a == 1342.3602 && water.b == 328.4329 && water.half_b == 164.21645 &&
                 water.c == -211.3306 && water.d == 111.6364 && water.ReqvOH == 1.0 && water.RlimOH == 1.3);
        const double Toukan = model.kit().interaction().potential();
        const double Toukan_vdW = model.kit().interaction().main()->Van_der_Waals_energy();
        // The charges and the pairs reach the energy.
        CX_CHECK_MSG(Text(TIP3P) + " " + Text(Nikitin) + " " + Text(Toukan),
                     std::abs(Nikitin - Toukan) > 1e-3 && std::abs(TIP3P - Toukan) > 1e-3 &&
                         std::abs(Nikitin_vdW - Toukan_vdW) > 1e-3);
        // Choosing the set that is shown applies it again.
        model.atom(0).set_charge(0);
        emit panel.comboBox->textActivated("Toukan-Rahman");
        CX_CHECK(charges(model, -0.82, 0.41));
    }

    void edits(Panel_Water& panel, Conventional_interactions& water)
    {
        panel.doubleSpinBox_rho->setValue(3);
        CX_CHECK_EQUAL(water.D, water.a / 18, 1e-12);
        const double m = 1 - std::exp(-3 * 0.3);
        CX_CHECK_EQUAL(water.limit_factor, m * m / 0.09, 1e-12);
        panel.doubleSpinBox_b->setValue(300);
        CX_CHECK(water.b == 300 && water.half_b == 150);
        // A new O-H reference moves the point where the two branches meet, so the limit factor
        // follows it.
        panel.doubleSpinBox_ReqvOH->setValue(1.1);
        const double n = 1 - std::exp(-3 * 0.2);
        CX_CHECK_EQUAL(water.limit_factor, n * n / 0.04, 1e-12);
        panel.doubleSpinBox_c->setValue(-999999);
        CX_CHECK(water.c == -999999 && !panel.message->isVisibleTo(&panel));
    }

    void refusals(Panel_Water& panel, Conventional_interactions& water)
    {
        const Flexible_water_parameters before = flexible_water_parameters(water);
        const double D = water.D, limit = water.limit_factor;
        struct Case {
            Number_field* box;
            double value;
            const char* says;
        };
        const Case cases[] = {{panel.doubleSpinBox_rho, 0, "above 0"},
                              {panel.doubleSpinBox_RlimOH, 1.1, "longer than R eqvOH"},
                              {panel.doubleSpinBox_ReqvOH, 1.5, "longer than R eqvOH"}};
        for (const Case& c : cases) {
            c.box->setValue(c.value);
            CX_CHECK_MSG(c.says, panel.message->isVisibleTo(&panel) && panel.message->text().contains(c.says));
            CX_CHECK_MSG(c.says, c.box->value() != c.value);
        }
        const Flexible_water_parameters after = flexible_water_parameters(water);
        CX_CHECK(after.rho == before.rho && after.ReqvOH == before.ReqvOH && after.RlimOH == before.RlimOH &&
                 water.D == D && water.limit_factor == limit && std::isfinite(water.limit_factor));
        panel.doubleSpinBox_rho->setValue(2.566);
        CX_CHECK(!panel.message->isVisibleTo(&panel) && water.rho == 2.566);

        // A model whose interaction set holds no water model takes no parameter set.
        const Own<Model> bare(prototype<Model>().clone());
        bare().kit().interaction().set_main(nullptr);
        Text refusal;
        try {
            apply_flexible_water_model(bare(), "Nikitin");
        } catch (const Text& text) {
            refusal = text;
        }
        CX_CHECK_MSG(refusal, refusal.size() > 0);
    }
};

static Panel_Water_test panel_water_test;

} // namespace CX
