// The boundary-conditions panel.
#include "panels/panel_boundary_conditions.h"

#include "core/user.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "panels/form_tools.h"
#include "simulation/boundary_settings.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace CX
{

// Shows whether the current model has a periodic box, with its edge and density, and turns edits
// of them into changes of the model. The three slots hand an operation to change, which runs it,
// says a refusal or caution on the message line and then calls renew; renew reads the model back
// into the widgets. The model thus holds the state and the fields only display it, so an edit of
// the edge also refreshes the density.
void Ui_Panel_boundary_conditions::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_boundary_conditions");
    panel->setWindowTitle("Form");
    panel->resize(748, 94);
    // The bottom area shrinks to its panels' minimum: keep the row and its message in sight.
    panel->setMinimumHeight(80);
    auto* grid = named(new QGridLayout(panel), "gridLayout");
    // Expanding spacers fill row 0, row 3 and the outer columns, which keeps the frame at (1, 1)
    // and the message at (2, 1) centred.
    grid->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(32, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addItem(new QSpacerItem(31, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 17, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    frame = named(new QFrame(panel), "frame");
    auto* row = named(new QHBoxLayout(frame), "horizontalLayout_2");
    row->setContentsMargins(-1, 0, -1, 0);
    comboBox = named(new QComboBox(frame), "comboBox");
    // renew and set_boundary_conditions compare with or select these texts, so a change of wording
    // has to be made there too.
    comboBox->addItems({"Vacuum", "Periodic box"});
    row->addWidget(comboBox);
    row->addSpacing(18);
    frame_Box = named(new QFrame(frame), "frame_Box");
    auto* box_row = named(new QHBoxLayout(frame_Box), "horizontalLayout");
    box_row->setContentsMargins(-1, 0, -1, 0);
    // Named before set_up, which returns a plain QDoubleSpinBox pointer; the constructor needs
    // this field as a Number_field.
    doubleSpinBox_Box_x = named(new Number_field(frame_Box), "doubleSpinBox_Box_x");
    set_up(doubleSpinBox_Box_x, 6, 0, 999999);
    doubleSpinBox_Box_x->setToolTip("Edge of the cubic box; Return takes it");
    doubleSpinBox_Box_y = named(set_up(new Number_field(frame_Box), 2, 0, 999999), "doubleSpinBox_Box_y");
    doubleSpinBox_Box_z = named(set_up(new Number_field(frame_Box), 2, 0, 999999), "doubleSpinBox_Box_z");
    label_2 = named(new QLabel("Å", frame_Box), "label_2");
    label_3 = named(new QLabel("Density", frame_Box), "label_3");
    doubleSpinBox_Density = named(new Number_field(frame_Box), "doubleSpinBox_Density");
    set_up(doubleSpinBox_Density, 6, 0, 999999, 0.1);
    doubleSpinBox_Density->setToolTip("Scale the box so that the model fills it at this density; Return takes it");
    label_4 = named(new QLabel("g/cm<sup>3</sup>", frame_Box), "label_4");
    for (QWidget* w : {static_cast<QWidget*>(doubleSpinBox_Box_x), static_cast<QWidget*>(doubleSpinBox_Box_y),
                       static_cast<QWidget*>(doubleSpinBox_Box_z), static_cast<QWidget*>(label_2)})
        box_row->addWidget(w);
    box_row->addSpacing(40);
    for (QWidget* w :
         {static_cast<QWidget*>(label_3), static_cast<QWidget*>(doubleSpinBox_Density), static_cast<QWidget*>(label_4)})
        box_row->addWidget(w);
    row->addWidget(frame_Box);
    grid->addWidget(frame, 1, 1);
    message_Box = named(new Field_message(panel), "message_Box");
    grid->addWidget(message_Box, 2, 1);
}

Panel_boundary_conditions::Panel_boundary_conditions() : Panel("Boundary", "bottom")
{
    setupUi(this);
    // The message line stays hidden, because its own constructor hid it explicitly and show_form
    // passes over such widgets.
    show_form(this);
    frame_Box->hide();
    // Hidden on their own account, y and z stay out of sight when renew shows frame_Box; the one
    // edge in x describes the cube.
    doubleSpinBox_Box_y->hide();
    doubleSpinBox_Box_z->hide();
    // editingFinished comes on Return or loss of focus, so the model's box is not changed at every
    // digit typed.
    connect(doubleSpinBox_Box_x, &QDoubleSpinBox::editingFinished, this, &Panel_boundary_conditions::set_box_x);
    connect(doubleSpinBox_Density, &QDoubleSpinBox::editingFinished, this, &Panel_boundary_conditions::set_density);
    connect(comboBox, &QComboBox::currentTextChanged, this, &Panel_boundary_conditions::set_boundary_conditions);
    for (Number_field* box : {doubleSpinBox_Box_x, doubleSpinBox_Density}) {
        box->set_message_line(message_Box);
        // An edge or a density of 0 makes no box.
        box->set_above_minimum(true);
    }
    renew();
}

void Panel_boundary_conditions::activate(bool on)
{
    if (on)
        renew();
}

void Panel_boundary_conditions::renew_current_model(Model&) { renew(); }

void Panel_boundary_conditions::renew(Model_event::Hint) { renew(); }

void Panel_boundary_conditions::renew()
{
    Model& model = current_model();
    const bool box = model.kit().boundary_conditions().is_box();
    comboBox->setCurrentText(box ? "Periodic box" : "Vacuum");
    frame_Box->setVisible(box);
    // In vacuum there is no box to read; the hidden fields keep their last numbers.
    if (!box)
        return;
    // setValue sends valueChanged, and numbers copied from the model must not pass for edits.
    const QSignalBlocker x(doubleSpinBox_Box_x), density(doubleSpinBox_Density);
    doubleSpinBox_Box_x->setValue(model.kit().boundary_conditions().box().a_length());
    doubleSpinBox_Density->setValue(Density(model).value());
}

void Panel_boundary_conditions::change(const std::function<void(Model&)>& operation)
{
    try {
        Model& model = current_model();
        operation(model);
        // The box is taken; a cut-off it no longer allows, or a density no liquid or solid has,
        // is said, not undone.
        const Text cutoff = force_field_cutoff_problem(model);
        // A cut-off problem takes precedence over the density caution; when both are empty the
        // line is cleared and hides.
        message_Box->say(cutoff.size() > 0 ? cutoff : box_density_caution(model));
    } catch (const Text& refusal) {
        message_Box->say(refusal);
    }
    // Runs after success and after refusal alike: a refused number gives way to the model's own,
    // and an edge doubled from 15 to 30 shows an eighth of the density.
    run_for_user([this] { renew(); });
}

void Panel_boundary_conditions::set_boundary_conditions(const QString&)
{
    const bool box = comboBox->currentText() == "Periodic box";
    change([box](Model& model) { model.kit().boundary_conditions().set_type(box ? "Box" : "Vacuum"); });
}

void Panel_boundary_conditions::set_box_x()
{
    // Read before change runs, since renew rewrites the field.
    const double edge = doubleSpinBox_Box_x->value();
    change([edge](Model& model) { set_box_edge(model, edge); });
}

void Panel_boundary_conditions::set_density()
{
    const double density = doubleSpinBox_Density->value();
    change([density](Model& model) { set_box_density(model, density); });
}

} // namespace CX
