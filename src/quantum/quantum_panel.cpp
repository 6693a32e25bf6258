// The run controls of the quantum-chemistry panels.
#include "quantum/quantum_panel.h"

#include "quantum/quantum_run.h"
#include "shell/main_window.h"
#include "shell/number_field.h"

#include <QCloseEvent>
#include <QStackedWidget>

namespace CX
{

// Ties a program run to the main window's run controls. The derived panel calls follow() once its
// run exists; from then on the run's signals switch the controls, and closeEvent() asks the run's
// state. Until that call run_ is null and the panel closes freely.
Quantum_panel::Quantum_panel(const Text& name, const Text& side) : Run_panel(name, side) {}

void Quantum_panel::follow(Quantum_run& run)
{
    run_ = &run;
    connect(run_, &Quantum_run::busy, this, [this] { set_run_state(true); });
    connect(run_, &Quantum_run::idle, this, [this] { set_run_state(false); });
    connect(run_, &Quantum_run::released, this, [] {
        if (Main_window* window = main_window())
            window->running = false;
    });
}

void Quantum_panel::closeEvent(QCloseEvent* event)
{
    if (run_ != nullptr && run_->state() == QProcess::Running)
        event->ignore();
}

QLineEdit* gradient_field(QWidget* parent)
{
    auto* field = new Number_line(parent, {0, 1, false, "Hartree/Bohr"});
    field->setObjectName("lineEdit_Gradient");
    // The field's range of 0 to 1 includes 0, so this check has to exclude it.
    field->set_check([](double gradient) {
        return gradient > 0 ? Text() : Text("A gradient of 0 is never reached: give one above 0.");
    });
    return field;
}

void show_page(QStackedWidget& pages, const QString& page)
{
    // Without a match the current page stays.
    for (int i = 0; i < pages.count(); ++i)
        if (pages.widget(i)->objectName() == page)
            pages.setCurrentIndex(i);
}

} // namespace CX
