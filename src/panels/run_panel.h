// The part the run panels share: the main window's run controls (Stop, Tune, Run and Start
// buttons and actions) taken over while the panel is shown and no run is in progress, the idle
// and running states of the controls, and a close refused while a run is in progress.
#pragma once

#include "shell/panel.h"

namespace CX
{

class Main_window;

class Run_panel : public Panel
{
    Q_OBJECT

public:
    Run_panel(const Text& name, const Text& side);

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

    // The main window, or null while it is being destroyed (its panels are hidden then).
    static Main_window* main_window();
};

} // namespace CX
