// The optimisation panel on a small box of water: the settings its form gives with and without
// full control, a minimisation from the main window's Run control that lowers the energy and
// reports its result line and log record, a long one ended by Stop, a method it does not know
// refused before the run, and the run controls it holds.
#include "forcefield/test_support/water_box.h"

#include "core/logger.h"
#include "forcefield/force_field.h"
#include "interactions/composite_interaction.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/panel_optimize.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/minimization_run.h"
#include "simulation/model_adapter.h"
#include "testing/log_capture.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>

namespace CX
{

namespace
{

// Keeps the messages and handles the window's events when long work asks it to, as the
// window's own message sink does.
class Pumping_user : public Recording_user
{
public:
    // Through this, timers and button clicks are delivered while a run has not yet returned;
    // stopped() depends on it.
    void clock() override { process_events(); }
};

// rfind with position 0 can match at the very start alone, so this is a prefix test. With no
// status at all the answer is false.
bool last_status_starts(const Recorded_messages& told, const char* head)
{
    return !told.statuses.empty() && told.statuses.back().rfind(head, 0) == 0;
}

double energy(Model& model) { return model.kit().interaction().potential(); }

} // namespace

// The sub-tests share one window, model and panel and run in a fixed order. Each puts back the
// form values that a later one relies on, while the atoms stay where the minimisations leave them.
class Panel_optimize_test : public Test
{
public:
    Panel_optimize_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        model_ = &panel_test::show_water_window(window, 27);
        // The log record starts with this name, and minimisation() looks for it there.
        model_->kit().set_file_name("water.cxm");
        open_panel("Panel_optimize", "optimisation");
        // existing() can return null, which shows that the opener did not create the panel; the
        // sub-tests would then have nothing to work on.
        panel_ = Dynamic_singleton<Panel_optimize>::existing();
        CX_CHECK(panel_ != nullptr);
        if (panel_ == nullptr)
            return;
        form_settings();
        end_sub_test();
        minimisation(window);
        end_sub_test();
        stopped(window);
        end_sub_test();
        refusal(window);
        end_sub_test();
        controls(window);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    Model* model_ = nullptr;
    Panel_optimize* panel_ = nullptr;

    void form_settings()
    {
        const Minimization_settings s = panel_->settings();
        // These are the values of an untouched form: the first method of the list, And as the
        // logic, and step and function tolerances of a tenth and a hundredth of the gradient's
        // 1e-6. A line search of 1 is Cubic, 0 is Brent.
        CX_CHECK(s.method == Minimizer::Hybrid_Liu_Storey_conjugate_descent && s.stop_logic == 0);
        CX_CHECK_EQUAL(s.gradient_tolerance, 1e-6, 1e-15);
        CX_CHECK_EQUAL(s.step_tolerance, 1e-7, 1e-15);
        CX_CHECK_EQUAL(s.function_tolerance, 1e-8, 1e-15);
        CX_CHECK(s.bracketing == 2 && s.scale == 1 && s.iterations == 100 && s.line_search == 1);
        CX_CHECK(panel_->method->count() == 10 && panel_->method->itemText(9) == "Steepest Descent");
        // The ad hoc parameters force the Brent line search whatever the form says.
        {
            Model_adapter adapter(*model_);
            // A reference to the model's own flag, so each assignment acts on the next
            // make_minimizer call. The flag is left on, and the minimisations of the later
            // sub-tests therefore use Brent.
            bool& ad_hoc = model_->kit().force_field().ad_hoc_parameters;
            ad_hoc = true;
            CX_CHECK(make_minimizer(adapter, s)->line_search == 0);
            ad_hoc = false;
            CX_CHECK(make_minimizer(adapter, s)->line_search == 1);
            ad_hoc = true;
        }
        // Full control shows eleven controls, whose values are taken only then.
        panel_->doubleSpinBox_Step->setValue(0.5);
        // isVisibleTo asks whether the control would show if the panel did, so the answer does not
        // depend on the panel being on screen.
        CX_CHECK(!panel_->doubleSpinBox_Step->isVisibleTo(panel_));
        // The 0.5 just entered is ignored while full control is off: the tolerance is still 1e-6 /
        // 10.
        CX_CHECK_EQUAL(panel_->settings().step_tolerance, 1e-7, 1e-15);
        const char* const advanced[] = {
            "comboBox_Stop_logic",      "label_Step",        "doubleSpinBox_Step",  "label_Functional",
            "doubleSpinBox_Functional", "label_Scale",       "doubleSpinBox_Scale", "label_Bracketing",
            "doubleSpinBox_Bracketing", "label_Line_search", "comboBox_Line_search"};
        // On comes first and off last, which leaves the advanced controls hidden for the checks
        // that follow.
        for (const bool on : {true, false}) {
            panel_->checkBox_Advanced->setChecked(on);
            for (const char* name : advanced) {
                const QWidget* widget = panel_->findChild<QWidget*>(name);
                CX_CHECK_MSG(name, widget != nullptr && widget->isVisibleTo(panel_) == on);
            }
        }
        panel_->checkBox_Advanced->setChecked(true);
        CX_CHECK_EQUAL(panel_->settings().step_tolerance, 0.5, 1e-15);
        panel_->checkBox_Advanced->setChecked(false);
        panel_->comboBox_Line_search->setCurrentText("Brent");
        panel_->comboBox_Stop_logic->setCurrentText("Or");
        // Full control is off here, yet both choices count: settings() reads these two boxes in
        // either mode.
        CX_CHECK(panel_->settings().line_search == 0 && panel_->settings().stop_logic == 1);
        panel_->comboBox_Line_search->setCurrentText("Cubic");
        panel_->comboBox_Stop_logic->setCurrentText("And");
    }

    void minimisation(Main_window& window)
    {
        const Log_capture log;
        const double before = energy(*model_);
        // The text must equal an item's label exactly; on a list that cannot be edited,
        // setCurrentText leaves the choice alone when nothing matches.
        panel_->method->setCurrentText("PR - Polak Ribiere");
        panel_->spinBox_Iterations->setValue(30);
        const Recorded_messages told = record_messages<Pumping_user>([&] { window.toolButton_Run->click(); });
        const double after = energy(*model_);
        // The energy must fall by more than 1, so a change from rounding cannot pass for a
        // minimisation.
        CX_CHECK_MSG(Text(before) + " -> " + Text(after), after < before - 1);
        // The leading space belongs to the result line. An iteration's status begins with
        // "Iteration " and cannot satisfy this prefix.
        CX_CHECK_MSG(told.all, told.errors.empty() && last_status_starts(told, " E = "));
        // The energy of every iteration shows while the run goes on.
        CX_CHECK_MSG(told.all, std::count_if(told.statuses.begin(), told.statuses.end(),
                                             [](const std::string& s) { return s.rfind("Iteration ", 0) == 0; }) > 1);
        const std::string record = log.text().c_str();
        CX_CHECK_MSG(log.text(), record.find("water.cxm\nEnergy ") != std::string::npos &&
                                     record.find(" function, ") != std::string::npos &&
                                     record.find(" others. ") != std::string::npos);
        // The busy count, the panel's flag and the window's flag must all be back at rest once the
        // click returns.
        CX_CHECK(model_->kit().busy == 0 && !panel_->running() && !window.running);
    }

    // Zero tolerances and a million iterations keep the minimisation going long enough for Stop to
    // be what ends it.
    void stopped(Main_window& window)
    {
        const Log_capture log;
        panel_->checkBox_Advanced->setChecked(true);
        for (QDoubleSpinBox* box :
             {panel_->doubleSpinBox_Gradient, panel_->doubleSpinBox_Step, panel_->doubleSpinBox_Functional})
            box->setValue(0);
        panel_->spinBox_Iterations->setValue(1000000);
        // Stays false if the buttons are never reached, so the check after the run also proves
        // that press got that far.
        bool stop_enabled = false;
        // Events are handled from the start of the run on; the buttons are pressed once the
        // minimisation is under way.
        std::function<void()> press = [&] {
            // Stop is still disabled while the minimiser is being built, so the function schedules
            // itself again a millisecond later. It is a std::function so that its own body can
            // name it.
            if (!window.toolButton_Stop->isEnabled()) {
                QTimer::singleShot(1, press);
                return;
            }
            // Taken before the panel is closed and Stop is clicked, because both could change what
            // is being checked.
            stop_enabled = !window.toolButton_Run->isEnabled() && panel_->running();
            // Closing the panel during the run has no effect.
            panel_->close();
            window.toolButton_Stop->click();
        };
        // The timer cannot fire here; it waits for the first time events are handled, which
        // happens inside run().
        QTimer::singleShot(0, press);
        const Recorded_messages told = record_messages<Pumping_user>([&] { panel_->run(); });
        // The same pointer shows that close() neither deleted nor replaced the panel during the
        // run.
        CX_CHECK(stop_enabled && Dynamic_singleton<Panel_optimize>::existing() == panel_);
        CX_CHECK_MSG(told.all, last_status_starts(told, " E = "));
        CX_CHECK(std::string(log.text().c_str()).find("User break.") != std::string::npos);
        CX_CHECK(window.toolButton_Run->isEnabled() && !window.toolButton_Stop->isEnabled());
        // The step and function boxes keep their zeros, which do not count once full control is
        // off; the gradient and the iterations do count and are restored.
        panel_->checkBox_Advanced->setChecked(false);
        panel_->doubleSpinBox_Gradient->setValue(0.000001);
        panel_->spinBox_Iterations->setValue(100);
    }

    // The added label is in the list but unknown to minimization_method, so settings() fails
    // before minimize() begins. That is why the energy can be compared exactly: no atom has moved.
    void refusal(Main_window& window)
    {
        const double before = energy(*model_);
        panel_->method->addItem("Newton");
        panel_->method->setCurrentText("Newton");
        // Starts the run by the menu action, where minimisation() used the tool button.
        const Recorded_messages told = record_messages([&] { window.action_run->trigger(); });
        CX_CHECK_MSG(told.all, told.error_contains("Wrong simulation method - Newton"));
        CX_CHECK(energy(*model_) == before && !window.running && model_->kit().busy == 0);
        // The added item is the last one; removing it leaves the original ten methods.
        panel_->method->removeItem(panel_->method->count() - 1);
    }

    void controls(Main_window& window)
    {
        // Tune and Start have no use here; hiding the panel releases every control.
        CX_CHECK(!window.toolButton_Tune->isEnabled() && !window.toolButton_Start->isEnabled());
        const Text unseen_panel_optimize = shell_test::unseen_parts(*panel_, "Panel_optimize");
        CX_CHECK_MSG(unseen_panel_optimize, unseen_panel_optimize.size() == 0);
        // The panel is hidden and also told that it is no longer active; showing and activating it
        // again must bring Run back but not Stop.
        panel_->hide();
        panel_->activate(false);
        CX_CHECK(!window.toolButton_Run->isEnabled() && !window.action_run->isEnabled());
        panel_->show();
        panel_->activate(true);
        CX_CHECK(window.toolButton_Run->isEnabled() && !window.toolButton_Stop->isEnabled());
    }
};

static Panel_optimize_test panel_optimize_test;

} // namespace CX
