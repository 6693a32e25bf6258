/*
 * Turns a text of residue aliases into residues of the current model. Text reaches the field by
 * typing or through insert_residue(), which looks up one residue file's alias; apply() then runs
 * build(), which reads the whole text, grows the chain and empties the field. The chain type's
 * folder, the conformation list and the number to start from belong to the sequence-editor panel,
 * and build() writes the next number back there.
 */
#include "builders_panels/panel_sequence.h"

#include "builders_panels/form.h"
#include "builders_panels/panel_sequence_editor.h"
#include "core/own.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "formats/residue_sequence.h"
#include "model/bond_detector.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace CX
{

using form::make;

namespace
{

// A sequence is typed as one line, which wraps: the field opens two lines high, not at a text
// editor's default nor at the height of its scroll bar's arrows, and the user may drag the area
// higher.
class Sequence_field : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;
    QSize sizeHint() const override { return {QTextEdit::sizeHint().width(), lines_high(2)}; }
    QSize minimumSizeHint() const override { return {QTextEdit::minimumSizeHint().width(), lines_high(1)}; }

private:
    int lines_high(int lines) const
    {
        // Frame and document margin lie both above and below the text, hence twice: with a line
        // spacing of 15, a frame of 1 and a margin of 4, two lines take 2 * 15 + 2 * (1 + 4) = 40
        // pixels.
        return lines * fontMetrics().lineSpacing() + 2 * (frameWidth() + int(document()->documentMargin()));
    }
};

} // namespace

void Ui_Panel_sequence::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_sequence", 654, 36);
    vboxLayout = new QVBoxLayout(panel);
    vboxLayout->setObjectName("vboxLayout");
    vboxLayout->setSpacing(0);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    frame = make<QFrame>(panel, "frame");
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumSize(16, 14);
    hboxLayout = new QHBoxLayout(frame);
    hboxLayout->setObjectName("hboxLayout");
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    pushButton_Apply = make<QPushButton>(frame, "pushButton_Apply", "Apply");
    checkBox_Auto_apply = make<QCheckBox>(frame, "checkBox_Auto_apply", "Auto");
    checkBox_Auto_apply->setChecked(true);
    pushButton_Cancel = make<QPushButton>(frame, "pushButton_Cancel", "Cancel");
    comboBox_Alias = make<QComboBox>(frame, "comboBox_Alias");
    comboBox_Alias->addItems({"Short alias", "Alias"});
    hboxLayout->addWidget(pushButton_Apply);
    hboxLayout->addWidget(checkBox_Auto_apply);
    hboxLayout->addWidget(pushButton_Cancel);
    form::add_spacer(hboxLayout, 40, 20, true);
    hboxLayout->addWidget(comboBox_Alias);
    vboxLayout->addWidget(frame);
    textEdit = make<Sequence_field>(panel, "textEdit");
    textEdit->setMinimumHeight(22);
    vboxLayout->addWidget(textEdit);
    form::show_top_widgets(panel);
}

Panel_sequence::Panel_sequence() : Panel("Sequence", "bottom")
{
    setupUi(this);
    connect(pushButton_Apply, &QPushButton::clicked, this, &Panel_sequence::apply);
    connect(pushButton_Cancel, &QPushButton::clicked, this, &Panel_sequence::cancel);
}

// Compares with the item text given in setupUi(), so the two strings must change together.
bool Panel_sequence::short_aliases() const { return comboBox_Alias->currentText() == "Short alias"; }

void Panel_sequence::apply()
{
    run_for_user([this] { build(); });
}

void Panel_sequence::build()
{
    Panel_sequence_editor* editor = Panel_sequence_editor::instance();
    const QDir chain_type = editor->repository();
    // Parsed before the model is touched: an alias that is not found ends the build here, with the
    // model and the typed text as they were.
    const std::vector<Text> files =
        parse_sequence(Text(textEdit->toPlainText()), residue_files(Text(chain_type.absolutePath())), short_aliases());
    Model& model = current_model();
    Conformation_cycle conformations;
    // An enabled spin box is the sign that the editor has conformations loaded; its
    // clear_conformation() disables the box when there are none.
    if (editor->spinBox_Conformation_N->isEnabled())
        conformations = {&editor->conformations(), editor->spinBox_Conformation_N->value()};
    grow_chain(model, files, conformations);
    // Setting the number also refreshes the editor's torsion table through valueChanged. With two
    // conformations and a start at 1, three residues take 1, 0, 1 and the box goes to 0.
    if (conformations.list != nullptr)
        editor->spinBox_Conformation_N->setValue(conformations.next);

    const QString name = QFileInfo(chain_type.absolutePath()).fileName();
    user().status(chain_grown_status(int(files.size()), Text(name)));
    if (name.contains("- B-DNA"))
        Bond_detector(model).detect();
    textEdit->clear();
    model.kit().views().fit_to_screen();
    if (model.kit().has_parts()) {
        // A copy: the force field and its name are replaced.
        const Text force_field = model.kit().force_field().name;
        model.kit().set_force_field(force_field);
    }
}

void Panel_sequence::cancel() { textEdit->clear(); }

void Panel_sequence::insert_residue(const Text& name)
{
    const bool inserted = run_for_user([&] {
        user().status(name);
        const QString file =
            Panel_sequence_editor::instance()->repository().absoluteFilePath(name.to_QString() + ".cxm");
        if (!QFileInfo(file).isFile())
            throw Text("No file ") + Text(file);
        insert_alias(Text(file));
    });
    // Stays outside the block above because apply() has its own run_for_user(); after a failed
    // lookup nothing is built.
    if (inserted && checkBox_Auto_apply->isChecked())
        apply();
}

void Panel_sequence::insert_alias(const Text& file)
{
    // The file is loaded into a throwaway clone, so reading its aliases leaves the current model
    // alone.
    Own<Model> residue(prototype<Model>().clone());
    residue().load(file, "auto detect");
    const Text& alias = residue().kit().alias();
    const Text& short_alias = residue().kit().short_alias();
    const QString text = textEdit->toPlainText();
    // Long aliases need blanks between them: into an empty field GLY goes as "GLY ", then TRP as
    // "TRP ", while after "VP" it would be " TRP ".
    const QString spaced = QString(!text.isEmpty() && !text.endsWith(' ') ? " " : "") + alias.to_QString() + " ";
    // The chosen kind is only a preference: a residue with just one kind of alias gets that one,
    // and one with neither is an error.
    if (short_aliases() && !short_alias.is_blank())
        textEdit->textCursor().insertText(short_alias.to_QString());
    else if (!alias.is_blank())
        textEdit->textCursor().insertText(spaced);
    else if (!short_alias.is_blank())
        textEdit->textCursor().insertText(short_alias.to_QString());
    else
        user().error("Model '" + file + "' does not have alias.");
}

// Each panel closes the other from its closeEvent(). The exchange ends because QWidget::close()
// returns at once for a widget that is already closing.
void Panel_sequence::closeEvent(QCloseEvent* event)
{
    if (Panel_sequence_editor* editor = Panel_sequence_editor::existing())
        editor->close();
    Panel::closeEvent(event);
}

} // namespace CX
