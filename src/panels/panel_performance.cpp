// The performance panel.
#include "panels/panel_performance.h"

#include "core/thread_team.h"
#include "interactions/list_interactions.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "nonbonded/pair_kernels.h"
#include "nonbonded/pair_list.h"
#include "panels/form_tools.h"
#include "shell/number_field.h"
#include "shell/panel.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/mts.h"
#include "simulation/replica_exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// The text is what the user sees and also the key by which set_Switch_method finds the code, so
// both columns must stay free of duplicates.
struct Switch_function {
    const char* text;
    int code;
};
const Switch_function switch_functions[] = {{"eta^4 eta^6", cubic_switch},
                                            {"1 6 21 56 126 252", degree_11_switch},
                                            {"CUTOFF", cutoff_switch},
                                            {"NO", no_switch}};

// Uses the kit's MD simulator as long as no simulator has been made current. The reference belongs
// to the current model, so it is fetched afresh on each use and not kept in the panel, where it
// could outlive a change of model.
MD_simulator_impl& current_md_simulator()
{
    Model_kit& kit = current_model().kit();
    return kit.current_simulator != nullptr ? *kit.current_simulator : kit.md_simulator();
}

MD_method& current_method() { return current_md_simulator().method(); }

// May be null, and both users test for that before they read or write the code.
int* switch_method() { return switch_method_field(current_model()); }

// Looked up on each call, so a control writes to the settings of the model that is current at that
// moment.
Pair_list_settings& list_settings() { return settings_or_defaults(current_model(), &List_interactions::list_settings); }

QFrame* raised_frame(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

} // namespace

// The combo box and fields are filled before the constructor connects any signal, so building the
// form changes no setting.
void Ui_Panel_performance::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_performance");
    panel->setWindowTitle("Form");
    panel->resize(250, 579);
    auto* layout = named(new QVBoxLayout(panel), "verticalLayout_3");
    frame_3 = raised_frame(panel, "frame_3");
    auto* grid_2 = named(new QGridLayout(frame_3), "gridLayout_2");
    checkBox_SSE2 = named(new QCheckBox("SSE2", frame_3), "checkBox_SSE2");
    checkBox_OpenMP = named(new QCheckBox("OpenMP", frame_3), "checkBox_OpenMP");
    checkBox_OpenMP->setToolTip("Run the replicas of a replica exchange in parallel");
    label_OpenMP = named(new QLabel(frame_3), "label_OpenMP");
    grid_2->addWidget(checkBox_SSE2, 0, 0);
    grid_2->addWidget(checkBox_OpenMP, 1, 0);
    grid_2->addWidget(label_OpenMP, 1, 1);
    label_threads = named(new QLabel("Run threads", frame_3), "label_threads");
    spinBox_threads = named(set_up(new Whole_number_field(frame_3), 1, 1024), "spinBox_threads");
    spinBox_threads->setToolTip("Threads of the runs started from now on: the machine's cores, unless "
                                "OMP_NUM_THREADS was set when the program started");
    grid_2->addWidget(label_threads, 2, 0);
    grid_2->addWidget(spinBox_threads, 2, 1);
    frame = raised_frame(panel, "frame");
    auto* frame_layout = named(new QVBoxLayout(frame), "verticalLayout_2");
    checkBox_use_atom_pair_lists = named(new QCheckBox("Use atom pair lists", frame), "checkBox_use_atom_pair_lists");
    groupBox_update_period = named(new QGroupBox("Update period", frame), "groupBox_update_period");
    auto* grid = named(new QGridLayout(groupBox_update_period), "gridLayout");
    label_list = named(new QLabel("List", groupBox_update_period), "label_list");
    label_list->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_skin = named(new QLabel("Skin, Å", groupBox_update_period), "label_skin");
    grid->addWidget(label_list, 0, 0, 1, 2);
    grid->addWidget(label_skin, 0, 2);
    // These arrays run in parallel, from row 4 down to row 1, and must keep the same order. They
    // hold addresses of the members because the widgets do not exist yet: index 0 creates label_4,
    // spinBox_list_4 and doubleSpinBox_Skin_4, and index 3 the ones for row 1, which have no
    // suffix except on the label.
    QLabel** labels[] = {&label_4, &label_3, &label_2, &label_1};
    const char* label_names[] = {"label_4", "label_3", "label_2", "label_1"};
    const char* texts[] = {"4", "3", "2", "1"};
    QSpinBox** lists[] = {&spinBox_list_4, &spinBox_list_3, &spinBox_list_2, &spinBox_list};
    const char* list_names[] = {"spinBox_list_4", "spinBox_list_3", "spinBox_list_2", "spinBox_list"};
    QDoubleSpinBox** skins[] = {&doubleSpinBox_Skin_4, &doubleSpinBox_Skin_3, &doubleSpinBox_Skin_2,
                                &doubleSpinBox_Skin};
    const char* skin_names[] = {"doubleSpinBox_Skin_4", "doubleSpinBox_Skin_3", "doubleSpinBox_Skin_2",
                                "doubleSpinBox_Skin"};
    for (int row = 0; row < 4; ++row) {
        *labels[row] = named(new QLabel(texts[row], groupBox_update_period), label_names[row]);
        (*labels[row])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *lists[row] = named(set_up(new Whole_number_field(groupBox_update_period), 0, 99999), list_names[row]);
        *skins[row] = named(set_up(new Number_field(groupBox_update_period), 4, 0, 9999), skin_names[row]);
        (*skins[row])->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Row 0 of the grid holds the headings, so index 0 goes to grid row 1 and index 3 to grid
        // row 4.
        grid->addWidget(*labels[row], row + 1, 0);
        grid->addWidget(*lists[row], row + 1, 1);
        grid->addWidget(*skins[row], row + 1, 2);
    }
    auto* switch_row = named(new QHBoxLayout, "horizontalLayout");
    label_Switch = named(new QLabel("Switch", frame), "label_Switch");
    doubleSpinBox_Switch = named(set_up(new Number_field(frame), 2, 0, 99.99), "doubleSpinBox_Switch");
    comboBox_Switch = named(new QComboBox(frame), "comboBox_Switch");
    for (const Switch_function& f : switch_functions)
        comboBox_Switch->addItem(f.text);
    comboBox_Switch->setToolTip("Switching function of the non-bonded pair forces");
    switch_row->addWidget(label_Switch);
    switch_row->addWidget(doubleSpinBox_Switch);
    switch_row->addWidget(comboBox_Switch);
    frame_layout->addWidget(checkBox_use_atom_pair_lists);
    frame_layout->addWidget(groupBox_update_period);
    frame_layout->addLayout(switch_row);
    frame_2 = raised_frame(panel, "frame_2");
    auto* frame_2_layout = named(new QVBoxLayout(frame_2), "verticalLayout");
    checkBox_cut_large_forces = named(new QCheckBox("Cut large forces", frame_2), "checkBox_cut_large_forces");
    frame_2_layout->addWidget(checkBox_cut_large_forces);
    layout->addWidget(frame_3);
    layout->addSpacing(12);
    layout->addWidget(frame);
    layout->addSpacing(12);
    layout->addWidget(frame_2);
    layout->addStretch();
}

// Signals are connected after the form is built, and the first values are then loaded with signals
// blocked, so opening the panel does not run its own slots.
Panel_performance::Panel_performance() : Panel("Performance", "right")
{
    setupUi(this);
    show_form(this);
    connect(checkBox_SSE2, &QCheckBox::stateChanged, this, &Panel_performance::use_SSE2);
    connect(checkBox_OpenMP, &QCheckBox::stateChanged, this, &Panel_performance::use_OpenMP);
    connect(spinBox_threads, &QSpinBox::valueChanged, this, &Panel_performance::set_threads);
    connect(checkBox_use_atom_pair_lists, &QCheckBox::stateChanged, this, &Panel_performance::use_atom_pair_lists);
    connect(spinBox_list, &QSpinBox::valueChanged, this, &Panel_performance::set_list_1);
    connect(spinBox_list_2, &QSpinBox::valueChanged, this, &Panel_performance::set_list_2);
    connect(spinBox_list_3, &QSpinBox::valueChanged, this, &Panel_performance::set_list_3);
    connect(spinBox_list_4, &QSpinBox::valueChanged, this, &Panel_performance::set_list_4);
    connect(doubleSpinBox_Skin, &QDoubleSpinBox::valueChanged, this, &Panel_performance::set_Skin);
    connect(doubleSpinBox_Skin_2, &QDoubleSpinBox::valueChanged, this, &Panel_performance::set_Skin_2);
    connect(doubleSpinBox_Skin_3, &QDoubleSpinBox::valueChanged, this, &Panel_performance::set_Skin_3);
    connect(doubleSpinBox_Skin_4, &QDoubleSpinBox::valueChanged, this, &Panel_performance::set_Skin_4);
    connect(doubleSpinBox_Switch, &QDoubleSpinBox::valueChanged, this, &Panel_performance::set_Switch);
    connect(comboBox_Switch, &QComboBox::currentTextChanged, this, &Panel_performance::set_Switch_method);
    connect(checkBox_cut_large_forces, &QCheckBox::stateChanged, this, &Panel_performance::cut_large_forces);
    {
        // Has to come before renew_values(), which without multiple time steps copies this box
        // into the setting. A box still unchecked from its creation would otherwise turn the pair
        // lists off just by opening the panel.
        const QSignalBlocker blocker(checkBox_use_atom_pair_lists);
        checkBox_use_atom_pair_lists->setChecked(list_settings().use_atom_pair_lists);
    }
    renew_values();
}

// The argument is not needed, as renew_values() finds the current model by itself.
void Panel_performance::renew_current_model(Model&) { renew_values(); }

// Loads the form from the current method, simulator and model. The optional controls are hidden
// first and those the method has a field for are shown again, so nothing remains from the method
// shown before. Each control is filled with its signals blocked; the one setting written here is
// the use of atom pair lists.
void Panel_performance::renew_values()
{
    MD_method& method = current_method();
    // The period and skin of row 1 are not in this list and stay visible for every method; the
    // label "1" is, because a single row needs no number.
    QWidget* optional[] = {label_1,
                           label_2,
                           label_3,
                           label_4,
                           spinBox_list_2,
                           spinBox_list_3,
                           spinBox_list_4,
                           doubleSpinBox_Skin_2,
                           doubleSpinBox_Skin_3,
                           doubleSpinBox_Skin_4,
                           doubleSpinBox_Switch,
                           label_Switch};
    for (QWidget* widget : optional)
        widget->hide();
    QSpinBox* lists[] = {spinBox_list, spinBox_list_2, spinBox_list_3, spinBox_list_4};
    QDoubleSpinBox* skins[] = {doubleSpinBox_Skin, doubleSpinBox_Skin_2, doubleSpinBox_Skin_3, doubleSpinBox_Skin_4};
    QLabel* labels[] = {label_1, label_2, label_3, label_4};
    int rows = 0;
    // Rows count from 1 and the arrays from 0. The loop ends at the first row without a period, so
    // a method with two lists fills rows 1 and 2 and leaves rows at 2. Only the period is tested,
    // so a method with a period for a row must have a skin for it too.
    for (int row = 1; row <= 4 && list_period_field(method, row) != nullptr; ++row) {
        // Unblocked, setValue would call the slots, which write the shown value back into the
        // method. A skin is shown with four decimals, so 1.23456 would become 1.2346 merely by
        // being displayed.
        const QSignalBlocker list_blocker(lists[row - 1]), skin_blocker(skins[row - 1]);
        lists[row - 1]->setValue(*list_period_field(method, row));
        skins[row - 1]->setValue(*skin_field(method, row));
        lists[row - 1]->show();
        skins[row - 1]->show();
        rows = row;
    }
    if (rows > 1)
        for (int row = 0; row < rows; ++row)
            labels[row]->show();
    // A switching distance is the sign of a multiple time step method here; others return null for
    // it.
    const bool multiple_time_step = switching_field(method) != nullptr;
    if (multiple_time_step) {
        const QSignalBlocker blocker(doubleSpinBox_Switch);
        doubleSpinBox_Switch->setValue(*switching_field(method));
        doubleSpinBox_Switch->show();
        label_Switch->show();
        // Such a method gets pair lists whatever the box says, and the box is disabled below so
        // that the user cannot turn them off.
        list_settings().use_atom_pair_lists = true;
    } else {
        // Here the box decides and the setting follows. The box was itself set to the forced value
        // under a multiple time step method, so the lists remain on after a change to another
        // method until the user clears it.
        list_settings().use_atom_pair_lists = checkBox_use_atom_pair_lists->isChecked();
    }
    checkBox_use_atom_pair_lists->setEnabled(!multiple_time_step);
    // Without a switching code the list is disabled and keeps its last text. A code that is not in
    // the table also leaves the text as it was.
    int* code = switch_method();
    comboBox_Switch->setEnabled(code != nullptr);
    if (code != nullptr)
        for (const Switch_function& f : switch_functions)
            if (f.code == *code) {
                const QSignalBlocker blocker(comboBox_Switch);
                comboBox_Switch->setCurrentText(f.text);
            }
    // Loading shows the switches; it changes none of them.
    const std::pair<QCheckBox*, bool> boxes[] = {
        {checkBox_OpenMP, parallel_replicas()},
        {checkBox_SSE2, list_settings().use_SSE2},
        {checkBox_use_atom_pair_lists, list_settings().use_atom_pair_lists},
        {checkBox_cut_large_forces, current_md_simulator().cut_large_forces()}};
    // The pair list box is read back after the branch above has settled its value, so it shows
    // what is really in use. The blocker lasts for one pass of the loop.
    for (const auto& [box, on] : boxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    // The field holds 1 to 1024 and clamps what it is given; with its signals blocked, a clamped
    // number is not passed on to set_team_threads.
    const QSignalBlocker blocker(spinBox_threads);
    spinBox_threads->setValue(team_threads());
}

// Qt reports an unchecked box as 0, so a state other than 0 counts as on.
void Panel_performance::use_SSE2(int state) { list_settings().use_SSE2 = state != 0; }
// Takes no model: unlike the SSE2 and pair list switches, this one and the thread count are not
// looked up through the current model.
void Panel_performance::use_OpenMP(int state) { set_parallel_replicas(state != 0); }
void Panel_performance::set_threads(int threads) { set_team_threads(threads); }
void Panel_performance::use_atom_pair_lists(int state) { list_settings().use_atom_pair_lists = state != 0; }

namespace
{

// Writes straight into the current method. Rows count from 1 as in renew_values(), and a row the
// method does not have is ignored, so a hidden control can do no more than nothing.
void set_list(int row, int n)
{
    if (int* field = list_period_field(current_method(), row))
        *field = n;
}

// The counterpart of set_list for the skin, with the same row numbers and the same treatment of a
// missing field.
void set_skin(int row, double skin)
{
    if (double* field = skin_field(current_method(), row))
        *field = skin;
}

} // namespace

// The signal carries the new value but not the row it came from, so each row has its own slot that
// adds the number. Row 1 belongs to the controls without a suffix.
void Panel_performance::set_list_1(int n) { set_list(1, n); }
void Panel_performance::set_list_2(int n) { set_list(2, n); }
void Panel_performance::set_list_3(int n) { set_list(3, n); }
void Panel_performance::set_list_4(int n) { set_list(4, n); }
void Panel_performance::set_Skin(double skin) { set_skin(1, skin); }
void Panel_performance::set_Skin_2(double skin) { set_skin(2, skin); }
void Panel_performance::set_Skin_3(double skin) { set_skin(3, skin); }
void Panel_performance::set_Skin_4(double skin) { set_skin(4, skin); }

// Has an effect under a multiple time step method; for others the field is null and the value is
// dropped.
void Panel_performance::set_Switch(double distance)
{
    if (double* field = switching_field(current_method()))
        *field = distance;
}

// Finds the code by the item's text; for example "CUTOFF" stores cutoff_switch. A text that is not
// in the table leaves the code untouched.
void Panel_performance::set_Switch_method(const QString& text)
{
    int* code = switch_method();
    if (code == nullptr)
        return;
    for (const Switch_function& f : switch_functions)
        if (text == f.text)
            *code = f.code;
}

// This switch belongs to the simulator, so after a change of the current simulator the box shows
// that one's own value at the next renewal.
void Panel_performance::cut_large_forces(int state) { current_md_simulator().set_cut_large_forces(state != 0); }

// Uses existing(), so reporting a thread count does not open the panel; if there is none, the
// number is dropped. The label is empty until the first report arrives.
void show_replica_threads(int threads)
{
    if (Panel_performance* panel = Dynamic_singleton<Panel_performance>::existing())
        panel->label_OpenMP->setText(QString::number(threads) + " threads");
}

} // namespace CX
