// The profiler panel: while a molecular-dynamics run goes on, how long each timed phase of the
// last step took (seconds), the number of steps since the run started, and the sizes of the MD
// subject's pair lists. Profiling is on while the panel exists.
#pragma once

#include "shell/panel.h"

class QDoubleSpinBox;
class QGridLayout;
class QSpinBox;

namespace CX
{

class Command;

class Ui_Panel_profiler
{
public:
    void setupUi(QWidget* panel);

    QSpinBox* spinBox_N;
    QDoubleSpinBox *doubleSpinBox_make_list, *doubleSpinBox_make_sublist, *doubleSpinBox_calc_nonbonded_force,
        *doubleSpinBox_add_atom_force, *doubleSpinBox_add_bond_force, *doubleSpinBox_add_full_nonbonded_force,
        *doubleSpinBox_add_long_force, *doubleSpinBox_add_switching_force, *doubleSpinBox_add_water_force,
        *doubleSpinBox_flush_force, *doubleSpinBox_start, *doubleSpinBox_others, *doubleSpinBox_kick,
        *doubleSpinBox_drift, *doubleSpinBox_lock, *doubleSpinBox_update, *doubleSpinBox_Sum;
    QSpinBox *spinBox_list_1, *spinBox_list_2, *spinBox_list_3, *spinBox_list_4;
};

class Panel_profiler : public Panel, public Ui_Panel_profiler, public Dynamic_singleton<Panel_profiler>
{
    Q_OBJECT

public:
    // Switches profiling on and hooks the refresh into every MD step.
    Panel_profiler();
    // Unhooks the refresh and switches profiling off.
    ~Panel_profiler() override;

public slots:
    // At most every 0.5 s: the phase times of the last step, their sum, the step count and the
    // pair-list sizes of the current simulator's subject.
    void renew_values();

private:
    void show_list_sizes();
    Command* refresh_;
};

} // namespace CX
