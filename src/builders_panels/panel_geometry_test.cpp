// The geometry panel: atoms picked into the distance window, the distance set, stepped and
// dragged, shown in another unit, a third pick that drops the first, a repeated pick that
// disables the controls, an angle from three picks, and monitors and restraints only of atoms;
// distances set or refused, naming why, on an untyped and a typed model; the panel's height
// as its parts are shown and hidden, "+" and "-" together.
#include "builders_panels/panel_geometry.h"
#include "builders_panels/test_support/panel_support.h"
#include "core/paths.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/bond_detector.h"
#include "model/builder.h"
#include "model/measure_geometry.h"
#include "model/model_kit.h"
#include "model/selection.h"
#include "shell/number_field.h"
#include "simulation/project.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <utility>
#include <vector>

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
        layout();
        end_sub_test();
        picks();
        end_sub_test();
        angle();
        end_sub_test();
        untyped_ethanol();
        end_sub_test();
        typed_waters();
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

    std::vector<double> coordinates()
    {
        std::vector<double> xyz;
        for (int i = 0; i < model_->atom_count(); ++i)
            xyz.insert(xyz.end(), {model_->atom(i).x(), model_->atom(i).y(), model_->atom(i).z()});
        return xyz;
    }

    // The atoms that moved from where they were.
    std::vector<int> moved(const std::vector<double>& before)
    {
        const std::vector<double> now = coordinates();
        std::vector<int> atoms;
        for (std::size_t i = 0; i < now.size(); i += 3)
            if (std::abs(now[i] - before[i]) + std::abs(now[i + 1] - before[i + 1]) +
                    std::abs(now[i + 2] - before[i + 2]) >
                1e-12)
                atoms.push_back(int(i / 3));
        return atoms;
    }

    double distance(int a, int b) { return model_->atom(a).position().distance(model_->atom(b).position()); }

    void type_distance(double value)
    {
        panel_->doubleSpinBox_Distance->setValue(value);
        emit panel_->doubleSpinBox_Distance->editingFinished();
    }

    // Two atoms of one molecule that no bond joins: shifting their molecule cannot part them.
    // The panel says so and offers nothing to set; a value typed or stepped anyway is refused
    // with the same words and moves no atom.
    void check_refused(int a, int b, const char* why)
    {
        pick(a);
        pick(b);
        CX_CHECK(panel_->groupBox_control->isEnabled());
        CX_CHECK(!panel_->stackedWidget->isEnabled() && !panel_->horizontalSlider->isEnabled());
        CX_CHECK_MSG(panel_->message_Value->text().toUtf8().constData(), panel_->message_Value->text().contains(why));
        const std::vector<double> before = coordinates();
        Recording_user user;
        type_distance(2.0);
        panel_->toolButton_Distance_plus->click();
        CX_CHECK(moved(before).empty());
        CX_CHECK_MSG(user.all_messages().c_str(),
                     user.error_contains(why) && user.error_contains("Nothing was moved."));
    }

    // Bonded atoms: the value typed is set and only the branch beyond the second atom moves.
    void check_set(int a, int b, double value, const std::vector<int>& moving)
    {
        pick(a);
        pick(b);
        CX_CHECK(panel_->stackedWidget->isEnabled());
        const std::vector<double> before = coordinates();
        type_distance(value);
        CX_CHECK_EQUAL(value, distance(a, b), 1e-9);
        CX_CHECK_EQUAL(value, panel_->doubleSpinBox_Distance->value(), 1e-8);
        CX_CHECK(moved(before) == moving);
    }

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

    // The panel opens at the height of what it shows, not of the points and controls it hides;
    // shown, they get the room they need, and hidden again, they give it back.
    void layout()
    {
        const auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
        };
        settle();
        const int height = panel_->height();
        CX_CHECK_EQUAL(panel_->minimumSizeHint().height(), panel_->minimumHeight(), 0.5);
        CX_CHECK_EQUAL(panel_->sizeHint().height(), height, 3);
        for (auto [shows, part] : {std::pair{panel_->toolButtonv_spatial_points, panel_->frame_spatial_points},
                                   std::pair{panel_->toolButtonv_control, panel_->frame_control}}) {
            shows->click();
            settle();
            CX_CHECK_MSG(part->objectName().toUtf8().constData(),
                         part->isVisible() && part->height() >= part->minimumSizeHint().height());
            // "+" and "-" stay together beside the value as the page grows.
            const QRect plus = panel_->toolButton_Distance_plus->geometry(),
                        minus = panel_->toolButton_Distance_minus->geometry();
            CX_CHECK_MSG(Text(minus.top() - plus.bottom()) + " pixels between + and -",
                         minus.top() - plus.bottom() <= 10);
            shows->click();
            settle();
            CX_CHECK(!part->isVisible() && panel_->minimumHeight() == panel_->minimumSizeHint().height());
        }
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

    // Ethanol as read from an XYZ file: bonds found from distances, no force-field types.
    void untyped_ethanol()
    {
        panel_->radioButton_Distance->setChecked(true);
        panel_test::Current_model ethanol;
        model_ = &ethanol();
        add("C", 0, 0, 0);
        add("C", 1.52, 0, 0);
        add("O", 2.02, 1.34, 0);
        add("H", 2.99, 1.33, 0);
        for (double x : {-0.36, 1.88})
            for (auto [y, z] : {std::pair{-0.515, 0.89}, std::pair{-0.515, -0.89}})
                add("H", x, y, z);
        add("H", -0.36, 1.03, 0);
        Bond_detector(*model_).detect();
        model_->detect_molecules();
        panel_->renew();
        check_refused(2, 7, "The distance cannot change: shifting the molecule of H 7 moves O 2 as well.");
        panel_test::picture(*panel_, "panel_geometry_refused");
        check_refused(4, 5, "shifting the molecule of H 5 moves H 4 as well.");
        check_set(2, 3, 1.2, {3});
        check_set(1, 2, 1.6, {2, 3});
        steps_with_points_shown();
    }

    // With the points shown, their lines show each point's position rounded; a line that loses
    // the focus unedited moves nothing, so "+" and "-" in turn come back to where they began.
    // A position typed into a line moves its point, and the value follows.
    void steps_with_points_shown()
    {
        panel_->toolButtonv_spatial_points->click();
        const std::vector<double> before = coordinates();
        const double start = panel_->doubleSpinBox_Distance->value();
        const auto leave_lines = [this] {
            for (QLineEdit* line : panel_->lineEdit)
                emit line->editingFinished();
        };
        for (int i = 0; i < 5; ++i)
            for (QToolButton* step : {panel_->toolButton_Distance_plus, panel_->toolButton_Distance_minus}) {
                step->click();
                leave_lines();
            }
        CX_CHECK_MSG(Text("moved: ") + Text(int(moved(before).size())), moved(before).empty());
        CX_CHECK_EQUAL(start, panel_->doubleSpinBox_Distance->value(), 1e-12);
        QLineEdit& O = *panel_->lineEdit[3];
        O.selectAll();
        QTest::keyClicks(&O, "3 1 0");
        QTest::keyClick(&O, Qt::Key_Return);
        CX_CHECK(moved(before) == std::vector<int>{2});
        CX_CHECK_EQUAL(model_->atom(2).position().distance(Point_3D_impl(3, 1, 0)), 0, 1e-12);
        CX_CHECK_EQUAL(distance(1, 2), panel_->doubleSpinBox_Distance->value(), 1e-8);
        panel_->toolButtonv_spatial_points->click();
    }

    // Waters typed from a model file: two waters are set apart by moving the second rigidly,
    // an O-H bond by moving its H; the two H atoms of one water are refused.
    void typed_waters()
    {
        panel_test::Current_model waters;
        model_ = &waters();
        CX_CHECK(waters().load(tests_folder() + "Water_27.cxm", "auto detect"));
        CX_CHECK(waters().atom(0).kit().mm_type().size() > 0 && waters().molecule_count() == 27);
        panel_->renew();
        check_refused(1, 2, "The distance cannot change: shifting the molecule of H 2 moves H 1 as well.");
        check_set(0, 1, 1.0, {1});
        const double H_H = distance(4, 5);
        check_set(0, 3, 4.0, {3, 4, 5});
        CX_CHECK_EQUAL(H_H, distance(4, 5), 1e-12);
    }
};

Panel_geometry_test panel_geometry_test;

} // namespace CX
