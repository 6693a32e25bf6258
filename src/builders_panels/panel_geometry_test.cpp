// The geometry panel: atoms picked into the distance window, the distance set, stepped and
// dragged, shown in another unit, a third pick that drops the first, a repeated pick that
// disables the controls, an angle from three picks, and monitors and restraints only of atoms.
#include "builders_panels/panel_geometry.h"
#include "builders_panels/panel_test_support.h"
#include "model/bond_detector.h"
#include "model/builder.h"
#include "model/measure_geometry.h"
#include "model/model_kit.h"
#include "model/selection.h"
#include "simulation/project.h"
#include "testing/test.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

namespace CX
{

class Panel_geometry_test : public Test
{
public:
    Panel_geometry_test() : Test("correctness") {}

    void run() override
    {
        panel_test::start();
        Qt_interface_scope interface;
        panel_test::install_modules({120});
        panel_test::Current_model current;
        model_ = &current();
        // Formamide's heavy atoms: C, O, N.
        add("C", 0, 0, 0);
        add("O", 1.23, 0, 0);
        add("N", -0.7, 1.2, 0);
        Bond_detector(*model_).detect();
        distance();
        end_sub_test();
        picks();
        end_sub_test();
        angle();
        end_sub_test();
        panel_->close();
        shell_test::let_deletions_happen();
        CX_CHECK(!Selection::show_atom_numbers);
    }

private:
    Model* model_ = nullptr;
    Panel_geometry* panel_ = nullptr;

    void add(const char* symbol, double x, double y, double z)
    {
        Default_builder().add_atom(*model_, Element(symbol))->set_position_raw(x, y, z);
    }

    void pick(int atom) { model_->kit().selection().pick(model_->atom(atom)); }

    double C_O() { return model_->atom(0).position().distance(model_->atom(1).position()); }

    void distance()
    {
        CX_CHECK(panel_test::trigger("&Edit", "&Geometry"));
        panel_ = Panel_geometry::existing();
        if (panel_ == nullptr)
            CX_FLAW("The geometry panel did not open.");
        pick(0);
        pick(1);
        CX_CHECK(panel_->spinBox[2]->value() == 0 && panel_->spinBox[3]->value() == 1);
        CX_CHECK(panel_->comboBox[3]->currentText() == "Atom" && panel_->groupBox_control->isEnabled());
        CX_CHECK_EQUAL(1.23, panel_->doubleSpinBox_Distance->value(), 1e-9);
        CX_CHECK(panel_->doubleSpinBox_Distance->suffix() == " A" && panel_->horizontalSlider->value() == 1230);

        panel_->doubleSpinBox_Distance->setValue(2.5);
        emit panel_->doubleSpinBox_Distance->editingFinished();
        CX_CHECK_EQUAL(2.5, C_O(), 1e-9);
        panel_->toolButton_Distance_plus->click();
        CX_CHECK_EQUAL(2.7, C_O(), 1e-9);
        CX_CHECK(panel_->horizontalSlider->value() == 2700);
        panel_->horizontalSlider->setValue(2800);
        CX_CHECK_EQUAL(2.8, C_O(), 1e-9);
        panel_test::picture(*panel_, "panel_geometry");

        // The context menu's "nm": the same distance in nanometres, and typed values in them.
        for (QAction* action : panel_->doubleSpinBox_Distance->actions())
            if (action->text() == "nm")
                action->trigger();
        CX_CHECK(panel_->doubleSpinBox_Distance->suffix() == " nm");
        CX_CHECK_EQUAL(0.28, panel_->doubleSpinBox_Distance->value(), 1e-9);
        panel_->doubleSpinBox_Distance->setValue(0.3);
        emit panel_->doubleSpinBox_Distance->editingFinished();
        CX_CHECK_EQUAL(3, C_O(), 1e-9);
        for (QAction* action : panel_->doubleSpinBox_Distance->actions())
            if (action->text() == "A")
                action->trigger();

        // Restraints join two atoms; "Fix" copies the distance.
        panel_->toolButto_Fix->click();
        CX_CHECK_EQUAL(3, panel_->doubleSpinBox_Restrain_R_eqv->value(), 1e-6);
        CX_CHECK(panel_->pushButton_Restrain->isEnabled());
    }

    void picks()
    {
        pick(2); // drops C: O and N
        CX_CHECK(panel_->spinBox[2]->value() == 1 && panel_->spinBox[3]->value() == 2);
        pick(2); // N twice: no valid pair
        CX_CHECK(!panel_->groupBox_control->isEnabled() && !panel_->stackedWidget->isEnabled() &&
                 !panel_->horizontalSlider->isEnabled());
        CX_CHECK(panel_->spinBox[3]->palette().color(QPalette::Text) == QColor(150, 150, 100));
        // An ID beyond the model cannot become an atom point.
        Recording_user user;
        panel_->spinBox[0]->setValue(7);
        panel_->comboBox[0]->setCurrentText("Mass center");
        panel_->comboBox[0]->setCurrentText("Atom");
        CX_CHECK(user.error_contains("no atom 7"));
    }

    void angle()
    {
        panel_->radioButton_Angle->setChecked(true);
        CX_CHECK(panel_->stackedWidget->currentIndex() == 1 && panel_->horizontalSlider->minimum() == -180000);
        pick(1);
        pick(0);
        pick(2);
        CX_CHECK(panel_->stackedWidget->isEnabled());
        CX_CHECK(panel_->doubleSpinBox_Angle->suffix() == " deg");
        CX_CHECK(panel_->doubleSpinBox_Angle->value() > 100 && panel_->doubleSpinBox_Angle->value() < 150);
        CX_CHECK(!panel_->pushButton_Restrain->isEnabled());
    }
};

Panel_geometry_test panel_geometry_test;

} // namespace CX
