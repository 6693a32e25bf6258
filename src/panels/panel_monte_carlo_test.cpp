// The Monte Carlo panel on a small box of water: the integrator of each tool box page with its
// defaults, the run length in trials that the duration, MD step and MD steps per trial give,
// the extra chances that only the xHMC box lets through, and a short hybrid Monte Carlo run from
// the main window's Run control whose trials are all decided.
#include "forcefield/test_support/water_box.h"
#include "simulation/hmc.h"

#include "model/model.h"
#include "model/model_kit.h"
#include "panels/panel_monte_carlo.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBox>
#include <QToolButton>

namespace CX
{

class Panel_monte_carlo_test : public Test
{
public:
    Panel_monte_carlo_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        model_ = &panel_test::show_water_window(window, 27);
        open_panel("Panel_Monte_Carlo", "Monte Carlo");
        panel_ = Dynamic_singleton<Panel_Monte_Carlo>::existing();
        CX_CHECK(panel_ != nullptr);
        if (panel_ == nullptr)
            return;
        pages();
        end_sub_test();
        run_length();
        end_sub_test();
        short_run(window);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    Model* model_ = nullptr;
    Panel_Monte_Carlo* panel_ = nullptr;

    MD_simulator_impl& simulator() { return model_->kit().second_simulator(); }
    HMC& hmc() { return dynamic_cast<HMC&>(simulator().method()); }

    void pages()
    {
        CX_CHECK(model_->kit().current_simulator == &simulator());
        CX_CHECK(Text(simulator().method().class_name()) == "HMC");
        CX_CHECK(panel_->spinBox_md_steps_per_trial->value() == 1000 &&
                 panel_->doubleSpinBox_Flip_angle->value() == 15);
        // Developer controls stay hidden in the ordinary mode.
        CX_CHECK(!panel_->groupBox_MTS_MC->isVisibleTo(panel_) && panel_->groupBox_2->isVisibleTo(panel_));
        panel_->doubleSpinBox_Flip_angle->setValue(30);
        panel_->toolBox->setCurrentIndex(1);
        CX_CHECK(Text(simulator().method().class_name()) == "ATHMC");
        CX_CHECK(panel_->doubleSpinBox_Temperature_plus->value() == 350 && panel_->checkBox_c_auto->isChecked() &&
                 panel_->doubleSpinBox_Tau->value() == 0.01 && panel_->doubleSpinBox_Flip_angle->value() == 15);
        panel_->doubleSpinBox_Temperature_plus->setValue(400);
        CX_CHECK(dynamic_cast<ATHMC&>(simulator().method()).upper_temperature == 400);
        // The adaptive page's step fields pass through the plain page's.
        panel_->spinBox_md_steps_per_trial_ATHMC->setValue(200);
        CX_CHECK(hmc().md_steps_per_trial == 200 && panel_->spinBox_md_steps_per_trial->value() == 200);
        panel_->toolBox->setCurrentIndex(0);
        CX_CHECK(Text(simulator().method().class_name()) == "HMC" && hmc().md_steps_per_trial == 1000);
        // Temperature and pressure go to both simulators of the model.
        panel_->doubleSpinBox_Temperature->setValue(310);
        panel_->doubleSpinBox_Pressure->setValue(1);
        for (MD_simulator_impl* s : {&simulator(), &model_->kit().md_simulator()}) {
            CX_CHECK_EQUAL(s->desired_temperature().value("K"), 310, 1e-9);
            CX_CHECK_EQUAL(desired_pressure_atm(*s), 1, 1e-9);
        }
        const Text unseen_panel_monte_carlo = shell_test::unseen_parts(*panel_, "Panel_Monte_Carlo");
        CX_CHECK_MSG(unseen_panel_monte_carlo, unseen_panel_monte_carlo.size() == 0);
    }

    void run_length()
    {
        // One simulator step is one trial of MD steps.
        panel_->doubleSpinBox_Time_per_long_step->setValue(1);
        panel_->spinBox_md_steps_per_trial->setValue(1000);
        panel_->doubleSpinBox_Duration->setValue(10);
        CX_CHECK_EQUAL(duration_ps(simulator()), 0.01, 1e-12);
        CX_CHECK_EQUAL(time_step_fs(simulator()), 1, 1e-12);
        CX_CHECK(simulator().steps() == 10);
        panel_->renew();
        CX_CHECK_EQUAL(panel_->doubleSpinBox_Duration->value(), 10, 1e-6);
        panel_->doubleSpinBox_Time_per_long_step->setValue(0);
        CX_CHECK(simulator().steps() == 0);
        panel_->doubleSpinBox_Time_per_long_step->setValue(1);
    }

    void short_run(Main_window& window)
    {
        panel_->doubleSpinBox_Temperature->setValue(300);
        panel_->spinBox_md_steps_per_trial->setValue(5);
        panel_->doubleSpinBox_Duration->setValue(0.02);
        CX_CHECK(simulator().steps() == 4);
        // Without xHMC a trial has one trajectory whatever the box shows.
        panel_->spinBox_xHMC->setValue(3);
        panel_->checkBox_xHMC->setChecked(false);
        const Recorded_messages told = record_messages([&] { window.toolButton_Run->click(); });
        CX_CHECK_MSG(told.all, told.errors.empty() && told.fatal_errors.empty());
        CX_CHECK(hmc().K == 1);
        CX_CHECK_MSG(Text(hmc().accepted(1)) + " " + Text(hmc().rejected(1)),
                     hmc().accepted(1) + hmc().rejected(1) == 4);
        CX_CHECK(told.statuses.size() > 1 && told.statuses.back().ends_with(" ; Finish"));
        CX_CHECK(panel_test::run_alone_is_enabled(window));
        {
            // The status line shows how the run ended after what it said last, the trials accepted.
            const Main_window_user_scope shown;
            panel_->start();
            const QString finished = window.status_label->text();
            CX_CHECK_MSG(Text(finished), finished.contains("accepted") && finished.endsWith(" ; Finish"));
            panel_->stop();
            CX_CHECK(window.status_label->text().endsWith("Finish ; Stop"));
        }
        panel_->checkBox_xHMC->setChecked(true);
        record_messages([&] { panel_->start(); });
        CX_CHECK(hmc().K == 3);
        // In the background the panel leaves the model's current simulator to the dynamics panel.
        model_->kit().current_simulator = &model_->kit().md_simulator();
        panel_->hide();
        panel_->renew(Model_event::structure_changed);
        CX_CHECK(model_->kit().current_simulator == &model_->kit().md_simulator());
        panel_->show();
        panel_->activate(true);
        CX_CHECK(model_->kit().current_simulator == &simulator());
    }
};

static Panel_monte_carlo_test panel_monte_carlo_test;

} // namespace CX
