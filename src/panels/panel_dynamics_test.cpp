// The dynamics panel on a box of water, driven as a user drives it: its choices and details, the
// run controls it takes over, values typed into it checked beside their fields, a run of 1,000
// steps from the main window's Run button with the monitor table filling and a monitor drawn
// through gnuplot, a second run stopped midway with every monitor table whole; the performance
// panel (with the runs' thread count and a replica exchange's) and the profiler panel beside it.
// A picture of each panel.
#include "forcefield/test_support/water_box.h"
#include "simulation/mts.h"
#include "simulation/thermostat.h"

#include "core/own.h"
#include "core/paths.h"
#include "core/profiler.h"
#include "core/thread_team.h"
#include "model/atom_groups.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "monitors/collect_scalar.h"
#include "monitors/gnuplot_graph.h"
#include "panels/panel_dynamics.h"
#include "panels/panel_gnuplot_graph.h"
#include "panels/panel_monitors.h"
#include "panels/panel_performance.h"
#include "panels/panel_profiler.h"
#include "panels/panel_protocol.h"
#include "panels/replica_window.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/number_field.h"
#include "shell/shell_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/replica_exchange.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

namespace CX
{

namespace
{

// Every line of every monitor table in the report folder (dyn_*.xls, mon_*.xls) has the fields of the first line and
// ends with a line break; the tables' names are counted.
bool tables_whole(int& tables)
{
    tables = 0;
    const QFileInfo prefix(report_prefix().to_QString());
    for (const QFileInfo& file : QDir(prefix.path()).entryInfoList({"dyn_*.xls", "mon_*.xls"}, QDir::Files)) {
        QFile table(file.filePath());
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = table.readAll();
        if (text.isEmpty())
            continue;
        ++tables;
        if (!text.endsWith('\n'))
            return false;
        const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
        for (const QByteArray& line : lines)
            if (line.count('\t') != lines.front().count('\t'))
                return false;
    }
    return true;
}

} // namespace

class Panel_dynamics_test : public Test
{
public:
    Panel_dynamics_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Main_window_user_scope messages;
        window.resize(1200, 900);
        model_ = &panel_test::show_water_window(window, 64);
        open_panel("Panel_dynamics", "dynamics");
        panel_ = Dynamic_singleton<Panel_dynamics>::existing();
        CX_CHECK(panel_ != nullptr);
        if (panel_ == nullptr)
            return;
        form(window);
        end_sub_test();
        typed_values();
        end_sub_test();
        run_and_plot(window);
        end_sub_test();
        stop_midway(window);
        end_sub_test();
        managing_monitors();
        end_sub_test();
        performance_and_profiler();
        end_sub_test();
        blown_up_run(window);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    Model* model_ = nullptr;
    Panel_dynamics* panel_ = nullptr;

    MD_simulator_impl& simulator() { return model_->kit().md_simulator(); }

    void form(Main_window& window)
    {
        QApplication::processEvents();
        CX_CHECK(window.action_run->isEnabled() && !window.action_stop->isEnabled());
        CX_CHECK(window.toolButton_Run->isEnabled() && window.toolButton_Tune->isEnabled() &&
                 window.toolButton_Start->isEnabled() && !window.toolButton_Stop->isEnabled());
        CX_CHECK(panel_->comboBox_Integrator->count() == 16 && panel_->comboBox_Integrator->itemText(0) == "MTS");
        CX_CHECK(panel_->comboBox_Thermostat->count() == 8 && panel_->comboBox_Integrator->currentText() == "rRESPA 4");
        CX_CHECK_EQUAL(panel_->doubleSpinBox_Temperature->value(), 298.15, 1e-9);
        CX_CHECK_EQUAL(panel_->doubleSpinBox_Time_per_long_step->value(), 2, 1e-9);
        // The details open with their toggle buttons.
        CX_CHECK(!panel_->comboBox_Thermostat->isVisible() && !panel_->frame_Integrator->isVisible());
        panel_->toolButtonv_Integrator->click();
        panel_->toolButtonv_Thermostat->click();
        CX_CHECK(panel_->comboBox_Thermostat->isVisible() && panel_->frame_Integrator->isVisible());
        CX_CHECK(panel_->label_Integrator->text() == "rRESPA 4-level" && panel_->spinBox_Inner_steps_3->isVisible() &&
                 !panel_->spinBox_Inner_steps_4->isVisible());
        panel_->comboBox_Integrator->setCurrentText("Euler");
        CX_CHECK(Text(simulator().method().class_name()) == "Classic_Euler");
        CX_CHECK(panel_->label_Integrator->text() == "Classic Euler" && !panel_->groupBox_Inner_steps->isVisible());
        panel_->comboBox_Integrator->setCurrentText("MTS VV");
        CX_CHECK(panel_->label_Integrator->text() == "Multiple time step" &&
                 panel_->spinBox_Inner_steps_2->isVisible() && !panel_->label_inner_steps_2->isVisible() &&
                 !panel_->spinBox_Inner_steps->isVisible());
        panel_->spinBox_Inner_steps_2->setValue(7);
        CX_CHECK(dynamic_cast<MTS&>(simulator().method()).c0 == 7);
        panel_->comboBox_Thermostat->setCurrentText("Nose-Hoover");
        CX_CHECK(Text(simulator().thermostat().name()) == "Nose-Hoover" &&
                 panel_->stackedWidget_Thermostat->currentWidget() == panel_->Nose_Hoover);
        panel_->doubleSpinBox_Pressure->setValue(1);
        CX_CHECK_EQUAL(desired_pressure_atm(model_->kit().second_simulator()), 1, 1e-9);
        const Text unseen_panel_dynamics = shell_test::unseen_parts(*panel_, "Panel_dynamics");
        CX_CHECK_MSG(unseen_panel_dynamics, unseen_panel_dynamics.size() == 0);
    }

    void typed_values()
    {
        const double T = simulator().desired_temperature().value("K");
        const double dt = time_step_fs(simulator());
        const int steps = simulator().steps();
        // A non-number is refused when it is entered and named beside the field with the range.
        panel_->doubleSpinBox_Temperature->setFocus();
        panel_->doubleSpinBox_Temperature->selectAll();
        QTest::keyClicks(panel_->doubleSpinBox_Temperature, "abc");
        QTest::keyClick(panel_->doubleSpinBox_Temperature, Qt::Key_Return);
        CX_CHECK_MSG(Text(panel_->message_Temperature->text()),
                     panel_->message_Temperature->isVisibleTo(panel_) &&
                         panel_->message_Temperature->text().startsWith("\"abc\" is not a number. Give a number from"));
        // Each field's message names the range its rule takes; a value legal but far from what
        // chemistry uses is taken with a note beside the field.
        struct Case {
            QDoubleSpinBox* box;
            const char* typed;
            const char* says; // the message beside the field; empty: none
            bool taken;
        };
        QDoubleSpinBox* temperature = panel_->doubleSpinBox_Temperature;
        const Case cases[] = {
            {temperature, "-5", "\"-5\" is out of range. Give a number from 0 to 1000000.", false},
            {temperature, "1e5", "100000 K is far above what chemistry uses (up to 5000 K)", true},
            {temperature, "5000", "", true},
            {temperature, "0", "", true},
            {panel_->doubleSpinBox_Time_per_long_step, "-1", "\"-1\" is out of range. Give a number from 0 to 1000.",
             false},
            {panel_->doubleSpinBox_Duration, "-3", "\"-3\" is out of range. Give a number from 0 to 2000000000.",
             false},
        };
        for (const Case& c : cases) {
            const double before = c.box->value();
            c.box->setFocus();
            c.box->selectAll();
            QTest::keyClicks(c.box, c.typed);
            QTest::keyClick(c.box, Qt::Key_Return);
            const Text said = dynamic_cast<Checked_number&>(*c.box).message();
            CX_CHECK_MSG(Text(c.typed) + ": " + said,
                         std::string(said.c_str()).find(c.says) != std::string::npos && (said.size() == 0) == !*c.says);
            CX_CHECK_MSG(c.typed, c.box->value() == (c.taken ? std::stod(c.typed) : before));
            if (c.box == temperature)
                CX_CHECK_EQUAL(simulator().desired_temperature().value("K"), c.box->value(), 1e-9);
        }
        // A negative pressure is taken with a note; so is a box that the temperature left alone.
        panel_->doubleSpinBox_Pressure->setValue(-5);
        CX_CHECK(starts_with(dynamic_cast<Checked_number&>(*panel_->doubleSpinBox_Pressure).message(),
                             "A negative pressure (-5 atm)"));
        panel_->doubleSpinBox_Pressure->setValue(1);
        CX_CHECK(dynamic_cast<Checked_number&>(*panel_->doubleSpinBox_Pressure).message().size() == 0);
        temperature->setValue(T);
        CX_CHECK(time_step_fs(simulator()) == dt && simulator().steps() == steps);
        const Text unseen_panel_dynamics_refused_values =
            shell_test::unseen_parts(*panel_, "Panel_dynamics_refused_values");
        CX_CHECK_MSG(unseen_panel_dynamics_refused_values, unseen_panel_dynamics_refused_values.size() == 0);
        // A good value clears the message and is taken.
        panel_->doubleSpinBox_Temperature->setValue(300);
        CX_CHECK(!panel_->message_Temperature->isVisibleTo(panel_));
        CX_CHECK_EQUAL(simulator().desired_temperature().value("K"), 300, 1e-9);
        CX_CHECK_EQUAL(model_->kit().second_simulator().desired_temperature().value("K"), 300, 1e-9);
        // The whole text is read, exponents included; a value applies when the edit ends, by
        // Enter or by a click elsewhere, never at a keystroke.
        QDoubleSpinBox* box = panel_->doubleSpinBox_Temperature;
        const auto type = [box](const char* text) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
        };
        type("1e4");
        CX_CHECK_EQUAL(simulator().desired_temperature().value("K"), 300, 1e-9);
        QTest::keyClick(box, Qt::Key_Return);
        CX_CHECK_EQUAL(simulator().desired_temperature().value("K"), 10000, 1e-9);
        type("1e400");
        QTest::keyClick(box, Qt::Key_Return);
        CX_CHECK_MSG(Text(panel_->message_Temperature->text()),
                     panel_->message_Temperature->text().startsWith("\"1e400\" is too large a number to hold."));
        CX_CHECK_EQUAL(simulator().desired_temperature().value("K"), 10000, 1e-9);
        type("350");
        QTest::mouseClick(panel_->groupBox_Thermostat, Qt::LeftButton, {}, QPoint(2, 2));
        CX_CHECK_EQUAL(simulator().desired_temperature().value("K"), 350, 1e-9);
        CX_CHECK(!panel_->message_Temperature->isVisibleTo(panel_));
    }

    void run_and_plot(Main_window& window)
    {
        panel_->comboBox_Integrator->setCurrentText("Velocity Verlet");
        panel_->comboBox_Thermostat->setCurrentText("Berendsen");
        panel_->doubleSpinBox_Temperature->setValue(300);
        panel_->doubleSpinBox_Time_per_long_step->setValue(1);
        panel_->doubleSpinBox_Duration->setValue(1);
        CX_CHECK(simulator().steps() == 1000 && Text(simulator().method().class_name()) == "Velocity_verlet");
        for (int i = 0; i < simulator().monitor_count(); ++i)
            simulator().monitor(i).set_period(10);

        // The Analyse menu's Monitor entry runs the registered command.
        register_show_monitor();
        Own<Cloneable_command>(prototype<Show_monitor>().clone())().execute();
        Panel_monitors* monitors = Dynamic_singleton<Panel_monitors>::existing();
        CX_CHECK(monitors != nullptr);
        if (monitors == nullptr)
            return;
        for (QToolButton* button : {monitors->toolButton_plot, monitors->toolButton_select})
            CX_CHECK_MSG(Text(button->objectName()), button->text() == "..." && !button->icon().pixmap(24).isNull());
        const int rows = monitors->tableWidget->rowCount();
        CX_CHECK(rows == simulator().monitor_count() && rows > 0 &&
                 monitors->tableWidget->item(0, 3)->text().isEmpty());
        panel_->bring_to_front();
        window.toolButton_Run->click();
        CX_CHECK_MSG(window.status_label->text().toLatin1().constData(),
                     window.status_label->text().endsWith("Finish"));
        CX_CHECK(!window.running && window.toolButton_Run->isEnabled() && !window.toolButton_Stop->isEnabled());
        auto* temperature = dynamic_cast<Collect_scalar*>(monitors->monitor_of_row(0));
        CX_CHECK(temperature != nullptr && temperature->sample_total() == 100);
        CX_CHECK(monitors->tableWidget->rowCount() == rows && !monitors->tableWidget->item(0, 3)->text().isEmpty() &&
                 !monitors->tableWidget->item(0, 4)->text().isEmpty());
        const Text unseen_panel_monitors = shell_test::unseen_parts(*monitors, "Panel_monitors");
        CX_CHECK_MSG(unseen_panel_monitors, unseen_panel_monitors.size() == 0);

        // The graph of the first monitor through gnuplot.
        monitors->tableWidget->selectRow(0);
        monitors->show_plot();
        Panel_gnuplot_graph* graph = Dynamic_singleton<Panel_gnuplot_graph>::existing();
        CX_CHECK(graph != nullptr);
        if (graph == nullptr)
            return;
        graph->resize(420, 320);
        graph->grab();
        graph->renew(*monitors);
        const QString picture = (work_folder() + "_gnuplot.png").to_QString();
        CX_CHECK(QFile(picture).size() > 0 && graph->has_picture());
        CX_CHECK(graph->title->text() == monitors->tableWidget->item(0, 2)->text());
        const Text unseen_panel_gnuplot_graph = shell_test::unseen_parts(*graph, "Panel_gnuplot_graph");
        CX_CHECK_MSG(unseen_panel_gnuplot_graph, unseen_panel_gnuplot_graph.size() == 0);
        // The plot's lines stand out on its paper.
        const double plotted = shell_test::contrast_in(graph->grab().toImage(), graph->label->geometry());
        CX_CHECK_MSG(Text(plotted), graph->has_picture() && plotted > 3);
        // Another model made current, whose monitors have no samples: no graph of the first one.
        auto* other = new shell_test::Test_model_window;
        window.add_model_window(other, "other.cxm");
        QApplication::processEvents();
        CX_CHECK(&prototype<Project>().current_model() == &other->model());
        CX_CHECK(monitors->monitor_of_row(0) == &other->model().kit().md_simulator().monitor(0));
        CX_CHECK_MSG(Text(graph->title->text()), !graph->has_picture() && graph->title->text().isEmpty());
        other->parentWidget()->close();
        shell_test::let_deletions_happen();
        // A gnuplot that cannot be found leaves no picture, and says so.
        set_gnuplot_program("no-such-gnuplot");
        graph->renew(*monitors);
        CX_CHECK(!graph->has_picture() && !QFile::exists(picture));
        set_gnuplot_program("gnuplot");
    }

    int sampling_monitors()
    {
        int sampling = 0;
        for (int i = 0; i < simulator().monitor_count(); ++i)
            if (dynamic_cast<Monitor_frame&>(simulator().monitor(i)).sample_count() > 0)
                ++sampling;
        return sampling;
    }

    void stop_midway(Main_window& window)
    {
        panel_->doubleSpinBox_Duration->setValue(1000);
        const int planned = simulator().steps();
        CX_CHECK(planned == 1000000);
        // Stop once three monitors have written a sample, however slowly a loaded machine runs.
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, window.toolButton_Stop, [this, &window] {
            if (window.toolButton_Stop->isEnabled() && sampling_monitors() >= 3)
                window.toolButton_Stop->click();
        });
        stopper.start(50);
        window.toolButton_Run->click();
        stopper.stop();
        const int done = dynamic_cast<Monitor_frame&>(simulator().monitor(0)).step_count();
        CX_CHECK_MSG(Text(done), done > 0 && done < planned);
        // The status line says the user stopped it, not that it finished.
        const QString status = window.status_label->text();
        CX_CHECK_MSG(status.toUtf8().constData(), status.endsWith("Stopped by the user") && !status.contains("Finish"));
        CX_CHECK(!window.running && running_simulator() == nullptr);
        int tables = 0;
        CX_CHECK(tables_whole(tables));
        CX_CHECK_MSG(Text(tables), tables >= 3);
    }

    // Monitors added from the list of kinds, their atoms selected, their periods set, and only the
    // added ones removed.
    void managing_monitors()
    {
        Panel_monitors* monitors = Dynamic_singleton<Panel_monitors>::existing();
        CX_CHECK(monitors != nullptr);
        if (monitors == nullptr)
            return;
        for (QToolButton* button : {monitors->toolButton_plot, monitors->toolButton_select})
            CX_CHECK_MSG(Text(button->objectName()), button->text() == "..." && !button->icon().pixmap(24).isNull());
        const int rows = monitors->tableWidget->rowCount();
        monitors->toolButtonv_more->click();
        CX_CHECK(monitors->listWidget->isVisibleTo(monitors) && monitors->listWidget->count() == 17);
        monitors->listWidget->findItems("dipole moment", Qt::MatchExactly).front()->setSelected(true);
        monitors->toolButton_make->click();
        model_->kit().selection().select(model_->atom(0), true);
        model_->kit().selection().select(model_->atom(4), true);
        Monitor* distance = monitors->make_monitor("distance");
        CX_CHECK(distance != nullptr && distance->name() == "model");
        renew_monitor_panel();
        CX_CHECK(monitors->tableWidget->rowCount() == rows + 2 &&
                 monitors->monitor_of_row(0)->title() == "Dipole moment" && monitors->monitor_of_row(1) == distance);
        // The distance's atoms become the selection.
        model_->kit().selection().clear();
        monitors->tableWidget->clearSelection();
        monitors->tableWidget->selectRow(1);
        monitors->select();
        Selected_atoms selected(*model_);
        CX_CHECK(selected.atom_count() == 2 && &selected.atom(0) == &model_->atom(0));
        // A period typed into the table reaches the monitor while no run goes on.
        static_cast<QSpinBox*>(monitors->tableWidget->cellWidget(1, 1))->setValue(25);
        CX_CHECK(distance->period() == 25);
        // The simulator's own monitors stay; the added ones go.
        monitors->tableWidget->clearSelection();
        monitors->tableWidget->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 4), true);
        CX_CHECK(monitors->selected_monitors().size() == 3);
        monitors->toolButton_remove->click();
        CX_CHECK(monitors->tableWidget->rowCount() == rows && model_->kit().monitors().size() == 0);
    }

    void performance_and_profiler()
    {
        panel_->comboBox_Integrator->setCurrentText("rRESPA 4");
        open_panel("Panel_performance", "performance");
        Panel_performance* performance = Dynamic_singleton<Panel_performance>::existing();
        CX_CHECK(performance != nullptr);
        if (performance == nullptr)
            return;
        CX_CHECK(performance->spinBox_list_3->isVisibleTo(performance) &&
                 !performance->spinBox_list_4->isVisibleTo(performance) &&
                 performance->doubleSpinBox_Switch->isVisibleTo(performance));
        CX_CHECK(!performance->checkBox_use_atom_pair_lists->isEnabled() &&
                 performance->checkBox_use_atom_pair_lists->isChecked());
        performance->comboBox_Switch->setCurrentText("NO");
        CX_CHECK(*switch_method_field(*model_) == 0);
        performance->comboBox_Switch->setCurrentText("eta^4 eta^6");
        panel_->comboBox_Integrator->setCurrentText("Position leapfrog");
        CX_CHECK(!performance->spinBox_list_2->isVisibleTo(performance) &&
                 !performance->label_1->isVisibleTo(performance) &&
                 performance->checkBox_use_atom_pair_lists->isEnabled());
        // The threads of the runs to come: shown, and set from the panel.
        const int threads = team_threads();
        CX_CHECK(performance->spinBox_threads->value() == threads);
        performance->spinBox_threads->setValue(threads + 1);
        CX_CHECK(team_threads() == threads + 1);
        performance->spinBox_threads->setValue(threads);
        // A replica exchange's step shows its thread count.
        const Own<Command> replica_step(new_replica_window_step(Replica_exchange::instance()));
        replica_step().execute();
        CX_CHECK(performance->label_OpenMP->text() ==
                 QString::number(Replica_exchange::instance().thread_count()) + " threads");
        const Text unseen_panel_performance = shell_test::unseen_parts(*performance, "Panel_performance");
        CX_CHECK_MSG(unseen_panel_performance, unseen_panel_performance.size() == 0);

        open_panel("Panel_profiler", "profiler");
        Panel_profiler* profiler_panel = Dynamic_singleton<Panel_profiler>::existing();
        CX_CHECK(profiler_panel != nullptr);
        if (profiler_panel == nullptr)
            return;
        // A new panel shows no count until its first refresh; the profiler's count lives as long as the process.
        const int shown = profiler_panel->spinBox_N->value();
        CX_CHECK_MSG(Text(shown), profiler_panel->spinBox_N->isReadOnly() && (shown == 0 || shown == profiler().count));
        const Text unseen_panel_profiler = shell_test::unseen_parts(*profiler_panel, "Panel_profiler");
        CX_CHECK_MSG(unseen_panel_profiler, unseen_panel_profiler.size() == 0);
        profiler_panel->close();
        shell_test::let_deletions_happen();
        CX_CHECK(Dynamic_singleton<Panel_profiler>::existing() == nullptr);

        // With no stages the protocol panel's player changes nothing.
        open_panel("Panel_protocol", "protocol");
        Panel_protocol* protocol = Dynamic_singleton<Panel_protocol>::existing();
        CX_CHECK(protocol != nullptr);
        if (protocol == nullptr)
            return;
        const int steps = simulator().steps();
        protocol->toolButton_Start->click();
        protocol->horizontalSlider->setValue(50);
        CX_CHECK(simulator().steps() == steps && !protocol->toolButton_Start->icon().isNull());
        const Text unseen_panel_protocol = shell_test::unseen_parts(*protocol, "Panel_protocol");
        CX_CHECK_MSG(unseen_panel_protocol, unseen_panel_protocol.size() == 0);
    }

    // A time step far too long for water blows the run up: the window's run stops at that step,
    // says why among the warnings, says on the status line that it stopped, and gives the
    // controls back. (The model is left as it blew up.)
    void blown_up_run(Main_window& window)
    {
        panel_->bring_to_front();
        panel_->comboBox_Integrator->setCurrentText("Velocity Verlet");
        panel_->doubleSpinBox_Time_per_long_step->setValue(10);
        panel_->doubleSpinBox_Duration->setValue(10);
        window.warn->clear();
        window.toolButton_Run->click();
        const QString warnings = window.warn->toPlainText();
        CX_CHECK_MSG(warnings.toUtf8().constData(),
                     warnings.contains(QRegularExpression("The run is stopped at step [0-9]+: atom [0-9]+ \\(")) &&
                         warnings.contains("farther than the pair lists allow"));
        CX_CHECK(!window.running && window.toolButton_Run->isEnabled() && running_simulator() == nullptr);
        const QString status = window.status_label->text();
        CX_CHECK_MSG(status.toUtf8().constData(),
                     status.contains(QRegularExpression("Stopped by the run watch at step [0-9]+: atom [0-9]+ \\(")) &&
                         status.contains("farther than the pair lists allow") && !status.contains("Finish"));
        CX_CHECK(shell_test::save_picture(window, "Main_window_blown_up_run"));
    }
};

static Panel_dynamics_test panel_dynamics_test;

} // namespace CX
