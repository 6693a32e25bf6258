// The run controls of the run panels.
#include "panels/run_panel.h"

#include "core/command.h"
#include "core/profiler.h"
#include "core/user.h"
#include "model/atom.h"
#include "panels/panel_monitors.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/thermostat.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include <string>

namespace CX
{

namespace
{

// Buttons and actions share QObject as their base, so one loop can disconnect both and switch both
// through the "enabled" property. Back, Forward and Pause are listed although activate connects no
// handler to them: they are released and disabled with the others.
std::vector<QObject*> run_controls(Main_window& window)
{
    return {window.toolButton_Stop,  window.toolButton_Back,    window.toolButton_Tune,  window.toolButton_Run,
            window.toolButton_Start, window.toolButton_Forward, window.toolButton_Pause, window.action_stop,
            window.action_back,      window.action_tune,        window.action_run,       window.action_start,
            window.action_forward,   window.action_pause};
}

// Keeps the window alive during a run: pending events are handled after every step, at most
// every 0.05 s (process_events throttles itself), so the window answers within 0.1 s.
class Process_events : public Command
{
public:
    void execute() override { process_events(); }
};

// Refreshes the monitor panel, when there is one, at the start and the end of a run.
class Update_monitors : public Command
{
public:
    void execute() override { renew_monitor_panel(); }
};

// Each control exists twice, as button and as action; setting both here keeps them from
// disagreeing.
void enable(QToolButton* button, QAction* action, bool on)
{
    button->setEnabled(on);
    action->setEnabled(on);
}

} // namespace

Command* new_event_pump() { return new Process_events; }

Text run_end_text(Run_end end, const Text& failure)
{
    if (end == Run_end::finished)
        return "Finish";
    if (end == Run_end::stopped_by_user)
        return "Stopped by the user";
    std::string reason = failure.c_str();
    // Without a line break find gives npos, and substr then keeps the whole text.
    reason = reason.substr(0, reason.find('\n'));
    // These openings must match the failure texts letter for letter, or a run watch's stop is
    // worded as an error. "The run is stopped at step 4: x" becomes "Stopped by the run watch at
    // step 4: x". The rfind with position 0 tests the beginning only.
    static const std::string stopped = "The run is stopped ", refused = "The run cannot start: ";
    if (reason.rfind(stopped, 0) == 0)
        return Text("Stopped by the run watch ") + reason.substr(stopped.size()).c_str();
    if (reason.rfind(refused, 0) == 0)
        return Text("Stopped by the run watch before the start: ") + reason.substr(refused.size()).c_str();
    return Text("Stopped by an error: ") + (reason.empty() ? std::string("see the Warn pane") : reason).c_str();
}

bool run_keeping_failure(const std::function<void()>& operation, Text& failure)
{
    // Cleared first, so a run that completes does not keep the text of an earlier failure.
    failure = Text();
    return run_for_user([&] {
        try {
            operation();
        } catch (...) {
            failure = failure_text();
            // Thrown on so that run_for_user still sees the failure and reports it; this handler
            // only takes a copy of the text.
            throw;
        }
    });
}

Run_controls_hold::Run_controls_hold()
{
    Main_window* window = Main_window::existing();
    if (window == nullptr)
        return;
    // The earlier value is kept instead of assuming false. With two nested holds the inner one
    // saves true and puts true back, so the outer one still counts as a run; holds must therefore
    // end in reverse order.
    running_ = window->running;
    window->running = true;
    for (QObject* control :
         std::initializer_list<QObject*>{window->toolButton_Tune, window->toolButton_Run, window->toolButton_Start,
                                         window->action_tune, window->action_run, window->action_start}) {
        // The state is read before the control is disabled, since the destructor restores exactly
        // this value.
        enabled_.emplace_back(control, control->property("enabled").toBool());
        control->setProperty("enabled", false);
    }
}

Run_controls_hold::~Run_controls_hold()
{
    // The saved pointers belong to the window's controls, so they are touched only while a window
    // exists.
    Main_window* window = Main_window::existing();
    if (window == nullptr)
        return;
    window->running = running_;
    for (const auto& [control, enabled] : enabled_)
        control->setProperty("enabled", enabled);
}

Run_panel::Run_panel(const Text& name, const Text& side, bool tune_and_start)
    : Panel(name, side), tune_and_start_(tune_and_start)
{
}

Main_window* Run_panel::main_window() { return Main_window::existing(); }

void Run_panel::activate(bool on)
{
    Main_window* window = main_window();
    // Applies to releasing as well: during a run neither call changes the controls, which keeps
    // Stop connected to the panel that is running.
    if (window == nullptr || window->running)
        return;
    // Drops what was connected to the controls' signals before, including this panel's own
    // handlers. Activating a panel twice would otherwise call its handler twice for one click.
    for (QObject* control : run_controls(*window))
        control->disconnect();
    if (!on) {
        for (QObject* control : run_controls(*window))
            control->setProperty("enabled", false);
        return;
    }
    window->tabWidget_bottom->setCurrentWidget(window->tab_Run);
    const std::pair<QToolButton*, QAction*> controls[] = {{window->toolButton_Stop, window->action_stop},
                                                          {window->toolButton_Tune, window->action_tune},
                                                          {window->toolButton_Run, window->action_run},
                                                          {window->toolButton_Start, window->action_start}};
    // Paired with controls by index, so 1 is Tune and 3 is Start, the two skipped below for a
    // panel that offers Run alone.
    void (Run_panel::*const handlers[])() = {&Run_panel::stop, &Run_panel::tune, &Run_panel::run, &Run_panel::start};
    for (int i = 0; i < 4; ++i) {
        if (!tune_and_start_ && (i == 1 || i == 3))
            continue;
        const auto handler = handlers[i];
        // The pointers name virtual methods, so the derived panel's version is called.
        // run_for_user takes the failures, which must not leave a handler called by Qt.
        const auto call = [this, handler] { run_for_user([&] { (this->*handler)(); }); };
        connect(controls[i].first, &QToolButton::clicked, this, call);
        connect(controls[i].second, &QAction::triggered, this, call);
    }
    set_run_state(false);
}

void Run_panel::set_run_state(bool running)
{
    // Reset only on entering the running state, so end_of_run can still read the request after the
    // controls have gone idle.
    if (running)
        stop_asked_ = false;
    Main_window* window = main_window();
    if (window == nullptr)
        return;
    window->running = running;
    enable(window->toolButton_Stop, window->action_stop, running);
    enable(window->toolButton_Tune, window->action_tune, !running && tune_and_start_);
    enable(window->toolButton_Run, window->action_run, !running);
    enable(window->toolButton_Start, window->action_start, !running && tune_and_start_);
    // A panel hidden during its run could not release the controls then, so it does so now.
    // running is already false at this point, otherwise activate would return at once.
    // activate(false) does not come back here, so the two calls cannot loop.
    if (!running && isHidden())
        activate(false);
}

void Run_panel::closeEvent(QCloseEvent* event)
{
    if (main_window() != nullptr && main_window()->running) {
        event->ignore();
        return;
    }
    Panel::closeEvent(event);
}

Run_end Run_panel::run_simulator(MD_simulator& s)
{
    set_running_simulator(&s);
    Command* pump = new Process_events;
    Command* at_start = new Update_monitors;
    Command* at_finish = new Update_monitors;
    // The commands are added for this run only and taken off by the same pointers afterwards; left
    // in place, a second run would handle events and refresh the monitors twice.
    s.add_step_command(pump);
    s.add_start_command(at_start);
    s.add_finish_command(at_finish);
    user().status("Started");
    profiler().reset();
    set_run_state(true);
    // A failure comes back as false instead of an exception, so the clean-up below runs after a
    // failed run too.
    const bool completed = run_keeping_failure([&] { s.start(); }, failure_);
    set_running_simulator(nullptr);
    set_run_state(false);
    s.remove_step_command(pump);
    s.remove_start_command(at_start);
    s.remove_finish_command(at_finish);
    return end_of_run(completed);
}

void Run_panel::add_to_status(const Text& words)
{
    const Main_window* window = main_window();
    // After run_simulator's "Started" the words "Finish" give "Started ; Finish". Without a window
    // the text begins with the separator.
    user().status(Text(window != nullptr ? window->status_text : QString()) + " ; " + words);
}

void Run_panel::show_barostat(MD_simulator& s, QGroupBox* group, QDoubleSpinBox* pressure, QCheckBox* on,
                              QDoubleSpinBox* tau)
{
    if (!s.has_barostat()) {
        group->setEnabled(false);
        return;
    }
    group->setEnabled(true);
    pressure->setValue(desired_pressure_atm(s));
    const bool enabled = s.barostat_enabled();
    {
        // Showing the simulator's state must not look like a click on the switch, so its signals
        // are held back; the same goes for the coupling time below.
        const QSignalBlocker blocker(on);
        on->setChecked(enabled);
    }
    pressure->setEnabled(enabled);
    tau->setEnabled(enabled);
    // Null for a barostat of another kind, which has no tau to read here; the box then gets 0, as
    // it does when the barostat is off.
    auto* berendsen = dynamic_cast<Berendsen_barostat*>(&s.barostat());
    const QSignalBlocker blocker(tau);
    tau->setValue(enabled && berendsen != nullptr ? picoseconds(berendsen->tau) : 0.0);
}

void Run_panel::show_min_mass(QCheckBox* on, QDoubleSpinBox* mass)
{
    const Atom_settings& settings = current_model().kit().atom_settings;
    {
        const QSignalBlocker blocker(on);
        on->setChecked(settings.minimum_mass_on);
    }
    const QSignalBlocker blocker(mass);
    // Unlike the coupling time, the mass stays visible while its switch is off; the box is merely
    // disabled.
    mass->setValue(settings.minimum_mass);
    mass->setEnabled(settings.minimum_mass_on);
}

} // namespace CX
