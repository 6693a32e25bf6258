/*
 * Lays out one row of controls for the charges of the selected atoms and ties it to the
 * charge-editing functions, which do the work on the current model. A timer re-reads the selection
 * several times a second, so the sum and mean follow it even when no model event arrives. Set and
 * Add refresh these numbers themselves after a change. The sum and mean boxes are outputs here: a
 * refresh writes them and no command reads them.
 */
#include "builders_panels/panel_charges.h"

#include "builders_panels/form.h"
#include "core/user.h"
#include "model/charge_editing.h"
#include "shell/number_field.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace CX
{

using form::make;

namespace
{

// The box holds values from -limit to limit; QDoubleSpinBox rounds what it is given to the six
// decimals and clamps it to that range.
QDoubleSpinBox* charge_box(QWidget* panel, const char* name, double limit)
{
    auto* box = make<Number_field>(panel, name);
    box->setDecimals(6);
    box->setRange(-limit, limit);
    box->setSingleStep(0.1);
    return box;
}

} // namespace

void Ui_Panel_charges::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_charges", 831, 41);
    hboxLayout = new QHBoxLayout(panel);
    hboxLayout->setObjectName("hboxLayout");
    hboxLayout->setContentsMargins(-1, 0, -1, 0);
    checkBox_keep_dipole = make<QCheckBox>(panel, "checkBox_keep_dipole", "Keep dipole");
    checkBox_keep_dipole->setChecked(true);
    checkBox_H = make<QCheckBox>(panel, "checkBox_H", "H");
    checkBox_HCR2 = make<QCheckBox>(panel, "checkBox_HCR2", "HCR2");
    checkBox_HCR3 = make<QCheckBox>(panel, "checkBox_HCR3", "HCR3");
    // With this box ticked from the start, Select picks the HCR3 hydrogens without further choice.
    checkBox_HCR3->setChecked(true);
    toolButton_Select = make<QToolButton>(panel, "toolButton_Select", "Select");
    toolButton_Deselect = make<QToolButton>(panel, "toolButton_Deselect", "Deselect");
    doubleSpinBox_new = charge_box(panel, "doubleSpinBox_new", 9);
    toolButton_Set = make<QToolButton>(panel, "toolButton_Set", "Set");
    toolButton_Add = make<QToolButton>(panel, "toolButton_Add", "Add");
    label = make<QLabel>(panel, "label", "mean");
    doubleSpinBox_mean = charge_box(panel, "doubleSpinBox_mean", 9);
    label_2 = make<QLabel>(panel, "label_2", "sum");
    // A sum grows with the number of atoms, so it needs a wider range than one charge: 200 atoms
    // of 0.1 give 20, which a limit of 9 would cut off.
    doubleSpinBox_sum = charge_box(panel, "doubleSpinBox_sum", 999);

    form::add_spacer(hboxLayout, 59, 20, true);
    hboxLayout->addWidget(checkBox_keep_dipole);
    form::add_spacer(hboxLayout, 58, 20, true);
    for (QWidget* widget : std::initializer_list<QWidget*>{checkBox_H, checkBox_HCR2, checkBox_HCR3, toolButton_Select,
                                                           toolButton_Deselect})
        hboxLayout->addWidget(widget);
    form::add_spacer(hboxLayout, 59, 20, true);
    for (QWidget* widget : std::initializer_list<QWidget*>{doubleSpinBox_new, toolButton_Set, toolButton_Add})
        hboxLayout->addWidget(widget);
    form::add_spacer(hboxLayout, 58, 20, true);
    for (QWidget* widget : std::initializer_list<QWidget*>{label, doubleSpinBox_mean, label_2, doubleSpinBox_sum})
        hboxLayout->addWidget(widget);
    form::add_spacer(hboxLayout, 0, 20, true);
    form::show_top_widgets(panel);
}

// setupUi must come first, because the connections use the buttons it creates. The timer is a
// child of the panel and is deleted with it; its first timeout can arrive only once the event loop
// runs, after construction.
Panel_charges::Panel_charges() : Panel("Charges", "bottom"), timer(new QTimer(this))
{
    setupUi(this);
    // renew is overloaded, so qOverload<> picks the one without arguments. 200 ms gives five
    // refreshes a second.
    connect(timer, &QTimer::timeout, this, qOverload<>(&Panel_charges::renew));
    timer->start(200);
    connect(toolButton_Select, &QToolButton::clicked, this, &Panel_charges::select);
    connect(toolButton_Deselect, &QToolButton::clicked, this, &Panel_charges::deselect);
    connect(toolButton_Set, &QToolButton::clicked, this, &Panel_charges::set);
    connect(toolButton_Add, &QToolButton::clicked, this, &Panel_charges::add);
}

// The argument is not needed, as the refresh asks for the current model itself.
void Panel_charges::renew_current_model(Model&) { renew(Model_event::structure_changed); }

void Panel_charges::renew() { renew(Model_event::structure_changed); }

// The hint is ignored: each call recomputes everything. Four selected atoms of 0.2 show 0.8 and
// 0.2. With nothing selected the early return avoids a division by zero and leaves the last
// numbers standing in the disabled boxes.
void Panel_charges::renew(Model_event::Hint)
{
    const Charge_sum selected = selected_charges(current_model());
    doubleSpinBox_sum->setEnabled(selected.atoms > 0);
    doubleSpinBox_mean->setEnabled(selected.atoms > 0);
    if (selected.atoms == 0)
        return;
    doubleSpinBox_sum->setValue(selected.sum);
    doubleSpinBox_mean->setValue(selected.sum / selected.atoms);
}

void Panel_charges::select_hydrogens(bool on)
{
    run_for_user([&] {
        // The CX:: prefix is needed, since the plain name would find this member function. The
        // three flags go in the order H, HCR2, HCR3.
        CX::select_hydrogens(current_model(),
                             {checkBox_H->isChecked(), checkBox_HCR2->isChecked(), checkBox_HCR3->isChecked()}, on);
    });
}

void Panel_charges::select() { select_hydrogens(true); }

void Panel_charges::deselect() { select_hydrogens(false); }

void Panel_charges::set()
{
    run_for_user([this] {
        set_selected_charges(current_model(), doubleSpinBox_new->value(), checkBox_keep_dipole->isChecked());
        // Shows the new sum and mean at once instead of at the next timer tick; an exception from
        // the edit skips it.
        renew();
    });
}

void Panel_charges::add()
{
    run_for_user([this] {
        add_to_selected_charges(current_model(), doubleSpinBox_new->value(), checkBox_keep_dipole->isChecked());
        renew();
    });
}

} // namespace CX
