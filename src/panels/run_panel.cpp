// The run controls of the run panels.
#include "panels/run_panel.h"

#include "core/user.h"
#include "shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QTabWidget>
#include <QToolButton>

namespace CX
{

namespace
{

std::vector<QObject*> run_controls(Main_window& window)
{
    return {window.toolButton_Stop,  window.toolButton_Back,    window.toolButton_Tune,  window.toolButton_Run,
            window.toolButton_Start, window.toolButton_Forward, window.toolButton_Pause, window.action_stop,
            window.action_back,      window.action_tune,        window.action_run,       window.action_start,
            window.action_forward,   window.action_pause};
}

void enable(QToolButton* button, QAction* action, bool on)
{
    button->setEnabled(on);
    action->setEnabled(on);
}

} // namespace

Run_panel::Run_panel(const Text& name, const Text& side) : Panel(name, side) {}

Main_window* Run_panel::main_window() { return Main_window::existing(); }

void Run_panel::activate(bool on)
{
    Main_window* window = main_window();
    if (window == nullptr || window->running)
        return;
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
    void (Run_panel::*const handlers[])() = {&Run_panel::stop, &Run_panel::tune, &Run_panel::run, &Run_panel::start};
    for (int i = 0; i < 4; ++i) {
        const auto handler = handlers[i];
        const auto call = [this, handler] { run_for_user([&] { (this->*handler)(); }); };
        connect(controls[i].first, &QToolButton::clicked, this, call);
        connect(controls[i].second, &QAction::triggered, this, call);
    }
    set_run_state(false);
}

void Run_panel::set_run_state(bool running)
{
    Main_window* window = main_window();
    if (window == nullptr)
        return;
    window->running = running;
    enable(window->toolButton_Stop, window->action_stop, running);
    enable(window->toolButton_Tune, window->action_tune, !running);
    enable(window->toolButton_Run, window->action_run, !running);
    enable(window->toolButton_Start, window->action_start, !running);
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

} // namespace CX
