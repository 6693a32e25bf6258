// The part the NWChem and ORCA panels share: the main window's run bar (Stop, Tune, Run and
// Start buttons and actions) taken over while the panel is in front and kept while its run goes
// on, the busy and idle states of the bar, and a close refused while the program runs.
#pragma once

#include "shell/panel.h"

class QStackedWidget;

namespace CX
{

class Main_window;
class Quantum_run;

class Quantum_panel : public Panel
{
    Q_OBJECT

public:
    // name and side as for Panel.
    Quantum_panel(const Text& name, const Text& side);

    // On: takes the run bar over (unless a run is in progress); off: disables it.
    void activate(bool on) override;
    // Tune, Run and Start on, Stop off; the bar is released when the panel is hidden.
    void set_idle();
    // Stop on, Tune, Run and Start off; a run is in progress.
    void set_busy();

public slots:
    virtual void run() = 0;
    virtual void tune() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    // While the program runs the panel stays open.
    void closeEvent(QCloseEvent* event) override;
    // The run whose states the run bar shows, once the derived panel has made it.
    void follow(Quantum_run& run);

    Main_window* main_window;

private:
    Quantum_run* run_ = nullptr;
};

// Makes every page of the stack whose object name is the page name the current one.
void show_page(QStackedWidget& pages, const QString& page);

} // namespace CX
