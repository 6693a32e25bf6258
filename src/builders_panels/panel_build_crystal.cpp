/*
 * Edits the crystal cell of the current model: its lattice, given as parameters or as vectors, its
 * periodic box option and the number of cell copies. The values live in the model's
 * Crystal_builder. A finished edit is read from the fields, checked or constrained, and passed to
 * the builder, and update_panel writes the builder's values back into the fields. Model events
 * come in through renew and take the same way back. Because filling the fields could itself look
 * like an edit, update_panel blocks their signals and refuses to be entered twice, while
 * copies_pending holds back structure events during a change of the copy counts.
 */
#include "builders_panels/panel_build_crystal.h"

#include "builders_panels/form.h"
#include "core/tolerances.h"
#include "core/user.h"
#include "model/crystal_builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/selection.h"
#include "model/vector_3d.h"
#include "shell/number_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

using form::make;

namespace
{

// A grid of labels and fields: each cell a name and, for a field, its label text or nothing.
QGroupBox* grid_box(QWidget* parent, const char* name, const QString& title)
{
    QGroupBox* box = make<QGroupBox>(parent, name);
    box->setTitle(title);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(9, 9, 9, 9);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    return box;
}

// The box must come from grid_box, because its layout is cast to QGridLayout without a check;
// label_in relies on the same.
QLineEdit* field_in(QGroupBox* box, const char* name, int row, int column, const Typed_number_range& range)
{
    QLineEdit* field = new Number_line(box, range);
    field->setObjectName(name);
    static_cast<QGridLayout*>(box->layout())->addWidget(field, row, column);
    return field;
}

void label_in(QGroupBox* box, const char* name, const QString& text, int row, int column)
{
    QLabel* label = make<QLabel>(box, name, text);
    label->setAlignment(Qt::AlignCenter);
    static_cast<QGridLayout*>(box->layout())->addWidget(label, row, column);
}

// Six significant digits with trailing zeros dropped: 12.3456789 becomes "12.3457" and 90 becomes
// "90".
QString number(double value) { return QString::number(value, 'g', 6); }

} // namespace

void Ui_Panel_build_crystal::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_build_crystal", 241, 848);
    vboxLayout = new QVBoxLayout(panel);
    vboxLayout->setObjectName("vboxLayout");
    form::add_spacer(vboxLayout, 20, 20, false);
    pushButton_From_Fractional_to_Cartesian =
        make<QPushButton>(panel, "pushButton_From_Fractional_to_Cartesian", "From Fractional to Cartesian");
    vboxLayout->addWidget(pushButton_From_Fractional_to_Cartesian);
    form::add_spacer(vboxLayout, 20, 19, false);
    checkBox_Use_PBC = make<QCheckBox>(panel, "checkBox_Use_PBC", "Crystal cell = Periodic box");
    checkBox_Use_PBC->setChecked(true);
    vboxLayout->addWidget(checkBox_Use_PBC);

    textLabel_Crystal_system = make<QLabel>(nullptr, "textLabel_Crystal_system", "Crystal system");
    comboBox_Crystal_system = make<QComboBox>(nullptr, "comboBox_Crystal_system");
    // The item index is the system number itself, which lets currentIndex() be passed straight to
    // Crystal_system. Filling the list selects the first item, but nothing is connected yet, so no
    // lattice is set by it.
    for (int system = 0; system < Crystal_system::count; ++system)
        comboBox_Crystal_system->addItem(Crystal_system::name(system));
    frame_Lattice = form::frame_of(panel, "frame_Lattice", {}, QFrame::Sunken, false);
    auto* system_row = new QHBoxLayout;
    system_row->addWidget(textLabel_Crystal_system);
    system_row->addWidget(comboBox_Crystal_system);
    auto* lattice_layout = static_cast<QVBoxLayout*>(frame_Lattice->layout());
    lattice_layout->addLayout(system_row);

    groupBox = grid_box(frame_Lattice, "groupBox", "Lattice parameters");
    const char* parameter_labels[][2] = {{"textLabel5", "a"},        {"textLabel_mod_b", "b"},
                                         {"textLabel", "c"},         {"textLabel5_2", "  alpha"},
                                         {"textLabel6_2", "  beta"}, {"textLabel7_2", "  gamma"}};
    // Lengths take the left label column and angles the right one, beside their fields in columns
    // 1 and 3. For example, i = 5 (gamma) gives row 2, column 2.
    for (int i = 0; i < 6; ++i)
        label_in(groupBox, parameter_labels[i][0], parameter_labels[i][1], i % 3, i < 3 ? 0 : 2);
    const Typed_number_range length{0, 1000, false, "Å"}, angle{-180, 180, false, "°"};
    lineEdit_mod_a = field_in(groupBox, "lineEdit_mod_a", 0, 1, length);
    lineEdit_mod_b = field_in(groupBox, "lineEdit_mod_b", 1, 1, length);
    lineEdit_mod_c = field_in(groupBox, "lineEdit_mod_c", 2, 1, length);
    lineEdit_alpha = field_in(groupBox, "lineEdit_alpha", 0, 3, angle);
    lineEdit_beta = field_in(groupBox, "lineEdit_beta", 1, 3, angle);
    lineEdit_gamma = field_in(groupBox, "lineEdit_gamma", 2, 3, angle);
    lattice_layout->addWidget(groupBox);

    groupBox_Lattice_vectors = grid_box(frame_Lattice, "groupBox_Lattice_vectors", "Lattice vectors");
    const char* vector_labels[][2] = {{"textLabel5_3", "a"}, {"textLabel6_3", "b"}, {"textLabel7_3", "c"}};
    for (int i = 0; i < 3; ++i)
        label_in(groupBox_Lattice_vectors, vector_labels[i][0], vector_labels[i][1], i, 0);
    const char* axis_labels[][2] = {{"textLabel2_3", "x"}, {"textLabel3_3", "y"}, {"textLabel4_3", "z"}};
    for (int i = 0; i < 3; ++i)
        label_in(groupBox_Lattice_vectors, axis_labels[i][0], axis_labels[i][1], 3, i + 1);
    // Addresses of the members, so that the loop below can assign them. The order must match
    // vector_names, or a member would carry another field's object name and grid cell.
    QLineEdit** vectors[] = {&lineEdit_ax, &lineEdit_ay, &lineEdit_az, &lineEdit_bx, &lineEdit_by,
                             &lineEdit_bz, &lineEdit_cx, &lineEdit_cy, &lineEdit_cz};
    const char* vector_names[] = {"lineEdit_ax", "lineEdit_ay", "lineEdit_az", "lineEdit_bx", "lineEdit_by",
                                  "lineEdit_bz", "lineEdit_cx", "lineEdit_cy", "lineEdit_cz"};
    // One row for each vector and one column for each component, with column 0 left for the
    // labels: i = 5 (bz) lands in row 1, column 3, above the "z" label in row 3.
    for (int i = 0; i < 9; ++i)
        *vectors[i] = field_in(groupBox_Lattice_vectors, vector_names[i], i / 3, i % 3 + 1, {-1000, 1000, false, "Å"});
    for (QLineEdit* field : {lineEdit_ax, lineEdit_ay, lineEdit_az})
        field->setMinimumWidth(55);
    lattice_layout->addWidget(groupBox_Lattice_vectors);
    vboxLayout->addWidget(frame_Lattice);
    form::add_spacer(vboxLayout, 20, 20, false);

    frame = form::frame_of(panel, "frame", {}, QFrame::Sunken, false);
    groupBox_ = grid_box(frame, "groupBox_", "Cell copies");
    checkBox_same_abc = make<QCheckBox>(groupBox_, "checkBox_same_abc", "=");
    checkBox_same_abc->setChecked(true);
    static_cast<QGridLayout*>(groupBox_->layout())->addWidget(checkBox_same_abc, 0, 0);
    // The same limits of 1 and 100 are tested again in accept_number_of_copies and named in its
    // message, so the three places have to change together.
    const Typed_number_range copies{1, 100, true, ""};
    lineEdit_a_copies = field_in(groupBox_, "lineEdit_a_copies", 0, 1, copies);
    // Only a starting text; the constructor's refresh fills all three fields from the builder.
    lineEdit_a_copies->setText("1");
    lineEdit_b_copies = field_in(groupBox_, "lineEdit_b_copies", 0, 2, copies);
    lineEdit_c_copies = field_in(groupBox_, "lineEdit_c_copies", 0, 3, copies);
    label_in(groupBox_, "textLabel2", "a", 1, 1);
    label_in(groupBox_, "textLabel3", "b", 1, 2);
    label_in(groupBox_, "textLabel4", "c", 1, 3);
    pushButton_Apply = make<QPushButton>(groupBox_, "pushButton_Apply", "Apply");
    pushButton_Select = make<QPushButton>(groupBox_, "pushButton_Select", "Select");
    static_cast<QGridLayout*>(groupBox_->layout())->addWidget(pushButton_Apply, 2, 0, 1, 2);
    static_cast<QGridLayout*>(groupBox_->layout())->addWidget(pushButton_Select, 2, 2, 1, 2);
    frame->layout()->addWidget(groupBox_);
    vboxLayout->addWidget(frame);
    form::add_spacer(vboxLayout, 20, 19, false);
    checkBox_Elaborated = make<QCheckBox>(panel, "checkBox_Elaborated", "Full control");
    vboxLayout->addWidget(checkBox_Elaborated);
    form::add_spacer(vboxLayout, 20, 20, false);
    form::show_top_widgets(panel);
}

// The order a, b, c, alpha, beta, gamma is relied on in update_panel, lattice_in_fields and
// show_rule, where the position is also the index given to Crystal_system::is_free.
std::array<QLineEdit*, 6> Ui_Panel_build_crystal::parameter_fields() const
{
    return {lineEdit_mod_a, lineEdit_mod_b, lineEdit_mod_c, lineEdit_alpha, lineEdit_beta, lineEdit_gamma};
}

// Row by row, so component k of vector i is at 3 * i + k; by, for instance, is at 4. Both
// update_panel and accept_lattice_vectors count on this.
std::array<QLineEdit*, 9> Ui_Panel_build_crystal::vector_fields() const
{
    return {lineEdit_ax, lineEdit_ay, lineEdit_az, lineEdit_bx, lineEdit_by,
            lineEdit_bz, lineEdit_cx, lineEdit_cy, lineEdit_cz};
}

std::array<QLineEdit*, 3> Ui_Panel_build_crystal::copy_fields() const
{
    return {lineEdit_a_copies, lineEdit_b_copies, lineEdit_c_copies};
}

// Connects the fields by group, so that an edit in any field of a group reads the whole group
// again. The first filling comes last, when the widgets are complete.
Panel_build_crystal::Panel_build_crystal() : Panel("Crystal", "right")
{
    setupUi(this);
    // The button is hidden because accept_number_of_copies already selects the copies after a
    // change of the counts.
    pushButton_Select->hide();
    for (QLineEdit* field : parameter_fields())
        connect(field, &QLineEdit::editingFinished, this, &Panel_build_crystal::accept_lattice_paramiters);
    for (QLineEdit* field : vector_fields())
        connect(field, &QLineEdit::editingFinished, this, &Panel_build_crystal::accept_lattice_vectors);
    for (QLineEdit* field : copy_fields())
        connect(field, &QLineEdit::editingFinished, this, &Panel_build_crystal::accept_number_of_copies);
    connect(comboBox_Crystal_system, &QComboBox::currentIndexChanged, this, &Panel_build_crystal::set_crystal_system);
    connect(checkBox_same_abc, &QCheckBox::stateChanged, this, &Panel_build_crystal::update_panel);
    connect(checkBox_Elaborated, &QCheckBox::stateChanged, this, &Panel_build_crystal::set_full_control);
    connect(pushButton_From_Fractional_to_Cartesian, &QPushButton::clicked, this,
            &Panel_build_crystal::from_fractional_to_cartesian);
    connect(checkBox_Use_PBC, &QCheckBox::stateChanged, this, &Panel_build_crystal::set_use_PBC);
    connect(pushButton_Apply, &QPushButton::clicked, this, &Panel_build_crystal::apply);
    connect(pushButton_Select, &QPushButton::clicked, this, &Panel_build_crystal::select);
    renew_current_model(current_model());
}

// Looked up anew on each call, so the panel follows the current model; a reference kept across a
// change of model would point to the earlier one's builder.
Crystal_builder& Panel_build_crystal::builder() { return current_model().kit().crystal_builder(); }

// The current model is read again at every showing, so the fields do not depend on events received
// while the panel was hidden.
void Panel_build_crystal::showEvent(QShowEvent* event)
{
    Panel::showEvent(event);
    renew_current_model(current_model());
}

// The argument is not used: the values come from the current model through builder().
void Panel_build_crystal::renew_current_model(Model&)
{
    setEnabled(true);
    Crystal_builder& cell = builder();
    const Lattice lattice{cell.mod_a(), cell.mod_b(), cell.mod_c(), cell.alpha(), cell.beta(), cell.gamma()};
    // The system the cell already meets, so that showing it changes nothing.
    const QSignalBlocker blocker(comboBox_Crystal_system);
    // The fields still hold the previous values here, as update_panel runs only afterwards. With
    // signals on, set_crystal_system would read those and write them into this model's builder.
    comboBox_Crystal_system->setCurrentIndex(Crystal_system::of(lattice));
    update_panel();
}

// Refreshes the fields on changes of position or structure and ignores other hints. While
// copies_pending is set, structure changes are skipped too, since accept_number_of_copies does its
// own refresh once the new counts are stored.
void Panel_build_crystal::renew(Model_event::Hint hint)
{
    // Called from the model's events too: a failure is reported, never thrown into the change.
    if (hint == Model_event::positions_changed || (hint == Model_event::structure_changed && !copies_pending))
        run_for_user([this] { update_panel(); });
}

void Panel_build_crystal::renew() { renew(Model_event::structure_changed); }

// Copies the builder's state into the widgets and never writes to the builder. The result depends
// on the builder, the chosen crystal system and the two check boxes that show_rule and the
// visibility lines read.
void Panel_build_crystal::update_panel()
{
    // Static, so the guard is shared by all calls: one that arrives while the fields are being
    // filled returns at once.
    static bool updating = false;
    if (updating)
        return;
    updating = true;
    // The blockers live until the function returns, so signals stay off during the whole filling
    // and come back by themselves. The "Use PBC" box needs one because setChecked would otherwise
    // call set_use_PBC and write to the builder.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* field : std::initializer_list<QObject*>{checkBox_Use_PBC})
        blockers.push_back(std::make_unique<QSignalBlocker>(field));
    for (QLineEdit* field : parameter_fields())
        blockers.push_back(std::make_unique<QSignalBlocker>(field));
    for (QLineEdit* field : vector_fields())
        blockers.push_back(std::make_unique<QSignalBlocker>(field));
    for (QLineEdit* field : copy_fields())
        blockers.push_back(std::make_unique<QSignalBlocker>(field));

    Crystal_builder& cell = builder();
    checkBox_Use_PBC->setChecked(cell.use_PBC());
    const double parameters[] = {cell.mod_a(), cell.mod_b(), cell.mod_c(), cell.alpha(), cell.beta(), cell.gamma()};
    for (int i = 0; i < 6; ++i)
        parameter_fields()[i]->setText(number(parameters[i]));
    const Vector_3D* vectors[] = {&cell.a(), &cell.b(), &cell.c()};
    for (int i = 0; i < 3; ++i) {
        const double components[] = {vectors[i]->x(), vectors[i]->y(), vectors[i]->z()};
        // Components no larger in size than the tolerance are shown as a plain 0, which keeps
        // rounding residue such as 6.12e-16 out of the fields.
        for (int k = 0; k < 3; ++k)
            vector_fields()[3 * i + k]->setText(std::abs(components[k]) > sqrt_tolerance_double ? number(components[k])
                                                                                                : QString("0"));
    }
    const int copies[] = {cell.a_copies(), cell.b_copies(), cell.c_copies()};
    for (int i = 0; i < 3; ++i)
        copy_fields()[i]->setText(QString::number(copies[i]));
    pushButton_From_Fractional_to_Cartesian->setVisible(checkBox_Elaborated->isChecked());
    groupBox_Lattice_vectors->setVisible(checkBox_Elaborated->isChecked());
    show_rule();
    updating = false;
}

// Enables only what the user may set. The loop starts at 1, so a stays editable in every system;
// b, c and the angles depend on is_free. The copy fields for b and c are locked while "=" is
// checked, as accept_number_of_copies then takes the count of a for all three.
void Panel_build_crystal::show_rule()
{
    const int system = comboBox_Crystal_system->currentIndex();
    for (int i = 1; i < 6; ++i)
        parameter_fields()[i]->setEnabled(Crystal_system::is_free(system, i));
    lineEdit_b_copies->setEnabled(!checkBox_same_abc->isChecked());
    lineEdit_c_copies->setEnabled(!checkBox_same_abc->isChecked());
}

// Text that is not a number, an empty field included, reads as 0. The values are not checked here;
// set_lattice passes them through mend_lattice.
Lattice Panel_build_crystal::lattice_in_fields() const
{
    double values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = parameter_fields()[i]->text().toDouble();
    return {values[0], values[1], values[2], values[3], values[4], values[5]};
}

// The common way of both parameter slots into the builder. The lattice is a copy, so the caller's
// values stay as they were, and a problem found by mend_lattice is reported before the builder is
// set.
void Panel_build_crystal::set_lattice(Lattice lattice)
{
    const Text problem = mend_lattice(lattice);
    if (!problem.is_blank())
        user().error(problem);
    builder().set_lattice(lattice.a, lattice.b, lattice.c, lattice.alpha, lattice.beta, lattice.gamma);
}

// Applies the newly chosen system to the parameters now in the fields. The refresh afterwards
// shows the constrained values and enables the fields that are free in that system.
void Panel_build_crystal::set_crystal_system()
{
    run_for_user([this] {
        set_lattice(Crystal_system::constrained(comboBox_Crystal_system->currentIndex(), lattice_in_fields()));
        update_panel();
    });
}

// Passes the typed values through the rules of the chosen system, so what the fields show
// afterwards may differ from what was typed.
void Panel_build_crystal::accept_lattice_paramiters()
{
    run_for_user([this] {
        set_lattice(Crystal_system::constrained(comboBox_Crystal_system->currentIndex(), lattice_in_fields()));
        update_panel();
    });
}

void Panel_build_crystal::accept_lattice_vectors()
{
    run_for_user([this] {
        double v[9];
        for (int i = 0; i < 9; ++i)
            v[i] = vector_fields()[i]->text().toDouble();
        // Needs ax, by and cz, the diagonal of the three vectors, to be clearly different from
        // zero; otherwise the builder keeps its lattice. With a = (5, 0, 0) and b = (0, 0, 7), by
        // is 0 and the edit is not passed on.
        if (std::abs(v[0]) < sqrt_tolerance_double || std::abs(v[4]) < sqrt_tolerance_double ||
            std::abs(v[8]) < sqrt_tolerance_double)
            return;
        builder().set_vectors(Vector_3D_impl(v[0], v[1], v[2]), Vector_3D_impl(v[3], v[4], v[5]),
                              Vector_3D_impl(v[6], v[7], v[8]));
    });
}

void Panel_build_crystal::accept_number_of_copies()
{
    // Set and cleared outside run_for_user, so that a rejected count does not leave structure
    // events switched off.
    copies_pending = true;
    run_for_user([this] {
        int counts[3];
        for (int i = 0; i < 3; ++i) {
            bool number = false;
            counts[i] = copy_fields()[i]->text().toInt(&number);
            // All three fields are tested, even when "=" is checked. Input such as "2.5" fails in
            // toInt and 101 fails the range test; the refresh restores the stored counts before
            // the message is raised.
            if (!number || counts[i] < 1 || counts[i] > 100) {
                update_panel();
                throw Text("The numbers of cells along a, b and c are whole numbers from 1 to 100.");
            }
        }
        // Must come before set_copies: fields reading 3, 1, 1 with "=" checked give 3, 3, 3.
        if (checkBox_same_abc->isChecked())
            counts[1] = counts[2] = counts[0];
        builder().set_copies(counts[0], counts[1], counts[2]);
        // Follows set_copies because it selects the atoms of the builder's copies, which depend on
        // the new counts.
        select();
        update_panel();
    });
    copies_pending = false;
}

void Panel_build_crystal::from_fractional_to_cartesian()
{
    run_for_user([this] { builder().from_fractional_to_cartesian(); });
}

void Panel_build_crystal::set_use_PBC(int state)
{
    run_for_user([this, state] {
        // Qt sends 0 for an unchecked box and 2 for a checked one, so the test is against zero and
        // not for 1.
        builder().set_use_PBC(state != 0);
        update_panel();
    });
}

// The state argument can be ignored, since update_panel reads the check box itself.
void Panel_build_crystal::set_full_control(int) { update_panel(); }

// Makes the builder apply its copies, then clears the selection that select() had put on them. The
// refresh comes last and shows what the builder holds after applying.
void Panel_build_crystal::apply()
{
    run_for_user([this] {
        builder().apply();
        current_model().kit().selection().clear();
        update_panel();
    });
}

// Replaces the selection with the atoms of the builder's copies. It is cleared first so that
// earlier choices do not mix in; when the group has no atoms, the selection ends up empty.
void Panel_build_crystal::select()
{
    run_for_user([this] {
        Selection& selection = current_model().kit().selection();
        selection.clear();
        Atom_group& copies = builder().copies();
        for (int i = 0; i < copies.atom_count(); ++i)
            selection.select(copies.atom(i), true);
    });
}

} // namespace CX
