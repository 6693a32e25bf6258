// The free-drawing panel: the periodic table, the special atoms and the bond order that drawing
// uses, the element card of the chosen element, and the buttons that complete a drawn skeleton
// with hydrogens or strip them.
#pragma once

#include "model/element.h"
#include "model/order.h"
#include "shell/panel.h"

#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace CX
{

class Ui_Panel_free_drawing
{
public:
    void setupUi(QWidget* panel);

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
};

class Panel_free_drawing : public Panel, public Ui_Panel_free_drawing, public Dynamic_singleton<Panel_free_drawing>
{
    Q_OBJECT

public:
    Panel_free_drawing();

    // The element and bond order that drawing gives new atoms and bonds.
    Element current_element;
    Order current_bond_order = 1;

    // The card of the current element; the symbol in the given size (points).
    void show_element_card(int symbol_size);
    // Turns the current model into the kernel molecule "<name>.cxm" of the kernels folder,
    // keeping the model's file name.
    void load_kernel(const char* name);

public slots:
    // The element the toggled button shows becomes current (nothing when it was unchecked).
    void set_element(QToolButton* button, bool on);
    void set_bond_order(const QString& order);
    void add_hydrogen();
    void remove_hydrogen();
    void PDC();
};

} // namespace CX
