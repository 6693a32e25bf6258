// The script panel as a user drives it: Run reports the result or the error with its line, Stop
// ends a running script (one that never calls the program within a second, the window alive
// meanwhile), Run is refused while it runs, a panel closed during a run closes once
// the script has stopped, each panel keeps globals of its own, files load line by line and save
// through the dialog, and the monitor buttons make one script monitor per model.
#include "core/paths.h"
#include "scripting/panel_script.h"
#include "scripting/script_monitor.h"
#include "scripting/test_support/script_support.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "shell/unsaved_models.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace CX
{

namespace
{

// Counts the events of a kind that reach a widget while it lives.
class Event_counter : public QObject
{
public:
    Event_counter(QWidget& widget, QEvent::Type type, int& count) : type_(type), count_(&count)
    {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++*count_;
        return false;
    }

private:
    QEvent::Type type_;
    int* count_;
};

} // namespace

using script_test::contains;
using script_test::Project_model;

class Panel_script_test : public Test
{
public:
    Panel_script_test() : Test("correctness") {}

    void run() override
    {
        widget_test_main_window();
        running();
        end_sub_test();
        stopping();
        end_sub_test();
        runaway_loop();
        end_sub_test();
        closing_while_running();
        end_sub_test();
        files();
        end_sub_test();
        monitors();
        end_sub_test();
        stored_script();
        end_sub_test();
        command_line_status();
        end_sub_test();
        shell_test::let_deletions_happen();
    }

private:
    // A new panel, in front as after the Compute menu's "Script".
    static Panel_script* new_panel()
    {
        auto* panel = new Panel_script;
        panel->bring_to_front();
        return panel;
    }

    // Types the script into the panel and clicks Run.
    static void click_run(Panel_script& panel, const char* script)
    {
        panel.textEdit->setPlainText(script);
        QTest::mouseClick(panel.pushButton_Run, Qt::LeftButton);
    }

    static bool any_contains(const std::vector<std::string>& messages, const char* part)
    {
        for (const std::string& message : messages)
            if (contains(message.c_str(), part))
                return true;
        return false;
    }

    void running()
    {
        QPointer<Panel_script> panel = new_panel();
        CX_CHECK(panel->pushButton_Debug->isHidden() && panel->checkBox_Record->isHidden());
        Recording_user user;
        click_run(*panel, "1+1");
        CX_CHECK_MSG(user.all_messages(), user.infos == std::vector<std::string>{"2"});
        user.clear();
        click_run(*panel, "var a = 1;\nvar b = a.no.such;\nb");
        CX_CHECK_MSG(user.all_messages(), user.infos.size() == 1 && any_contains(user.infos, "TypeError") &&
                                              any_contains(user.infos, "(line 2)"));
        CX_CHECK_MSG(user.all_messages(),
                     contains(user.statuses.back().c_str(), "Script: Stopped by an error: TypeError") &&
                         contains(user.statuses.back().c_str(), "(line 2)"));
        user.clear();
        click_run(*panel, "var only_here = 5");
        CX_CHECK_MSG("Nothing to report for a declaration", user.infos.empty());
        QPointer<Panel_script> other = new_panel();
        click_run(*other, "typeof only_here == 'undefined'");
        panel->bring_to_front();
        click_run(*panel, "typeof only_here");
        CX_CHECK_MSG("Each panel has globals of its own: " + user.all_messages(),
                     user.infos == (std::vector<std::string>{"true", "number"}));
        panel->textEdit->setPlainText("var s = 'Load Save Run Stop';\nproject.model_count()");
        Main_window& window = widget_test_main_window();
        window.resize(1100, 700);
        window.show();
        QTest::qWait(50);
        const Text unseen_panel_script_window = shell_test::unseen_parts(window, "Panel_script_window");
        CX_CHECK_MSG(unseen_panel_script_window, unseen_panel_script_window.size() == 0);
        panel->resize(726, 168);
        const Text unseen_panel_script = shell_test::unseen_parts(*panel, "Panel_script");
        CX_CHECK_MSG(unseen_panel_script, unseen_panel_script.size() == 0);
        // The other tests click widgets that a shown window would keep out of reach.
        window.hide();
        delete other;
        delete panel;
        open_panel("Panel_script new", "script");
        open_panel("Panel_script new", "script");
        const QList<Panel_script*> opened = widget_test_main_window().findChildren<Panel_script*>();
        CX_CHECK_MSG("The menu entry makes a new panel every time", opened.size() == 2);
        qDeleteAll(opened);
    }

    void stopping()
    {
        QPointer<Panel_script> panel = new_panel();
        Recording_user user;
        QTimer::singleShot(150, panel, [&] { panel->run(); });
        QTimer::singleShot(400, panel, [&] { QTest::mouseClick(panel->pushButton_Stop, Qt::LeftButton); });
        click_run(*panel, "var n = 0;\nwhile (true) { pause.millisecond(5); ++n; }\n");
        CX_CHECK_MSG(user.all_messages(), any_contains(user.infos, "The script was stopped") &&
                                              any_contains(user.errors, "A script is running") &&
                                              user.statuses.back() == "Script: Stopped by the user");
        user.clear();
        click_run(*panel, "n > 10");
        CX_CHECK_MSG("The panel runs again after a stop: " + user.all_messages(), user.infos.back() == "true");
        delete panel;
    }

    // A loop that never calls the program runs on the script's thread: the window goes on
    // handling its events and painting, and Stop ends the loop within a second, also a Stop that
    // comes before the script has begun.
    void runaway_loop()
    {
        Main_window& window = widget_test_main_window();
        window.show();
        QPointer<Panel_script> panel = new_panel();
        Recording_user user;
        int ticks = 0, paints = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            window.status_label->setText(QString("tick %1").arg(ticks));
        });
        Event_counter painted(*window.status_label, QEvent::Paint, paints);
        ticker.start(20);
        QElapsedTimer since_stop;
        panel->bring_to_front();
        QTimer::singleShot(400, panel, [&] {
            since_stop.start();
            panel->pushButton_Stop->click();
        });
        panel->textEdit->setPlainText("while (true) {}");
        panel->pushButton_Run->click();
        const qint64 stop_took = since_stop.elapsed();
        ticker.stop();
        CX_CHECK_MSG(user.all_messages(), any_contains(user.infos, "The script was stopped"));
        CX_CHECK_MSG("Stop took " + Text(int(stop_took)) + " ms", since_stop.isValid() && stop_took < 1000);
        CX_CHECK_MSG("The window handled its timers (" + Text(ticks) + ") and painted (" + Text(paints) +
                         ") while the loop ran",
                     ticks >= 10 && paints >= 5 && window.status_label->text().startsWith("tick"));
        CX_CHECK_MSG("Run takes scripts again", panel->pushButton_Run->isEnabled());

        user.clear();
        QElapsedTimer whole;
        whole.start();
        QTimer::singleShot(0, panel, [&] { panel->pushButton_Stop->click(); });
        panel->pushButton_Run->click();
        CX_CHECK_MSG("A Stop at once ends the script: " + user.all_messages(),
                     any_contains(user.infos, "stopped") && whole.elapsed() < 1000);
        window.hide();
        delete panel;
    }

    void closing_while_running()
    {
        QPointer<Panel_script> panel = new_panel();
        Recording_user user;
        QTimer::singleShot(200, panel, [&] { panel->close(); });
        click_run(*panel, "while (true) pause.millisecond(5);");
        shell_test::let_deletions_happen();
        CX_CHECK_MSG("Closed once the script stopped: " + user.all_messages(),
                     panel.isNull() && any_contains(user.infos, "stopped"));
        delete panel;
        user.clear();

        // Closing the main window stops the script, so that no work keeps the program going.
        QPointer<Panel_script> running = new_panel();
        QTimer::singleShot(300, [] {
            // Models that other tests left changed close as the user who discards them lets them.
            const Unsaved_models_answered discarded;
            QCloseEvent close;
            QApplication::sendEvent(&widget_test_main_window(), &close);
        });
        // Should closing fail to stop it, the test ends with its failure all the same.
        bool stopped_by_test = false;
        QTimer::singleShot(5000, running, [&] {
            stopped_by_test = true;
            running->stop();
        });
        click_run(*running, "while (true) pause.millisecond(5);");
        CX_CHECK_MSG("Stopped by the closing: " + user.all_messages(),
                     !stopped_by_test && any_contains(user.infos, "The script was stopped") && !running->is_running());
        delete running;
    }

    void files()
    {
        QPointer<Panel_script> panel = new_panel();
        const QString file = (tests_rubbish_folder() + "crlf.js").to_QString();
        QFile lines(file);
        lines.open(QIODevice::WriteOnly | QIODevice::Truncate);
        lines.write("var a = 1;\r\nvar b = `\r\n<b>x</b>`;\r\na + 1\r\n");
        lines.close();
        CX_CHECK(panel->load_file(file) &&
                 panel->textEdit->toPlainText() == "var a = 1;\nvar b = `\n<b>x</b>`;\na + 1" &&
                 panel->label->text() == "crlf.js");
        CX_CHECK_MSG("A missing file changes nothing",
                     !panel->load_file(file + ".missing") && panel->label->text() == "crlf.js");
        // Load and Save start in the folder of the file last loaded or saved.
        const QString folder = QFileInfo(file).absolutePath();
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        QTest::mouseClick(panel->pushButton_Load, Qt::LeftButton);
        CX_CHECK_MSG("Load starts in " + Text(shown), shown == folder);
        const QString saved = (tests_rubbish_folder() + "saved.js").to_QString();
        QFile::remove(saved);
        QString proposed;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                proposed = dialog->selectedFiles().value(0);
                dialog->selectFile(saved);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        QTest::mouseClick(panel->pushButton_Save, Qt::LeftButton);
        QFile written(saved);
        CX_CHECK_MSG("Proposed " + Text(proposed), proposed == QDir(folder).filePath("crlf.js"));
        CX_CHECK(written.open(QIODevice::ReadOnly) && written.readAll() == "var a = 1;\nvar b = `\n<b>x</b>`;\na + 1" &&
                 panel->label->text() == "saved.js");
        delete panel;
    }

    void monitors()
    {
        QPointer<Panel_script> panel = new_panel();
        Project_model first, second, third;
        panel->textEdit->setPlainText("monitor_model.atom_count()");
        panel->label->setText("count.js");
        QTest::mouseClick(panel->toolButton_Make_monitor_for_all, Qt::LeftButton);
        for (Model* model : {&*first, &*second, &*third}) {
            Array_of_own<Monitor>& made = model->kit().monitors();
            auto* monitor = made.size() == 1 ? dynamic_cast<Script_monitor*>(&made.at(0)) : nullptr;
            CX_CHECK(monitor != nullptr && monitor->title() == "count.js" &&
                     monitor->expression() == "monitor_model.atom_count()");
        }
        QTest::mouseClick(panel->toolButton_Make_monitor, Qt::LeftButton);
        CX_CHECK_MSG("One more on the current model",
                     third->kit().monitors().size() == 2 && first->kit().monitors().size() == 1);
        delete panel;
    }

    // The editing command's stored script, run by the shell in the shared panel, binds two
    // methane molecules through a selected hydrogen atom of each into ethane.
    void stored_script()
    {
        Project_model model;
        QPointer<Panel_script> panel = new_panel();
        Recording_user user;
        click_run(*panel,
                  "var b = project.current_model().build();\n"
                  "function methane(x) {\n"
                  "  var c = b.new_atom('C'); c.set_x(x); var h;\n"
                  "  var d = [[0.63, 0.63, 0.63], [-0.63, -0.63, 0.63], [-0.63, 0.63, -0.63], [0.63, -0.63, -0.63]];\n"
                  "  for (var i = 0; i < 4; ++i) {\n"
                  "    h = b.new_atom('H'); h.set_x(x + d[i][0]); h.set_y(d[i][1]); h.set_z(d[i][2]);\n"
                  "    b.new_bond(c, h, 'Single');\n"
                  "  }\n"
                  "  return h;\n"
                  "}\n"
                  "methane(0).select(true); methane(5).select(true);");
        CX_CHECK(run_script_file(scripts_folder() + "standard protocols/bind H H.js"));
        CX_CHECK_MSG(user.all_messages(), model->atom_count() == 8 && model->bond_count() == 7);
        CX_CHECK_EQUAL(model->atom(0).position().distance(model->atom(4).position()), 1.53, 1e-6);
        CX_CHECK(Panel_script::existing() != nullptr && Panel_script::existing()->label->text() == "bind H H.js");
        delete Panel_script::existing();
        delete panel;
    }

    // A script named on the command line that builds a chain: at its end the status line says
    // that the script finished, not what its last step said.
    void command_line_status()
    {
        Project_model model;
        const Text file = tests_rubbish_folder() + "three residues.js";
        QFile script(file.to_QString());
        CX_CHECK(script.open(QIODevice::WriteOnly) &&
                 script.write("project.current_model().sequence().build('ALA GLY ALA');\n") > 0);
        script.close();
        Recording_user user;
        CX_CHECK(run_script_file(file));
        CX_CHECK_MSG(user.all_messages(), model->residue_count() == 5);
        CX_CHECK_MSG(user.all_messages(), any_contains(user.statuses, "3 residues of \"- Amino Acids\" added") &&
                                              user.statuses.back() == "Script three residues.js: Finish");
        delete Panel_script::existing();
    }
};

namespace
{
Panel_script_test panel_script_test;
}

} // namespace CX
