// The dynamics panel: settings and run road.
#include "panels/panel_dynamics.h"
#include "panels/form_tools.h"

#include "core/module.h"
#include "core/user.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/panel_monitors.h"
#include "panels/panel_performance.h"
#include "shell/main_window.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/thermostat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>

namespace CX
{

namespace
{

// Ties the form's widgets to the simulator of the current model in two directions. A user's edit
// goes through a signal to a setter, which looks the simulator up afresh, so edits follow a change
// of model or tool; renew carries the model's values back to the widgets. The two helpers here
// silence a widget while it is being filled, so that showing a value is not taken for an edit. A
// run goes through prepare, which reads several widgets directly, and then start, while stop acts
// on whichever simulator is running.
void select_blocked(QComboBox* box, const QString& text)
{
    const QSignalBlocker blocker(box);
    // An item missing from the list gives findText's -1, which leaves the box with nothing
    // selected.
    box->setCurrentIndex(box->findText(text));
}

template <class Box, class Value>
void set_blocked(Box* box, Value value)
{
    const QSignalBlocker blocker(box);
    box->setValue(value);
}

} // namespace

Panel_dynamics::Panel_dynamics() : Run_panel("Dynamics", "left")
{
    setupUi(this);
    show_form(this);
    // Hidden, yet still in use: activate and check_full_control read its text, and renew keeps it
    // in step with the simulator.
    Tool->hide();
    comboBox_Integrator->clear();
    // HMC is left out in either mode, and the choices marked developer_only are added only in
    // developer mode.
    for (const Integrator_choice& choice : integrator_choices())
        if (Text(choice.item) != "HMC" && (developer_mode || !choice.developer_only))
            comboBox_Integrator->addItem(choice.item);
    pushButton_Options->hide();
    checkBox_Elaborated->hide();
    frame_Thermostat_flags->hide();
    if (!developer_mode)
        comboBox_Thermostat->removeItem(comboBox_Thermostat->findText("Nose-Hoover chain"));
    // Comes after the lists are filled, because adding the first item to an empty combo box
    // changes its current text. Were set_integrator already connected, that would choose an
    // integrator for the model.
    connect_form();
    check_full_control(0);
    // Goes further than full_control(false), which leaves the flags frame and the two check boxes
    // alone. The details thus start hidden, in agreement with the three details buttons, which
    // start unchecked.
    QWidget* details[] = {frame_Integrator,       label_Barostat_Tau,        doubleSpinBox_Barostat_Tau,
                          label_Barostat,         stackedWidget_Thermostat,  comboBox_Thermostat,
                          frame_Thermostat_flags, checkBox_Renew_velocities, checkBox_Remove_COM_motion};
    for (QWidget* widget : details)
        widget->hide();
    // Comes last, since it needs the widgets and the filled lists; it puts the current model's
    // values into the form.
    renew();
}

// Must run once only, after setupUi has created the widgets; a second call would connect the slots
// twice. The check boxes send their state as a number, 0 for unchecked, which is why the slots
// compare it with 0.
void Panel_dynamics::connect_form()
{
    connect(Tool, &QComboBox::currentTextChanged, this, &Panel_dynamics::set_tool);
    connect(comboBox_Integrator, &QComboBox::currentTextChanged, this, &Panel_dynamics::set_integrator);
    connect(spinBox_Inner_steps, &QSpinBox::valueChanged, this, &Panel_dynamics::set_inner_steps);
    connect(spinBox_Inner_steps_2, &QSpinBox::valueChanged, this, &Panel_dynamics::set_inner_steps_2);
    connect(spinBox_Inner_steps_3, &QSpinBox::valueChanged, this, &Panel_dynamics::set_inner_steps_3);
    connect(spinBox_Inner_steps_4, &QSpinBox::valueChanged, this, &Panel_dynamics::set_inner_steps_4);
    connect(doubleSpinBox_R, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_R);
    connect(doubleSpinBox_R_2, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_R_2);
    connect(doubleSpinBox_R_3, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_R_3);
    connect(checkBox_Barostat, &QCheckBox::stateChanged, this, &Panel_dynamics::barostat);
    connect(doubleSpinBox_Pressure, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_pressure);
    connect(doubleSpinBox_Barostat_Tau, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_barostat_Tau);
    connect(checkBox_Thermostat, &QCheckBox::stateChanged, this, &Panel_dynamics::thermostat);
    connect(comboBox_Thermostat, &QComboBox::currentTextChanged, this, &Panel_dynamics::setup_thermostat);
    // check_field gets three functions: one that finds a problem with a value, one that takes it
    // and one that reads the model's own value. They capture the panel and not a simulator, so
    // they keep working after the current model changes.
    check_field(
        *doubleSpinBox_Temperature, *message_Temperature, temperature_problem,
        [this](double kelvin) { set_temperature(kelvin); },
        [this] { return simulator().desired_temperature().value("K"); });
    // Each value is checked as it would be taken, beside the other field's.
    const auto length_problem = [](double step, double duration) {
        // An empty text means no problem. The step is judged first because the duration is then
        // judged against it, and the first problem found is the one reported.
        const Text problem = time_step_problem(step);
        return problem.size() > 0 ? problem : duration_problem(duration, step);
    };
    // A new step is tested with the duration now in the other field, and a new duration with the
    // step shown, so the pair is judged as set_steps will write it.
    check_field(
        *doubleSpinBox_Time_per_long_step, *message_Time_per_long_step,
        [this, length_problem](double step) { return length_problem(step, doubleSpinBox_Duration->value()); },
        [this](double x) { set_steps(x); }, [this] { return time_step_fs(simulator()); });
    check_field(
        *doubleSpinBox_Duration, *message_Duration,
        [this, length_problem](double duration) {
            return length_problem(doubleSpinBox_Time_per_long_step->value(), duration);
        },
        [this](double x) { set_steps(x); }, [this] { return duration_ps(simulator()); });
    connect(toolButtonv_Integrator, &QToolButton::toggled, this, &Panel_dynamics::integrator_full_control);
    connect(toolButtonv_Barostat, &QToolButton::toggled, this, &Panel_dynamics::barostat_full_control);
    connect(toolButtonv_Thermostat, &QToolButton::toggled, this, &Panel_dynamics::thermostat_full_control);
    connect(checkBox_Elaborated, &QCheckBox::stateChanged, this, &Panel_dynamics::check_full_control);
    // A thermostat has a single response constant, so the five boxes, one on each page that has a
    // constant, share one slot.
    for (QDoubleSpinBox* box : {doubleSpinBox_Tau_Bussi_Donadio_Parrinello, doubleSpinBox_Tau, doubleSpinBox_Nu,
                                doubleSpinBox_Nu_Lowe, doubleSpinBox_Tau_Nose})
        connect(box, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_response_constant);
    connect(checkBox_per_atom, &QCheckBox::stateChanged, this, &Panel_dynamics::turn_per_atom);
    connect(checkBox_lights_only, &QCheckBox::stateChanged, this, &Panel_dynamics::turn_lights_only);
    connect(checkBox_min_mass, &QCheckBox::stateChanged, this, &Panel_dynamics::turn_min_mass);
    connect(doubleSpinBox_min_mass, &QDoubleSpinBox::valueChanged, this, &Panel_dynamics::set_min_mass);
}

// Falls back on the kit's own MD simulator when none has been chosen, without recording that as
// the choice. The casts are unchecked: whatever sets current_simulator must have put an
// MD_simulator there before this panel uses it.
MD_simulator& Panel_dynamics::simulator()
{
    Model_kit& kit = current_model().kit();
    return kit.current_simulator != nullptr ? static_cast<MD_simulator&>(*kit.current_simulator)
                                            : static_cast<MD_simulator&>(kit.md_simulator());
}

// ---- Run road ----

void Panel_dynamics::activate(bool on)
{
    Run_panel::activate(on);
    // The monitors are left alone while a run is in progress.
    if (on && main_window() != nullptr && !main_window()->running)
        renew_monitor_panel();
    if (!on)
        return;
    // A null current_simulator differs too, so showing the panel with "Lumora MD" selected makes
    // the kit's MD simulator the current one.
    if (current_model().kit().current_simulator != &current_model().kit().md_simulator())
        set_tool(Tool->currentText());
    renew();
}

// Only "Lumora MD" changes the simulator. With other names the current one stays, and renew sets
// the Tool box back to what that simulator is.
void Panel_dynamics::set_tool(const QString& name)
{
    if (name == "Lumora MD") {
        Model_kit& kit = current_model().kit();
        kit.current_simulator = &kit.md_simulator();
    }
    renew_monitor_panel();
    renew();
}

void Panel_dynamics::run()
{
    if (prepare())
        start();
}

void Panel_dynamics::tune() { prepare(); }

bool Panel_dynamics::prepare()
{
    // The status is set inside the guarded work, so a preparation that throws does not reach
    // "Ready to run".
    return run_for_user([this] {
        // The two check boxes have no slot and no copy in the model; their state matters only at
        // this moment. The temperature is likewise taken from the field.
        prepare_md_run(current_model(), simulator(), checkBox_Renew_velocities->isChecked(),
                       doubleSpinBox_Temperature->value(), checkBox_Remove_COM_motion->isChecked());
        user().status("Ready to run");
    });
}

// Does not prepare anything itself. The status text is made from what run_simulator returns, so it
// appears once the run has ended.
void Panel_dynamics::start() { user().status(end_text(run_simulator(simulator()))); }

void Panel_dynamics::stop()
{
    // Asks for the simulator that is running, which need not be the one this panel now shows. With
    // no run in progress only the messages below are given.
    if (Simulator* running = running_simulator()) {
        note_stop();
        running->stop();
    }
    if (simulator().key() == "External MD")
        user().info("Stopped by the user. Please wait for the end of trajectory reading.");
    user().status("Stop");
}

// ---- Settings ----

void Panel_dynamics::set_integrator(const QString& item)
{
    choose_integrator(simulator(), Text(item));
    // Another integrator has other inner steps and radii, so the rows must be shown anew; the
    // performance panel is refreshed only if it exists.
    renew();
    if (auto* performance = Dynamic_singleton<Panel_performance>::existing())
        performance->renew_values();
}

void Panel_dynamics::set_inner(int row, int n)
{
    // The field is looked up on each edit because it belongs to the current method, and a method
    // without that row gives null.
    if (int* field = inner_steps_field(simulator().method(), row))
        *field = n;
}

void Panel_dynamics::set_radius(int index, double r)
{
    if (double* field = radius_field(simulator().method(), index))
        *field = r;
}

void Panel_dynamics::set_inner_steps(int n) { set_inner(1, n); }
void Panel_dynamics::set_inner_steps_2(int n) { set_inner(2, n); }
void Panel_dynamics::set_inner_steps_3(int n) { set_inner(3, n); }
void Panel_dynamics::set_inner_steps_4(int n) { set_inner(4, n); }
// Radii are numbered from the second row of inner steps: radius 1 belongs to row 2, and radius 3
// to row 4.
void Panel_dynamics::set_R(double r) { set_radius(1, r); }
void Panel_dynamics::set_R_2(double r) { set_radius(2, r); }
void Panel_dynamics::set_R_3(double r) { set_radius(3, r); }

void Panel_dynamics::barostat(int state)
{
    simulator().set_barostat_enabled(state != 0);
    renew();
}

void Panel_dynamics::set_pressure(double atm) { set_desired_pressure(current_model().kit(), atm); }

void Panel_dynamics::set_barostat_Tau(double ps)
{
    // Only the Berendsen barostat has this tau; with another barostat the edit has no effect. The
    // field is in picoseconds and the barostat keeps internal time units, hence the conversion.
    if (auto* berendsen = dynamic_cast<Berendsen_barostat*>(&simulator().barostat()))
        berendsen->tau = internal_time(ps);
}

void Panel_dynamics::thermostat(int state)
{
    simulator().set_thermostat_enabled(state != 0);
    renew();
}

void Panel_dynamics::setup_thermostat(const QString& name)
{
    simulator().set_thermostat(name.toLatin1().constData());
    // A new thermostat brings its own constant and flags, which renew reads back into the form.
    renew();
}

void Panel_dynamics::show_thermostat(const QString& name)
{
    // Four letters are enough to match names that differ later on: "Nose-Hoover chain" gives
    // "Nose" and finds the page Nose_Hoover. A name that matches no page, such as "Velocity
    // rescaling", leaves the page as it was.
    const QString head = name.left(4);
    for (int i = 0; i < stackedWidget_Thermostat->count(); ++i)
        if (stackedWidget_Thermostat->widget(i)->objectName().contains(head))
            stackedWidget_Thermostat->setCurrentIndex(i);
    // Both flags are enabled first, because the thermostat shown before may have disabled them;
    // the cases below then take away what the new one does not offer.
    checkBox_per_atom->setEnabled(true);
    checkBox_lights_only->setEnabled(true);
    frame_Thermostat_flags->setEnabled(name != "Andersen" && name != "Lowe");
    if (name == "Isokinetic")
        checkBox_lights_only->setEnabled(false);
    if (name == "Nose-Hoover chain") {
        checkBox_per_atom->setEnabled(false);
        checkBox_lights_only->setEnabled(false);
    }
}

void Panel_dynamics::set_temperature(double kelvin) { set_desired_temperature(current_model().kit(), kelvin); }

void Panel_dynamics::set_steps(double)
{
    // The argument is ignored: step and duration are written together from their fields, whichever
    // of them was edited.
    set_run_length(simulator(), doubleSpinBox_Duration->value(), doubleSpinBox_Time_per_long_step->value());
}

void Panel_dynamics::set_response_constant(double value) { simulator().thermostat().set_response_constant(value); }

void Panel_dynamics::check_full_control(int)
{
    // The state passed in is ignored and the box is read instead, which lets the constructor call
    // this with 0. External MD does not get the full controls even when the box is ticked.
    full_control(checkBox_Elaborated->isChecked() && Tool->currentText() != "External MD");
}

void Panel_dynamics::integrator_full_control(bool on) { frame_Integrator->setVisible(on); }

void Panel_dynamics::barostat_full_control(bool on)
{
    // The casts give the list a single element type; without them a label and a spin box could not
    // stand in one braced list.
    for (QWidget* widget : {static_cast<QWidget*>(label_Barostat_Tau),
                            static_cast<QWidget*>(doubleSpinBox_Barostat_Tau), static_cast<QWidget*>(label_Barostat)})
        widget->setVisible(on);
}

void Panel_dynamics::thermostat_full_control(bool on)
{
    for (QWidget* widget :
         {static_cast<QWidget*>(stackedWidget_Thermostat), static_cast<QWidget*>(comboBox_Thermostat),
          static_cast<QWidget*>(frame_Thermostat_flags), static_cast<QWidget*>(checkBox_Renew_velocities),
          static_cast<QWidget*>(checkBox_Remove_COM_motion)})
        widget->setVisible(on);
}

// Shows less of the thermostat than its details button does: the flags frame and the two check
// boxes are left as they are.
void Panel_dynamics::full_control(bool on)
{
    integrator_full_control(on);
    barostat_full_control(on);
    stackedWidget_Thermostat->setVisible(on);
    comboBox_Thermostat->setVisible(on);
}

void Panel_dynamics::turn_per_atom(int state) { simulator().thermostat().set_per_atom(state != 0); }

void Panel_dynamics::turn_lights_only(int state) { simulator().thermostat().set_lights_only(state != 0); }

void Panel_dynamics::turn_min_mass(int state)
{
    // The minimum mass belongs to the model's atom settings, so it is independent of the simulator
    // chosen.
    current_model().kit().atom_settings.minimum_mass_on = state != 0;
    renew();
}

void Panel_dynamics::set_min_mass(double amu) { current_model().kit().atom_settings.minimum_mass = amu; }

// ---- Renew ----

void Panel_dynamics::renew_current_model(Model&) { renew(); }

void Panel_dynamics::renew(Model_event::Hint) { renew(); }

void Panel_dynamics::renew()
{
    MD_simulator& s = simulator();
    const Text key = s.key();
    if (key == "MD")
        select_blocked(Tool, "Lumora MD");
    else if (key == "External MD")
        select_blocked(Tool, "External MD");
    else
        CX_FLAW(key + " - no such tool.");
    // Must precede show_inner_steps, which finds the integrator by the text of this box.
    select_blocked(comboBox_Integrator, s.method_name());
    show_inner_steps();
    show_barostat(s, groupBox_Barostat, doubleSpinBox_Pressure, checkBox_Barostat, doubleSpinBox_Barostat_Tau);
    show_thermostat_settings(s);
    doubleSpinBox_Temperature->setValue(s.desired_temperature().value("K"));
    show_run_length(s);
    show_min_mass(checkBox_min_mass, doubleSpinBox_min_mass);
}

// Starts by hiding every row and then brings back those the integrator uses, so nothing is left
// over from the one shown before.
void Panel_dynamics::show_inner_steps()
{
    QWidget* rows[] = {label_inner_steps,   label_inner_steps_2,   label_inner_steps_3,   label_inner_steps_4,
                       spinBox_Inner_steps, spinBox_Inner_steps_2, spinBox_Inner_steps_3, spinBox_Inner_steps_4,
                       doubleSpinBox_R,     doubleSpinBox_R_2,     doubleSpinBox_R_3};
    for (QWidget* widget : rows)
        widget->hide();
    const Integrator_choice* choice = integrator_choice(Text(comboBox_Integrator->currentText()));
    if (choice == nullptr)
        return;
    label_Integrator->setText(choice->label);
    using R = Inner_steps_rows;
    // Returns with the rows hidden but the group box itself as visible as it was.
    if (choice->rows == R::unchanged)
        return;
    groupBox_Inner_steps->setVisible(choice->rows != R::hidden);
    MD_method& method = simulator().method();
    QSpinBox* steps[] = {spinBox_Inner_steps, spinBox_Inner_steps_2, spinBox_Inner_steps_3, spinBox_Inner_steps_4};
    QDoubleSpinBox* radii[] = {doubleSpinBox_R, doubleSpinBox_R_2, doubleSpinBox_R_3};
    QLabel* labels[] = {label_inner_steps, label_inner_steps_2, label_inner_steps_3, label_inner_steps_4};
    // For a pair, first and last are both 2, so only the second row is shown; for three the loop
    // runs over rows 1 to 3, and for the remaining kinds up to 4.
    const int first = choice->rows == R::pair ? 2 : 1;
    const int last = choice->rows == R::one ? 1 : choice->rows == R::pair ? 2 : choice->rows == R::three ? 3 : 4;
    for (int row = first; row <= last && choice->rows != R::hidden; ++row) {
        if (int* field = inner_steps_field(method, row)) {
            set_blocked(steps[row - 1], *field);
            steps[row - 1]->show();
        }
        // Row 1 has no radius. Row 3 reads radius 2 and shows it in radii[1], which is
        // doubleSpinBox_R_2.
        if (double* field = row >= 2 ? radius_field(method, row - 1) : nullptr) {
            set_blocked(radii[row - 2], *field);
            radii[row - 2]->show();
        }
        // A pair is a single row of numbers, so its row number is left out.
        labels[row - 1]->setVisible(choice->rows != R::pair);
    }
}

void Panel_dynamics::show_thermostat_settings(MD_simulator& s)
{
    const bool on = s.thermostat_enabled();
    {
        // Unblocked, a changed tick would call thermostat(), which writes to the simulator and
        // calls renew again from within renew. The braces end the blocking right after the tick is
        // set.
        const QSignalBlocker blocker(checkBox_Thermostat);
        checkBox_Thermostat->setChecked(on);
    }
    doubleSpinBox_Temperature->setEnabled(on);
    stackedWidget_Thermostat->setEnabled(on);
    // With the thermostat off, the remaining widgets keep what they last showed.
    if (!on || s.key() == "External MD")
        return;
    const Thermostat& t = s.thermostat();
    select_blocked(comboBox_Thermostat, t.name());
    show_thermostat(t.name());
    // The boxes have different ranges, so blocking matters here: a constant of 500 fits the first
    // box, but one limited to 99.99 would clamp it and send 99.99 back to the thermostat.
    for (QDoubleSpinBox* box : {doubleSpinBox_Tau_Bussi_Donadio_Parrinello, doubleSpinBox_Tau, doubleSpinBox_Nu,
                                doubleSpinBox_Nu_Lowe, doubleSpinBox_Tau_Nose})
        set_blocked(box, t.response_constant());
    const QSignalBlocker per_atom(checkBox_per_atom), lights_only(checkBox_lights_only);
    checkBox_per_atom->setChecked(t.per_atom());
    checkBox_lights_only->setChecked(t.lights_only());
    checkBox_Remove_COM_motion->setEnabled(t.can_remove_COM_motion());
}

void Panel_dynamics::show_run_length(MD_simulator& s)
{
    // Blocked so that filling one field is not taken for an edit while the other still shows an
    // old value.
    set_blocked(doubleSpinBox_Time_per_long_step, time_step_fs(s));
    // The added 1e-9 lies far below the field's sixth decimal: 10 ps still reads as 10, and only a
    // value just under a rounding step is tipped upwards.
    set_blocked(doubleSpinBox_Duration, duration_ps(s) + 1e-9);
}

} // namespace CX
