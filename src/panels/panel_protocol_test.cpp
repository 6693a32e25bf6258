// The protocol panel on a small box of water: lines typed into it checked line by line (the
// message names the protocol and the line, and the stages read before stay), a protocol of
// three stages saved, named after its file and run from the player on the current model, the
// cursor moved by the player, a long stage ended by Stop, a protocol file with a bad line
// refused with its file and line, and a stage the run refuses shown as stopped.
#include "forcefield/test_support/water_box.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/point_3d.h"
#include "panels/panel_protocol.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <string>

namespace CX
{

namespace
{

Protocol& current_protocol() { return *prototype<Project>().resources().protocol; }

bool contains(const QString& text, const char* part) { return text.contains(part); }

} // namespace

class Panel_protocol_test : public Test
{
public:
    Panel_protocol_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        model_ = &panel_test::show_water_window(window, 27);
        open_panel("Panel_protocol", "protocol");
        panel_ = Dynamic_singleton<Panel_protocol>::existing();
        CX_CHECK(panel_ != nullptr);
        if (panel_ == nullptr)
            return;
        editing();
        end_sub_test();
        three_stages(window);
        end_sub_test();
        stopped();
        end_sub_test();
        bad_file();
        end_sub_test();
        refused_stage();
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    Model* model_ = nullptr;
    Panel_protocol* panel_ = nullptr;

    QAbstractItemModel& lines() { return *panel_->listView_Protocol->model(); }

    void set_lines(const QStringList& text)
    {
        lines().removeRows(0, lines().rowCount());
        lines().insertRows(0, int(text.size()));
        for (int i = 0; i < text.size(); ++i)
            lines().setData(lines().index(i, 0), text[i]);
    }

    void editing()
    {
        set_lines({"Initial_conditions 300K 1atm start from random velocities", "",
                   "Equilibration MD 0.02ps 300K 1atm Berendsen coupling", "Pause 0.1 look at the structure"});
        CX_CHECK(current_protocol().stage_count() == 3 && !panel_->label_Message->isVisibleTo(panel_));
        struct Case {
            const char* line;
            const char* says;
        };
        const Case cases[] = {
            {"Equilibrate MD 2ps 300K", "the new protocol, line 3: 'Equilibrate' - unexpected intention."},
            {"Heating MD 2ps 300K", "the new protocol, line 3: 'Heating' stages cannot run"},
            {"Equilibration MD -2ps 300K", "the new protocol, line 3: -2ps - is below 0."},
        };
        for (const Case& c : cases) {
            lines().setData(lines().index(2, 0), c.line);
            CX_CHECK_MSG(Text(panel_->label_Message->text()),
                         panel_->label_Message->isVisibleTo(panel_) && contains(panel_->label_Message->text(), c.says));
            // The stages read before stay, and so do the lines typed.
            CX_CHECK(current_protocol().stage_count() == 3 && lines().rowCount() == 4);
        }
        lines().setData(lines().index(2, 0), "Equilibration MD 0.02ps 300K 1atm Berendsen coupling");
        CX_CHECK(!panel_->label_Message->isVisibleTo(panel_));
    }

    void three_stages(Main_window& window)
    {
        const Text file = tests_rubbish_folder() + "water_protocol.txt";
        record_messages([&] { panel_->save_file(file); });
        CX_CHECK(current_protocol().name() == file && current_protocol().stage_count() == 3);
        CX_CHECK(panel_->listView_Protocols->currentIndex().data().toString() == "water_protocol.txt");
        // The player moves the cursor, and the slider shows it.
        panel_->toolButton_Forward->click();
        panel_->toolButton_Forward->click();
        panel_->toolButton_Forward->click();
        CX_CHECK(current_protocol().cursor().position == 2 && panel_->horizontalSlider->value() == 2);
        CX_CHECK(panel_->listView_Protocol->currentIndex().row() == 3);
        panel_->horizontalSlider->setValue(0);
        CX_CHECK(current_protocol().cursor().position == 0);

        const Point_3D_impl before(model_->atom(0).position());
        bool held = false;
        QTimer::singleShot(0, [&] { held = window.running && !panel_->toolButton_Start->isEnabled(); });
        const Recorded_messages told = record_messages([&] { panel_->toolButton_Start->click(); });
        CX_CHECK_MSG(told.all, told.errors.empty() && told.fatal_errors.empty() && told.last_status_is("Finish"));
        CX_CHECK(held && !window.running && panel_->toolButton_Start->isEnabled());
        CX_CHECK(current_protocol().cursor().position == 2 && model_->kit().busy == 0);
        CX_CHECK(model_->atom(0).position().distance(before) > 0);
        const Text unseen_panel_protocol = shell_test::unseen_parts(*panel_, "Panel_protocol");
        CX_CHECK_MSG(unseen_panel_protocol, unseen_panel_protocol.size() == 0);
    }

    // A long stage ended by Pause keeps the cursor on it, so that Start goes on from there; Stop
    // sends the cursor back to the first stage.
    void stopped()
    {
        set_lines({"Pause 0.01 a short look", "Pause 60 a long one"});
        struct Case {
            QToolButton* button;
            const char* status;
            int position;
        };
        for (const Case& c : {Case{panel_->toolButton_Pause, "Pause at stage 2.", 1},
                              Case{panel_->toolButton_Stop, "Stopped by the user", 0}}) {
            QTimer::singleShot(300, [&] { c.button->click(); });
            QElapsedTimer clock;
            clock.start();
            const Recorded_messages told = record_messages([&] { panel_->toolButton_Start->click(); });
            CX_CHECK_MSG(Text(double(clock.elapsed())), clock.elapsed() < 20000);
            CX_CHECK_MSG(told.all, told.last_status_is(c.status));
            CX_CHECK(current_protocol().cursor().position == c.position && !panel_->running());
        }
    }

    void bad_file()
    {
        const Text file = tests_rubbish_folder() + "bad_protocol.txt";
        std::ofstream(file.c_str()) << "Pause 1\nProduction MD 1ps 300K 1atm\nPause one\n";
        const int stages = current_protocol().stage_count();
        const Recorded_messages told = record_messages([&] { panel_->open_file(file); });
        CX_CHECK_MSG(told.all, told.error_contains((file + ", line 3:").c_str()));
        CX_CHECK(current_protocol().stage_count() == stages);
    }

    // A stage the run refuses (two waters' oxygens 0.2 Å apart) ends the protocol with the reason
    // among the errors, and the status line says that the run watch stopped it, and why.
    void refused_stage()
    {
        set_lines({"Equilibration MD 0.02ps 300K 1atm Berendsen coupling"});
        const Atom& first = model_->atom(0);
        model_->atom(3).set_position_raw(first.x() + 0.2, first.y(), first.z());
        const Recorded_messages told = record_messages([&] { panel_->toolButton_Start->click(); });
        CX_CHECK_MSG(told.all,
                     told.error_contains("overlap") && !told.statuses.empty() &&
                         told.statuses.back().rfind("Stopped by the run watch before the start: atom ", 0) == 0 &&
                         told.statuses.back().find("overlap") != std::string::npos);
        CX_CHECK(!panel_->running() && model_->kit().busy == 0);
    }
};

static Panel_protocol_test panel_protocol_test;

} // namespace CX
