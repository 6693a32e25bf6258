// The charges panel: selects hydrogens by kind, sets or shifts the charges of the current model's
// selected atoms (keeping the dipole when asked), and shows their sum and mean.
#pragma once

#include "model/model_singleton_view.h"
#include "shell/panel.h"

class QCheckBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QTimer;
class QToolButton;

namespace CX
{

class Ui_Panel_charges
{
public:
    void setupUi(QWidget* panel);

    QHBoxLayout* hboxLayout;
    QCheckBox *checkBox_keep_dipole, *checkBox_H, *checkBox_HCR2, *checkBox_HCR3;
    QToolButton *toolButton_Select, *toolButton_Deselect, *toolButton_Set, *toolButton_Add;
    QDoubleSpinBox *doubleSpinBox_new, *doubleSpinBox_mean, *doubleSpinBox_sum;
    QLabel *label, *label_2;
};

class Panel_charges : public Panel,
                      public Model_singleton_view,
                      public Ui_Panel_charges,
                      public Dynamic_singleton<Panel_charges>
{
    Q_OBJECT

public:
    Panel_charges();

    void renew_current_model(Model& model) override;
    // Shows the sum and mean of the selected atoms' charges; disabled while none is selected.
    void renew(Model_event::Hint hint) override;

public slots:
    void renew();
    void select();
    void deselect();
    void set();
    void add();

private:
    void select_hydrogens(bool on);

    QTimer* timer;
};

} // namespace CX
