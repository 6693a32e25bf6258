// The part the run panels share: the main window's run controls (Stop, Tune, Run and Start
// buttons and actions) taken over while the panel is shown and no run is in progress, the idle
// and running states of the controls, and a close refused while a run is in progress.
#pragma once

#include "core/text.h"
#include "shell/panel.h"

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;

namespace CX
{

class Command;
class Main_window;
class MD_simulator;

// A step command that handles the window's pending events (at most every 0.05 s).
Command* new_event_pump();

// How a run ended, for the status line, which never reads "Finish" after a Stop or while the
// Warn pane holds the reason of a failure.
enum class Run_end { finished, stopped_by_user, failed };
// "Finish", "Stopped by the user", or the failure's first line: "Stopped by the run watch at
// step 4: ..." or "... before the start: ..." for the run watch's, "Stopped by an error: ..."
// for any other.
Text run_end_text(Run_end end, const Text& failure = Text());
// Runs the operation as run_for_user does (a failure reported to the user) and keeps the
// failure's text; true when the operation completed.
bool run_keeping_failure(const std::function<void()>& operation, Text& failure);

// While it lives, a run that is not a run panel's keeps the run panels out: the main window
// counts a run in progress and its Tune, Run and Start controls are disabled; afterwards they
// are as they were.
class Run_controls_hold
{
public:
    Run_controls_hold();
    Run_controls_hold(const Run_controls_hold&) = delete;
    Run_controls_hold& operator=(const Run_controls_hold&) = delete;
    ~Run_controls_hold();

private:
    bool running_ = false;
    std::vector<std::pair<QObject*, bool>> enabled_;
};

class Run_panel : public Panel
{
    Q_OBJECT

public:
    // A panel that offers Run alone (which prepares and starts) and Stop leaves Tune and Start
    // disabled while it holds the controls.
    Run_panel(const Text& name, const Text& side, bool tune_and_start = true);

    // On: takes the run controls over (unless a run is in progress); off: releases and
    // disables them.
    void activate(bool on) override;

public slots:
    virtual void run() = 0;
    virtual void tune() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    // Running: Stop alone on, a run is in progress. Idle: Tune, Run and Start on, Stop off, and
    // the controls are released when the panel is hidden.
    void set_run_state(bool running);
    // While a run is in progress the panel stays open.
    void closeEvent(QCloseEvent* event) override;
    // Runs the simulator to its end in the running state, with the window's events handled
    // after every step and the monitor panel refreshed at the start and the end; a failure
    // stops the run and is reported. The simulator is the running one meanwhile. Returns how the
    // run ended; its status line words are end_text's.
    [[nodiscard]] Run_end run_simulator(MD_simulator& simulator);
    // The user asked the run in progress to stop.
    void note_stop() { stop_asked_ = true; }
    // How the run that set the running state ended: failed unless it completed, else stopped
    // when the user asked so meanwhile.
    Run_end end_of_run(bool completed) const
    {
        return !completed ? Run_end::failed : stop_asked_ ? Run_end::stopped_by_user : Run_end::finished;
    }
    // The status line's words for the end of the last run of run_simulator.
    Text end_text(Run_end end) const { return run_end_text(end, failure_); }

    // The barostat group after the simulator: the pressure (atm, passed on through the box's
    // signal), the switch, and the coupling time (ps), shown only while the barostat is on.
    static void show_barostat(MD_simulator& simulator, QGroupBox* group, QDoubleSpinBox* pressure, QCheckBox* on,
                              QDoubleSpinBox* tau);
    // The minimum-mass switch and value, process-wide settings.
    static void show_min_mass(QCheckBox* on, QDoubleSpinBox* mass);

    // Adds " ; " and the words to the status shown (" ; Finish" after a run).
    static void add_to_status(const Text& words);

    // The main window, or null while it is being destroyed (its panels are hidden then).
    static Main_window* main_window();

private:
    bool tune_and_start_;
    bool stop_asked_ = false;
    Text failure_;
};

} // namespace CX
