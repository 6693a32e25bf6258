// The part the NWChem and ORCA panels share: the run panels' use of the main window's run
// controls, following the states of the panel's program run, and a close refused while the
// program runs.
#pragma once

#include "panels/run_panel.h"

class QLineEdit;
class QStackedWidget;
class QWidget;

namespace CX
{

class Quantum_run;

class Quantum_panel : public Run_panel
{
    Q_OBJECT

public:
    // name and side as for Panel.
    Quantum_panel(const Text& name, const Text& side);

protected:
    // While the program runs the panel stays open.
    void closeEvent(QCloseEvent* event) override;
    // The run whose states the run controls show, once the derived panel has made it.
    void follow(Quantum_run& run);

private:
    Quantum_run* run_ = nullptr;
};

// The field of the gradient at which an optimisation has converged (Hartree / Bohr), a number
// above 0 that the input takes as typed.
QLineEdit* gradient_field(QWidget* parent);

// Makes every page of the stack whose object name is the page name the current one.
void show_page(QStackedWidget& pages, const QString& page);

} // namespace CX
