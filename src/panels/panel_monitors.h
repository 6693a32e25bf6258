// The monitor panel: a table of the current model's monitors (those of its kit, then those of its
// current simulator) with their on/off state, sampling period, title, last value and running
// average, refreshed at most twice a second while a run goes on; a list of monitor kinds from
// which new monitors are made for the current model or for every model; buttons that remove
// monitors, select the atoms a monitor measures and draw the graph of one or two monitors.
#pragma once

#include "core/stopwatch.h"
#include "model/model_singleton_view.h"
#include "model/monitor.h"
#include "shell/panel.h"

#include <QMetaType>

#include <vector>

class QHBoxLayout;
class QListWidget;
class QModelIndex;
class QSplitter;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QFrame;

namespace CX
{

class Command;

class Ui_Panel_monitors
{
public:
    void setupUi(QWidget* panel);

    QHBoxLayout* horizontalLayout_2;
    QSplitter* splitter;
    QWidget* layoutWidget;
    QHBoxLayout* horizontalLayout;
    QTableWidget* tableWidget;
    QFrame* frame;
    QVBoxLayout* verticalLayout;
    QToolButton *toolButtonv_more, *toolButton_plot, *toolButton_make_for_all, *toolButton_make, *toolButton_remove,
        *toolButton_remove_for_all, *toolButton_select;
    QListWidget* listWidget;
};

class Panel_monitors : public Panel,
                       public Ui_Panel_monitors,
                       public Model_singleton_view,
                       public Dynamic_singleton<Panel_monitors>
{
    Q_OBJECT

public:
    Panel_monitors();
    ~Panel_monitors() override;

    void renew_current_model(Model& model) override;
    // Hint 3 (file_loaded) rebuilds the table; other hints do nothing.
    void renew(Model_event::Hint hint) override;

    // The monitor of a row, or null when the row has none.
    Monitor* monitor_of_row(int row) const;
    // The monitors of the selected rows, top to bottom.
    std::vector<Monitor*> selected_monitors() const;

public slots:
    void renew_values();
    void update_ready();
    void make_monitor();
    void make_monitor_for_all();
    // The factory of monitors by kind word for the current model (see make_monitor_of_kind).
    Monitor* make_monitor(const QString& kind, bool for_all);
    Monitor* make_monitor(const QString& kind);
    void make_monitor(const QModelIndex& index);
    void remove_monitor();
    void remove_monitor_for_all();
    void select();
    void show_plot();
    void renew_Panel_monitors();
    void turn_on(int);
    void set_observation_period(int);
    void full_control(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void add_row(Monitor& monitor, bool simulator_monitor);
    // The monitors the table shows, in row order.
    std::vector<Monitor*> shown_monitors();
    void refresh_row(int row, Monitor& monitor);
    void make_selected_kinds(bool for_all);

    bool ready_ = true;
    bool first_show_ = true;
    Stopwatch since_refresh_;
    Command* refresh_command_;
    std::vector<Monitor*> rows_;
};

// Marks the monitor panel's values ready and rebuilds its table, when the panel exists.
void renew_monitor_panel();

// Registers the shell's Show_monitor command, which brings this panel to front (done at the window's start).
void register_show_monitor();

} // namespace CX

Q_DECLARE_METATYPE(CX::Monitor*)
