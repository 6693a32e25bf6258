// The free-drawing panel without the mouse: opened from the Build menu with carbon, the periodic
// table's buttons, names and places, the element card, the special atoms and the bond orders,
// a drawn C-C-O skeleton completed to ethanol by "Add hydrogen" and stripped again, and the kernels.
#include "builders_panels/panel_free_drawing.h"
#include "builders_panels/test_support/panel_support.h"
#include "model/builder.h"
#include "model/model_kit.h"
#include "shell/test_support/seen_widgets.h"
#include "testing/test.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace CX
{

class Panel_free_drawing_test : public Test
{
public:
    Panel_free_drawing_test() : Test("correctness") {}

    void run() override
    {
        panel_test::start();
        Qt_interface_scope interface;
        panel_test::install_modules({140});
        CX_CHECK(panel_test::trigger("&Build", "&Free drawing"));
        panel_ = Panel_free_drawing::existing();
        if (panel_ == nullptr)
            CX_FLAW("The free-drawing panel did not open.");
        table();
        end_sub_test();
        choices();
        end_sub_test();
        hydrogens();
        end_sub_test();
        kernels();
        end_sub_test();
        panel_->close();
        shell_test::let_deletions_happen();
    }

private:
    Panel_free_drawing* panel_ = nullptr;

    QToolButton* button(int number) { return panel_->toolButton[number - 1]; }

    void table()
    {
        CX_CHECK(panel_->current_element == 6 && button(93)->isChecked() && button(93)->text() == "C");
        CX_CHECK(button(2)->text() == "Li" && button(2)->toolTip() == "3");
        CX_CHECK(button(118)->text() == "He" && button(118)->toolTip() == "2");
        struct Place {
            int button, x, y;
        };
        // H, He, B, La, Lu, Hg, Uuo.
        for (const Place& place : {Place{1, 9, 30}, Place{118, 784, 30}, Place{87, 659, 51}, Place{15, 59, 135},
                                   Place{45, 409, 135}, Place{81, 634, 135}, Place{112, 784, 156}})
            CX_CHECK_MSG(Text(place.button), button(place.button)->geometry() == QRect(place.x, place.y, 24, 20));
        CX_CHECK(button(118)->palette().color(QPalette::Button) == QColor("#ebfff0") &&
                 button(118)->palette().color(QPalette::Window) == QColor("#ffe1ff"));
        // The Atom group and the ad hoc button stay hidden; the charge new atoms take is 0, within
        // -10 to 10 with four decimals.
        CX_CHECK(!panel_->groupBox_Atom->isVisible() && !panel_->pushButton_Make_ad_hoc_model->isVisible() &&
                 panel_->pushButton_PDC->isVisible());
        CX_CHECK(panel_->toolButton_C->isChecked() && panel_->doubleSpinBox_Charge->value() == 0);
        panel_->doubleSpinBox_Charge->setValue(12.345678);
        CX_CHECK(panel_->doubleSpinBox_Charge->value() == 10 && panel_->doubleSpinBox_Charge->decimals() == 4);
        panel_->doubleSpinBox_Charge->setValue(0);
        const QString card = panel_->textEdit_Element->toPlainText();
        CX_CHECK_MSG(Text(card), card.contains("Carbon") && card.contains("12.01"));
        // As the menu opened it in the window: every element and group label seen and readable.
        const Text unseen = shell_test::unseen_parts(*panel_, "panel_free_drawing");
        CX_CHECK_MSG(unseen, unseen.size() == 0);
    }

    void choices()
    {
        panel_->toolButton_Dummy->click();
        CX_CHECK(!button(93)->isChecked() && Text(panel_->current_element.symbol()) == "Dummy");
        button(105)->click();
        CX_CHECK(panel_->current_element == 8 && !panel_->toolButton_Dummy->isChecked());
        CX_CHECK(panel_->textEdit_Element->toPlainText().contains("Oxygen"));
        panel_->comboBox_Bond->setCurrentText("Aromatic");
        CX_CHECK(panel_->current_bond_order.value() == 0 && panel_->current_element == 8);
        panel_->comboBox_Bond->setCurrentText("Octuple");
        CX_CHECK(panel_->current_bond_order.value() == 8);
        panel_->comboBox_Bond->setCurrentText("Single");
    }

    // Ethanol's heavy atoms: nine atoms after "Add hydrogen", the three again after "Remove".
    void hydrogens()
    {
        panel_test::Current_model current;
        Model& model = current();
        Default_builder builder;
        const double places[][3] = {{0, 0, 0}, {1.52, 0, 0}, {2.0, 1.35, 0}};
        const char* elements[] = {"C", "C", "O"};
        Atom* atoms[3];
        for (int i = 0; i < 3; ++i) {
            atoms[i] = builder.add_atom(model, Element(elements[i]));
            atoms[i]->set_position_raw(places[i][0], places[i][1], places[i][2]);
        }
        builder.add_bond(model, *atoms[0], *atoms[1], Order("Single"));
        builder.add_bond(model, *atoms[1], *atoms[2], Order("Single"));
        panel_->pushButton_Add_hydrogen->click();
        CX_CHECK_MSG(Text(model.atom_count()), model.atom_count() == 9);
        panel_->pushButton_Remove_hydrogen->click();
        CX_CHECK(model.atom_count() == 3 && model.bond_count() == 2 && model.atom(2).y() == 1.35);
    }

    // The benzene kernel replaces the drawing with a regular ring and keeps the model's name.
    void kernels()
    {
        panel_test::Current_model current;
        Model& model = current();
        Default_builder().add_atom(model, Element("O"));
        const Text name = model.kit().file_name();
        Recording_user user;
        panel_->toolButton_Benzene->click();
        CX_CHECK(model.atom_count() == 12 && model.bond_count() == 12 && model.kit().file_name() == name);
        for (int i = 0; i < 6; ++i)
            CX_CHECK_EQUAL(1.397, model.atom(i).position().distance(model.atom((i + 1) % 6).position()), 1e-4);
        panel_->pushButton_Remove_hydrogen->click();
        panel_->pushButton_Add_hydrogen->click();
        CX_CHECK(model.atom_count() == 12);
        const char* kernels[][2] = {{"toolButton_CH4", "5"},  {"toolButton_H2O", "3"},  {"toolButton_NH3", "4"},
                                    {"toolButton_H2S", "3"},  {"toolButton_C2H4", "6"}, {"toolButton_HCHO", "4"},
                                    {"toolButton_Furan", "9"}};
        for (const auto& [button, atoms] : kernels) {
            panel_->findChild<QToolButton*>(button)->click();
            CX_CHECK_MSG(button, Text(model.atom_count()) == atoms);
        }
        CX_CHECK_MSG(user.all_messages(), user.errors.empty());
    }
};

Panel_free_drawing_test panel_free_drawing_test;

} // namespace CX
