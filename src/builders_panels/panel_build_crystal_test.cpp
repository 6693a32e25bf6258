// The crystal panel: opening it never changes the cell (the crystal system is read from the
// cell), the systems' rules, impossible angles, a 3×3×3 crystal of copies applied to the model,
// and copy counts it cannot use refused with a message.
#include "builders_panels/panel_build_crystal.h"
#include "builders_panels/test_support/panel_support.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/crystal_builder.h"
#include "model/model_kit.h"
#include "model/vector_3d.h"
#include "testing/test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace CX
{

namespace
{

// setText by itself does not emit editingFinished, which Qt sends when the user presses Return or
// leaves the field, so it is emitted here by hand. Plain setText calls below therefore change a
// field without submitting it.
void type_into(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->editingFinished();
}

int selected_count(Model& model)
{
    int selected = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        selected += model.atom(i).kit().is_selected();
    return selected;
}

} // namespace

// The steps share one model and one panel and must run in the order of run(): systems() leaves the
// cubic cell of edge 10 that crystal() triples, and crystal() leaves the 27 atoms and single
// copies that refused_counts() expects to find untouched.
class Panel_build_crystal_test : public Test
{
public:
    Panel_build_crystal_test() : Test("correctness") {}

    void run() override
    {
        panel_test::start();
        Qt_interface_scope interface;
        panel_test::install_modules({100});
        panel_test::Current_model current;
        model_ = &current();
        Default_builder().add_atom(current(), Element("Ar"))->set_position_raw(1, 2, 3);
        // Three different lengths with right angles make the cell orthorhombic. The third has more
        // digits than its field shows (5.43071), so a panel that wrote its text back would shift
        // it by about 2e-6 and fail the 1e-12 checks.
        cell().set_lattice(10, 20, 5.4307123, 90, 90, 90);
        opening_keeps_the_cell();
        end_sub_test();
        systems();
        end_sub_test();
        crystal();
        end_sub_test();
        refused_counts();
        end_sub_test();
        panel_->close();
        shell_test::let_deletions_happen();
    }

private:
    // Borrowed from the local model in run(), so it is valid only while run() is executing.
    Model* model_ = nullptr;
    Panel_build_crystal* panel_ = nullptr;

    Crystal_builder& cell() { return model_->kit().crystal_builder(); }

    void opening_keeps_the_cell()
    {
        CX_CHECK(panel_test::trigger("&Build", "C&rystal"));
        panel_ = Panel_build_crystal::existing();
        if (panel_ == nullptr)
            CX_FLAW("The crystal panel did not open.");
        CX_CHECK_EQUAL(20, cell().mod_b(), 1e-12);
        CX_CHECK_EQUAL(5.4307123, cell().mod_c(), 1e-12);
        CX_CHECK(panel_->comboBox_Crystal_system->currentText() == "Orthorhombic");
        CX_CHECK(panel_->lineEdit_mod_c->text() == "5.43071" && panel_->lineEdit_mod_b->isEnabled() &&
                 !panel_->lineEdit_alpha->isEnabled());
        // Refreshes on the model's events change nothing either.
        model_->kit().notify(Model_event::positions_changed);
        CX_CHECK_EQUAL(5.4307123, cell().mod_c(), 1e-12);
    }

    void systems()
    {
        panel_->comboBox_Crystal_system->setCurrentText("Cubic");
        // The cubic rule takes a for the other two lengths: 20 and 5.4307123 both become 10.
        CX_CHECK_EQUAL(10, cell().mod_b(), 1e-9);
        CX_CHECK_EQUAL(10, cell().mod_c(), 1e-9);
        CX_CHECK(!panel_->lineEdit_mod_b->isEnabled() && !panel_->lineEdit_mod_c->isEnabled());
        panel_->comboBox_Crystal_system->setCurrentText("Monoclinic");
        CX_CHECK(panel_->lineEdit_alpha->isEnabled() && !panel_->lineEdit_beta->isEnabled());

        Recording_user user;
        panel_->comboBox_Crystal_system->setCurrentText("Triclinic");
        // Alpha and beta are only typed, not submitted; finishing gamma hands in all three
        // together. 60 + 60 = 120 is less than 130, so the cell is refused, keeps its gamma of 90,
        // and the field goes back to it.
        panel_->lineEdit_alpha->setText("60");
        panel_->lineEdit_beta->setText("60");
        type_into(panel_->lineEdit_gamma, "130");
        CX_CHECK(user.error_contains("Alpha, beta and gamma should be less than sum of two others"));
        CX_CHECK_EQUAL(90, cell().gamma(), 1e-9);
        CX_CHECK(panel_->lineEdit_gamma->text() == "90");
        type_into(panel_->lineEdit_gamma, "100");
        CX_CHECK_EQUAL(100, cell().gamma(), 1e-9);
        // Back to a right angle and the cubic system, the starting point of crystal().
        type_into(panel_->lineEdit_gamma, "90");
        panel_->comboBox_Crystal_system->setCurrentText("Cubic");
    }

    // "=" and 3: 27 cells, the 26 copies selected; "Apply" makes them the model's atoms.
    void crystal()
    {
        type_into(panel_->lineEdit_a_copies, "3");
        CX_CHECK(model_->atom_count() == 27 && selected_count(*model_) == 26);
        CX_CHECK(panel_->lineEdit_c_copies->text() == "3" && !panel_->lineEdit_c_copies->isEnabled());
        panel_test::picture(*panel_, "panel_build_crystal");
        panel_->pushButton_Apply->click();
        CX_CHECK(model_->atom_count() == 27 && selected_count(*model_) == 0);
        CX_CHECK(cell().a_copies() == 1 && panel_->lineEdit_a_copies->text() == "1");
        // Applying turns the block of copies into the cell itself: 3 × 10 = 30 along each edge,
        // with the copy counts back at 1.
        CX_CHECK_EQUAL(30, cell().mod_a(), 1e-9);
        CX_CHECK_EQUAL(30, cell().c().z(), 1e-9);
    }

    void refused_counts()
    {
        // Zero, a word and a number that is too large. The recording user is new on each pass, so
        // a size of 1 means exactly one message for that entry.
        for (const char* count : {"0", "x", "101"}) {
            Recording_user user;
            type_into(panel_->lineEdit_a_copies, count);
            CX_CHECK_MSG(count, user.errors.size() == 1 && model_->atom_count() == 27 && cell().a_copies() == 1);
            CX_CHECK(panel_->lineEdit_a_copies->text() == "1");
        }
    }
};

Panel_build_crystal_test panel_build_crystal_test;

} // namespace CX
