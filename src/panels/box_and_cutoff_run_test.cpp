// A box edge set in the boundary-conditions panel and a cut-off set in the force-field panel
// reach the next run started from the main window: every run starts from the same waters at rest
// and takes five Velocity Verlet steps without a thermostat, so that the runs differ only by what
// the panels changed. The shorter cut-off changes the run's energy and pressure, and the run's
// last energy is the model's energy with that cut-off; the larger box changes them too and gives
// the run's density monitor the model's mass over the new volume. The saved model keeps its
// force field and box.
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "monitors/collect_scalar.h"
#include "monitors/thermodynamic_monitors.h"
#include "panels/panel_boundary_conditions.h"
#include "panels/panel_dynamics.h"
#include "panels/panel_force_field.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/md_simulator.h"
#include "testing/test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <cmath>
#include <vector>

namespace CX
{

namespace
{

// What a run's monitors saw: first and last samples.
struct Run_values {
    double first_potential = 0, last_potential = 0, first_pressure = 0, density = 0;
    int samples = 0;
};

template <class Kind>
Collect_scalar* monitor_of(MD_simulator& simulator)
{
    for (int i = 0; i < simulator.monitor_count(); ++i)
        if (auto* monitor = dynamic_cast<Kind*>(&simulator.monitor(i)))
            return monitor;
    return nullptr;
}

} // namespace

class Panel_box_and_cutoff_run_test : public Test
{
public:
    Panel_box_and_cutoff_run_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Main_window_user_scope messages;
        window.resize(1200, 900);
        model_ = &panel_test::show_water_window(window, 64);
        for (int i = 0; i < model_->atom_count(); ++i) {
            const Point_3D& x = model_->atom(i).position();
            start_.push_back({x.x(), x.y(), x.z()});
        }
        open_panel("Panel_force_field", "force-field");
        open_panel("Panel_boundary_conditions", "boundary conditions");
        open_panel("Panel_dynamics", "dynamics");
        force_field_ = Dynamic_singleton<Panel_force_field>::existing();
        boundary_ = Dynamic_singleton<Panel_boundary_conditions>::existing();
        Panel_dynamics* dynamics = Dynamic_singleton<Panel_dynamics>::existing();
        CX_CHECK(force_field_ != nullptr && boundary_ != nullptr && dynamics != nullptr);
        if (force_field_ == nullptr || boundary_ == nullptr || dynamics == nullptr)
            return;
        dynamics->comboBox_Integrator->setCurrentText("Velocity Verlet");
        dynamics->checkBox_Thermostat->setChecked(false);
        dynamics->checkBox_Renew_velocities->setChecked(false);
        dynamics->checkBox_Remove_COM_motion->setChecked(false);
        dynamics->doubleSpinBox_Time_per_long_step->setValue(1);
        dynamics->doubleSpinBox_Duration->setValue(0.005);
        CX_CHECK(model_->kit().md_simulator().steps() == 5);

        force_field_->doubleSpinBox_Rm->setValue(6);
        const Run_values reference = run_from_start(window);
        force_field_->doubleSpinBox_Rm->setValue(4);
        CX_CHECK_EQUAL(model_->kit().force_field().Rm, 4, 1e-12);
        const Run_values shorter = run_from_start(window);
        const double now = model_->kit().interaction().potential();
        CX_CHECK_MSG(Text(reference.first_potential) + " " + Text(shorter.first_potential),
                     std::abs(shorter.first_potential - reference.first_potential) > 0.1 &&
                         std::abs(shorter.first_pressure - reference.first_pressure) > 1);
        CX_CHECK_MSG(Text(shorter.last_potential) + " " + Text(now),
                     std::abs(shorter.last_potential - now) <= 1e-6 * std::abs(now) + 1e-6);
        end_sub_test();

        force_field_->doubleSpinBox_Rm->setValue(6);
        boundary_->doubleSpinBox_Box_x->setValue(15);
        emit boundary_->doubleSpinBox_Box_x->editingFinished();
        CX_CHECK_EQUAL(model_->kit().boundary_conditions().box().volume(), 15 * 15 * 15, 1e-9);
        const Run_values larger = run_from_start(window);
        CX_CHECK_EQUAL(larger.density, Density(*model_).value(), 1e-9);
        CX_CHECK_EQUAL(larger.density / reference.density, std::pow(reference_edge_ / 15, 3), 1e-9);
        CX_CHECK_MSG(Text(reference.first_pressure) + " " + Text(larger.first_pressure),
                     std::abs(larger.first_pressure - reference.first_pressure) > 1 &&
                         std::abs(larger.first_potential - reference.first_potential) > 0.1);
        end_sub_test();
        saved_with_the_model();
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    // The model file keeps the force field's name and the box; the force field's own values come
    // from its files again when the model is read.
    void saved_with_the_model()
    {
        const Text file_name = work_folder() + "box_and_cutoff.cxm";
        CX_CHECK(model_->save_as(file_name, "auto detect"));
        const Own<Model> read(prototype<Model>().clone());
        CX_CHECK(read().load(file_name, "auto detect"));
        CX_CHECK(read().kit().force_field().name == model_->kit().force_field().name &&
                 read().kit().boundary_conditions().is_box());
        CX_CHECK_EQUAL(read().kit().boundary_conditions().box().volume(), 15 * 15 * 15, 1e-3);
        CX_CHECK(read().atom_count() == model_->atom_count());
    }

    Model* model_ = nullptr;
    Panel_force_field* force_field_ = nullptr;
    Panel_boundary_conditions* boundary_ = nullptr;
    std::vector<std::vector<double>> start_;
    double reference_edge_ = std::cbrt(64 * 29.91);

    // Puts the waters back where they started, at rest, and runs from the main window.
    Run_values run_from_start(Main_window& window)
    {
        for (int i = 0; i < model_->atom_count(); ++i) {
            model_->atom(i).set_position_raw(start_[i][0], start_[i][1], start_[i][2]);
            model_->atom(i).kit().set_velocity(0, 0, 0);
        }
        MD_simulator& simulator = model_->kit().md_simulator();
        for (int i = 0; i < simulator.monitor_count(); ++i)
            simulator.monitor(i).set_period(1);
        window.toolButton_Run->click();
        CX_CHECK_MSG(window.status_label->text().toLatin1().constData(),
                     window.status_label->text().endsWith("Finish"));
        Run_values values;
        Collect_scalar* potential = monitor_of<Collect_potential>(simulator);
        Collect_scalar* pressure = monitor_of<Collect_pressure>(simulator);
        Collect_scalar* density = monitor_of<Collect_density>(simulator);
        CX_CHECK(potential != nullptr && pressure != nullptr && density != nullptr);
        if (potential == nullptr || pressure == nullptr || density == nullptr)
            return values;
        values.samples = potential->sample_total();
        CX_CHECK(values.samples == 5 && pressure->sample_total() == 5);
        if (values.samples == 0)
            return values;
        values.first_potential = potential->value_at(0);
        values.last_potential = potential->last_value();
        values.first_pressure = pressure->value_at(0);
        values.density = density->last_value();
        return values;
    }
};

static Panel_box_and_cutoff_run_test panel_box_and_cutoff_run_test;

} // namespace CX
