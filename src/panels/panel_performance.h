// The performance panel: the settings that trade accuracy for speed in the force computation of
// the current model: the SSE2, atom-pair-list and large-force switches, parallel replicas, the
// threads of a run, the update periods and skins of the current integrator's pair lists (one to
// four levels), the switching distance of multiple-time-step integrators and the switching
// function of the pair-list interaction. It holds nothing itself: every control writes at once.
#pragma once

#include "model/model_singleton_view.h"
#include "shell/panel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace CX
{

class Ui_Panel_performance
{
public:
    void setupUi(QWidget* panel);

    QFrame *frame, *frame_2, *frame_3;
    QCheckBox *checkBox_SSE2, *checkBox_OpenMP, *checkBox_use_atom_pair_lists, *checkBox_cut_large_forces;
    QLabel* label_OpenMP;
    QLabel* label_threads;
    QSpinBox* spinBox_threads;
    QGroupBox* groupBox_update_period;
    QLabel *label_list, *label_skin, *label_1, *label_2, *label_3, *label_4, *label_Switch;
    QSpinBox *spinBox_list, *spinBox_list_2, *spinBox_list_3, *spinBox_list_4;
    QDoubleSpinBox *doubleSpinBox_Skin, *doubleSpinBox_Skin_2, *doubleSpinBox_Skin_3, *doubleSpinBox_Skin_4;
    QDoubleSpinBox* doubleSpinBox_Switch;
    QComboBox* comboBox_Switch;
};

class Panel_performance : public Panel,
                          public Ui_Panel_performance,
                          public Model_singleton_view,
                          public Dynamic_singleton<Panel_performance>
{
    Q_OBJECT

public:
    Panel_performance();
    void renew_current_model(Model& model) override;
    void renew(Model_event::Hint) override {}

public slots:
    void renew_values();
    void use_SSE2(int state);
    void use_OpenMP(int state);
    void set_threads(int threads);
    void use_atom_pair_lists(int state);
    void set_list_1(int n);
    void set_list_2(int n);
    void set_list_3(int n);
    void set_list_4(int n);
    void set_Skin(double skin);
    void set_Skin_2(double skin);
    void set_Skin_3(double skin);
    void set_Skin_4(double skin);
    void set_Switch(double distance);
    void set_Switch_method(const QString& text);
    void cut_large_forces(int state);
};

// Shows "<n> threads" in the performance panel, when it exists.
void show_replica_threads(int threads);

} // namespace CX
