// The free-drawing panel: the periodic table, the special atoms and the bond order that drawing
// uses, the element card of the chosen element, drawing atoms and bonds with the mouse in every
// 3-D view while Ctrl and Shift are held, and the buttons that complete a drawn skeleton with
// hydrogens or strip them, load kernels and ask for potential-derived charges.
#pragma once

#include "model/element.h"
#include "model/order.h"
#include "shell/panel.h"
#include "view/model_rm_widget.h"

#include <QPoint>
#include <QPointF>

#include <array>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace CX
{

class Atom;
class Model;
class Point_3D;
class Scene;

class Ui_Panel_free_drawing
{
public:
    void setupUi(QWidget* panel);
    void setup_atom_group(QWidget* panel, QHBoxLayout* row);

    QFrame* frame;
    // toolButton_1 … toolButton_118 at index 0 … 117 (the number is the form's, not the atomic number).
    std::array<QToolButton*, 118> toolButton;
    QToolButton *toolButton_Dummy, *toolButton_Lp, *toolButton_Unknown;
    QLabel* label_2;
    QTextEdit* textEdit_Element;
    QPushButton *pushButton_Add_hydrogen, *pushButton_Remove_hydrogen, *pushButton_PDC, *pushButton_Make_ad_hoc_model,
        *pushButton_Clone;
    QComboBox* comboBox_Bond;
    QGroupBox* groupBox_Kernel;
    QToolButton *toolButton_CH4, *toolButton_C2H4, *toolButton_H2O, *toolButton_HCHO, *toolButton_NH3,
        *toolButton_Furan, *toolButton_H2S, *toolButton_Benzene;
    // The Atom group beside the table, hidden by the panel; drawing reads the charge of new atoms
    // from doubleSpinBox_Charge.
    QGroupBox* groupBox_Atom;
    QVBoxLayout* vboxLayout;
    QGridLayout *gridLayout, *gridLayout1;
    QToolButton *toolButton_Chain, *toolButton_C, *toolButton_O, *toolButton_N, *toolButton_H;
    QLabel *label, *label_MM_type, *label_Fine_type;
    QDoubleSpinBox* doubleSpinBox_Charge;
    QComboBox *comboBox_MM_type, *comboBox_Fine_type;
    QPushButton* pushButton_Try_to_assign;
};

// The point under a pixel of the view (x right, y down) in the plane through `depth` that is
// perpendicular to the line of sight, and the eye, both in object coordinates (ångström).
struct Cursor_point {
    Vec3 point;
    Vec3 eye;
};
Cursor_point cursor_point(const Scene& scene, QPointF pixel, const Vec3& depth);

// The atom of the model nearest the eye whose centre lies less than 0.3 Å from the line through
// the cursor point and the eye and less than 50 Å from the cursor point; `skipped` never counts.
// Null when there is none.
Atom* find_target_atom(Model& model, const Cursor_point& cursor, const Atom* skipped);

// The charge calculation that the quantum-chemistry subsystem lends the panel: potential-derived
// charges of the current model from a run with the basis set of that row of its basis list.
void register_charge_calculation(std::function<void(int basis_row)> calculate);

class Panel_free_drawing : public Panel, public Ui_Panel_free_drawing, public Dynamic_singleton<Panel_free_drawing>
{
    Q_OBJECT

public:
    Panel_free_drawing();
    // The views get their own mouse handling back.
    ~Panel_free_drawing() override;

    // The element and bond order that drawing gives new atoms and bonds.
    Element current_element;
    Order current_bond_order = 1;

    // The card of the current element; the symbol in the given size (points).
    void show_element_card(int symbol_size);
    // Turns the current model into the kernel molecule "<name>.cxm" of the kernels folder,
    // keeping the model's file name.
    void load_kernel(const char* name);

    // The mouse in the 3-D views; true when the event was a drawing gesture's. With the left
    // button and exactly Ctrl+Shift: a click on empty space makes an atom, a drag makes a new
    // atom bonded to the start atom (or to an existing atom it is released on), a click on an
    // atom gives it the current element, a press on a bond gives it the current order.
    bool press(QMouseEvent* event, Model_RM_widget* view);
    bool move(QMouseEvent* event, Model_RM_widget* view);
    bool release(QMouseEvent* event, Model_RM_widget* view);

public slots:
    // The element the toggled button shows becomes current (nothing when it was unchecked).
    void set_element(QToolButton* button, bool on);
    void set_bond_order(const QString& order);
    void add_hydrogen();
    void remove_hydrogen();
    // Starts the quantum run that gives the current model potential-derived charges (basis set
    // "MINI_(Huzinaga)").
    void PDC();
    // Optimises the current model's geometry with the force field, then starts the same charge
    // run with the basis set "def2-tzvp".
    void make_ad_hoc_model();

private:
    // The handlers the views consult first; each reaches the panel that holds it.
    struct Mouse_press : Model_RM_widget::Mouse_handler {
        explicit Mouse_press(Panel_free_drawing* p) : panel(p) {}
        bool handle(QMouseEvent* event, Model_RM_widget* view) override { return panel->press(event, view); }
        Panel_free_drawing* panel;
    };
    struct Mouse_release : Model_RM_widget::Mouse_handler {
        explicit Mouse_release(Panel_free_drawing* p) : panel(p) {}
        bool handle(QMouseEvent* event, Model_RM_widget* view) override { return panel->release(event, view); }
        Panel_free_drawing* panel;
    };
    // A double click always gets the view's own handling.
    struct Mouse_double_click : Model_RM_widget::Mouse_handler {
        bool handle(QMouseEvent*, Model_RM_widget*) override { return false; }
    };
    struct Mouse_move : Model_RM_widget::Mouse_handler {
        explicit Mouse_move(Panel_free_drawing* p) : panel(p) {}
        bool handle(QMouseEvent* event, Model_RM_widget* view) override { return panel->move(event, view); }
        Panel_free_drawing* panel;
    };
    // Hands the views' mouse to the handlers (on) or back to the views.
    void install_handlers(bool on);

    void press_on_atom(Model& model, Atom& atom);
    void press_on_bond(Model& model);
    void press_on_empty_space(Model& model, Model_RM_widget* view, QPointF pixel);
    // The click's end: the atom takes the current element and charge, loses its types, is picked.
    void give_current_element(Model& model, Atom& atom);
    void erase_end_atom(Model& model);
    // The gesture's atoms are still in the model of the view it started in.
    bool gesture_alive(Model& model) const;
    Atom& new_atom(Model& model, const Point_3D& at);
    void new_bond(Model& model, Atom& first, Atom& second);

    // The gesture: the atom it started at and the new atom that follows the mouse, both owned by
    // the model; null while no gesture runs.
    Atom* start_atom = nullptr;
    Atom* end_atom = nullptr;
    Mouse_press press_handler_{this};
    Mouse_release release_handler_{this};
    Mouse_double_click double_click_handler_;
    Mouse_move move_handler_{this};
    // Where the last press that reached the handlers was; (-1, -1) after a click.
    QPoint press_point_{-1, -1};
};

} // namespace CX
