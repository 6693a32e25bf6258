// The boundary-conditions panel on a box of water: it shows the box, switches between vacuum
// and the box, takes an edge and a density when editing finishes, and refuses an edge of 0 with
// a message beside the fields, the box unchanged. The force-field panel beside it: its cut-off
// reaches the energy, and one beyond half the box is refused; a box made too small for it is taken
// and said. A picture of each panel.
#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "interactions/composite_interaction.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "panels/panel_boundary_conditions.h"
#include "panels/panel_force_field.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <QFrame>
#include <cmath>

namespace CX
{

// Drives one model of 27 waters through both panels, setting widgets in code and reading the
// result from the model. The steps build on each other and cannot be reordered freely: the volume
// saved after the density edit is the yardstick for the refused edge and for the trip through
// vacuum. The force-field part leaves a cut-off of 4.25 behind, which the last box edit relies on
// to provoke its message. Each panel is checked for existence before use, since a missing one ends
// that part early.
class Panel_boundary_conditions_test : public Test
{
public:
    Panel_boundary_conditions_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Main_window_user_scope messages;
        Model& model = panel_test::show_water_window(window, 27);
        Box& box = model.kit().boundary_conditions().box();
        open_panel("Panel_boundary_conditions", "boundary conditions");
        Panel_boundary_conditions* panel = Dynamic_singleton<Panel_boundary_conditions>::existing();
        CX_CHECK(panel != nullptr);
        if (panel == nullptr)
            return;
        CX_CHECK(panel->comboBox->currentText() == "Periodic box" && panel->frame_Box->isVisibleTo(panel));
        CX_CHECK_EQUAL(panel->doubleSpinBox_Box_x->value(), box.a_length(), 1e-6);
        CX_CHECK_EQUAL(panel->doubleSpinBox_Density->value(), Density(model).value(), 1e-6);

        panel->doubleSpinBox_Box_x->setValue(30);
        // Setting a spin box in code emits no editingFinished, so the model still holds 27 × 29.91
        // = 807.57, an edge of about 9.31. The test has to emit the signal itself.
        CX_CHECK_EQUAL(box.volume(), 27 * 29.91, 1e-6); // nothing before editing finishes
        emit panel->doubleSpinBox_Box_x->editingFinished();
        // 30 × 30 × 30 = 27000: the one edge typed has resized the other two as well.
        CX_CHECK_EQUAL(box.volume(), 27000, 1e-6);
        panel->doubleSpinBox_Density->setValue(1);
        emit panel->doubleSpinBox_Density->editingFinished();
        CX_CHECK_EQUAL(Density(model).value(), 1, 1e-9);
        // Read only after the density edit has settled; both later comparisons need this value.
        const double volume = box.volume();
        panel->doubleSpinBox_Box_x->setValue(0);
        emit panel->doubleSpinBox_Box_x->editingFinished();
        CX_CHECK(panel->message_Box->isVisibleTo(panel) && panel->message_Box->text().contains("longer than 0"));
        CX_CHECK_EQUAL(box.volume(), volume, 1e-9);
        // The refused 0 must not linger in the field, which has to return to the edge the model
        // still has.
        CX_CHECK_EQUAL(panel->doubleSpinBox_Box_x->value(), box.a_length(), 1e-6);
        const Text unseen_panel_boundary_conditions = shell_test::unseen_parts(*panel, "Panel_boundary_conditions");
        CX_CHECK_MSG(unseen_panel_boundary_conditions, unseen_panel_boundary_conditions.size() == 0);
        end_sub_test();

        panel->comboBox->setCurrentText("Vacuum");
        CX_CHECK(!model.kit().boundary_conditions().is_box() && !panel->frame_Box->isVisibleTo(panel));
        panel->comboBox->setCurrentText("Periodic box");
        CX_CHECK(model.kit().boundary_conditions().is_box() && panel->frame_Box->isVisibleTo(panel));
        // The box keeps its size while the model is in vacuum, so switching back restores the same
        // volume.
        CX_CHECK_EQUAL(box.volume(), volume, 1e-9);
        end_sub_test();
        force_field(model);
        end_sub_test();
        // Half of 8 is 4, below the cut-off of 4.25 left by force_field. Unlike the edge of 0,
        // this one is taken and the message only warns.
        panel->doubleSpinBox_Box_x->setValue(8);
        emit panel->doubleSpinBox_Box_x->editingFinished();
        CX_CHECK_EQUAL(box.a_length(), 8, 1e-9);
        CX_CHECK_MSG(panel->message_Box->text().toUtf8().constData(),
                     panel->message_Box->isVisibleTo(panel) &&
                         panel->message_Box->text().contains("beyond half the periodic box (4 Å)"));
        end_sub_test();
        panel->close();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    // Must run while the model is in a periodic box, because the refusal it checks is measured
    // against half the box's edge.
    void force_field(Model& model)
    {
        // The force fields offered are those of the fine-type table, which the program reads at
        // start-up.
        const Own<Model> types(prototype<Model>().clone());
        CX_CHECK(types().load(force_field_folder() + "FineType.cxm", "auto detect"));
        open_panel("Panel_force_field", "force-field");
        Panel_force_field* panel = Dynamic_singleton<Panel_force_field>::existing();
        CX_CHECK(panel != nullptr);
        if (panel == nullptr)
            return;
        Force_field& ff = model.kit().force_field();
        CX_CHECK_MSG(panel->comboBox_FF->currentText().toLatin1().constData(),
                     Text(panel->comboBox_FF->currentText()) == ff.name && panel->label_Name->text().isEmpty());
        // No cut-off set reads "none"; one set reads as its number.
        CX_CHECK_EQUAL(panel->doubleSpinBox_Rm->value(), ff.Rm, 1e-3);
        CX_CHECK(ff.Rm == no_cutoff && panel->doubleSpinBox_Rm->text() == "none");
        const double half = 0.5 * model.kit().boundary_conditions().box().lx();
        // Both cut-offs tried below, 3.5 and 4.25, must fit within half the box; otherwise they
        // would be refused and the energy comparison would mean nothing.
        CX_CHECK(half > 4.25);
        // Here setValue alone is enough to reach the model, whereas the box's edge waits for
        // editingFinished.
        panel->doubleSpinBox_Rm->setValue(3.5);
        // The energy at 3.5 is the reference; the check after 4.25 is set needs a difference above
        // 1e-6 to show that the cut-off is really used.
        const double shorter = model.kit().interaction().potential();
        panel->doubleSpinBox_Rm->setValue(4.25);
        CX_CHECK_EQUAL(ff.Rm, 4.25, 1e-9);
        CX_CHECK(panel->doubleSpinBox_Rm->text() == "4.250");
        CX_CHECK(std::abs(model.kit().interaction().potential() - shorter) > 1e-6);
        panel->doubleSpinBox_Rm->setValue(half + 1);
        CX_CHECK(panel->message_Rm->isVisibleTo(panel) && panel->message_Rm->text().contains("half the periodic box"));
        // The refused half + 1 leaves the last accepted cut-off in force.
        CX_CHECK_EQUAL(ff.Rm, 4.25, 1e-9);
        // "none" typed sets none again, even in a box.
        panel->doubleSpinBox_Rm->setFocus();
        // The typed word has to replace the shown number, not be inserted into it.
        panel->doubleSpinBox_Rm->selectAll();
        QTest::keyClicks(panel->doubleSpinBox_Rm, "none");
        QTest::keyClick(panel->doubleSpinBox_Rm, Qt::Key_Return);
        CX_CHECK(ff.Rm == no_cutoff && panel->doubleSpinBox_Rm->message().size() == 0);
        CX_CHECK(panel->doubleSpinBox_Rm->text() == "none");
        // Puts the cut-off back after "none", because run() next shrinks the box to 8 and expects
        // 4.25 to be too long for it.
        panel->doubleSpinBox_Rm->setValue(4.25);
        panel->doubleSpinBox_eps->setValue(2);
        CX_CHECK(ff.dielectric == 2);
        const Text unseen_panel_force_field = shell_test::unseen_parts(*panel, "Panel_force_field");
        CX_CHECK_MSG(unseen_panel_force_field, unseen_panel_force_field.size() == 0);
        panel->close();
    }
};

static Panel_boundary_conditions_test panel_boundary_conditions_test;

} // namespace CX
