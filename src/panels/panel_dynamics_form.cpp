// The form of the dynamics panel.
#include "panels/form_tools.h"
#include "panels/panel_dynamics.h"
#include "shell/number_field.h"
#include "simulation/md_run_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>

namespace CX
{

namespace
{

// Builds the widgets of the dynamics form and stacks them from top to bottom in one vertical
// layout. Small helpers make the recurring pieces, and setupUi stores each widget the panel needs
// in a public pointer. It has to run before anything touches those pointers, which hold nothing
// usable until then. Ownership follows Qt's parents, and no signals are connected here, so setting
// first values does not reach the model. Some names and item texts are more than labels, since the
// panel's code looks them up by their wording.
QToolButton* details_button(QWidget* parent, const char* name, const char* tip)
{
    auto* button = named(new QToolButton(parent), name);
    // Only a checkable button emits toggled, the signal that shows and hides the details.
    button->setCheckable(true);
    button->setMaximumSize(8, 10);
    button->setLayoutDirection(Qt::RightToLeft);
    button->setToolTip(tip);
    return button;
}

// Puts the text to the left of the tick. After a number field, a text such as "atm" or "K" then
// reads as the field's unit, with the switch behind it.
QCheckBox* right_to_left(QCheckBox* box)
{
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

void add_spacer(QVBoxLayout* layout, int width, int height)
{
    // The fixed vertical policy keeps the gap at this height however tall the panel grows. The
    // layout takes ownership of the item.
    layout->addItem(new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

// A page of the thermostat stack: a label, the response constant's box, an optional unit.
QWidget* thermostat_page(QStackedWidget* stack, const char* name, const char* label, QDoubleSpinBox* box,
                         const char* unit)
{
    // Created without a parent; the stack becomes its owner when the page is added below. The name
    // matters, because show_thermostat picks the page by it.
    auto* page = named(new QWidget, name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(label, page));
    // The boxes arrive without a parent, so this is where each gets an owner.
    box->setParent(page);
    row->addWidget(box);
    // A null unit means that no unit label is made.
    if (unit != nullptr)
        row->addWidget(new QLabel(unit, page));
    // The stretch takes the spare width, so the label, box and unit stay together at the left.
    row->addStretch();
    stack->addWidget(page);
    return page;
}

// A row of label, box and unit in a grid, with the box's message line below it.
void field_row(QGridLayout* grid, int row, QLabel* label, QWidget* box, QLabel* unit, QWidget* message)
{
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(unit, row, 2);
    // Each field takes up two grid rows, so the next field has to start at row + 2. The message
    // spans the three columns above it.
    grid->addWidget(message, row + 1, 0, 1, 3);
}

} // namespace

// The order in which widgets are added to verticalLayout_9 is their order on screen, so moving a
// block moves its part of the form.
void Ui_Panel_dynamics::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_dynamics");
    panel->resize(215, 845);
    // Wide enough for the rows' labels, four decimals and a message under a field.
    panel->setMinimumWidth(250);
    panel->setWindowTitle("Form");
    verticalLayout_9 = named(new QVBoxLayout(panel), "verticalLayout_9");
    verticalLayout_9->setSpacing(2);

    Tool = named(new QComboBox(panel), "Tool");
    // These texts are compared letter for letter in set_tool, renew and check_full_control; a
    // changed wording must be changed there too.
    Tool->addItems({"Lumora MD", "External MD"});
    Tool->setMaximumHeight(22);
    pushButton_Options = named(new QPushButton("Options", panel), "pushButton_Options");
    verticalLayout_9->addWidget(Tool);
    verticalLayout_9->addWidget(pushButton_Options);

    frame_min_mass = named(new QFrame(panel), "frame_min_mass");
    auto* min_mass_row = new QHBoxLayout(frame_min_mass);
    min_mass_row->setContentsMargins(0, 2, 0, 2);
    checkBox_min_mass = named(new QCheckBox("min mass", frame_min_mass), "checkBox_min_mass");
    checkBox_min_mass->setToolTip("Raise every atomic mass below this value (amu) to it");
    doubleSpinBox_min_mass = named(set_up(new Number_field(frame_min_mass), 2, 0, 1000), "doubleSpinBox_min_mass");
    // A starting figure only; renew later calls show_min_mass on this field and its check box.
    doubleSpinBox_min_mass->setValue(10);
    min_mass_row->addWidget(checkBox_min_mass);
    min_mass_row->addWidget(doubleSpinBox_min_mass);
    min_mass_row->addWidget(new QLabel("amu", frame_min_mass));
    verticalLayout_9->addWidget(frame_min_mass);
    add_spacer(verticalLayout_9, 16, 2);

    groupBox_Integrator = named(new QGroupBox("Integrator", panel), "groupBox_Integrator");
    auto* integrator_layout = new QVBoxLayout(groupBox_Integrator);
    integrator_layout->setContentsMargins(2, 0, 2, 2);
    // The frame holds everything inside the group box, so hiding this one widget hides all the
    // integrator's details and leaves the titled box.
    frame_Integrator = named(new QFrame(groupBox_Integrator), "frame_Integrator");
    auto* integrator_frame_layout = new QVBoxLayout(frame_Integrator);
    integrator_frame_layout->setContentsMargins(0, 0, 0, 0);
    comboBox_Integrator = named(new QComboBox(frame_Integrator), "comboBox_Integrator");
    // This text is replaced by the chosen integrator's own label in show_inner_steps.
    label_Integrator = named(new QLabel("Position Extended ", frame_Integrator), "label_Integrator");
    groupBox_Inner_steps = named(new QGroupBox("Inner steps", frame_Integrator), "groupBox_Inner_steps");
    gridLayout = named(new QGridLayout(groupBox_Inner_steps), "gridLayout");
    label_steps = named(new QLabel("Steps", groupBox_Inner_steps), "label_steps");
    label_R = named(new QLabel("R, Å", groupBox_Inner_steps), "label_R");
    gridLayout->addWidget(label_steps, 0, 1);
    gridLayout->addWidget(label_R, 0, 2);
    // The arrays hold the addresses of the member pointers, so the loop below can fill the members
    // themselves. They run from row 4 down to row 1, which puts 4 at the top, and all must keep
    // the same order because one index serves them all.
    QLabel** row_labels[] = {&label_inner_steps_4, &label_inner_steps_3, &label_inner_steps_2, &label_inner_steps};
    const char* row_label_names[] = {"label_inner_steps_4", "label_inner_steps_3", "label_inner_steps_2",
                                     "label_inner_steps"};
    const char* row_texts[] = {"4", "3", "2", "1"};
    QSpinBox** steps[] = {&spinBox_Inner_steps_4, &spinBox_Inner_steps_3, &spinBox_Inner_steps_2, &spinBox_Inner_steps};
    const char* steps_names[] = {"spinBox_Inner_steps_4", "spinBox_Inner_steps_3", "spinBox_Inner_steps_2",
                                 "spinBox_Inner_steps"};
    // One entry fewer than the others, as the row marked 1 has no radius. Index 0 pairs
    // doubleSpinBox_R_3 with row 4 and index 2 pairs doubleSpinBox_R with row 2, the same pairing
    // that show_inner_steps uses.
    QDoubleSpinBox** radii[] = {&doubleSpinBox_R_3, &doubleSpinBox_R_2, &doubleSpinBox_R};
    const char* radii_names[] = {"doubleSpinBox_R_3", "doubleSpinBox_R_2", "doubleSpinBox_R"};
    for (int row = 0; row < 4; ++row) {
        *row_labels[row] = named(new QLabel(row_texts[row], groupBox_Inner_steps), row_label_names[row]);
        *steps[row] = named(set_up(new Whole_number_field(groupBox_Inner_steps), 0, 9999), steps_names[row]);
        // Grid row 0 holds the headings, so index 0, the row marked 4, goes to grid row 1, and
        // index 3, the row marked 1, to grid row 4.
        gridLayout->addWidget(*row_labels[row], row + 1, 0);
        gridLayout->addWidget(*steps[row], row + 1, 1);
        // Index 3 would read past the end of the radius arrays.
        if (row < 3) {
            *radii[row] = named(set_up(new Number_field(groupBox_Inner_steps), 1, 0, 99.99), radii_names[row]);
            (*radii[row])->setButtonSymbols(QAbstractSpinBox::NoButtons);
            gridLayout->addWidget(*radii[row], row + 1, 2);
        }
    }
    integrator_frame_layout->addWidget(comboBox_Integrator);
    integrator_frame_layout->addWidget(label_Integrator);
    integrator_frame_layout->addWidget(groupBox_Inner_steps);
    integrator_layout->addWidget(frame_Integrator);
    verticalLayout_9->addWidget(groupBox_Integrator);
    // Placed in the panel's own layout, outside the frame it controls; inside, it would vanish
    // with the details and could not bring them back.
    toolButtonv_Integrator = details_button(panel, "toolButtonv_Integrator", "Integrator details");
    verticalLayout_9->addWidget(toolButtonv_Integrator);
    add_spacer(verticalLayout_9, 20, 2);

    groupBox_Barostat = named(new QGroupBox("Barostat", panel), "groupBox_Barostat");
    auto* barostat_grid = new QGridLayout(groupBox_Barostat);
    barostat_grid->setContentsMargins(4, 0, 4, 4);
    // Kept in a local variable of the full type because the member is a plain QDoubleSpinBox
    // pointer, through which set_caution cannot be called.
    auto* pressure = new Number_field(groupBox_Barostat);
    pressure->set_caution(pressure_caution);
    // The range reaches below zero, so a negative pressure can be entered.
    doubleSpinBox_Pressure = named(set_up(pressure, 4, -1e9, 1e9, 1000), "doubleSpinBox_Pressure");
    checkBox_Barostat = named(right_to_left(new QCheckBox("atm", groupBox_Barostat)), "checkBox_Barostat");
    checkBox_Barostat->setToolTip("Pressure coupling on or off");
    label_Barostat_Tau = named(new QLabel("Tau", groupBox_Barostat), "label_Barostat_Tau");
    doubleSpinBox_Barostat_Tau =
        named(set_up(new Number_field(groupBox_Barostat), 4, 0, 1000, 0.1), "doubleSpinBox_Barostat_Tau");
    label_Barostat = named(new QLabel("ps", groupBox_Barostat), "label_Barostat");
    // Spans two columns to line up with the label and box of the Tau row below, leaving the third
    // column for the switch above the unit.
    barostat_grid->addWidget(doubleSpinBox_Pressure, 0, 0, 1, 2);
    barostat_grid->addWidget(checkBox_Barostat, 0, 2);
    // The three widgets of this row sit directly in the group box with no frame around them, which
    // is why barostat_full_control shows and hides them one by one.
    barostat_grid->addWidget(label_Barostat_Tau, 1, 0);
    barostat_grid->addWidget(doubleSpinBox_Barostat_Tau, 1, 1);
    barostat_grid->addWidget(label_Barostat, 1, 2);
    verticalLayout_9->addWidget(groupBox_Barostat);
    toolButtonv_Barostat = details_button(panel, "toolButtonv_Barostat", "Barostat details");
    verticalLayout_9->addWidget(toolButtonv_Barostat);
    add_spacer(verticalLayout_9, 16, 2);

    groupBox_Thermostat = named(new QGroupBox("Thermostat", panel), "groupBox_Thermostat");
    auto* thermostat_grid = new QGridLayout(groupBox_Thermostat);
    thermostat_grid->setSpacing(2);
    thermostat_grid->setContentsMargins(4, 0, 4, 4);
    doubleSpinBox_Temperature = named(new Number_field(groupBox_Thermostat), "doubleSpinBox_Temperature");
    set_up(doubleSpinBox_Temperature, 4, 0, 1e6, 10);
    // The member is itself a Number_field pointer, so no local variable is needed here as it was
    // for the pressure.
    doubleSpinBox_Temperature->set_caution(temperature_caution);
    checkBox_Thermostat = named(right_to_left(new QCheckBox("K", groupBox_Thermostat)), "checkBox_Thermostat");
    checkBox_Thermostat->setToolTip("Temperature coupling on or off");
    message_Temperature = named(new Field_message(groupBox_Thermostat), "message_Temperature");
    comboBox_Thermostat = named(new QComboBox(groupBox_Thermostat), "comboBox_Thermostat");
    // The texts serve as keys: the chosen one is passed to set_thermostat, the thermostat's name
    // is looked up among them, and the first four letters select the page. There are more names
    // than pages, so not every name has a page of its own.
    comboBox_Thermostat->addItems({"Bussi-Donadio-Parrinello", "Nose-Hoover", "Isokinetic", "Velocity rescaling",
                                   "Nose-Hoover chain", "Andersen", "Berendsen", "Lowe", "ERESPA"});
    stackedWidget_Thermostat = named(new QStackedWidget(groupBox_Thermostat), "stackedWidget_Thermostat");
    // These five boxes have no parent yet. Each must be handed to thermostat_page below, which
    // gives it one.
    doubleSpinBox_Tau_Bussi_Donadio_Parrinello =
        named(set_up(new Number_field, 4, 0, 9999), "doubleSpinBox_Tau_Bussi_Donadio_Parrinello");
    doubleSpinBox_Tau_Nose = named(set_up(new Number_field, 5, 0, 1000, 0.1), "doubleSpinBox_Tau_Nose");
    doubleSpinBox_Nu = named(set_up(new Number_field, 3, 0, 99.99, 0.01), "doubleSpinBox_Nu");
    doubleSpinBox_Tau = named(set_up(new Number_field, 3, 0, 99.99, 0.1), "doubleSpinBox_Tau");
    doubleSpinBox_Nu_Lowe = named(set_up(new Number_field, 3, 0, 99.99, 1), "doubleSpinBox_Nu_Lowe");
    // The underscores in the page names differ from the hyphens in the list, which does no harm as
    // long as the first four letters agree: "Buss" is found in both.
    Bussi_Donadio_Parrinello = thermostat_page(stackedWidget_Thermostat, "Bussi_Donadio_Parrinello", "Tau",
                                               doubleSpinBox_Tau_Bussi_Donadio_Parrinello, nullptr);
    Nose_Hoover = thermostat_page(stackedWidget_Thermostat, "Nose_Hoover", "Tau", doubleSpinBox_Tau_Nose, "ps");
    Andersen = thermostat_page(stackedWidget_Thermostat, "Andersen", "Nu", doubleSpinBox_Nu, nullptr);
    Berendsen = thermostat_page(stackedWidget_Thermostat, "Berendsen", "Tau", doubleSpinBox_Tau, "ps");
    Lowe = thermostat_page(stackedWidget_Thermostat, "Lowe", "Nu", doubleSpinBox_Nu_Lowe, nullptr);
    // An empty page, as there is no constant to set. It still has to exist so that choosing
    // Isokinetic turns the stack away from another thermostat's field.
    Isokinetic = named(new QWidget, "Isokinetic");
    stackedWidget_Thermostat->addWidget(Isokinetic);
    // Matches the first entry of the list above, so list and page agree before the first renew.
    stackedWidget_Thermostat->setCurrentIndex(0);
    frame_Thermostat_flags = named(new QFrame(groupBox_Thermostat), "frame_Thermostat_flags");
    frame_Thermostat_flags->setFrameShape(QFrame::StyledPanel);
    auto* flags_row = new QHBoxLayout(frame_Thermostat_flags);
    flags_row->setContentsMargins(4, 4, 4, 4);
    checkBox_per_atom = named(new QCheckBox("per atom", frame_Thermostat_flags), "checkBox_per_atom");
    checkBox_lights_only = named(new QCheckBox("lights only", frame_Thermostat_flags), "checkBox_lights_only");
    flags_row->addWidget(checkBox_per_atom);
    flags_row->addWidget(checkBox_lights_only);
    checkBox_Renew_velocities =
        named(right_to_left(new QCheckBox("Renew velocities", groupBox_Thermostat)), "checkBox_Renew_velocities");
    // Ticked from the start, like the box below it. Neither is refreshed from the model, so this
    // sets what a run does until the user changes it.
    checkBox_Renew_velocities->setChecked(true);
    checkBox_Remove_COM_motion =
        named(right_to_left(new QCheckBox("Remove motion of \nthe total center of mass", groupBox_Thermostat)),
              "checkBox_Remove_COM_motion");
    checkBox_Remove_COM_motion->setChecked(true);
    thermostat_grid->addWidget(doubleSpinBox_Temperature, 0, 0);
    thermostat_grid->addWidget(checkBox_Thermostat, 0, 1);
    // The message has a grid row to itself under the temperature, so the details have to begin at
    // row 2.
    thermostat_grid->addWidget(message_Temperature, 1, 0, 1, 2);
    QWidget* details[] = {comboBox_Thermostat, stackedWidget_Thermostat, frame_Thermostat_flags,
                          checkBox_Renew_velocities, checkBox_Remove_COM_motion};
    // The 5 is the length of the array above and must change with it. The widgets land in grid
    // rows 2 to 6.
    for (int i = 0; i < 5; ++i)
        thermostat_grid->addWidget(details[i], i + 2, 0, 1, 2);
    verticalLayout_9->addWidget(groupBox_Thermostat);
    // Outside the group box like the other details buttons, so it stays in reach whatever is
    // hidden.
    toolButtonv_Thermostat = details_button(panel, "toolButtonv_Thermostat", "Thermostat details");
    verticalLayout_9->addWidget(toolButtonv_Thermostat);
    add_spacer(verticalLayout_9, 20, 2);

    groupBox_Steps = named(new QGroupBox("Steps", panel), "groupBox_Steps");
    auto* steps_grid = new QGridLayout(groupBox_Steps);
    steps_grid->setContentsMargins(4, 2, 4, 4);
    textLabe_Time_per_long_step = named(new QLabel("Time per step", groupBox_Steps), "textLabe_Time_per_long_step");
    doubleSpinBox_Time_per_long_step = named(new Number_field(groupBox_Steps), "doubleSpinBox_Time_per_long_step");
    // The lower bound of 0 lets a zero step be typed; it is time_step_problem, connected in
    // connect_form, that judges whether the value can be taken.
    set_up(doubleSpinBox_Time_per_long_step, 6, 0, 1000, 0.5);
    textLabe_Time_per_long_step_2 = named(new QLabel("fs", groupBox_Steps), "textLabe_Time_per_long_step_2");
    message_Time_per_long_step = named(new Field_message(groupBox_Steps), "message_Time_per_long_step");
    textLabel_Duration = named(new QLabel("Duration", groupBox_Steps), "textLabel_Duration");
    doubleSpinBox_Duration = named(new Number_field(groupBox_Steps), "doubleSpinBox_Duration");
    set_up(doubleSpinBox_Duration, 6, 0, 2e9, 100);
    doubleSpinBox_Duration->setButtonSymbols(QAbstractSpinBox::NoButtons);
    textLabel_Duration_2 = named(new QLabel("ps", groupBox_Steps), "textLabel_Duration_2");
    message_Duration = named(new Field_message(groupBox_Steps), "message_Duration");
    field_row(steps_grid, 0, textLabe_Time_per_long_step, doubleSpinBox_Time_per_long_step,
              textLabe_Time_per_long_step_2, message_Time_per_long_step);
    // Starts at row 2 because row 1 holds the message of the time step.
    field_row(steps_grid, 2, textLabel_Duration, doubleSpinBox_Duration, textLabel_Duration_2, message_Duration);
    verticalLayout_9->addWidget(groupBox_Steps);
    add_spacer(verticalLayout_9, 20, 2);
    // The panel's constructor hides this box, but check_full_control still reads its state.
    checkBox_Elaborated = named(new QCheckBox("Full control", panel), "checkBox_Elaborated");
    verticalLayout_9->addWidget(checkBox_Elaborated);
    // Takes up the spare height at the bottom, so the groups stay together at the top when the
    // panel is taller than they need.
    verticalLayout_9->addStretch();
}

} // namespace CX
