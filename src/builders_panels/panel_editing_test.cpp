// The editing panels: a file merged into a model with its overlapping molecule removed (and
// thrown away by "Cancel"), charges set with the dipole kept (the methane example, and an energy that
// changes while the total charge does not), hydrogens selected by kind, two conformations
// overlaid to an RMSD of 0, the move panel's steps and the steps it refuses, and the selection
// form that changes nothing; each opened from its menu.
#include "analysis/energy_reports.h"
#include "builders_panels/panel_add_model.h"
#include "builders_panels/panel_charges.h"
#include "builders_panels/panel_move_model.h"
#include "builders_panels/panel_overlay.h"
#include "builders_panels/panel_select.h"
#include "builders_panels/test_support/panel_support.h"
#include "core/paths.h"
#include "model/add_builder.h"
#include "model/atom_kit.h"
#include "model/bond_detector.h"
#include "model/builder.h"
#include "model/model_kit.h"
#include "model/selection.h"
#include "shell/main_window.h"
#include "shell/number_field.h"
#include "testing/test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

#include <QFile>

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

Atom& add(Model& model, const char* symbol, double x, double y, double z)
{
    Atom* atom = Default_builder().add_atom(model, Element(symbol));
    atom->set_position_raw(x, y, z);
    return *atom;
}

double total_charge(Model& model)
{
    double sum = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        sum += model.atom(i).own_charge();
    return sum;
}

} // namespace

class Panel_editing_test : public Test
{
public:
    Panel_editing_test() : Test("correctness") {}

    void run() override
    {
        panel_test::start();
        Qt_interface_scope interface;
        panel_test::install_modules({100, 120});
        methane_charges();
        end_sub_test();
        charges_and_energy();
        end_sub_test();
        overlay();
        end_sub_test();
        move();
        end_sub_test();
        selection_form();
        end_sub_test();
        merge();
        end_sub_test();
    }

private:
    // One hydrogen of a methane set from 0.1 to 0.2: each other hydrogen gains 0.1, the carbon
    // loses 0.4; with all four selected each hydrogen gets 0.2 and the carbon loses 0.4.
    void methane_charges()
    {
        panel_test::Current_model current;
        Model& model = current();
        const double d = 1.09 / std::sqrt(3.0);
        add(model, "C", 0, 0, 0).set_charge(-0.4);
        for (const auto& [x, y, z] : {std::tuple{d, d, d}, {d, -d, -d}, {-d, d, -d}, {-d, -d, d}})
            add(model, "H", x, y, z).set_charge(0.1);
        Bond_detector(model).detect();
        CX_CHECK(panel_test::trigger("&Build", "C&harges"));
        Panel_charges* panel = Panel_charges::existing();
        if (panel == nullptr)
            CX_FLAW("The charges panel did not open.");
        model.kit().selection().select(model.atom(1), true);
        panel->doubleSpinBox_new->setValue(0.2);
        panel->toolButton_Set->click();
        CX_CHECK_EQUAL(0.2, model.atom(1).own_charge(), 1e-12);
        for (int i = 2; i < 5; ++i)
            CX_CHECK_EQUAL(0.2, model.atom(i).own_charge(), 1e-12);
        CX_CHECK_EQUAL(-0.8, model.atom(0).own_charge(), 1e-12);

        for (int i = 0; i < 5; ++i)
            model.atom(i).set_charge(i == 0 ? -0.4 : 0.1);
        panel->checkBox_HCR3->setChecked(true);
        panel->toolButton_Select->click();
        for (int i = 1; i < 5; ++i)
            CX_CHECK(model.atom(i).kit().is_selected());
        panel->toolButton_Set->click();
        for (int i = 1; i < 5; ++i)
            CX_CHECK_EQUAL(0.2, model.atom(i).own_charge(), 1e-12);
        CX_CHECK_EQUAL(-0.8, model.atom(0).own_charge(), 1e-12);
        panel->renew();
        CX_CHECK_EQUAL(0.8, panel->doubleSpinBox_sum->value(), 1e-9);
        CX_CHECK_EQUAL(0.2, panel->doubleSpinBox_mean->value(), 1e-9);

        // Without "Keep dipole" only the selection changes; "Deselect" takes the hydrogens out.
        panel->checkBox_keep_dipole->setChecked(false);
        panel->doubleSpinBox_new->setValue(0.05);
        panel->toolButton_Add->click();
        CX_CHECK_EQUAL(0.25, model.atom(1).own_charge(), 1e-12);
        CX_CHECK_EQUAL(-0.8, model.atom(0).own_charge(), 1e-12);
        panel->toolButton_Deselect->click();
        panel->renew();
        CX_CHECK(!panel->doubleSpinBox_sum->isEnabled() && panel->doubleSpinBox_sum->value() == 1.0);
        panel->checkBox_keep_dipole->setChecked(true);
    }

    // Alanine between its caps: the charges of the hydrogens on carbons with four neighbours
    // raised with the dipole kept change the energy and keep the total charge; the amide
    // hydrogens are not chosen by HCR3.
    void charges_and_energy()
    {
        panel_test::Current_model current;
        Model& model = current();
        model.kit().set_force_field("AMBER94");
        CX_CHECK(model.load(repository_folder() + "- Amino Acids/Ala.cxm", "auto detect"));
        const double charge = total_charge(model);
        const double before = energy_report(model);
        Panel_charges* panel = Panel_charges::instance();
        panel->toolButton_Select->click();
        int selected = 0;
        for (int i = 0; i < model.atom_count(); ++i)
            selected += model.atom(i).kit().is_selected();
        CX_CHECK_MSG(Text(selected), selected == 10); // the three methyl groups and HA
        panel->doubleSpinBox_new->setValue(0.2);
        panel->toolButton_Set->click();
        const double after = energy_report(model);
        CX_CHECK_MSG(Text(before) + " " + Text(after), std::abs(after - before) > 0.1);
        CX_CHECK_EQUAL(charge, total_charge(model), 1e-9);
        panel_test::picture(*panel, "panel_charges");
        panel->close();
        shell_test::let_deletions_happen();
    }

    // Two copies of one bent molecule, the second selected, turned and moved 10 Å away.
    void overlay()
    {
        panel_test::Current_model current;
        Model& model = current();
        const double shape[][3] = {{0, 0, 0}, {1.5, 0, 0}, {2.1, 1.3, 0}, {3.5, 1.4, 0.8}, {-0.6, -1.0, 0.5}};
        const char* elements[] = {"C", "C", "O", "N", "H"};
        for (int copy = 0; copy < 2; ++copy)
            for (int i = 0; i < 5; ++i) {
                const auto& p = shape[i];
                Atom& atom = copy == 0 ? add(model, elements[i], p[0], p[1], p[2])
                                       : add(model, elements[i], -p[1] + 10, p[0] + 3, p[2] - 2);
                model.kit().selection().select(atom, copy == 1);
            }
        CX_CHECK(panel_test::trigger("&Edit", "&Overlay"));
        Panel_overlay* panel = Panel_overlay::existing();
        if (panel == nullptr)
            CX_FLAW("The overlay panel did not open.");
        const double x = model.atom(5).x();
        panel->pushButton_RMSD->click();
        CX_CHECK(model.atom(5).x() == x && panel->doubleSpinBox_RMSD->value() < 1e-4);
        panel->pushButton_Overlay->click();
        for (int i = 0; i < 5; ++i)
            CX_CHECK_EQUAL(0, model.atom(i).position().distance(model.atom(i + 5).position()), 1e-6);
        CX_CHECK(panel->doubleSpinBox_RMSD->value() < 1e-4);
        panel->checkBox_Detect_atoms->setChecked(false);
        CX_CHECK(!panel->spinBox_Iterations->isEnabled());
        panel_test::picture(*panel, "panel_overlay");
        // Nothing selected: nothing moves and the RMSD stays.
        model.kit().selection().clear();
        model.atom(5).set_x(20);
        panel->doubleSpinBox_RMSD->setValue(1.5);
        panel->pushButton_Overlay->click();
        CX_CHECK(model.atom(5).x() == 20 && panel->doubleSpinBox_RMSD->value() == 1.5);
        panel->close();
        shell_test::let_deletions_happen();
    }

    void move()
    {
        panel_test::Current_model current;
        Model& model = current();
        Atom& atom = add(model, "Ar", 5, 0, 0);
        CX_CHECK(panel_test::trigger("&Edit", "&Move model"));
        Panel_move_model* panel = Panel_move_model::existing();
        if (panel == nullptr)
            CX_FLAW("The move panel did not open.");
        CX_CHECK(panel->lineEdit_Rotation->text() == "6 deg" && panel->lineEdit_Translation->text() == "1 A" &&
                 panel->lineEdit_Viewpoint->text() == "90 deg");
        panel->toolButton_up->click();
        CX_CHECK_EQUAL(1, atom.y(), 1e-12);
        panel->toolButton_down->click();
        CX_CHECK_EQUAL(0, atom.y(), 1e-12);
        // Turns go about the origin: the atom swings round it.
        panel->toolButton_right_Z->click();
        CX_CHECK_EQUAL(5 * std::cos(6 * M_PI / 180), atom.x(), 1e-9);
        CX_CHECK_EQUAL(5 * std::sin(6 * M_PI / 180), atom.y(), 1e-9);
        panel->toolButton_left_Z->click();
        CX_CHECK_EQUAL(5, atom.x(), 1e-9);

        const auto type = [&](const char* text) {
            panel->lineEdit_Translation->selectAll();
            QTest::keyClicks(panel->lineEdit_Translation, text);
            QTest::keyClick(panel->lineEdit_Translation, Qt::Key_Return);
        };
        type("0.5 nm");
        CX_CHECK_EQUAL(5, model.kit().add_builder().translation_increment(), 1e-9);
        CX_CHECK(panel->lineEdit_Translation->text() == "0.5 nm");
        panel->toolButton_right->click();
        CX_CHECK_EQUAL(10, atom.x(), 1e-9);
        // A refused step is named beside the field, which shows the step in use again.
        auto& field = dynamic_cast<Checked_number&>(*panel->lineEdit_Translation);
        for (const char* refused : {"3 parsec", "0 A", "-1 A", "1e400 A"}) {
            type(refused);
            CX_CHECK_MSG(refused, field.message().size() > 0 && panel->lineEdit_Translation->text() == "0.5 nm");
            CX_CHECK_EQUAL(5, model.kit().add_builder().translation_increment(), 1e-9);
        }
        type("2e-1 nm");
        CX_CHECK_MSG("An exponent is read whole", field.message().size() == 0);
        CX_CHECK_EQUAL(2, model.kit().add_builder().translation_increment(), 1e-9);
        // Without a model window the view buttons do nothing.
        panel->toolButton_view_up->click();
        panel->toolButton_flush_camera->click();
        panel_test::picture(*panel, "panel_move_model");
        panel->close();
        shell_test::let_deletions_happen();
    }

    void selection_form()
    {
        panel_test::Current_model current;
        Model& model = current();
        add(model, "O", 0, 0, 0);
        Panel_select* panel = Panel_select::instance();
        panel->bring_to_front();
        CX_CHECK(panel->toolBox->currentWidget() == panel->Atoms && panel->toolBox->count() == 7);
        Recording_user user;
        panel->checkBox_H->setChecked(true);
        panel->spinBox_to_Atom->setValue(5);
        for (QPushButton* button : {panel->pushButton_Apply, panel->pushButton_Clashed, panel->pushButton_Default,
                                    panel->pushButton_Clear, panel->pushButton_Keep})
            button->click();
        CX_CHECK(!model.atom(0).kit().is_selected() && user.errors.empty() && user.statuses.empty());
        panel_test::picture(*panel, "panel_select");
        panel->close();
        shell_test::let_deletions_happen();
        CX_CHECK(!Panel_select::instance()->checkBox_H->isChecked());
        Panel_select::existing()->close();
        shell_test::let_deletions_happen();
    }

    // A water in the model; the file adds one water on top of it and one 10 Å away.
    void merge()
    {
        panel_test::Current_model current;
        Model& model = current();
        add(model, "O", 0, 0, 0);
        add(model, "H", 0.96, 0, 0);
        add(model, "H", -0.24, 0.93, 0);
        const Text file = tests_rubbish_folder() + "two_waters.xyz";
        QFile xyz(file.to_QString());
        xyz.open(QIODevice::WriteOnly | QIODevice::Truncate);
        xyz.write("6\ntwo waters\nO 0.3 0.2 0\nH 1.26 0.2 0\nH 0.06 1.13 0\n"
                  "O 10 0 0\nH 10.96 0 0\nH 9.76 0.93 0\n");
        xyz.close();
        register_add_model_panel();

        model.kit().add_builder().load(file.c_str(), "auto detect");
        Panel_add_model* panel = Panel_add_model::existing();
        CX_CHECK(panel != nullptr && Panel_move_model::existing() != nullptr);
        if (panel == nullptr)
            return;
        panel_test::picture(*panel, "panel_add_model");
        {
            Recording_user user;
            panel->checkBox_Remove_overlaped->setChecked(true);
            CX_CHECK(std::find(user.statuses.begin(), user.statuses.end(), "1 overlapped molecules") !=
                     user.statuses.end());
        }
        panel->pushButton_OK->click();
        // The add panel closes the move panel as it goes.
        shell_test::let_deletions_happen();
        shell_test::let_deletions_happen();
        CX_CHECK_MSG(Text(model.atom_count()), model.atom_count() == 6);
        CX_CHECK(Panel_add_model::existing() == nullptr && Panel_move_model::existing() == nullptr);
        // No empty strip stays where the move panel was.
        const Main_window& window = *Main_window::instance();
        CX_CHECK(window.tabWidget_right->count() > 0 || window.splitter->sizes().value(2) == 0);

        model.kit().add_builder().load(file.c_str(), "auto detect");
        if (Panel_add_model* again = Panel_add_model::existing())
            again->pushButton_Cancel->click();
        shell_test::let_deletions_happen();
        shell_test::let_deletions_happen();
        CX_CHECK(model.atom_count() == 6 && Panel_add_model::existing() == nullptr);
        adopt_prototype<Add_model_dialog>(new No_add_model_dialog);
    }
};

Panel_editing_test panel_editing_test;

} // namespace CX
