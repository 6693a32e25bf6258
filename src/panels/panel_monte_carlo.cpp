// The Monte Carlo panel: form, settings and run road.
#include "panels/panel_monte_carlo.h"

#include "core/module.h"
#include "core/user.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/form_tools.h"
#include "panels/panel_monitors.h"
#include "shell/main_window.h"
#include "shell/number_field.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/hmc.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/thermostat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolBox>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Shown only as the page's title. HMC is what set_method falls back to for any page title other
// than athmc_title, so this wording can change without touching the logic.
const char* const hmc_title = "Hybrid Monte Carlo";
// Doubles as the key that tells the pages apart: set_method and athmc_page compare the tool box's
// item text with it, so the page must be added under exactly this constant.
const char* const athmc_title = "Adaptive Temperature HMC";
// Added to a shown duration so that the box does not round a whole value down.
const double shown_duration_margin = 1e-9;

QLabel* label(QWidget* parent, const char* name, const QString& text) { return named(new QLabel(text, parent), name); }

QFrame* line(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// Shows a stored value without running the slots connected to the box. Without the blocker,
// filling the fields one by one would write half-updated settings back: a new time step would call
// set_steps while the duration box still held its old value. The blocker restores the box's former
// signal state on leaving the function.
template <class Box, class Value>
void set_blocked(Box* box, Value value)
{
    const QSignalBlocker blocker(box);
    box->setValue(value);
}

// The same guard for check boxes, whose stateChanged slots write to the integrator.
void check_blocked(QCheckBox* box, bool on)
{
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}

// The step fields of one tool box page: the MD step, the MD steps per trial and the duration.
struct Step_fields {
    // The double pointers are addresses of the form's members. steps_group creates the widgets and
    // stores them there, so one function can build the fields of both pages.
    QCheckBox** adapt;
    const char* adapt_name;
    QDoubleSpinBox** time_step;
    const char* time_step_name;
    // Upper limit of the MD step in fs; the lower limit is 0 on both pages.
    double time_step_high;
    QSpinBox** steps;
    const char* steps_name;
    // Lower limit of the MD steps per trial, and the amount by which one click of the arrows
    // changes it.
    int steps_low, steps_step;
    QDoubleSpinBox** duration;
    const char* duration_name;
    double duration_high;
};

// Builds the group and fills the members that f points to. They are unset before this call, so it
// has to run for both pages before connect_form or any show function uses the fields. The group is
// a child of the page, but the caller still has to put it in the page's layout.
QGroupBox* steps_group(QWidget* page, const char* name, const Step_fields& f)
{
    auto* group = named(new QGroupBox("Steps", page), name);
    auto* layout = new QVBoxLayout(group);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("MD step, fs", group));
    *f.adapt = named(new QCheckBox("adapt", group), f.adapt_name);
    head->addWidget(*f.adapt);
    layout->addLayout(head);
    *f.time_step = named(set_up(new Number_field(group), 6, 0, f.time_step_high, 0.5), f.time_step_name);
    layout->addWidget(*f.time_step);
    layout->addWidget(line(group));
    layout->addWidget(new QLabel("MD steps per trial", group));
    *f.steps = named(set_up(new Whole_number_field(group), f.steps_low, 1000000000), f.steps_name);
    (*f.steps)->setSingleStep(f.steps_step);
    layout->addWidget(*f.steps);
    layout->addWidget(line(group));
    layout->addWidget(new QLabel("Duration, ps", group));
    *f.duration = named(set_up(new Number_field(group), 6, 0, f.duration_high, 100), f.duration_name);
    layout->addWidget(*f.duration);
    return group;
}

} // namespace

void Ui_Panel_Monte_Carlo::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_Monte_Carlo");
    panel->setWindowTitle("Form");
    panel->setMinimumWidth(230);
    auto* layout = new QVBoxLayout(panel);

    frame_min_mass = named(new QFrame(panel), "frame_min_mass");
    frame_min_mass->setFrameShape(QFrame::StyledPanel);
    frame_min_mass->setFrameShadow(QFrame::Raised);
    auto* min_mass = new QHBoxLayout(frame_min_mass);
    checkBox_min_mass = named(new QCheckBox("min mass", frame_min_mass), "checkBox_min_mass");
    doubleSpinBox_min_mass =
        named(set_up(new Number_field(frame_min_mass), 2, 0, 99.99, 0.5), "doubleSpinBox_min_mass");
    // Starting values such as this one are set before connect_form has run, so they reach no slot
    // and change no model.
    doubleSpinBox_min_mass->setValue(10);
    min_mass->addWidget(checkBox_min_mass);
    min_mass->addWidget(doubleSpinBox_min_mass);
    layout->addWidget(frame_min_mass);

    groupBox_Barostat = named(new QGroupBox("Barostat", panel), "groupBox_Barostat");
    groupBox_Barostat->setMinimumHeight(60);
    auto* barostat = new QGridLayout(groupBox_Barostat);
    // Created without a parent; adding the field to the group box's grid below makes the group box
    // its owner. The same goes for the check box and the Tau field.
    auto* pressure = new Number_field;
    pressure->set_caution(pressure_caution);
    // Negative pressures can be entered, while the temperature field below starts at 0.
    doubleSpinBox_Pressure = named(set_up(pressure, 4, -1e9, 1e9, 1000), "doubleSpinBox_Pressure");
    checkBox_Barostat = named(new QCheckBox("atm"), "checkBox_Barostat");
    checkBox_Barostat->setLayoutDirection(Qt::RightToLeft);
    label_Barostat_Tau = label(groupBox_Barostat, "label_Barostat_Tau", "Tau");
    doubleSpinBox_Barostat_Tau = named(set_up(new Number_field, 2, 0, 1000, 0.1), "doubleSpinBox_Barostat_Tau");
    label_Barostat = label(groupBox_Barostat, "label_Barostat", "ps");
    barostat->addWidget(doubleSpinBox_Pressure, 0, 0, 1, 2);
    barostat->addWidget(checkBox_Barostat, 0, 2);
    barostat->addWidget(label_Barostat_Tau, 1, 0);
    barostat->addWidget(doubleSpinBox_Barostat_Tau, 1, 1);
    barostat->addWidget(label_Barostat, 1, 2);
    layout->addWidget(groupBox_Barostat);

    groupBox_Thermostat = named(new QGroupBox("Temperature", panel), "groupBox_Thermostat");
    groupBox_Thermostat->setMinimumHeight(40);
    auto* thermostat = new QHBoxLayout(groupBox_Thermostat);
    auto* temperature = new Number_field;
    temperature->set_caution(temperature_caution);
    doubleSpinBox_Temperature = named(set_up(temperature, 4, 0, 1e6, 10), "doubleSpinBox_Temperature");
    thermostat->addWidget(doubleSpinBox_Temperature);
    layout->addWidget(groupBox_Thermostat);

    toolBox = named(new QToolBox(panel), "toolBox");
    HybridMC = named(new QWidget, "HybridMC");
    auto* hmc_page = new QVBoxLayout(HybridMC);
    // The initializer follows the order of Step_fields: here the MD step goes up to 1000 fs, the
    // steps per trial start at 1 and move by 100, and the duration goes up to 2000000000 ps.
    hmc_page->addWidget(steps_group(HybridMC, "groupBox_Steps_2",
                                    {&checkBox_adapt, "checkBox_adapt", &doubleSpinBox_Time_per_long_step,
                                     "doubleSpinBox_Time_per_long_step", 1000, &spinBox_md_steps_per_trial,
                                     "spinBox_md_steps_per_trial", 1, 100, &doubleSpinBox_Duration,
                                     "doubleSpinBox_Duration", 2000000000}));
    auto* xhmc = new QFrame(HybridMC);
    auto* xhmc_row = new QHBoxLayout(xhmc);
    checkBox_xHMC = named(new QCheckBox("xHMC", xhmc), "checkBox_xHMC");
    // Checked to agree with spinBox_xHMC, which starts enabled; from then on set_xHMC keeps the
    // two in step.
    checkBox_xHMC->setChecked(true);
    spinBox_xHMC = named(set_up(new Whole_number_field(xhmc), 1, 1000), "spinBox_xHMC");
    spinBox_xHMC->setValue(4);
    xhmc_row->addWidget(checkBox_xHMC);
    xhmc_row->addWidget(spinBox_xHMC);
    xhmc_row->addWidget(label(xhmc, "label_2", "k max"));
    hmc_page->addWidget(xhmc);
    toolBox->addItem(HybridMC, hmc_title);

    ATHMC_page = named(new QWidget, "ATHMC");
    auto* athmc_page = new QVBoxLayout(ATHMC_page);
    auto* reference = label(ATHMC_page, "label", "1998<i> J Comp Chem</i> v.19 p.1689");
    reference->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    athmc_page->addWidget(reference);
    auto* frame_2 = named(new QFrame(ATHMC_page), "frame_2");
    auto* grid = new QGridLayout(frame_2);
    auto* t_plus = label(frame_2, "label_7", "<b>T</b><sup>+</sup>");
    t_plus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    doubleSpinBox_Temperature_plus =
        named(set_up(new Number_field(frame_2), 4, -1e6, 1e6, 10), "doubleSpinBox_Temperature_plus");
    doubleSpinBox_Temperature_plus->setMinimumWidth(20);
    auto* c_label = label(frame_2, "label_3", "c");
    c_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    doubleSpinBox_c = named(set_up(new Number_field(frame_2), 4, -999999, 999999, 10), "doubleSpinBox_c");
    checkBox_c_auto = named(new QCheckBox("auto", frame_2), "checkBox_c_auto");
    auto* tau = label(frame_2, "label_Tau", QString(QChar(0x03C4)));
    tau->setFont(QFont("Times New Roman", 12));
    doubleSpinBox_Tau = named(set_up(new Number_field(frame_2), 6, 0, 1, 0.1), "doubleSpinBox_Tau");
    grid->addWidget(t_plus, 0, 0);
    grid->addWidget(doubleSpinBox_Temperature_plus, 0, 1);
    grid->addWidget(label(frame_2, "label_8", "K"), 0, 2);
    grid->addWidget(c_label, 1, 0);
    grid->addWidget(doubleSpinBox_c, 1, 1);
    grid->addWidget(label(frame_2, "label_6", "kcal/mol"), 1, 2);
    grid->addWidget(checkBox_c_auto, 2, 1);
    grid->addWidget(tau, 3, 0);
    grid->addWidget(doubleSpinBox_Tau, 3, 1);
    athmc_page->addWidget(frame_2);
    // Limits differ from those of the plain page, and entries made here are passed on to the plain
    // page's boxes, which apply their own. A step count of 0 entered here therefore arrives as 1,
    // the lowest value the plain box takes.
    athmc_page->addWidget(
        steps_group(ATHMC_page, "groupBox_Steps_3",
                    {&checkBox_adapt_ATHMC, "checkBox_adapt_ATHMC", &doubleSpinBox_Time_per_long_step_ATHMC,
                     "doubleSpinBox_Time_per_long_step_ATHMC", 99.99, &spinBox_md_steps_per_trial_ATHMC,
                     "spinBox_md_steps_per_trial_ATHMC", 0, 1000000, &doubleSpinBox_Duration_ATHMC,
                     "doubleSpinBox_Duration_ATHMC", 1000000000}));
    toolBox->addItem(ATHMC_page, athmc_title);
    toolBox->setCurrentIndex(0);
    // The pages take the room there is, so that the steps show without scrolling.
    layout->addWidget(toolBox, 1);

    groupBox_2 = named(new QGroupBox("Flip", panel), "groupBox_2");
    auto* flip = new QHBoxLayout(groupBox_2);
    checkBox_Flip_angle = named(new QCheckBox("Angle", groupBox_2), "checkBox_Flip_angle");
    doubleSpinBox_Flip_angle = named(set_up(new Number_field(groupBox_2), 2, 0, 99.99), "doubleSpinBox_Flip_angle");
    flip->addWidget(checkBox_Flip_angle);
    flip->addWidget(doubleSpinBox_Flip_angle);
    layout->addWidget(groupBox_2);

    groupBox_MTS_MC = named(new QGroupBox("MTS MC", panel), "groupBox_MTS_MC");
    auto* levels = new QGridLayout(groupBox_MTS_MC);
    comboBox_MTS_MC = named(new QComboBox(groupBox_MTS_MC), "comboBox_MTS_MC");
    // The texts are also the stored values: set_comboBox_MTS_MC saves the chosen text as the
    // integrator's levels, and show_levels finds the entry again by that text. Rewording an entry
    // would keep settings that hold the old text from being found.
    comboBox_MTS_MC->addItems({"No (1 level)", HMC::two_levels, HMC::four_levels});
    levels->addWidget(comboBox_MTS_MC, 0, 0, 1, 3);
    levels->addWidget(label(groupBox_MTS_MC, "label_9", "inner MC steps"), 1, 1);
    levels->addWidget(label(groupBox_MTS_MC, "label_10", "inner Rm"), 1, 2);
    // Addresses of the members, so that the loop can create the three rows; row i of the form
    // belongs to the members with the same place in both arrays.
    QSpinBox** steps[] = {&spinBox_inner_steps_MC, &spinBox_inner_steps_MC_2, &spinBox_inner_steps_MC_3};
    QDoubleSpinBox** radii[] = {&doubleSpinBox_inner_Rm, &doubleSpinBox_inner_Rm_2, &doubleSpinBox_inner_Rm_3};
    for (int i = 0; i < 3; ++i) {
        // Makes the object names equal the member names: i = 0 gives no suffix, i = 1 gives _2 and
        // i = 2 gives _3, while the row labels read 1, 2 and 3.
        const QString suffix = i == 0 ? QString() : "_" + QString::number(i + 1);
        auto* row = new QLabel(QString::number(i + 1), groupBox_MTS_MC);
        row->setLayoutDirection(Qt::RightToLeft);
        *steps[i] = set_up(new Whole_number_field(groupBox_MTS_MC), 0, 999);
        (*steps[i])->setObjectName("spinBox_inner_steps_MC" + suffix);
        *radii[i] = set_up(new Number_field(groupBox_MTS_MC), 2, 0, 99.99);
        (*radii[i])->setObjectName("doubleSpinBox_inner_Rm" + suffix);
        // Grid rows 0 and 1 hold the combo box and the column headings, so the levels take rows 2
        // to 4.
        levels->addWidget(row, i + 2, 0);
        levels->addWidget(*steps[i], i + 2, 1);
        levels->addWidget(*radii[i], i + 2, 2);
    }
    layout->addWidget(groupBox_MTS_MC);

    label_accepted = named(new QLabel(panel), "label_accepted");
    label_accepted->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_accepted);

    groupBox_Steps = named(new QGroupBox("Steps", panel), "groupBox_Steps");
    groupBox_Steps->setMinimumHeight(50);
    auto* trials = new QHBoxLayout(groupBox_Steps);
    trials->addWidget(label(groupBox_Steps, "textLabel_Duration", "Duration<br>(trials)"));
    spinBox_2 = named(set_up(new Whole_number_field(groupBox_Steps), 0, 1000000000), "spinBox_2");
    spinBox_2->setSingleStep(1000000);
    trials->addWidget(spinBox_2);
    layout->addWidget(groupBox_Steps);
}

// The order matters: the widgets must exist before they are hidden or connected, and the slots are
// connected only after the starting values are in. The tool box chose its page before its signal
// was connected, so set_method is called by hand at the end to give the simulator the matching
// method and fill the form. That call reaches for the current model, so one must be available by
// then.
Panel_Monte_Carlo::Panel_Monte_Carlo() : Run_panel("MC", "left", false)
{
    setupUi(this);
    show_form(this);
    // The widgets are hidden, not left out, so show_levels can go on filling the nested-level
    // fields whatever the mode.
    if (!developer_mode)
        for (QWidget* widget : {static_cast<QWidget*>(checkBox_adapt), static_cast<QWidget*>(checkBox_adapt_ATHMC),
                                static_cast<QWidget*>(groupBox_MTS_MC), static_cast<QWidget*>(groupBox_Steps)})
            widget->hide();
    connect_form();
    set_method(toolBox->currentIndex());
}

void Panel_Monte_Carlo::connect_form()
{
    using P = Panel_Monte_Carlo;
    // The signal passes the index of the new page, from which set_method picks the method.
    connect(toolBox, &QToolBox::currentChanged, this, &P::set_method);
    connect(checkBox_min_mass, &QCheckBox::stateChanged, this, &P::turn_min_mass);
    connect(doubleSpinBox_min_mass, &QDoubleSpinBox::valueChanged, this, &P::set_min_mass);
    connect(checkBox_Barostat, &QCheckBox::stateChanged, this, &P::barostat);
    connect(doubleSpinBox_Pressure, &QDoubleSpinBox::valueChanged, this, &P::set_pressure);
    connect(doubleSpinBox_Barostat_Tau, &QDoubleSpinBox::valueChanged, this, &P::set_barostat_Tau);
    connect(doubleSpinBox_Temperature, &QDoubleSpinBox::valueChanged, this, &P::set_temperature);
    // The MD step and the duration share one slot, because the run length depends on both;
    // set_steps reads the two boxes itself.
    connect(doubleSpinBox_Time_per_long_step, &QDoubleSpinBox::valueChanged, this, &P::set_steps);
    connect(doubleSpinBox_Duration, &QDoubleSpinBox::valueChanged, this, &P::set_steps);
    connect(spinBox_md_steps_per_trial, &QSpinBox::valueChanged, this, &P::set_md_steps_per_trial);
    // The adaptive page's step fields pass through those of the plain page.
    connect(doubleSpinBox_Time_per_long_step_ATHMC, &QDoubleSpinBox::valueChanged, doubleSpinBox_Time_per_long_step,
            &QDoubleSpinBox::setValue);
    // A change on the adaptive page takes two hops: it sets the plain box, whose own valueChanged
    // then calls set_md_steps_per_trial. If the plain box already holds the value, Qt emits
    // nothing and the chain ends there.
    connect(spinBox_md_steps_per_trial_ATHMC, &QSpinBox::valueChanged, spinBox_md_steps_per_trial, &QSpinBox::setValue);
    connect(doubleSpinBox_Duration_ATHMC, &QDoubleSpinBox::valueChanged, doubleSpinBox_Duration,
            &QDoubleSpinBox::setValue);
    connect(checkBox_c_auto, &QCheckBox::stateChanged, this, &P::set_c_auto);
    connect(doubleSpinBox_Temperature_plus, &QDoubleSpinBox::valueChanged, this, &P::set_Temperature_plus);
    connect(doubleSpinBox_c, &QDoubleSpinBox::valueChanged, this, &P::set_c);
    connect(doubleSpinBox_Tau, &QDoubleSpinBox::valueChanged, this, &P::set_response_constant);
    connect(checkBox_xHMC, &QCheckBox::stateChanged, this, &P::set_xHMC);
    connect(spinBox_xHMC, &QSpinBox::valueChanged, this, &P::set_K);
    connect(checkBox_Flip_angle, &QCheckBox::stateChanged, this, &P::set_to_flip_angle);
    connect(doubleSpinBox_Flip_angle, &QDoubleSpinBox::valueChanged, this, &P::set_flip_angle);
    connect(comboBox_MTS_MC, &QComboBox::currentIndexChanged, this, &P::set_comboBox_MTS_MC);
    connect(spinBox_inner_steps_MC, &QSpinBox::valueChanged, this, &P::set_mc_steps_per_trial);
    connect(spinBox_inner_steps_MC_2, &QSpinBox::valueChanged, this, &P::set_mc_steps_per_trial_2);
    connect(spinBox_inner_steps_MC_3, &QSpinBox::valueChanged, this, &P::set_mc_steps_per_trial_3);
    connect(doubleSpinBox_inner_Rm, &QDoubleSpinBox::valueChanged, this, &P::set_inner_Rm);
    connect(doubleSpinBox_inner_Rm_2, &QDoubleSpinBox::valueChanged, this, &P::set_inner_Rm_2);
    connect(doubleSpinBox_inner_Rm_3, &QDoubleSpinBox::valueChanged, this, &P::set_inner_Rm_3);
}

// Looked up through the current model on each call. Don't keep the reference in a member, since
// the current model can change while the panel lives.
MD_simulator_impl& Panel_Monte_Carlo::simulator() { return current_model().kit().second_simulator(); }

// The cast is made anew each time because set_method can change the integrator. Callers must check
// for null; the slots below then drop the edit silently.
HMC* Panel_Monte_Carlo::hmc() { return dynamic_cast<HMC*>(&simulator().method()); }

ATHMC* Panel_Monte_Carlo::athmc() { return dynamic_cast<ATHMC*>(&simulator().method()); }

// Judges by the page on show, not by the simulator's method. The two can differ after a change of
// model, which show_settings sets right.
bool Panel_Monte_Carlo::athmc_page() const { return toolBox->itemText(toolBox->currentIndex()) == athmc_title; }

// ---- Run road ----

void Panel_Monte_Carlo::activate(bool on)
{
    // Read before the base class acts, so it tells whether a run was going on at entry. The
    // monitor table is rebuilt only if none was, whereas renew() below is called either way.
    const bool take_controls = main_window() != nullptr && !main_window()->running;
    Run_panel::activate(on);
    if (!on)
        return;
    if (take_controls)
        renew_monitor_panel();
    renew();
}

void Panel_Monte_Carlo::run()
{
    if (prepare())
        start();
}

// The result can be dropped, as a failure has already been reported inside prepare.
void Panel_Monte_Carlo::tune() { prepare(); }

bool Panel_Monte_Carlo::prepare()
{
    return run_for_user([this] {
        // The thermostat is chosen first and then configured through thermostat(), so that the
        // settings land on the isokinetic one. In hybrid Monte Carlo the temperature enters
        // through the drawn velocities and the acceptance test; a thermostat rescaling velocities
        // within a trial would upset that test, hence it is disabled. The status line comes last,
        // so it appears only once tune() has returned.
        MD_simulator_impl& s = simulator();
        current_model().kit().strip(true);
        s.set_thermostat("Isokinetic");
        s.thermostat().set_per_atom(false);
        s.thermostat().set_enabled(false);
        s.tune();
        user().status("Ready to run");
    });
}

void Panel_Monte_Carlo::start()
{
    MD_simulator_impl& s = simulator();
    // The xHMC check box only enables or greys its spin box, so its effect on K is settled here:
    // with 4 in the box, K becomes 4 when the box is enabled and 1 when it is greyed.
    if (HMC* integrator = hmc())
        integrator->K = spinBox_xHMC->isEnabled() ? spinBox_xHMC->value() : 1;
    // The status text is made from what run_simulator returns, so it is added after that call is
    // over.
    add_to_status(end_text(run_simulator(s)));
}

void Panel_Monte_Carlo::stop()
{
    // Asks for the simulator that is running instead of taking simulator(), so stopping does not
    // depend on which model is current now. With no run going on, only the status text is added.
    if (Simulator* running = running_simulator()) {
        note_stop();
        running->stop();
    }
    add_to_status("Stop");
}

// ---- Settings ----

void Panel_Monte_Carlo::set_method(int page)
{
    // The page is taken from the argument, and any title but the adaptive one selects HMC. The
    // form is renewed inside the same guarded call, after the switch, so that it shows the
    // settings of the integrator now in use.
    run_for_user([&] {
        simulator().set_method(toolBox->itemText(page) == athmc_title ? "ATHMC" : "HMC");
        renew();
    });
}

void Panel_Monte_Carlo::turn_min_mass(int state)
{
    // Qt passes 0 for an unchecked box and 2 for a checked one, hence the comparison with 0 here
    // and in the other check box slots.
    current_model().kit().atom_settings.minimum_mass_on = state != 0;
    renew();
}

void Panel_Monte_Carlo::set_min_mass(double amu) { current_model().kit().atom_settings.minimum_mass = amu; }

void Panel_Monte_Carlo::barostat(int state)
{
    simulator().set_barostat_enabled(state != 0);
    renew();
}

void Panel_Monte_Carlo::set_pressure(double atm) { set_desired_pressure(current_model().kit(), atm); }

void Panel_Monte_Carlo::set_barostat_Tau(double ps)
{
    // Only a Berendsen barostat takes the time constant from this form; with another kind the
    // entry is ignored. The form works in picoseconds, the barostat in internal time units.
    if (auto* berendsen = dynamic_cast<Berendsen_barostat*>(&simulator().barostat()))
        berendsen->tau = internal_time(ps);
}

void Panel_Monte_Carlo::thermostat(int state)
{
    simulator().set_thermostat_enabled(state != 0);
    renew();
}

void Panel_Monte_Carlo::set_temperature(double kelvin) { set_desired_temperature(current_model().kit(), kelvin); }

void Panel_Monte_Carlo::set_steps(double)
{
    // The argument is ignored, since it may be either the time step or the duration. Without an
    // HMC integrator n is 1 and the duration passes unchanged.
    HMC* integrator = hmc();
    const int n = integrator != nullptr ? integrator->md_steps_per_trial : 1;
    // One simulator step is one trial of n MD steps, so the run covers the duration of MD.
    set_run_length(simulator(), doubleSpinBox_Duration->value() / n, doubleSpinBox_Time_per_long_step->value());
}

void Panel_Monte_Carlo::set_md_steps_per_trial(int n)
{
    // The count must be stored before set_steps divides by it. The duration in the form stays as
    // it is and the number of trials adapts: at 100 ps, going from 10 to 20 MD steps per trial
    // lowers the length given to the simulator from 10 to 5 ps.
    if (HMC* integrator = hmc())
        integrator->md_steps_per_trial = n;
    set_steps(0);
}

void Panel_Monte_Carlo::set_c_auto(int state)
{
    // This slot and the next three act only while the method is ATHMC. Otherwise the entry stays
    // in the form alone, and show_athmc overwrites it with the integrator's value the next time it
    // fills the page.
    if (ATHMC* integrator = athmc())
        integrator->c_auto = state != 0;
}

void Panel_Monte_Carlo::set_Temperature_plus(double kelvin)
{
    if (ATHMC* integrator = athmc())
        integrator->upper_temperature = kelvin;
}

void Panel_Monte_Carlo::set_c(double kcal_per_mol)
{
    if (ATHMC* integrator = athmc())
        integrator->c = kcal_per_mol;
}

void Panel_Monte_Carlo::set_response_constant(double value)
{
    if (ATHMC* integrator = athmc())
        integrator->response_constant = value;
}

// Leaves the integrator untouched; start() looks at whether the spin box is enabled when it sets
// K.
void Panel_Monte_Carlo::set_xHMC(int state) { spinBox_xHMC->setEnabled(state != 0); }

void Panel_Monte_Carlo::set_K(int k)
{
    // Takes effect at once, but start() sets K again from the form, so a value stored while the
    // spin box is greyed does not last into a run.
    if (HMC* integrator = hmc())
        integrator->K = k;
}

void Panel_Monte_Carlo::set_to_flip_angle(int state)
{
    if (HMC* integrator = hmc())
        integrator->to_flip_angle = state != 0;
}

void Panel_Monte_Carlo::set_flip_angle(double degrees)
{
    if (HMC* integrator = hmc())
        integrator->flip_angle = degrees;
}

void Panel_Monte_Carlo::set_comboBox_MTS_MC(int)
{
    // The index is ignored, as the integrator keeps the entry's text.
    if (HMC* integrator = hmc())
        integrator->levels = Text(comboBox_MTS_MC->currentText());
}

void Panel_Monte_Carlo::set_mc_steps_per_trial(int n)
{
    // The first row of the nested levels has members without a number; rows 2 and 3 use those
    // ending in _2 and _3. The same holds for the inner_Rm slots.
    if (HMC* integrator = hmc())
        integrator->mc_steps_per_trial = n;
}

void Panel_Monte_Carlo::set_mc_steps_per_trial_2(int n)
{
    if (HMC* integrator = hmc())
        integrator->mc_steps_per_trial_2 = n;
}

void Panel_Monte_Carlo::set_mc_steps_per_trial_3(int n)
{
    if (HMC* integrator = hmc())
        integrator->mc_steps_per_trial_3 = n;
}

void Panel_Monte_Carlo::set_inner_Rm(double r)
{
    if (HMC* integrator = hmc())
        integrator->inner_Rm = r;
}

void Panel_Monte_Carlo::set_inner_Rm_2(double r)
{
    if (HMC* integrator = hmc())
        integrator->inner_Rm_2 = r;
}

void Panel_Monte_Carlo::set_inner_Rm_3(double r)
{
    if (HMC* integrator = hmc())
        integrator->inner_Rm_3 = r;
}

// ---- Renew ----

void Panel_Monte_Carlo::renew_current_model(Model&) { renew(Model_event::structure_changed); }

void Panel_Monte_Carlo::renew(Model_event::Hint hint)
{
    // Moved atoms and new types change no setting; and a panel in the background leaves the
    // model's current simulator to the run panel in front.
    if (hint == Model_event::structure_changed && isVisible())
        current_model().kit().current_simulator = &simulator();
    show_settings();
}

void Panel_Monte_Carlo::renew()
{
    // Unlike renew(hint), this claims the current simulator without asking whether the panel is
    // visible. It serves activate and the panel's own slots, where the user is working with this
    // panel.
    current_model().kit().current_simulator = &simulator();
    show_settings();
}

void Panel_Monte_Carlo::show_settings()
{
    MD_simulator_impl& s = simulator();
    // A newly current model may come with another method while the adaptive page is open. The
    // switch has to precede show_athmc, which fills nothing without an ATHMC, and hmc() below,
    // which must find the new integrator.
    if (athmc_page() && athmc() == nullptr)
        s.set_method("ATHMC");
    if (athmc_page())
        show_athmc();
    // With an integrator of another kind, the level and step fields keep what they showed before.
    if (HMC* integrator = hmc()) {
        show_levels(*integrator);
        show_steps(*integrator);
    }
    show_barostat(s, groupBox_Barostat, doubleSpinBox_Pressure, checkBox_Barostat, doubleSpinBox_Barostat_Tau);
    doubleSpinBox_Temperature->setValue(s.desired_temperature().value("K"));
    show_min_mass(checkBox_min_mass, doubleSpinBox_min_mass);
}

void Panel_Monte_Carlo::show_athmc()
{
    ATHMC* integrator = athmc();
    // The method may still be another kind, for example when show_athmc is reached without a
    // switch having taken place; the fields are then left alone.
    if (integrator == nullptr)
        return;
    set_blocked(doubleSpinBox_Temperature_plus, integrator->upper_temperature);
    set_blocked(doubleSpinBox_c, integrator->c);
    check_blocked(checkBox_c_auto, integrator->c_auto);
    set_blocked(doubleSpinBox_Tau, integrator->response_constant);
}

void Panel_Monte_Carlo::show_levels(HMC& integrator)
{
    set_blocked(doubleSpinBox_Flip_angle, integrator.flip_angle);
    check_blocked(checkBox_Flip_angle, integrator.to_flip_angle);
    {
        // The inner scope ends the blocking right after the selection. If no entry has the stored
        // text, findText returns -1 and the combo box shows no selection.
        const QSignalBlocker blocker(comboBox_MTS_MC);
        comboBox_MTS_MC->setCurrentIndex(comboBox_MTS_MC->findText(integrator.levels.to_QString()));
    }
    set_blocked(spinBox_inner_steps_MC, integrator.mc_steps_per_trial);
    set_blocked(spinBox_inner_steps_MC_2, integrator.mc_steps_per_trial_2);
    set_blocked(spinBox_inner_steps_MC_3, integrator.mc_steps_per_trial_3);
    set_blocked(doubleSpinBox_inner_Rm, integrator.inner_Rm);
    set_blocked(doubleSpinBox_inner_Rm_2, integrator.inner_Rm_2);
    set_blocked(doubleSpinBox_inner_Rm_3, integrator.inner_Rm_3);
}

// The reverse of set_steps: the simulator's duration counts one MD step per trial, so it is
// multiplied by the MD steps per trial. With 50 MD steps per trial, 100 ps in the form is stored
// as 100 / 50 = 2 ps and shown again as 50 * 2 = 100 ps. The added margin lies far below the six
// decimals of the box.
void Panel_Monte_Carlo::show_steps(HMC& integrator)
{
    MD_simulator_impl& s = simulator();
    const double time_step = time_step_fs(s);
    const double duration = integrator.md_steps_per_trial * duration_ps(s) + shown_duration_margin;
    // Both pages are filled whichever is open, so they agree when the user switches. With signals
    // blocked, filling the adaptive page's boxes does not set off the forwarding to the plain
    // page.
    for (QDoubleSpinBox* box : {doubleSpinBox_Time_per_long_step, doubleSpinBox_Time_per_long_step_ATHMC})
        set_blocked(box, time_step);
    for (QDoubleSpinBox* box : {doubleSpinBox_Duration, doubleSpinBox_Duration_ATHMC})
        set_blocked(box, duration);
    for (QSpinBox* box : {spinBox_md_steps_per_trial, spinBox_md_steps_per_trial_ATHMC})
        set_blocked(box, integrator.md_steps_per_trial);
}

} // namespace CX
