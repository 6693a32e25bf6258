// The replica-exchange panel: form, ladder and run road.
#include "panels/panel_replica.h"

#include "core/logger.h"
#include "core/machine_info.h"
#include "core/paths.h"
#include "core/performance_counter.h"
#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "core/user.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "panels/form_tools.h"
#include "panels/panel_monitors.h"
#include "shell/main_window.h"
#include "shell/number_field.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/new_model.h"
#include "simulation/replica_exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace CX
{

namespace
{

// The parent owns the label, so callers can pass the returned pointer straight to addWidget and
// never delete it.
QLabel* label(QWidget* parent, const char* name, const QString& text) { return named(new QLabel(text, parent), name); }

// The limits go in before the value: a QDoubleSpinBox starts with a top of 99.99, so setting 370
// first would leave 99.99 in the field.
QDoubleSpinBox* temperature_box(QWidget* parent, const char* name, double kelvin)
{
    auto* box = new Number_field(parent);
    // A ladder spaced in ln T has no rung at 0 K.
    box->set_above_minimum(true);
    box->set_caution(temperature_caution);
    named(set_up(box, 2, 0, 1000000), name);
    box->setValue(kelvin);
    return box;
}

// The range starts at 0, and callers set their value afterwards, because a plain QSpinBox stops at
// 99 and would clip a number such as 456.
QSpinBox* count_box(QWidget* parent, const char* name, int high)
{
    return named(set_up(new Whole_number_field(parent), 0, high), name);
}

// Ties the bare number to its unit by name. The ladder is plain doubles in kelvin, taken from
// fields labelled K, and the simulators take a Temperature_unit.
Temperature_unit kelvin(double value)
{
    Temperature_unit t;
    t.set(value, Temperature_unit::name(Temperature_unit::K));
    return t;
}

} // namespace

// Only builds the widgets and their layouts. Signals are connected in the constructor, which must
// call this first because the member pointers are unset until then.
void Ui_Panel_replica::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_replica");
    panel->setWindowTitle("Form");
    // Room for the temperatures and counts in full.
    panel->setMinimumWidth(200);
    auto* layout = new QVBoxLayout(panel);

    groupBox_Remote = named(new QGroupBox("Remote", panel), "groupBox_Remote");
    auto* remote = new QHBoxLayout(groupBox_Remote);
    pushButton_Peep = named(new QPushButton("Peep", groupBox_Remote), "pushButton_Peep");
    pushButton_Peep->setMaximumHeight(16);
    pushButton_Upload = named(new QPushButton("Upload", groupBox_Remote), "pushButton_Upload");
    pushButton_Upload->setCheckable(true);
    remote->addWidget(pushButton_Peep);
    remote->addWidget(pushButton_Upload);
    layout->addWidget(groupBox_Remote);
    layout->addStretch();

    comboBox = named(new QComboBox(panel), "comboBox");
    // The first entry becomes current as soon as it is added, so the form opens in replica
    // exchange. set_mode and set_attempts compare this exact text, so a changed wording must be
    // changed there too.
    comboBox->addItems({"Replica exchange", "Parallel dynamics"});
    layout->addWidget(comboBox);

    groupBox_Parts = named(new QGroupBox("Parts", panel), "groupBox_Parts");
    auto* parts = new QGridLayout(groupBox_Parts);
    // The Greek small lambda is given by its code point, so the label does not depend on how the
    // source file is encoded.
    checkBox_Lambda = named(new QCheckBox(QString(QChar(0x03BB)), groupBox_Parts), "checkBox_Lambda");
    comboBox_Lambda = named(new QComboBox(groupBox_Parts), "comboBox_Lambda");
    comboBox_Lambda->addItems({"Nonlinear", "Linear"});
    checkBox_Part_1 = named(new QCheckBox("1", groupBox_Parts), "checkBox_Part_1");
    pushButton_Select_1 = named(new QPushButton("Select", groupBox_Parts), "pushButton_Select_1");
    checkBox_Part_2 = named(new QCheckBox("2", groupBox_Parts), "checkBox_Part_2");
    pushButton_Select_2 = named(new QPushButton("Select", groupBox_Parts), "pushButton_Select_2");
    parts->addWidget(checkBox_Lambda, 0, 0);
    parts->addWidget(comboBox_Lambda, 0, 1);
    parts->addWidget(checkBox_Part_1, 1, 0);
    parts->addWidget(pushButton_Select_1, 1, 1);
    parts->addWidget(checkBox_Part_2, 2, 0);
    parts->addWidget(pushButton_Select_2, 2, 1);
    layout->addWidget(groupBox_Parts);

    groupBox_Temperature = named(new QGroupBox("Temperature", panel), "groupBox_Temperature");
    auto* temperatures = new QGridLayout(groupBox_Temperature);
    doubleSpinBox_To_T = temperature_box(groupBox_Temperature, "doubleSpinBox_To_T", 370);
    doubleSpinBox_From_T = temperature_box(groupBox_Temperature, "doubleSpinBox_From_T", 273.15);
    temperatures->addWidget(label(groupBox_Temperature, "label_3", "To"), 0, 0);
    temperatures->addWidget(doubleSpinBox_To_T, 0, 1);
    temperatures->addWidget(label(groupBox_Temperature, "label_7", "K"), 0, 2);
    temperatures->addWidget(label(groupBox_Temperature, "label_2", "From"), 1, 0);
    temperatures->addWidget(doubleSpinBox_From_T, 1, 1);
    temperatures->addWidget(label(groupBox_Temperature, "label_8", "K"), 1, 2);
    layout->addWidget(groupBox_Temperature);
    layout->addStretch();

    groupBox_Replicate = named(new QGroupBox("Replica", panel), "groupBox_Replicate");
    auto* replicate = new QGridLayout(groupBox_Replicate);
    spinBox_Number = named(set_up(new Whole_number_field(groupBox_Replicate), 2, 1000001), "spinBox_Number");
    // The arrows move by two, from 8 to 10 or 6, but an odd number can still be typed.
    spinBox_Number->setSingleStep(2);
    spinBox_Number->setValue(8);
    pushButton_Replicate = named(new QPushButton("Replicate", groupBox_Replicate), "pushButton_Replicate");
    replicate->addWidget(label(groupBox_Replicate, "label", "Number"), 0, 0);
    replicate->addWidget(spinBox_Number, 0, 1);
    replicate->addWidget(pushButton_Replicate, 1, 0, 1, 2);
    layout->addWidget(groupBox_Replicate);
    layout->addStretch();

    groupBox_Exchange = named(new QGroupBox("Exchange", panel), "groupBox_Exchange");
    auto* exchange = new QGridLayout(groupBox_Exchange);
    spinBox_Each_step = count_box(groupBox_Exchange, "spinBox_Each_step", 1000000);
    // This 123 and the 456 below last only until the constructor writes the values held by
    // Replica_exchange over them.
    spinBox_Each_step->setValue(123);
    spinBox_Attempts = count_box(groupBox_Exchange, "spinBox_Attempts", 1000000);
    spinBox_Attempts->setValue(456);
    exchange->addWidget(label(groupBox_Exchange, "label_4", "Each step"), 0, 0);
    exchange->addWidget(spinBox_Each_step, 0, 1);
    exchange->addWidget(label(groupBox_Exchange, "label_5", "Attempts"), 1, 0);
    exchange->addWidget(spinBox_Attempts, 1, 1);
    layout->addWidget(groupBox_Exchange);
    layout->addStretch();

    // Created without a parent; addLayout below hands it over to the panel's layout, which then
    // owns it.
    auto* steps = new QHBoxLayout;
    spinBox_Steps = count_box(panel, "spinBox_Steps", 999999999);
    steps->addWidget(label(panel, "label_6", "Steps"));
    steps->addWidget(spinBox_Steps);
    layout->addLayout(steps);
    label_accepted = named(new QLabel(panel), "label_accepted");
    layout->addWidget(label_accepted);
}

// saved_attempts_ is taken from the program's single Replica_exchange before any widget exists, so
// the set_mode call at the end puts back the same number of attempts instead of an unset one.
Panel_replica::Panel_replica()
    : Run_panel("Replica", "left", false), saved_attempts_(Replica_exchange::instance().attempts)
{
    setupUi(this);
    show_form(this);
    // Raised before the value is set below, so that a run length above 999999999 is not cut down.
    // The new limit still fits a 32-bit int, whose top is 2147483647.
    spinBox_Steps->setMaximum(2000000000);
    groupBox_Parts->hide();
    groupBox_Exchange->hide();
    connect(pushButton_Peep, &QPushButton::clicked, this, &Panel_replica::remote_peep);
    connect(comboBox, &QComboBox::currentTextChanged, this, &Panel_replica::set_mode);
    Replica_exchange& exchange = Replica_exchange::instance();
    // The fields are filled before their signals are connected. Otherwise a value clipped to a
    // field's range would be written back into Replica_exchange just by opening the panel.
    spinBox_Each_step->setValue(exchange.period);
    spinBox_Attempts->setValue(exchange.attempts);
    spinBox_Steps->setValue(exchange.steps);
    connect(spinBox_Each_step, &QSpinBox::valueChanged, this, &Panel_replica::set_exchange_per_step);
    connect(spinBox_Attempts, &QSpinBox::valueChanged, this, &Panel_replica::set_attempts);
    connect(spinBox_Steps, &QSpinBox::valueChanged, this, &Panel_replica::set_steps);
    connect(pushButton_Replicate, &QPushButton::clicked, this, &Panel_replica::replicate);
    // Called by hand because the combo box reports only changes, and its first entry was chosen
    // before the connection was made. It brings the visible groups and the attempts into line with
    // that entry.
    set_mode(comboBox->currentText());
}

// Parallel dynamics is the same run with no exchange attempts. With 456 attempts set, leaving
// replica exchange stores 456 in saved_attempts_ and sets the engine to 0; coming back restores
// 456.
void Panel_replica::set_mode(const QString& mode)
{
    Replica_exchange& exchange = Replica_exchange::instance();
    const bool replica_exchange = mode == "Replica exchange";
    for (QWidget* group : {groupBox_Exchange, groupBox_Replicate, groupBox_Temperature})
        group->setVisible(replica_exchange);
    if (replica_exchange) {
        exchange.attempts = saved_attempts_;
        return;
    }
    saved_attempts_ = exchange.attempts;
    exchange.attempts = 0;
}

// The field allows 0, which is turned into a period of 1 here.
void Panel_replica::set_exchange_per_step(int steps) { Replica_exchange::instance().period = std::max(1, steps); }

void Panel_replica::set_attempts(int attempts)
{
    Replica_exchange::instance().attempts = attempts;
    // The number is remembered in either mode, but outside replica exchange the engine is put back
    // to 0 at once, so the new number takes effect when set_mode switches back.
    saved_attempts_ = attempts;
    if (comboBox->currentText() != "Replica exchange")
        Replica_exchange::instance().attempts = 0;
}

void Panel_replica::set_steps(int steps) { Replica_exchange::instance().steps = steps; }

void Panel_replica::replicate()
{
    run_for_user([this] {
        // The ladder and the question about the replica count come before any change, so a refused
        // ladder or a "no" leaves the models and files as they were.
        const std::vector<double> ladder =
            replica_ladder(doubleSpinBox_From_T->value(), doubleSpinBox_To_T->value(), spinBox_Number->value());
        const Text question = replica_count_question(int(ladder.size()), machine_info().cores);
        if (question.size() > 0 && !user().question(question))
            return;
        // Held by reference from the start, because each New_model below makes another model the
        // current one.
        Model& original = current_model();
        const Text file = work_folder() + "replica-0.cxm";
        if (!original.save_as(file, "auto detect"))
            throw Text("The replicas were not made: the model could not be saved as ") + file + ".";
        if (Main_window* window = Main_window::existing()) {
            const QString name = QFileInfo(file.to_QString()).completeBaseName();
            window->rename_current_model_window(name, name);
        }
        // The original takes the first rung itself, which is why the loop starts at 1: a ladder of
        // 8 temperatures opens 7 new models.
        original.kit().md_simulator().set_desired_temperature(kelvin(ladder[0]));
        Project& project = prototype<Project>();
        for (std::size_t i = 1; i < ladder.size(); ++i) {
            New_model(work_folder() + "replica-" + Text(int(i)) + ".cxm").execute();
            Model& replica = project.current_model();
            // Every replica reads the same replica-0 file, so all start from the same saved state
            // and differ by the temperature set below. That is set after the load, so nothing read
            // from the file can replace it.
            if (!replica.load(file, "auto detect"))
                throw Text("Replica ") + Text(int(i)) + " was not made: " + file + " could not be read.";
            replica.kit().views().fit_to_screen();
            replica.kit().md_simulator().set_desired_temperature(kelvin(ladder[i]));
        }
        user().status(Text(int(ladder.size())) + " replicas from " + Text(ladder.front()) + " K to " +
                      Text(ladder.back()) + " K.");
    });
}

// ---- Run road ----

void Panel_replica::activate(bool on)
{
    // Noted before the base class acts, so the answer describes the window as it was on entry.
    // During a run the monitor panel is not renewed.
    const bool take_controls = main_window() != nullptr && !main_window()->running;
    Run_panel::activate(on);
    if (on && take_controls)
        renew_monitor_panel();
}

// Start follows only a preparation that succeeded. Calling start alone skips it and goes on from
// the velocities the models already have.
void Panel_replica::run()
{
    if (prepare())
        start();
}

void Panel_replica::tune() { prepare(); }

bool Panel_replica::prepare()
{
    return run_for_user([] {
        Project& project = prototype<Project>();
        // Goes through every model of the project, including ones that replicate did not make, and
        // each gets velocities for its own desired temperature.
        for (int i = 0; i < project.model_count(); ++i) {
            Model& model = project.model(i);
            model.kit().strip(true);
            set_random_velocities(model, model.kit().md_simulator().desired_temperature());
            // Clears the thermostat variable left by an earlier run, which would otherwise act on
            // the fresh velocities.
            model.kit().nose_hoover_variable = 0;
        }
        user().status("Ready to run");
    });
}

void Panel_replica::start()
{
    Replica_exchange& exchange = Replica_exchange::instance();
    // The clock starts before the windows are tiled and stops after they are shown again, so the
    // logged seconds include that work.
    const double begin = Performance_counter::now_seconds();
    user().status("Started");
    set_run_state(true);
    minimise_model_windows(true);
    Text failure;
    // A failure comes back as false with its reason in the text, so the lines below still run: the
    // run state is cleared, the windows return and the reason reaches the status line.
    const bool completed = run_keeping_failure([&] { exchange.run(); }, failure);
    if (!completed)
        exchange.stop();
    set_run_state(false);
    minimise_model_windows(false);
    Logger::instance() << "run " + Text(Performance_counter::now_seconds() - begin, 6) + " sec\n";
    add_to_status(run_end_text(end_of_run(completed), failure));
}

void Panel_replica::stop()
{
    // The stop is noted only while a run is going on, but the exchange is told to stop in either
    // case.
    if (main_window() != nullptr && main_window()->running)
        note_stop();
    Replica_exchange::instance().stop();
    add_to_status("Stop");
}

void Panel_replica::minimise_model_windows(bool running)
{
    Main_window* window = main_window();
    if (window == nullptr)
        return;
    QMdiArea* area = window->mdi_area;
    if (running) {
        // Tiled before being minimised, so that the windows come back side by side when they are
        // shown again.
        area->tileSubWindows();
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
            sub->showMinimized();
        return;
    }
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->isMinimized())
            sub->showNormal();
}

} // namespace CX
