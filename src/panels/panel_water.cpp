// The water panel.
#include "panels/panel_water.h"

#include "core/user.h"
#include "interactions/conventional_interactions.h"
#include "interactions/flexible_water.h"
#include "panels/form_tools.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// The parent owns the box and deletes it. The range and the number of decimals are fixed here,
// before any value is put in.
Number_field* parameter_box(QWidget* parent, const char* name, int decimals, double low, double high)
{
    auto* box = named(new Number_field(parent), name);
    set_up(box, decimals, low, high);
    return box;
}

QFrame* raised_frame(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Puts the given text below the line after an R, so "eqvOH" reads as R with the subscript eqvOH.
// QLabel recognizes the tags and shows the string as rich text.
QString subscript_label(const char* subscript)
{
    return QString("R<sub><span style=\"font-family:monospace; font-size:10pt\">%1</span></sub>").arg(subscript);
}

} // namespace

// Creates every control first and places them in the layout afterwards, so the order of the layout
// calls decides what stands above what. It must run before anything uses the member pointers.
void Ui_Panel_Water::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_Water");
    panel->setWindowTitle("Form");
    panel->resize(152, 727);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    auto* layout = named(new QVBoxLayout(panel), "verticalLayout");
    layout->addSpacing(38);
    label_FlexibleSPC = named(new QLabel("Flexible SPC water", panel), "label_FlexibleSPC");
    comboBox = named(new QComboBox(panel), "comboBox");
    // The entries are the engine's own model names, and choose() hands the selected one back to
    // the engine unchanged.
    for (const Text& name : flexible_water_models())
        comboBox->addItem(name.to_QString());
    label = named(new QLabel(panel), "label");
    label->setWordWrap(true);
    // With this set, QLabel opens a clicked link itself; otherwise it would only send a signal.
    label->setOpenExternalLinks(true);
    label->setText("<span style=\"font-size:8pt\">K. Toukan, A. Rahman, <a "
                   "href=\"https://doi.org/10.1103/PhysRevB.31.2643\">Physical Review B</a>, 1985, <b>31</b>, "
                   "2643-2648</span>");
    label_3 = named(new QLabel(panel), "label_3");
    label_3->setWordWrap(true);
    // The five constants of this formula are the boxes of the frame below. With all three Δr at 0
    // the exponentials are 1 and every term vanishes, so the energy is measured from the
    // equilibrium geometry.
    label_3->setText("<span style=\"font-family:serif; font-size:10pt\">V<sub>bond</sub> = ½ a [(1 − "
                     "e<sup>−ρ Δr<sub>1</sub></sup>)<sup>2</sup> + (1 − e<sup>−ρ Δr<sub>2</sub></sup>)<sup>2</sup>] "
                     "+ ½ b (Δr<sub>3</sub>)<sup>2</sup> + c (Δr<sub>1</sub> + Δr<sub>2</sub>) Δr<sub>3</sub> + d "
                     "Δr<sub>1</sub> Δr<sub>2</sub></span>");
    frame_2 = raised_frame(panel, "frame_2");
    auto* constants = named(new QGridLayout(frame_2), "gridLayout_2");
    doubleSpinBox_rho = parameter_box(frame_2, "doubleSpinBox_rho", 6, 0, 99.99);
    // At ρ = 0 both exponentials would be 1 for any bond length and the a term would vanish, so
    // the lower end of this range is a special case that the other boxes do not have.
    doubleSpinBox_rho->set_above_minimum(true);
    doubleSpinBox_a = parameter_box(frame_2, "doubleSpinBox_a", 4, 0, 999999);
    doubleSpinBox_b = parameter_box(frame_2, "doubleSpinBox_b", 4, 0, 999999);
    // c is the one constant whose range reaches below zero, as its cross term may take either
    // sign.
    doubleSpinBox_c = parameter_box(frame_2, "doubleSpinBox_c", 4, -999999, 999999);
    doubleSpinBox_d = parameter_box(frame_2, "doubleSpinBox_d", 4, 0, 999999);
    const std::pair<const char*, Number_field*> constant_rows[] = {{"ρ", doubleSpinBox_rho},
                                                                   {"a", doubleSpinBox_a},
                                                                   {"b", doubleSpinBox_b},
                                                                   {"c", doubleSpinBox_c},
                                                                   {"d", doubleSpinBox_d}};
    int row = 0;
    // The label uses the row number and the box then raises it, so both land in the same row and
    // the next pair goes one lower.
    for (const auto& [text, box] : constant_rows) {
        constants->addWidget(new QLabel(QString::fromUtf8(text), frame_2), row, 0);
        constants->addWidget(box, row++, 1);
    }
    frame = raised_frame(panel, "frame");
    auto* lengths = named(new QGridLayout(frame), "gridLayout");
    doubleSpinBox_ReqvOH = parameter_box(frame, "doubleSpinBox_ReqvOH", 4, 0, 99.99);
    doubleSpinBox_ReqvHH = parameter_box(frame, "doubleSpinBox_ReqvHH", 4, 0, 99.99);
    doubleSpinBox_RlimOH = parameter_box(frame, "doubleSpinBox_RlimOH", 4, 0, 99.99);
    const std::pair<const char*, Number_field*> length_rows[] = {
        {"eqvOH", doubleSpinBox_ReqvOH}, {"eqvHH", doubleSpinBox_ReqvHH}, {"limOH", doubleSpinBox_RlimOH}};
    // The lengths have a grid of their own, so the count starts again at 0.
    row = 0;
    for (const auto& [subscript, box] : length_rows) {
        lengths->addWidget(new QLabel(subscript_label(subscript), frame), row, 0);
        box->setToolTip("Å");
        lengths->addWidget(box, row++, 1);
    }
    // The message has to exist before the constructor calls check_box(), which passes it on by
    // reference for every field.
    message = named(new Field_message(panel), "message");
    layout->addSpacing(40);
    layout->addWidget(label_FlexibleSPC);
    layout->addWidget(comboBox);
    layout->addSpacing(8);
    layout->addWidget(label);
    layout->addSpacing(8);
    layout->addWidget(label_3);
    layout->addSpacing(8);
    layout->addWidget(frame_2);
    layout->addSpacing(8);
    layout->addWidget(frame);
    layout->addWidget(message);
    layout->addSpacing(8);
    // The stretch takes up spare height, which keeps the controls together at the top of a tall
    // panel.
    layout->addStretch();
}

// The order matters: setupUi() creates the controls, the connections need them, and renew() comes
// last to fill the boxes from the current model.
Panel_Water::Panel_Water() : Panel("fSPC", "right")
{
    setupUi(this);
    show_form(this);
    // textActivated is sent only when the user picks an entry, so filling the list applies
    // nothing. Picking the entry already shown sends it too, which applies that model's constants
    // again.
    connect(comboBox, &QComboBox::textActivated, this, &Panel_Water::choose);
    check_box(doubleSpinBox_rho, &Flexible_water_parameters::rho);
    check_box(doubleSpinBox_a, &Flexible_water_parameters::a);
    check_box(doubleSpinBox_b, &Flexible_water_parameters::b);
    check_box(doubleSpinBox_c, &Flexible_water_parameters::c);
    check_box(doubleSpinBox_d, &Flexible_water_parameters::d);
    check_box(doubleSpinBox_ReqvOH, &Flexible_water_parameters::ReqvOH);
    check_box(doubleSpinBox_ReqvHH, &Flexible_water_parameters::ReqvHH);
    check_box(doubleSpinBox_RlimOH, &Flexible_water_parameters::RlimOH);
    renew();
}

// A value that makes no potential is named beside the fields and the box shows the model's again.
void Panel_Water::check_box(Number_field* box, double Flexible_water_parameters::*field)
{
    // Hands over three steps: test a typed value, store it, and read back the model's value. The
    // lambdas run long after this function returns, so they capture the member pointer by value,
    // and they look up the current model anew each time.
    check_field(
        *box, *message,
        [field](double value) {
            // The new value is tried in a copy of the full parameter set, because whether it makes
            // a potential can depend on the others. The model is untouched at this point.
            Flexible_water_parameters p = flexible_water_parameters(water_interaction(current_model()));
            p.*field = value;
            return flexible_water_problem(p);
        },
        [this, field](double value) { change(field, value); },
        [field] { return flexible_water_parameters(water_interaction(current_model())).*field; });
}

// Reads the whole set, replaces one member and writes the set back, so the other seven parameters
// keep their values.
void Panel_Water::change(double Flexible_water_parameters::*field, double value)
{
    Conventional_interactions& interaction = water_interaction(current_model());
    Flexible_water_parameters p = flexible_water_parameters(interaction);
    p.*field = value;
    set_flexible_water_parameters(interaction, p);
}

void Panel_Water::choose(const QString& name)
{
    run_for_user([&] {
        // A refusal is caught here, inside run_for_user(), so that it appears beside the fields.
        // An earlier message is cleared only once the new model has been applied.
        try {
            apply_flexible_water_model(current_model(), Text(name));
            message->clear_message();
        } catch (const Text& refusal) {
            message->say(refusal);
        }
        // Runs after success and refusal alike, so the boxes show what the model really holds.
        renew();
    });
}

// This and the seven setters below store one value through change() and do not call
// flexible_water_problem() first, as the boxes do in check_box().
void Panel_Water::set_rho(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::rho, value); });
}
void Panel_Water::set_a(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::a, value); });
}
void Panel_Water::set_b(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::b, value); });
}
void Panel_Water::set_c(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::c, value); });
}
void Panel_Water::set_d(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::d, value); });
}

void Panel_Water::set_ReqvOH(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::ReqvOH, value); });
}

void Panel_Water::set_ReqvHH(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::ReqvHH, value); });
}

void Panel_Water::set_RlimOH(double value)
{
    run_for_user([&] { change(&Flexible_water_parameters::RlimOH, value); });
}

// The argument is not needed, since renew() looks up the current model itself.
void Panel_Water::renew_current_model(Model&) { renew(); }

// The hint is ignored: any model event refreshes all the boxes.
void Panel_Water::renew(Model_event::Hint) { renew(); }

void Panel_Water::renew()
{
    Number_field* boxes[] = {doubleSpinBox_rho, doubleSpinBox_a,      doubleSpinBox_b,      doubleSpinBox_c,
                             doubleSpinBox_d,   doubleSpinBox_ReqvOH, doubleSpinBox_ReqvHH, doubleSpinBox_RlimOH};
    // A model whose interaction set holds no water model shows disabled fields.
    Conventional_interactions* interaction = nullptr;
    // water_interaction() returns a reference and reports a missing water model by throwing a
    // Text. The pointer then stays null, which is the normal case of a model without water and not
    // an error to show.
    try {
        interaction = &water_interaction(current_model());
    } catch (const Text&) {
    }
    const bool has_water = interaction != nullptr;
    if (has_water) {
        const Flexible_water_parameters p = flexible_water_parameters(*interaction);
        // The values stand in the same order as the boxes above and are matched by index: number 5
        // is ReqvOH in both. A new parameter has to go into both lists at the same place, and the
        // loop count of 8 has to grow with them.
        const double values[] = {p.rho, p.a, p.b, p.c, p.d, p.ReqvOH, p.ReqvHH, p.RlimOH};
        for (int i = 0; i < 8; ++i) {
            // Signals are held back while the box is filled, so that showing a value is not taken
            // for an edit and written back to the model, rounded to the decimals of the box. The
            // blocker ends with each pass.
            const QSignalBlocker blocker(boxes[i]);
            boxes[i]->setValue(values[i]);
        }
    }
    // Done in both cases, so boxes disabled for one model come back for the next. Without water
    // they keep the values last shown, greyed out.
    for (Number_field* box : boxes)
        box->setEnabled(has_water);
}

} // namespace CX
