// The monitor panel.
#include "panels/panel_monitors.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/atom_group.h"
#include "model/cleaner.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "monitors/collect_scalar.h"
#include "monitors/monitor_kinds.h"
#include "panels/form_tools.h"
#include "panels/panel_gnuplot_graph.h"
#include "shell/main_window_user.h"
#include "shell/number_field.h"
#include "shell/shell_commands.h"
#include "simulation/md_simulator.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Lists the monitors of the followed model and of its current simulator in a table, and lets the
// user add, delete, switch and time them. rebuild fills the table and rows_ together, so that the
// row number is the index into rows_, with the kit's monitors before the simulator's.
// renew_values, registered with All_monitors as a command, compares rows_ with the monitors that
// exist now and either rebuilds or just refreshes the texts. ready_ makes it skip its waiting
// time. Selection changes and new simulator values are passed on to the graph panel.
QToolButton* button(QWidget* parent, const char* name, const char* text, const char* tip)
{
    auto* made = named(new QToolButton(parent), name);
    made->setText(text);
    made->setToolTip(tip);
    made->setMaximumSize(32, 16);
    return made;
}

// A button with the icon of the icon folder, or with its word when the icon is not installed.
QToolButton* icon_button(QWidget* parent, const char* name, const char* tip, const char* icon, const char* word)
{
    const QString file = (icon_folder() + icon).to_QString();
    auto* made = button(parent, name, QFile::exists(file) ? "..." : word, tip);
    // button() has capped the height at 16, so the cap is lifted before a minimum of 32 is asked
    // for.
    made->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    made->setMinimumSize(32, 32);
    made->setIconSize(QSize(24, 24));
    made->setIcon(QIcon(file));
    return made;
}

const QColor kit_colour(90, 63, 31);
const QColor simulator_colour(31, 90, 63);

// The table code asks this before it calls followed_model(), so a project without models gives an
// empty table.
bool has_models() { return prototype<Project>().model_count() > 0; }

} // namespace

void Ui_Panel_monitors::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_monitors");
    panel->setWindowTitle("Form");
    panel->resize(650, 180);
    panel->setMinimumSize(0, 180);
    horizontalLayout_2 = named(new QHBoxLayout(panel), "horizontalLayout_2");
    horizontalLayout_2->setContentsMargins(2, 2, 2, 2);
    splitter = named(new QSplitter(Qt::Horizontal, panel), "splitter");
    layoutWidget = named(new QWidget(splitter), "layoutWidget");
    horizontalLayout = named(new QHBoxLayout(layoutWidget), "horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget = named(new QTableWidget(0, 5, layoutWidget), "tableWidget");
    tableWidget->setAlternatingRowColors(true);
    tableWidget->setShowGrid(false);
    // Column 0, which holds the check boxes, has no heading, hence the shift by one: heads[0] goes
    // to column 1 and heads[3] to column 4.
    const char* heads[] = {"each", "Monitor", "Value", "Average"};
    for (int c = 1; c < 5; ++c)
        tableWidget->setHorizontalHeaderItem(c, new QTableWidgetItem(heads[c - 1]));
    const int widths[] = {14, 51, 150, 80, 80};
    for (int c = 0; c < 5; ++c)
        tableWidget->setColumnWidth(c, widths[c]);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->hide();
    // Because whole rows are selected, one cell can stand for its row: selected_monitors asks
    // column 0, and rebuild asks column 2.
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frame = named(new QFrame(layoutWidget), "frame");
    frame->setFrameShape(QFrame::NoFrame);
    frame->setLineWidth(0);
    verticalLayout = named(new QVBoxLayout(frame), "verticalLayout");
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(2, 0, 2, 0);
    toolButtonv_more = named(new QToolButton(frame), "toolButtonv_more");
    toolButtonv_more->setCheckable(true);
    toolButtonv_more->setMaximumSize(8, 10);
    toolButtonv_more->setLayoutDirection(Qt::RightToLeft);
    toolButtonv_more->setToolTip("Kinds of monitors");
    toolButton_plot = icon_button(frame, "toolButton_plot", "Plot", "plot-24.png", "Plot");
    toolButton_make_for_all = button(frame, "toolButton_make_for_all", "++", "Add monitors to all models");
    toolButton_make = button(frame, "toolButton_make", "+", "Add monitors");
    toolButton_remove = button(frame, "toolButton_remove", "-", "Delete monitors");
    toolButton_remove_for_all = button(frame, "toolButton_remove_for_all", "--", "Delete monitors from all models");
    toolButton_select = icon_button(frame, "toolButton_select", "Select affected atoms", "new_selection.png", "Select");
    for (QToolButton* b : {toolButtonv_more, toolButton_plot, toolButton_make_for_all, toolButton_make,
                           toolButton_remove, toolButton_remove_for_all, toolButton_select})
        verticalLayout->addWidget(b);
    verticalLayout->addStretch();
    horizontalLayout->addWidget(tableWidget);
    horizontalLayout->addWidget(frame);
    listWidget = named(new QListWidget(splitter), "listWidget");
    listWidget->setMinimumWidth(220);
    listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    horizontalLayout_2->addWidget(splitter);
}

Panel_monitors::Panel_monitors() : Panel("Monitor", "middle")
{
    qRegisterMetaType<Monitor*>("CX::Monitor*");
    setupUi(this);
    show_form(this);
    toolButton_remove_for_all->hide();
    // The list of kinds appears when toolButtonv_more is switched on. A selection made in it
    // outlives hiding it, so the add buttons work with the list closed too.
    listWidget->hide();
    for (const Text& word : monitor_kind_words())
        listWidget->addItem(word.to_QString());
    connect(toolButton_plot, &QToolButton::clicked, this, &Panel_monitors::show_plot);
    connect(toolButton_make_for_all, &QToolButton::clicked, this, &Panel_monitors::make_monitor_for_all);
    // make_monitor has several overloads; the empty qOverload picks the one without parameters.
    connect(toolButton_make, &QToolButton::clicked, this, qOverload<>(&Panel_monitors::make_monitor));
    connect(toolButton_remove, &QToolButton::clicked, this, &Panel_monitors::remove_monitor);
    connect(toolButton_remove_for_all, &QToolButton::clicked, this, &Panel_monitors::remove_monitor_for_all);
    connect(toolButton_select, &QToolButton::clicked, this, &Panel_monitors::select);
    connect(listWidget, &QListWidget::doubleClicked, this,
            qOverload<const QModelIndex&>(&Panel_monitors::make_monitor));
    connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &Panel_monitors::renew_Panel_monitors);
    connect(toolButtonv_more, &QToolButton::toggled, this, &Panel_monitors::full_control);
    // The pointer is kept because the destructor has to take the same command out of All_monitors;
    // a command left there would call a panel that no longer exists.
    refresh_command_ = new Command_template<Panel_monitors>(this, &Panel_monitors::renew_values);
    All_monitors::add_or_remove_command(refresh_command_, true);
}

Panel_monitors::~Panel_monitors() { All_monitors::add_or_remove_command(refresh_command_, false); }

// ---- Table ----

std::vector<Monitor*> Panel_monitors::shown_monitors()
{
    std::vector<Monitor*> monitors;
    if (!has_models())
        return monitors;
    Model_kit& kit = followed_model().kit();
    for (int i = 0; i < kit.monitors().size(); ++i)
        monitors.push_back(&kit.monitors().at(i));
    // The simulator's monitors must come after the kit's, because rebuild and renew_values tell
    // them apart by index. With 2 kit and 3 simulator monitors, indices 0 and 1 belong to the kit
    // and 2 to 4 to the simulator.
    if (kit.has_parts() && kit.current_simulator != nullptr)
        for (int i = 0; i < kit.current_simulator->monitor_count(); ++i)
            monitors.push_back(&kit.current_simulator->monitor(i));
    return monitors;
}

void Panel_monitors::renew_current_model(Model&)
{
    ready_ = true;
    rebuild();
    // The graph shows the new model's monitors of the rows kept selected, or nothing.
    renew_graph_panel();
}

void Panel_monitors::renew(Model_event::Hint hint)
{
    // Other hints are ignored here; a changed set of monitors is noticed by the comparison in
    // renew_values. renew_monitor_panel passes this hint to force a rebuild.
    if (hint == Model_event::file_loaded)
        rebuild();
}

void Panel_monitors::rebuild()
{
    static bool rebuilding = false;
    // rebuild and renew_values call each other, and the flag ends such a circle at the second
    // entry.
    if (rebuilding) {
        Logger::instance() << "Panel_monitors::  reinter";
        return;
    }
    rebuilding = true;
    run_for_user([this] {
        // The selection is remembered by the titles in the cells, because the monitors behind the
        // rows may not exist any more.
        QStringList selected_titles;
        for (int row = 0; row < tableWidget->rowCount(); ++row)
            if (tableWidget->item(row, 2) != nullptr && tableWidget->item(row, 2)->isSelected())
                selected_titles << tableWidget->item(row, 2)->text();
        // The rows' monitors may be gone already: the selection changes that emptying the table makes must
        // reach no one who would read them.
        rows_.clear();
        {
            const QSignalBlocker quiet(tableWidget->selectionModel());
            tableWidget->setRowCount(0);
        }
        const std::vector<Monitor*> monitors = shown_monitors();
        // Rows from this index on belong to the simulator and get its colour.
        const int kit_count = has_models() ? followed_model().kit().monitors().size() : 0;
        for (std::size_t i = 0; i < monitors.size(); ++i)
            add_row(*monitors[i], static_cast<int>(i) >= kit_count);
        // Selecting waits until all rows are in: selectRow raises itemSelectionChanged, and the
        // graph renewal that follows reads rows_.
        for (int row = 0; row < tableWidget->rowCount(); ++row)
            if (selected_titles.contains(tableWidget->item(row, 2)->text()))
                tableWidget->selectRow(row);
        ready_ = true;
        // Fills in the values and averages, which add_row leaves blank. As ready_ is set, the
        // half-second pause does not hold this call back.
        renew_values();
    });
    rebuilding = false;
}

void Panel_monitors::add_row(Monitor& monitor, bool simulator_monitor)
{
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    tableWidget->setRowHeight(row, 18);
    auto* on = new QCheckBox;
    on->setChecked(monitor.enabled());
    // The table takes ownership of the cell widget, which is why it is made without a parent.
    tableWidget->setCellWidget(row, 0, on);
    // This item lies under the check box and gives column 0 something that can be selected;
    // without it selected_monitors would find no row.
    auto* item = new QTableWidgetItem;
    item->setData(Qt::UserRole, QVariant::fromValue(&monitor));
    tableWidget->setItem(row, 0, item);
    auto* period = new Whole_number_field;
    // The lower bound keeps a period of 0 from reaching set_period when the fields are read back.
    period->setRange(1, 1000000);
    period->setValue(monitor.period());
    period->setToolTip("Sample every so many steps");
    tableWidget->setCellWidget(row, 1, period);
    // Columns 2 to 4 take texts 0 to 2: the title, then the value and the average, blank until
    // refresh_row finds samples.
    const QString texts[] = {monitor.title().to_QString(), "", ""};
    for (int c = 2; c < 5; ++c) {
        auto* cell = new QTableWidgetItem(texts[c - 2]);
        cell->setForeground(simulator_monitor ? simulator_colour : kit_colour);
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        tableWidget->setItem(row, c, cell);
    }
    // Both signals are connected after the first values are set. Otherwise filling a row would
    // start the slots, which write back the settings of all rows in rows_.
    connect(on, &QCheckBox::stateChanged, this, &Panel_monitors::turn_on);
    connect(period, &QSpinBox::valueChanged, this, &Panel_monitors::set_observation_period);
    rows_.push_back(&monitor);
}

Monitor* Panel_monitors::monitor_of_row(int row) const
{
    // A row can be in the table before its monitor is in rows_, as during add_row. Such a row
    // gives null, and callers have to test for it.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row] : nullptr;
}

// The result follows the order of the rows and not that of the clicks, so the upper of two
// selected rows becomes the first monitor of the graph. It may contain null pointers.
std::vector<Monitor*> Panel_monitors::selected_monitors() const
{
    std::vector<Monitor*> monitors;
    for (int row = 0; row < tableWidget->rowCount(); ++row)
        if (tableWidget->item(row, 0) != nullptr && tableWidget->item(row, 0)->isSelected())
            monitors.push_back(monitor_of_row(row));
    return monitors;
}

void Panel_monitors::renew_values()
{
    if (gui_events_processing() || !has_models())
        return;
    // Limits the refreshing to about twice a second. A call 0.2 s after the last refresh returns
    // here, unless ready_ asks for fresh values at once.
    if (since_refresh_.seconds() < 0.5 && !ready_)
        return;
    // The monitors may have changed since the table was built (a model closed, a run's
    // simulator switched): then the table is built afresh, which refreshes the values.
    if (shown_monitors() != rows_) {
        // The comparison looks at the pointers without following them, so it works even if
        // monitors in rows_ are gone. Returning afterwards keeps the loop below from using the old
        // list.
        rebuild();
        return;
    }
    const int kit_count = followed_model().kit().monitors().size();
    bool simulator_value_changed = false;
    {
        const QSignalBlocker blocker(tableWidget);
        // Painting is held back so that the table is redrawn once for all rows and not after each
        // changed cell.
        tableWidget->setUpdatesEnabled(false);
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
            // Inside the loop ready_ has a second use: it is cleared before each row, and
            // refresh_row sets it when a text has changed. With kit_count 2, a change in row 1
            // leaves the graph alone, while one in row 2 has it redrawn.
            ready_ = false;
            refresh_row(row, *rows_[row]);
            simulator_value_changed |= ready_ && row >= kit_count;
        }
        tableWidget->setUpdatesEnabled(true);
    }
    if (simulator_value_changed)
        renew_graph_panel();
    tableWidget->viewport()->update();
    since_refresh_.restart();
    // The flag may still be set by the last row; left so, it would cancel the pause before the
    // next refresh.
    ready_ = false;
}

void Panel_monitors::refresh_row(int row, Monitor& monitor)
{
    auto* scalar = dynamic_cast<Collect_scalar*>(&monitor);
    // A monitor that is not scalar has no number to show, so its row stays as add_row made it,
    // period included.
    if (scalar == nullptr)
        return;
    if (scalar->has_samples()) {
        const QString texts[] = {QString::number(scalar->last_value(), 'g', 6),
                                 QString::number(scalar->average(), 'g', 6)};
        for (int c = 3; c < 5; ++c) {
            QTableWidgetItem* cell = tableWidget->item(row, c);
            // Texts are compared, not numbers, so a change beyond six significant digits does not
            // count: 1.2345671 and 1.2345674 both read 1.23457, and no new graph is drawn for
            // them.
            if (cell->text() != texts[c - 3]) {
                ready_ = true;
                cell->setText(texts[c - 3]);
            }
        }
    }
    auto* period = static_cast<QSpinBox*>(tableWidget->cellWidget(row, 1));
    // Without the blocker a new period would start set_observation_period, which writes the fields
    // of all rows back to the monitors, including rows not yet refreshed.
    const QSignalBlocker blocker(period);
    period->setValue(monitor.period());
}

void Panel_monitors::update_ready() { ready_ = true; }

// ---- Making and removing ----

Monitor* Panel_monitors::make_monitor(const QString& kind, bool for_all)
{
    return make_monitor_of_kind(followed_model(), Text(kind), for_all, &prototype<Project>());
}

Monitor* Panel_monitors::make_monitor(const QString& kind) { return make_monitor(kind, false); }

void Panel_monitors::make_selected_kinds(bool for_all)
{
    // With no kind selected the buttons do nothing, not even a rebuild.
    const QList<QListWidgetItem*> kinds = listWidget->selectedItems();
    if (kinds.isEmpty())
        return;
    for (QListWidgetItem* kind : kinds)
        run_for_user([&] { make_monitor(kind->text(), for_all); });
    ready_ = true;
    // One rebuild after the loop shows all the new monitors together.
    rebuild();
}

void Panel_monitors::make_monitor() { make_selected_kinds(false); }

void Panel_monitors::make_monitor_for_all() { make_selected_kinds(true); }

void Panel_monitors::make_monitor(const QModelIndex& index)
{
    // A double click makes the clicked kind alone, whatever else is selected in the list.
    run_for_user([&] { make_monitor(index.data().toString(), false); });
    ready_ = true;
    rebuild();
}

void Panel_monitors::remove_monitor()
{
    {
        Cleaner cleaner(followed_model());
        // Deletion is limited to monitors whose name() is "model"; other selected rows, and rows
        // without a monitor, are passed over.
        for (Monitor* monitor : selected_monitors())
            if (monitor != nullptr && monitor->name() == "model")
                cleaner.monitors.add(monitor);
        // The monitors are gathered first and removed together, so the selection is read while
        // they all exist. Afterwards rows_ holds pointers to removed monitors until rebuild clears
        // it, so nothing may follow them in between.
        cleaner.clean();
    }
    ready_ = true;
    rebuild();
}

void Panel_monitors::remove_monitor_for_all() { remove_monitor(); }

void Panel_monitors::select()
{
    Model& model = followed_model();
    for (Monitor* monitor : selected_monitors()) {
        auto* quantity = dynamic_cast<Collect_quantity*>(monitor);
        Atom_group* group = quantity != nullptr ? quantity->group() : nullptr;
        const int count = group != nullptr ? group->atom_count() : 0;
        // A group that is empty or covers the whole model singles out no atoms, so the selection
        // stays as it was. In a model of 1000 atoms a group of 12 is selected and a group of 1000
        // is skipped.
        if (count == 0 || count == model.atom_count())
            continue;
        Selection& selection = model.kit().selection();
        selection.clear();
        for (int i = 0; i < count; ++i)
            selection.select(group->atom(i), true);
    }
    renew_graph_panel();
}

void Panel_monitors::show_plot()
{
    Panel_gnuplot_graph* graph = Dynamic_singleton<Panel_gnuplot_graph>::instance();
    graph->bring_to_front();
    graph->renew(*this);
}

void Panel_monitors::renew_Panel_monitors() { renew_graph_panel(); }

void Panel_monitors::turn_on(int)
{
    // The signal does not tell which row it came from, so the state of each check box is written
    // to its monitor. Unchanged rows get the value they already show.
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
        rows_[row]->set_enabled(static_cast<QCheckBox*>(tableWidget->cellWidget(row, 0))->isChecked());
}

void Panel_monitors::set_observation_period(int)
{
    Model_kit& kit = followed_model().kit();
    // Periods are not changed during a run. The number typed meanwhile stays in the field until
    // refresh_row puts the period of a scalar monitor back.
    if (kit.current_simulator != nullptr && kit.current_simulator->is_running())
        return;
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
        rows_[row]->set_period(static_cast<QSpinBox*>(tableWidget->cellWidget(row, 1))->value());
}

void Panel_monitors::full_control(bool on) { listWidget->setVisible(on); }

void Panel_monitors::showEvent(QShowEvent* event)
{
    Panel::showEvent(event);
    // The division is set at the first showing; later ones keep what the user has dragged.
    if (first_show_) {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // The list gets 3 percent of the width: of 1000, 30 go to the list and 970 to the table.
        const int list = static_cast<int>(0.03 * total);
        splitter->setSizes({total - list, list});
        first_show_ = false;
    }
    ready_ = true;
    rebuild();
}

void renew_monitor_panel()
{
    if (Panel_monitors* panel = Dynamic_singleton<Panel_monitors>::existing()) {
        // Setting ready_ also covers a rebuild that is refused because one is under way: the next
        // renew_values does not wait.
        panel->update_ready();
        panel->renew(Model_event::file_loaded);
    }
}

void register_show_monitor() { adopt_prototype<Show_monitor>(new Show_panel<Show_monitor, Panel_monitors>); }

} // namespace CX
