// The run bar of the quantum-chemistry panels.
#include "quantum/quantum_panel.h"

#include "core/user.h"
#include "quantum/quantum_run.h"
#include "shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace CX
{

namespace
{

std::vector<QObject*> run_bar(Main_window& window)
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

Quantum_panel::Quantum_panel(const Text& name, const Text& side)
    : Panel(name, side), main_window(Dynamic_singleton<Main_window>::instance())
{
}

void Quantum_panel::follow(Quantum_run& run)
{
    run_ = &run;
    connect(run_, &Quantum_run::busy, this, &Quantum_panel::set_busy);
    connect(run_, &Quantum_run::idle, this, &Quantum_panel::set_idle);
    connect(run_, &Quantum_run::released, this, [this] { main_window->running = false; });
}

void Quantum_panel::activate(bool on)
{
    if (main_window->running)
        return;
    for (QObject* control : run_bar(*main_window))
        control->disconnect();
    if (!on) {
        for (QObject* control : run_bar(*main_window))
            control->setProperty("enabled", false);
        return;
    }
    main_window->tabWidget_bottom->setCurrentWidget(main_window->tab_Run);
    const std::pair<QToolButton*, QAction*> controls[] = {{main_window->toolButton_Stop, main_window->action_stop},
                                                          {main_window->toolButton_Tune, main_window->action_tune},
                                                          {main_window->toolButton_Run, main_window->action_run},
                                                          {main_window->toolButton_Start, main_window->action_start}};
    void (Quantum_panel::*const handlers[])() = {&Quantum_panel::stop, &Quantum_panel::tune, &Quantum_panel::run,
                                                 &Quantum_panel::start};
    for (int i = 0; i < 4; ++i) {
        const auto handler = handlers[i];
        connect(controls[i].first, &QToolButton::clicked, this,
                [this, handler] { run_for_user([&] { (this->*handler)(); }); });
        connect(controls[i].second, &QAction::triggered, this,
                [this, handler] { run_for_user([&] { (this->*handler)(); }); });
    }
    set_idle();
}

void Quantum_panel::set_idle()
{
    main_window->running = false;
    enable(main_window->toolButton_Stop, main_window->action_stop, false);
    enable(main_window->toolButton_Tune, main_window->action_tune, true);
    enable(main_window->toolButton_Run, main_window->action_run, true);
    enable(main_window->toolButton_Start, main_window->action_start, true);
    if (isHidden())
        activate(false);
}

void Quantum_panel::set_busy()
{
    main_window->running = true;
    enable(main_window->toolButton_Stop, main_window->action_stop, true);
    enable(main_window->toolButton_Tune, main_window->action_tune, false);
    enable(main_window->toolButton_Run, main_window->action_run, false);
    enable(main_window->toolButton_Start, main_window->action_start, false);
}

void Quantum_panel::closeEvent(QCloseEvent* event)
{
    if (run_ != nullptr && run_->state() == QProcess::Running)
        event->ignore();
}

void show_page(QStackedWidget& pages, const QString& page)
{
    for (int i = 0; i < pages.count(); ++i)
        if (pages.widget(i)->objectName() == page)
            pages.setCurrentIndex(i);
}

} // namespace CX
