// The optimisation panel: the method, line search and stop conditions of an energy minimisation
// of the current model, run from the main window's Run control and stopped by its Stop control;
// the result goes to the status line and the log.
#pragma once

#include "panels/run_panel.h"
#include "shell/dynamic_singleton.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;

namespace CX
{

class Minimizer;
class Model;
struct Minimization_settings;

class Ui_Panel_optimize
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* verticalLayout_2;
    QLabel* label_method;
    QComboBox* method;
    QGroupBox* groupBox_stop_conditions;
    QComboBox* comboBox_Stop_logic;
    QLabel *label_4, *label_Step, *label_Functional, *label;
    QDoubleSpinBox *doubleSpinBox_Gradient, *doubleSpinBox_Step, *doubleSpinBox_Functional;
    QSpinBox* spinBox_Iterations;
    QCheckBox* checkBox_Advanced;
    QLabel *label_Scale, *label_Bracketing, *label_Line_search;
    QDoubleSpinBox *doubleSpinBox_Scale, *doubleSpinBox_Bracketing;
    QComboBox* comboBox_Line_search;
};

class Panel_optimize : public Run_panel, public Ui_Panel_optimize, public Dynamic_singleton<Panel_optimize>
{
    Q_OBJECT

public:
    Panel_optimize();

    // The settings the form gives a run; a Flaw for a method or line search it does not offer.
    Minimization_settings settings() const;
    bool running() const { return running_; }

public slots:
    // Shows or hides the controls of full control.
    void set_advanced(bool on);
    // One whole minimisation of the current model; its failures are reported.
    void run() override;
    // Asks the minimisation under way to end at its next convergence test.
    void stop() override;
    // A minimisation needs no preparation: Tune and Start stay disabled.
    void tune() override {}
    void start() override { run(); }

private:
    // The minimisation of the model, which stays the same model however the current one
    // changes while events are handled during the run.
    void minimize(Model& model, const Minimization_settings& settings);

    // From the start of a run, also while the minimiser is built (events may be handled then).
    bool running_ = false;
    Minimizer* minimizer_ = nullptr;
};

} // namespace CX
