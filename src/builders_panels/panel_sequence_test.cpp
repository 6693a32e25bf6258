// The sequence and sequence-editor panels on the residue library: the chain types, residue
// buttons and conformations of the editor, "ALA GLY SER" built onto a model with the
// conformations cycling, the residue buttons, the texts that fail to read (nothing built), and
// the two panels opening (at their natural height) and closing together from the Build menu.
#include "builders_panels/panel_sequence.h"
#include "builders_panels/panel_sequence_editor.h"
#include "builders_panels/test_support/panel_support.h"
#include "core/own.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace CX
{

namespace
{

using panel_test::Recording_user;

QListWidgetItem* item_named(QListWidget& list, const QString& text)
{
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found[0] : nullptr;
}

void click_item(QListWidget& list, QListWidgetItem* item)
{
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

QToolButton* residue_button(Panel_sequence_editor& editor, const QString& name)
{
    for (QToolButton* button : editor.widget_Residues->findChildren<QToolButton*>())
        if (button->defaultAction()->text() == name)
            return button;
    return nullptr;
}

Text residue_names(Model& model)
{
    Text names;
    for (int i = 0; i < model.residue_count(); ++i)
        names += (i > 0 ? " " : "") + model.residue(i).name();
    return names;
}

} // namespace

class Panel_sequence_test : public Test
{
public:
    Panel_sequence_test() : Test("correctness") {}

    void run() override
    {
        panel_test::start();
        Qt_interface_scope interface;
        panel_test::install_modules({100});
        opened_from_the_menu();
        end_sub_test();
        library();
        end_sub_test();
        sequence();
        end_sub_test();
        refused_texts();
        end_sub_test();
        residue_buttons();
        end_sub_test();
        closed_together();
        end_sub_test();
    }

private:
    Panel_sequence* sequence_ = nullptr;
    Panel_sequence_editor* editor_ = nullptr;

    void opened_from_the_menu()
    {
        CX_CHECK(panel_test::trigger("&Build", "&Chain"));
        sequence_ = Panel_sequence::existing();
        editor_ = Panel_sequence_editor::existing();
        CX_CHECK(sequence_ != nullptr && editor_ != nullptr);
        if (sequence_ == nullptr || editor_ == nullptr)
            CX_FLAW("The chain panels did not open.");
        // The bottom area opens at the panel's natural height: its row of buttons and a text
        // field of two lines, not a text editor's default of a dozen.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QTextEdit& field = *sequence_->textEdit;
        const int line = field.fontMetrics().lineSpacing();
        CX_CHECK_MSG(Text("The text field is ") + Text(field.height()) + " pixels high, its lines " + Text(line),
                     field.height() >= 2 * line && field.height() < 3 * line);
        CX_CHECK_EQUAL(sequence_->height(), sequence_->sizeHint().height(), 3);
    }

    // A fresh editor shows the library's folders, no "." nor ".."; a click on the amino acids
    // shows their twenty residue buttons, four to a row, and their conformation files.
    void library()
    {
        QListWidgetItem* amino_acids = item_named(*editor_->listWidget_Chain_type, "- Amino Acids");
        CX_CHECK(amino_acids != nullptr && item_named(*editor_->listWidget_Chain_type, "..") == nullptr &&
                 item_named(*editor_->listWidget_Chain_type, ".") == nullptr);
        CX_CHECK(editor_->listWidget_Conformational_type->count() == 0 &&
                 !editor_->spinBox_Conformation_N->isEnabled());
        if (amino_acids == nullptr)
            return;
        click_item(*editor_->listWidget_Chain_type, amino_acids);
        auto* grid = static_cast<QGridLayout*>(editor_->widget_Residues->layout());
        CX_CHECK(grid->count() == 20 && grid->rowCount() == 5 && grid->columnCount() == 4);
        QToolButton* ser = residue_button(*editor_, "Ser");
        int row = -1, column = -1, span;
        if (ser != nullptr)
            grid->getItemPosition(grid->indexOf(ser), &row, &column, &span, &span);
        CX_CHECK(row == 3 && column == 3); // the sixteenth file in name order
        CX_CHECK(editor_->listWidget_Conformational_type->count() == 20);

        // Ala's file: the alpha-helix (phi -57, psi -47) and the beta-strand.
        click_item(*editor_->listWidget_Conformational_type,
                   item_named(*editor_->listWidget_Conformational_type, "Ala"));
        CX_CHECK(editor_->spinBox_Conformation_N->isEnabled() && editor_->spinBox_Conformation_N->maximum() == 1);
        CX_CHECK(editor_->label_Conformations_range->text() == "of 2");
        QTableWidget& table = *editor_->tableWidget_Conformation;
        CX_CHECK(table.rowCount() == 2 && table.item(0, 0)->text() == "phi" && table.item(0, 1)->text() == "-57");
        editor_->spinBox_Conformation_N->setValue(1);
        CX_CHECK(table.rowCount() == 2 && table.item(1, 1)->text() == "135");
        panel_test::picture(*editor_, "panel_sequence_editor");
    }

    // Aliases in any case, between blanks and line feeds; each new residue takes the next
    // conformation, cycling from the one the editor shows.
    void sequence()
    {
        Recording_user user;
        panel_test::Current_model current;
        Model& model = current();
        sequence_->comboBox_Alias->setCurrentText("Alias");
        sequence_->textEdit->setPlainText("ala Gly\nSER");
        panel_test::picture(*sequence_, "panel_sequence");
        sequence_->pushButton_Apply->click();
        CX_CHECK_MSG(residue_names(model), residue_names(model) == "ACE Ala Gly Ser NME");
        CX_CHECK(model.molecule_count() == 1 && sequence_->textEdit->toPlainText().isEmpty());
        CX_CHECK(editor_->spinBox_Conformation_N->value() == 0); // 1, 0, 1 taken
        CX_CHECK(!user.statuses.empty() &&
                 user.statuses.back() == "3 residues of \"- Amino Acids\" added to the chain.");
        CX_CHECK(user.errors.empty());

        // Short aliases written together grow the same chain.
        sequence_->comboBox_Alias->setCurrentText("Short alias");
        sequence_->textEdit->setPlainText("ga");
        sequence_->pushButton_Apply->click();
        CX_CHECK_MSG(residue_names(model), residue_names(model) == "ACE Ala Gly Ser Gly Ala NME");
        CX_CHECK(model.molecule_count() == 1 && editor_->spinBox_Conformation_N->value() == 0);
    }

    // A text that does not read as aliases builds nothing and keeps the text.
    void refused_texts()
    {
        panel_test::Current_model current;
        Model& model = current();
        const int atoms = model.atom_count();
        sequence_->comboBox_Alias->setCurrentText("Alias");
        const char* texts[][2] = {{"ALA XYZ GLY", "Alias for 'XYZ' was not found."},
                                  {"ALA\tGLY", "Alias for '\tGLY' was not found."},
                                  {"A", "Alias for 'A' was not found."}};
        for (const auto& [text, message] : texts) {
            Recording_user user;
            sequence_->textEdit->setPlainText(text);
            sequence_->pushButton_Apply->click();
            CX_CHECK_MSG(text, user.errors.size() == 1 && user.errors[0] == message);
            CX_CHECK(model.atom_count() == atoms && sequence_->textEdit->toPlainText() == text);
        }
        sequence_->pushButton_Cancel->click();
        CX_CHECK(sequence_->textEdit->toPlainText().isEmpty());
    }

    // Without "Auto" the buttons collect aliases (spaced aliases, bare short ones); with it each
    // click builds.
    void residue_buttons()
    {
        panel_test::Current_model current;
        Model& model = current();
        sequence_->checkBox_Auto_apply->setChecked(false);
        sequence_->comboBox_Alias->setCurrentText("Alias");
        residue_button(*editor_, "Gly")->click();
        residue_button(*editor_, "Trp")->click();
        CX_CHECK(sequence_->textEdit->toPlainText() == "GLY TRP ");
        sequence_->pushButton_Cancel->click();
        sequence_->comboBox_Alias->setCurrentText("Short alias");
        residue_button(*editor_, "Val")->click();
        residue_button(*editor_, "Pro")->click();
        CX_CHECK(sequence_->textEdit->toPlainText() == "VP");
        CX_CHECK(model.atom_count() == 0);
        sequence_->checkBox_Auto_apply->setChecked(true);
        residue_button(*editor_, "Gly")->click();
        CX_CHECK_MSG(residue_names(model), residue_names(model) == "ACE Val Pro Gly NME");
        CX_CHECK(sequence_->textEdit->toPlainText().isEmpty());

        Recording_user user;
        sequence_->insert_residue("Nope");
        CX_CHECK(user.error_contains("No file ") && user.error_contains("- Amino Acids/Nope.cxm"));
    }

    void closed_together()
    {
        sequence_->close();
        shell_test::let_deletions_happen();
        CX_CHECK(Panel_sequence::existing() == nullptr && Panel_sequence_editor::existing() == nullptr);
    }
};

Panel_sequence_test panel_sequence_test;

} // namespace CX
