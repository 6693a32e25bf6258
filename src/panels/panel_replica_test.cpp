// The replica-exchange panel: the temperature ladder (its values, and the ladders that cannot
// exist refused before anything is written), four replicas of a small box of water made from
// the panel with their temperatures, types and the file in the work folder, the exchange settings
// with parallel dynamics keeping the attempts aside, and a run from the main window's Run
// control whose exchange statistics count every attempt.
#include "core/machine_info.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "panels/panel_replica.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/md_simulator.h"
#include "simulation/replica_exchange.h"
#include "testing/log_capture.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <string>

namespace CX
{

// Drives the replica panel inside a real main window, as one chain of sub-tests that share the
// window, the water model and the panel. run() checks the pure ladder function first, then loads
// the model and opens the panel that the later steps click on. Their order matters: refusals()
// expects that no replica has been made yet, and exchange_run() runs the four models made by
// replicas() with the attempts, period and step count that modes() left in the shared
// Replica_exchange instance.
class Panel_replica_test : public Test
{
public:
    Panel_replica_test() : Test("correctness") {}

    void run() override
    {
        ladders();
        end_sub_test();
        Main_window& window = widget_test_main_window();
        model_ = &panel_test::show_water_window(window, 0);
        CX_CHECK(model_->load(tests_folder() + "Water_27.cxm", "auto detect"));
        const shell_test::Other_models_aside aside(*model_);
        open_panel("Panel_replica", "replica exchange");
        panel_ = Dynamic_singleton<Panel_replica>::existing();
        CX_CHECK(panel_ != nullptr);
        // Each later sub-test dereferences panel_, so run() ends here when the panel did not open.
        if (panel_ == nullptr)
            return;
        refusals();
        end_sub_test();
        modes();
        end_sub_test();
        replicas();
        end_sub_test();
        exchange_run(window);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    // Both pointers are null until run() sets them, so ladders(), which comes earlier, must not
    // use them.
    Model* model_ = nullptr;
    Panel_replica* panel_ = nullptr;

    // The expected values have a constant ratio between neighbours, not a constant difference.
    // From 273.15 to 370 in 8 values the ratio is (370 / 273.15)^(1/7), about 1.0443, so the
    // second value is 285.253; between 400 and 300 the middle one is the square root of 120000,
    // 346.410.
    void ladders()
    {
        struct Case {
            double from, to;
            std::vector<double> expected;
        };
        const Case cases[] = {
            {273.15, 370, {273.15, 285.253, 297.892, 311.091, 324.875, 339.269, 354.302, 370.0}},
            {300, 400, {300, 400}},
            // A To below the From gives a falling ladder.
            {400, 300, {400, 346.410, 300}},
        };
        for (const Case& c : cases) {
            // The length of the expected list is also the number of replicas asked for, so a new
            // case needs no separate count.
            const std::vector<double> ladder = replica_ladder(c.from, c.to, int(c.expected.size()));
            CX_CHECK(ladder.size() == c.expected.size());
            // Both lengths bound the loop, so a ladder of the wrong size fails the check above
            // without a read past either end.
            for (std::size_t i = 0; i < ladder.size() && i < c.expected.size(); ++i)
                CX_CHECK_EQUAL(ladder[i], c.expected[i], 0.0005);
        }
    }

    void refusals()
    {
        const Text file = work_folder() + "replica-0.cxm";
        // A file left by an earlier run would make the last check of this method fail, so it goes
        // first.
        QFile::remove(file.to_QString());
        const int models = prototype<Project>().model_count();
        struct Case {
            double from, to;
            const char* says;
        };
        // Each case puts zero at one end and keeps the other end valid, so both temperatures are
        // shown to be tested.
        for (const Case& c : {Case{0, 370, "above 0 K"}, Case{300, 0, "above 0 K"}}) {
            panel_->doubleSpinBox_From_T->setValue(c.from);
            panel_->doubleSpinBox_To_T->setValue(c.to);
            const Recorded_messages told = record_messages([&] { panel_->pushButton_Replicate->click(); });
            CX_CHECK_MSG(told.all, told.error_contains(c.says));
        }
        // Over a hundred replicas a processor core: asked once, and "no" makes none.
        panel_->doubleSpinBox_From_T->setValue(300);
        panel_->doubleSpinBox_To_T->setValue(360);
        // With 8 cores this asks for 802 replicas, so the number follows the machine the test runs
        // on.
        const int many = 100 * machine_info().cores + 2;
        panel_->spinBox_Number->setValue(many);
        std::vector<std::string> questions;
        {
            Recording_user user;
            panel_->pushButton_Replicate->click();
            // The questions are copied out because the recording user ends with this block.
            questions = user.questions;
        }
        // Searching backwards from position 0 can match only at the start, so this is a test of
        // the prefix.
        CX_CHECK(questions.size() == 1 && questions[0].rfind("Make " + std::to_string(many) + " replicas, ", 0) == 0);
        // One check at the end covers the two refused temperatures and the declined question
        // together.
        CX_CHECK(prototype<Project>().model_count() == models && !QFile::exists(file.to_QString()));
    }

    void modes()
    {
        Replica_exchange& exchange = Replica_exchange::instance();
        panel_->spinBox_Attempts->setValue(3);
        panel_->comboBox->setCurrentText("Parallel dynamics");
        // Parallel dynamics sets the attempts to 0 while the box keeps its 3, which the switch
        // back to exchange restores below. Visibility is asked relative to the panel, so it does
        // not depend on the window being on screen.
        CX_CHECK(exchange.attempts == 0 && !panel_->groupBox_Exchange->isVisibleTo(panel_));
        panel_->comboBox->setCurrentText("Replica exchange");
        CX_CHECK(exchange.attempts == 3 && panel_->groupBox_Exchange->isVisibleTo(panel_));
        // An exchange every 0 steps would divide by zero: the period is at least 1.
        panel_->spinBox_Each_step->setValue(0);
        CX_CHECK(exchange.period == 1);
        panel_->spinBox_Each_step->setValue(5);
        // The period of 5 and the 20 steps stay set, and exchange_run() counts on them.
        panel_->spinBox_Steps->setValue(20);
        CX_CHECK(exchange.period == 5 && exchange.steps == 20);
    }

    void replicas()
    {
        panel_->doubleSpinBox_From_T->setValue(300);
        panel_->doubleSpinBox_To_T->setValue(360);
        panel_->spinBox_Number->setValue(4);
        const Recorded_messages told = record_messages([&] { panel_->pushButton_Replicate->click(); });
        CX_CHECK_MSG(told.all, told.errors.empty());
        Project& project = prototype<Project>();
        CX_CHECK(project.model_count() == 4 && QFile::exists((work_folder() + "replica-0.cxm").to_QString()));
        const std::vector<double> ladder = replica_ladder(300, 360, 4);
        for (int i = 0; i < project.model_count() && i < 4; ++i) {
            // Replica i must have step i of the ladder: about 300, 318.8, 338.8 and 360 K.
            CX_CHECK_EQUAL(project.model(i).kit().md_simulator().desired_temperature().value("K"), ladder[i], 1e-9);
            CX_CHECK(project.model(i).atom_count() == model_->atom_count());
        }
        const Text unseen_panel_replica = shell_test::unseen_parts(*panel_, "Panel_replica");
        CX_CHECK_MSG(unseen_panel_replica, unseen_panel_replica.size() == 0);
    }

    void exchange_run(Main_window& window)
    {
        // The capture has to exist before the click, since the log is read only after the run.
        const Log_capture log;
        const Recorded_messages told = record_messages([&] { window.toolButton_Run->click(); });
        CX_CHECK_MSG(told.all, told.errors.empty() && told.fatal_errors.empty());
        const Replica_exchange& exchange = Replica_exchange::instance();
        // Four passes (steps 0, 5, 10 and 15) of three attempts each.
        CX_CHECK_MSG(Text(exchange.accepted()) + " " + Text(exchange.rejected()),
                     exchange.accepted() + exchange.rejected() == 12);
        CX_CHECK(std::string(log.text().c_str()).find("run ") != std::string::npos);
        CX_CHECK(told.statuses.size() > 1 && told.statuses.back().ends_with(" ; Finish"));
        CX_CHECK(panel_test::run_alone_is_enabled(window));
    }
};

static Panel_replica_test panel_replica_test;

} // namespace CX
