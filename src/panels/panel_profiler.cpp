// The profiler panel.
#include "panels/panel_profiler.h"

#include "core/profiler.h"
#include "core/stopwatch.h"
#include "core/user.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/form_tools.h"
#include "shell/number_field.h"
#include "simulation/md_method.h"
#include "simulation/md_simulator.h"
#include "simulation/model_as_md_subject.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <map>
#include <string>

namespace CX
{

namespace
{

// Builds a read-only table of phase times with the pair-list sizes under it, and refreshes both
// from the shared profiler() while the panel lives. The constructor builds the form, then turns
// profiling on and adds a command that calls renew_values; the destructor undoes both.
// renew_values lets a refresh through at most every half second, copies the times and their sum
// into the fields, and leaves the list sizes to show_list_sizes, which asks the current
// simulator's subject. setupUi has to run before any refresh, because the refresh writes through
// the field pointers it sets.
QDoubleSpinBox* time_field(QWidget* parent, const char* name)
{
    auto* box = named(set_up(new Number_field(parent), 6, 0, 9999), name);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMaximumWidth(90);
    return box;
}

QSpinBox* count_field(QWidget* parent, const char* name)
{
    auto* box = named(set_up(new Whole_number_field(parent), 0, 999999999), name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

QFrame* raised(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// The levels of the pair lists 1 to 4 that the integrator builds, by its class name.
std::vector<Force_level> list_levels(const std::string& integrator)
{
    // Built once, at the first call. Each vector starts with the level shown as list 1, so the
    // order matters: "MTS_MD" shows level_2 as list 1 and level_1 as list 2.
    static const std::map<std::string, std::vector<Force_level>> levels = {
        {"rRESPA_5", {level_9, level_10, level_11, level_12}},
        {"rRESPA_4", {level_2, level_3, level_4}},
        {"HMC", {level_2, level_3, level_4}},
        {"ATHMC", {level_2, level_3, level_4}},
        {"Shuffled", {level_2, level_3, level_4}},
        {"MTS_MD", {level_2, level_1}},
        {"MTS_VV", {level_2, level_1}},
        {"MTS_VP", {level_2, level_1}}};
    const auto found = levels.find(integrator);
    // An integrator that is not in the table counts as having one pair list, all_levels, shown as
    // list 1.
    return found != levels.end() ? found->second : std::vector<Force_level>{all_levels};
}

} // namespace

void Ui_Panel_profiler::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_profiler");
    panel->setWindowTitle("Form");
    panel->resize(340, 758);
    auto* layout = named(new QVBoxLayout(panel), "verticalLayout");
    QFrame* frame = raised(panel, "frame");
    auto* grid = named(new QGridLayout(frame), "gridLayout");
    spinBox_N = count_field(frame, "spinBox_N");
    spinBox_N->setReadOnly(true);
    grid->addWidget(named(new QLabel("N", frame), "label_N"), 0, 2);
    grid->addWidget(spinBox_N, 0, 3);
    // One line of the table. field points to the member pointer itself, so the loops below can
    // both create the box and store it in the form.
    struct Row {
        const char* label;
        const char* label_name;
        QDoubleSpinBox** field;
        const char* field_name;
    };
    const Row left[] = {
        {"make list", "label_N_3", &doubleSpinBox_make_list, "doubleSpinBox_make_list"},
        {"make sublist", "label_N_9", &doubleSpinBox_make_sublist, "doubleSpinBox_make_sublist"},
        {"calc nonbonded F", "label_N_4", &doubleSpinBox_calc_nonbonded_force, "doubleSpinBox_calc_nonbonded_force"},
        {"add atom F", "label_N_7", &doubleSpinBox_add_atom_force, "doubleSpinBox_add_atom_force"},
        {"add bond F", "label_N_5", &doubleSpinBox_add_bond_force, "doubleSpinBox_add_bond_force"},
        {"add full nb F", "label_N_6", &doubleSpinBox_add_full_nonbonded_force,
         "doubleSpinBox_add_full_nonbonded_force"},
        {"add long F", "label_N_12", &doubleSpinBox_add_long_force, "doubleSpinBox_add_long_force"},
        {"add switching F", "label_N_13", &doubleSpinBox_add_switching_force, "doubleSpinBox_add_switching_force"},
        {"add water F", "label_N_8", &doubleSpinBox_add_water_force, "doubleSpinBox_add_water_force"},
        {"flush F", "label_N_14", &doubleSpinBox_flush_force, "doubleSpinBox_flush_force"}};
    const Row right[] = {{"outer", "label_start", &doubleSpinBox_start, "doubleSpinBox_start"},
                         {"others", "label_N_10", &doubleSpinBox_others, "doubleSpinBox_others"},
                         {"kick", "label_N_15", &doubleSpinBox_kick, "doubleSpinBox_kick"},
                         {"drift", "label_N_16", &doubleSpinBox_drift, "doubleSpinBox_drift"},
                         {"lock", "label_N_17", &doubleSpinBox_lock, "doubleSpinBox_lock"},
                         {"update", "label_N_18", &doubleSpinBox_update, "doubleSpinBox_update"}};
    // The bound has to match the number of rows in left. Grid row 0 holds N, so entry i goes to
    // row i + 1 and the ten entries fill rows 1 to 10.
    for (int i = 0; i < 10; ++i) {
        *left[i].field = time_field(frame, left[i].field_name);
        grid->addWidget(named(new QLabel(left[i].label, frame), left[i].label_name), i + 1, 0);
        grid->addWidget(*left[i].field, i + 1, 1);
    }
    for (int i = 0; i < 6; ++i) {
        *right[i].field = time_field(frame, right[i].field_name);
        grid->addWidget(named(new QLabel(right[i].label, frame), right[i].label_name), i + 1, 2);
        grid->addWidget(*right[i].field, i + 1, 3);
    }
    auto* line = named(new QFrame(frame), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Row 11 is the first one free below the ten left rows; the line spans all four columns and
    // the sum follows in row 12.
    grid->addWidget(line, 11, 0, 1, 4);
    doubleSpinBox_Sum = time_field(frame, "doubleSpinBox_Sum");
    grid->addWidget(named(new QLabel("Sum", frame), "label_N_11"), 12, 2);
    grid->addWidget(doubleSpinBox_Sum, 12, 3);
    QFrame* frame_2 = raised(panel, "frame_2");
    auto* list_grid = named(new QGridLayout(frame_2), "gridLayout_2");
    // The four arrays are read with the same index and must keep the same order, list 4 at the top
    // down to list 1.
    QSpinBox** lists[] = {&spinBox_list_4, &spinBox_list_3, &spinBox_list_2, &spinBox_list_1};
    const char* list_labels[] = {"list 4", "list 3", "list 2", "list 1"};
    const char* label_names[] = {"label_4", "label_3", "label_2", "label_1"};
    const char* list_names[] = {"spinBox_list_4", "spinBox_list_3", "spinBox_list_2", "spinBox_list_1"};
    for (int i = 0; i < 4; ++i) {
        *lists[i] = count_field(frame_2, list_names[i]);
        list_grid->addWidget(named(new QLabel(list_labels[i], frame_2), label_names[i]), i, 0);
        list_grid->addWidget(*lists[i], i, 1);
    }
    layout->addWidget(frame);
    layout->addWidget(frame_2);
    layout->addStretch();
}

Panel_profiler::Panel_profiler() : Panel("Profiler", "right")
{
    setupUi(this);
    show_form(this);
    profiler().enabled = true;
    // The pointer is kept because the destructor needs the same command to take it out of the
    // profiler again.
    refresh_ = new Command_template<Panel_profiler>(this, &Panel_profiler::renew_values);
    profiler().commands.add(refresh_);
    renew_values();
}

// The command calls a method of this object, so it must leave the profiler before the panel is
// gone; otherwise the next step would call a destroyed panel.
Panel_profiler::~Panel_profiler()
{
    profiler().commands.remove(refresh_);
    profiler().enabled = false;
}

void Panel_profiler::renew_values()
{
    // Static, so it outlasts a closed panel. The first call in the program only starts the watch
    // and fills nothing; a panel opened again later is filled by its constructor's call if half a
    // second has passed.
    static Stopwatch* since_refresh = nullptr;
    if (since_refresh == nullptr) {
        since_refresh = new Stopwatch;
        return;
    }
    // Calls come far more often than the eye needs: at 0.3 s the call ends here, at 0.5 s it goes
    // on.
    if (since_refresh->seconds() < 0.5)
        return;
    since_refresh->restart();
    const Profiler& p = profiler();
    spinBox_N->setValue(p.count);
    // Pairs each field with its time, so that showing and summing share one loop and a phase added
    // here also enters the sum.
    const std::pair<QDoubleSpinBox*, double> times[] = {
        {doubleSpinBox_make_list, p.make_list},
        {doubleSpinBox_make_sublist, p.make_list_2},
        {doubleSpinBox_calc_nonbonded_force, p.calc_nonbonded_force},
        {doubleSpinBox_add_atom_force, p.add_atom_force},
        {doubleSpinBox_add_bond_force, p.add_bond_force},
        {doubleSpinBox_add_full_nonbonded_force, p.add_full_nonbonded_force},
        {doubleSpinBox_add_long_force, p.add_long_force},
        {doubleSpinBox_add_switching_force, p.add_switching_force},
        {doubleSpinBox_add_water_force, p.add_switching_force_2},
        {doubleSpinBox_flush_force, p.flush_force},
        {doubleSpinBox_start, p.outer},
        {doubleSpinBox_others, p.other},
        {doubleSpinBox_kick, p.hidden_1},
        {doubleSpinBox_drift, p.hidden_2},
        {doubleSpinBox_lock, p.hidden_3},
        {doubleSpinBox_update, p.hidden_4}};
    // Adds the unrounded times, so the total can differ in the last digit from the sum of the
    // numbers shown.
    double sum = 0;
    for (const auto& [field, seconds] : times) {
        field->setValue(seconds);
        sum += seconds;
    }
    doubleSpinBox_Sum->setValue(sum);
    show_list_sizes();
    // Draws at once instead of waiting for the event loop, which may not get its turn while a run
    // goes on.
    repaint();
    user().clock();
}

void Panel_profiler::show_list_sizes()
{
    Model_kit& kit = current_model().kit();
    // Without a simulator, or with a subject of another type, the fields keep the sizes they had.
    if (kit.current_simulator == nullptr)
        return;
    auto* subject = dynamic_cast<Model_as_md_subject*>(kit.current_simulator->subject());
    if (subject == nullptr)
        return;
    const std::vector<Force_level> levels = list_levels(kit.current_simulator->method().class_name());
    QSpinBox* lists[] = {spinBox_list_1, spinBox_list_2, spinBox_list_3, spinBox_list_4};
    // Fields past the integrator's levels are set to 0, so no size stays from an earlier
    // integrator: "rRESPA_4" has three levels, and list 4 shows 0.
    for (int i = 0; i < 4; ++i)
        lists[i]->setValue(i < static_cast<int>(levels.size()) ? subject->list_size(levels[i]) : 0);
}

} // namespace CX
