// The force-field panel.
#include "panels/panel_force_field.h"

#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "interactions/hydrophobic_interactions.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/form_tools.h"
#include "simulation/boundary_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace CX
{

// Builds the form for the current model's force field and keeps form and model in step. The
// constructor lays out the widgets, fills the list of force-field names, connects the signals and
// then calls renew for the first values. From there data runs two ways: renew copies the force
// field into the widgets, and the slots write an edited value straight back. Both reach the data
// through force_field(), which looks up the current model at each call, so the panel keeps no copy
// of its own.
void Ui_Panel_force_field::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_force_field");
    panel->setWindowTitle("Form");
    auto* layout = new QVBoxLayout(panel);
    comboBox_FF = named(new QComboBox(panel), "comboBox_FF");
    comboBox_FF->setStyleSheet("font-size:11pt; font-style:italic;");
    comboBox_FF->setMaxVisibleItems(5);
    // This entry must stay at index 0: renew falls back on it when the model's force field is not
    // in the list.
    comboBox_FF->addItem("Unknown");
    label_Name = named(new QLabel(panel), "label_Name");
    label_Name->setAlignment(Qt::AlignCenter);
    auto* eps_row = new QGridLayout;
    label_eps = named(new QLabel("Dielectric permittivity", panel), "label_eps");
    doubleSpinBox_eps = named(set_up(new Number_field(panel), 4, 0, 9999), "doubleSpinBox_eps");
    eps_row->addWidget(label_eps, 0, 0);
    eps_row->addWidget(doubleSpinBox_eps, 0, 1);
    groupBox_14_Scale = named(new QGroupBox("1-4 scale", panel), "groupBox_14_Scale");
    auto* scale_grid = new QGridLayout(groupBox_14_Scale);
    label = named(new QLabel("Electrostatic", groupBox_14_Scale), "label");
    doubleSpinBox_14_Electrostatic =
        named(set_up(new Number_field(groupBox_14_Scale), 6, 0, 99), "doubleSpinBox_14_Electrostatic");
    label_2 = named(new QLabel("Van der Waals", groupBox_14_Scale), "label_2");
    doubleSpinBox_14_VdW = named(set_up(new Number_field(groupBox_14_Scale), 6, 0, 99), "doubleSpinBox_14_VdW");
    scale_grid->addWidget(label, 0, 0);
    scale_grid->addWidget(doubleSpinBox_14_Electrostatic, 0, 1);
    scale_grid->addWidget(label_2, 1, 0);
    scale_grid->addWidget(doubleSpinBox_14_VdW, 1, 1);
    groupBox_Combination_rules = named(new QGroupBox("Combination rules", panel), "groupBox_Combination_rules");
    auto* rules = new QGridLayout(groupBox_Combination_rules);
    label_sigma = named(new QLabel("Sigma", groupBox_Combination_rules), "label_sigma");
    comboBox_sigma = named(new QComboBox(groupBox_Combination_rules), "comboBox_sigma");
    comboBox_sigma->addItems({"unknown", "arithmetical", "geometrical", "Waldman-Hagler"});
    label_epsilon = named(new QLabel("Epsilon", groupBox_Combination_rules), "label_epsilon");
    comboBox_epsilon = named(new QComboBox(groupBox_Combination_rules), "comboBox_epsilon");
    comboBox_epsilon->addItems({"unknown", "geometrical", "Waldman-Hagler"});
    rules->addWidget(label_sigma, 0, 0);
    rules->addWidget(comboBox_sigma, 0, 1);
    rules->addWidget(label_epsilon, 1, 0);
    rules->addWidget(comboBox_epsilon, 1, 1);
    auto* rm_grid = new QGridLayout;
    label_Rm = named(new QLabel("Rm", panel), "label_Rm");
    label_Rm->setToolTip("Cut-off radius of the non-bonded forces, Å");
    doubleSpinBox_Rm = named(new Number_field(panel), "doubleSpinBox_Rm");
    set_up(doubleSpinBox_Rm, 3, 0, 1e9);
    doubleSpinBox_Rm->set_word(no_cutoff, "none");
    checkBox_Rm_to_0 = named(new QCheckBox("to 0", panel), "checkBox_Rm_to_0");
    message_Rm = named(new Field_message(panel), "message_Rm");
    label_I = named(new QLabel("I", panel), "label_I");
    doubleSpinBox_I = named(set_up(new Number_field(panel), 6, 0, 1e9), "doubleSpinBox_I");
    rm_grid->addWidget(label_Rm, 0, 0);
    rm_grid->addWidget(doubleSpinBox_Rm, 0, 1);
    rm_grid->addWidget(checkBox_Rm_to_0, 0, 2);
    // The message lies on its own row under the Rm field and spans all three columns, so a long
    // refusal does not widen the column of the field.
    rm_grid->addWidget(message_Rm, 1, 0, 1, 3);
    rm_grid->addWidget(label_I, 2, 0);
    rm_grid->addWidget(doubleSpinBox_I, 2, 1);
    layout->addWidget(comboBox_FF);
    layout->addWidget(label_Name);
    layout->addSpacing(10);
    layout->addLayout(eps_row);
    layout->addSpacing(10);
    layout->addWidget(groupBox_14_Scale);
    layout->addSpacing(10);
    layout->addWidget(groupBox_Combination_rules);
    layout->addSpacing(10);
    layout->addLayout(rm_grid);
    layout->addStretch();
}

Panel_force_field::Panel_force_field() : Panel("FF", "right")
{
    setupUi(this);
    show_form(this);
    // The combination rules are shown through the texts of label_sigma and label_epsilon, which
    // renew writes, so their combo boxes stay out of sight. The casts give the braced list a
    // single element type; without them the mixed pointer types would not compile.
    for (QWidget* hidden : {static_cast<QWidget*>(comboBox_sigma), static_cast<QWidget*>(comboBox_epsilon),
                            static_cast<QWidget*>(label_I), static_cast<QWidget*>(doubleSpinBox_I)})
        hidden->hide();
    std::vector<Text> names;
    Fine_type::force_fields(names);
    // The names go in after "Unknown", so a listed force field has index 1 or higher.
    for (const Text& name : names)
        comboBox_FF->addItem(name.to_QString());
    // textActivated is sent for a choice made by the user and not for setCurrentIndex, so showing
    // another model's force field in renew does not set one.
    connect(comboBox_FF, &QComboBox::textActivated, this, &Panel_force_field::set_FF);
    connect(doubleSpinBox_eps, &QDoubleSpinBox::valueChanged, this, &Panel_force_field::set_dielectric_permittivity);
    connect(doubleSpinBox_14_Electrostatic, &QDoubleSpinBox::valueChanged, this,
            &Panel_force_field::set_14_Electrostatic);
    connect(doubleSpinBox_14_VdW, &QDoubleSpinBox::valueChanged, this, &Panel_force_field::set_14_VdW);
    // Rm is not connected directly like the other numbers, because a value has to pass
    // cutoff_problem before set_Rm stores it. The three functions look up the model when they are
    // called, so they follow a change of the current model.
    check_field(
        *doubleSpinBox_Rm, *message_Rm, [](double Rm) { return cutoff_problem(current_model(), Rm); },
        [this](double Rm) { set_Rm(Rm); }, [this] { return force_field().Rm; });
    connect(checkBox_Rm_to_0, &QCheckBox::toggled, this, &Panel_force_field::set_Rm_to_0);
    connect(doubleSpinBox_I, &QDoubleSpinBox::valueChanged, this, &Panel_force_field::set_I);
    checkBox_Rm_to_0->hide();
    // This comes last because renew searches comboBox_FF for the name; before the list was filled
    // every force field would show as unknown.
    renew(Model_event::structure_changed);
}

// Use the reference at once and do not store it: the next call may belong to another model.
Force_field& Panel_force_field::force_field() { return current_model().kit().force_field(); }

// The argument is not used. renew reads current_model(), which therefore has to be the new model
// already when this is called.
void Panel_force_field::renew_current_model(Model&) { renew(Model_event::structure_changed); }

void Panel_force_field::renew(Model_event::Hint)
{
    Force_field& ff = force_field();
    // setValue rounds to the decimals of a field and clamps to its range. Without the blockers
    // valueChanged would send that altered number to the slots, and merely showing a model would
    // change its force field.
    const QSignalBlocker eps(doubleSpinBox_eps), electrostatic(doubleSpinBox_14_Electrostatic),
        vdw(doubleSpinBox_14_VdW), rm(doubleSpinBox_Rm), i(doubleSpinBox_I), choice(comboBox_FF);
    // findText gives -1 for a name that is not listed, and max(0, -1) = 0 then picks "Unknown".
    const int index = std::max(0, comboBox_FF->findText(ff.name.to_QString()));
    comboBox_FF->setCurrentIndex(index);
    // An unlisted force field still shows its own name here, below "Unknown". For a listed one the
    // combo box already shows the name, so the label is emptied.
    label_Name->setText(index == 0 ? ff.name.to_QString() : QString());
    doubleSpinBox_eps->setValue(ff.dielectric);
    doubleSpinBox_14_Electrostatic->setValue(ff.scale_14_electrostatic);
    doubleSpinBox_14_VdW->setValue(ff.scale_14_Van_der_Waals);
    label_sigma->setText("Sigma   is " + ff.sigma_rule.to_QString());
    label_epsilon->setText("Epsilon is " + ff.epsilon_rule.to_QString());
    doubleSpinBox_Rm->setValue(ff.Rm);
    // This box is not among the blocked ones: a change calls set_Rm_to_0, which stores the value
    // just read from the same force field.
    checkBox_Rm_to_0->setChecked(ff.Rm_to_0);
    doubleSpinBox_I->setValue(ff.I);
}

void Panel_force_field::set_FF(const QString& name) { current_model().kit().set_force_field(Text(name)); }
void Panel_force_field::set_dielectric_permittivity(double value) { force_field().dielectric = value; }
void Panel_force_field::set_14_Electrostatic(double value) { force_field().scale_14_electrostatic = value; }
void Panel_force_field::set_14_VdW(double value) { force_field().scale_14_Van_der_Waals = value; }
// The slot stores any value without a test. The check against the model sits in front of the
// field, so another caller has to ask cutoff_problem itself.
void Panel_force_field::set_Rm(double value) { force_field().Rm = value; }
void Panel_force_field::set_Rm_to_0(bool on) { force_field().Rm_to_0 = on; }
void Panel_force_field::set_I(double value) { force_field().I = value; }

} // namespace CX
