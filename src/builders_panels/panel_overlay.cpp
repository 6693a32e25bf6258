/*
 * Lays out a row of controls and runs one of two computations on the current model when a button
 * is clicked. At the click, options_of gathers the check boxes into Overlay_options, which go to
 * overlay_selection or overlay_iteratively. Both hand back a number through rmsd and tell by their
 * result whether it counts. The read-only box shows it, and the panel keeps no other record
 * between clicks.
 */
#include "builders_panels/panel_overlay.h"

#include "builders_panels/form.h"
#include "core/user.h"
#include "monitors/overlay.h"
#include "shell/main_window_user.h"
#include "shell/number_field.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace CX
{

using form::make;

void Ui_Panel_Overlay::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_Overlay", 714, 57);
    hboxLayout = new QHBoxLayout(panel);
    hboxLayout->setObjectName("hboxLayout");
    form::add_spacer(hboxLayout, 40, 20, true);
    groupBox_2 = make<QGroupBox>(panel, "groupBox_2");
    groupBox_2->setTitle("Atoms");
    auto* atoms = new QHBoxLayout(groupBox_2);
    checkBox_Detect_atoms = make<QCheckBox>(groupBox_2, "checkBox_Detect_atoms", "Detect");
    checkBox_Detect_atoms->setChecked(true);
    checkBox_Hydrogen = make<QCheckBox>(groupBox_2, "checkBox_Hydrogen", "Hydrogen");
    checkBox_Hydrogen->setChecked(true);
    checkBox_Backbone = make<QCheckBox>(groupBox_2, "checkBox_Backbone", "Backbone");
    for (QWidget* box : std::initializer_list<QWidget*>{checkBox_Detect_atoms, checkBox_Hydrogen, checkBox_Backbone})
        atoms->addWidget(box);
    groupBox_3 = make<QGroupBox>(panel, "groupBox_3");
    groupBox_3->setTitle("Weighted");
    checkBox_Weighted_by_mass = make<QCheckBox>(groupBox_3, "checkBox_Weighted_by_mass", "by mass");
    checkBox_Weighted_by_mass->setChecked(true);
    (new QHBoxLayout(groupBox_3))->addWidget(checkBox_Weighted_by_mass);
    pushButton_RMSD = make<QPushButton>(panel, "pushButton_RMSD", "RMSD");
    doubleSpinBox_RMSD = make<Number_field>(panel, "doubleSpinBox_RMSD");
    // Read-only and without arrows, the box serves purely as output.
    doubleSpinBox_RMSD->setReadOnly(true);
    doubleSpinBox_RMSD->setButtonSymbols(QAbstractSpinBox::NoButtons);
    doubleSpinBox_RMSD->setDecimals(4);
    // The spin box rounds to its decimals and clamps to its range: 1.23456 appears as 1.2346, and
    // a value above 9999 appears as 9999.
    doubleSpinBox_RMSD->setRange(0, 9999);
    pushButton_Overlay = make<QPushButton>(panel, "pushButton_Overlay", "Overlay");
    spinBox_Iterations = make<Whole_number_field>(panel, "spinBox_Iterations");
    spinBox_Iterations->setRange(1, 99);
    // From the starting 5, one arrow click leads to 9 or to 1. The minimum of 1 keeps the count
    // passed to overlay_iteratively from being zero.
    spinBox_Iterations->setSingleStep(4);
    spinBox_Iterations->setValue(5);
    label = make<QLabel>(panel, "label", "iterations");
    for (QWidget* widget : std::initializer_list<QWidget*>{groupBox_2, groupBox_3, pushButton_RMSD, doubleSpinBox_RMSD,
                                                           pushButton_Overlay, spinBox_Iterations, label})
        hboxLayout->addWidget(widget);
    form::add_spacer(hboxLayout, 40, 20, true);
    form::show_top_widgets(panel);
}

Panel_overlay::Panel_overlay() : Panel("Overlay", "bottom")
{
    setupUi(this);
    groupBox_3->hide();
    connect(pushButton_RMSD, &QPushButton::clicked, this, &Panel_overlay::RMSD);
    connect(pushButton_Overlay, &QPushButton::clicked, this, &Panel_overlay::overlay);
    // toggled fires on a change and not for the starting state. Iterations and label start
    // enabled, which fits because setupUi checks Detect before these connections are made; a
    // different start value would need the two set by hand.
    connect(checkBox_Detect_atoms, &QCheckBox::toggled, spinBox_Iterations, &QWidget::setEnabled);
    connect(checkBox_Detect_atoms, &QCheckBox::toggled, label, &QWidget::setEnabled);
}

namespace
{

// The values are matched to the fields of Overlay_options by position. All three are bool, so a
// swapped pair would still compile.
Overlay_options options_of(const Ui_Panel_Overlay& form)
{
    return {form.checkBox_Detect_atoms->isChecked(), form.checkBox_Hydrogen->isChecked(),
            form.checkBox_Backbone->isChecked()};
}

} // namespace

void Panel_overlay::RMSD()
{
    run_for_user([this] {
        double rmsd;
        // rmsd has no value until the call fills it, so it is used on success alone. On failure
        // the box keeps the number of the previous computation.
        if (overlay_selection(current_model(), options_of(*this), false, rmsd))
            doubleSpinBox_RMSD->setValue(rmsd);
    });
}

void Panel_overlay::overlay()
{
    run_for_user([this] {
        double rmsd;
        // The iteration count is passed even while Detect is off; disabling the spin box greys it
        // but does not change its value.
        if (overlay_iteratively(current_model(), options_of(*this), spinBox_Iterations->value(), rmsd))
            doubleSpinBox_RMSD->setValue(rmsd);
        // Runs whether or not a fit was made, and after setValue, so events already waiting are
        // handled with the new number in place.
        process_events();
    });
}

} // namespace CX
