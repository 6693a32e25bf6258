// The overlay panel: superposes the selected atoms of the current model on the unselected ones
// and shows the RMSD of the fit.
#pragma once

#include "model/model_singleton_view.h"
#include "shell/panel.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace CX
{

class Ui_Panel_Overlay
{
public:
    void setupUi(QWidget* panel);

    QHBoxLayout* hboxLayout;
    QGroupBox *groupBox_2, *groupBox_3;
    QCheckBox *checkBox_Detect_atoms, *checkBox_Hydrogen, *checkBox_Backbone, *checkBox_Weighted_by_mass;
    QPushButton *pushButton_RMSD, *pushButton_Overlay;
    QDoubleSpinBox* doubleSpinBox_RMSD;
    QSpinBox* spinBox_Iterations;
    QLabel* label;
};

class Panel_overlay : public Panel,
                      public Model_singleton_view,
                      public Ui_Panel_Overlay,
                      public Dynamic_singleton<Panel_overlay>
{
    Q_OBJECT

public:
    Panel_overlay();

    // The panel reads the model afresh at each computation.
    void renew_current_model(Model&) override {}
    void renew(Model_event::Hint) override {}

public slots:
    void renew_values() {}
    void RMSD();
    void overlay();
};

} // namespace CX
