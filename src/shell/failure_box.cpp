/*
 * Collects the errors told during an operation and shows them together in one box at its end. Each
 * Failures_in_box takes the current user's place and passes errors on to the one before, so a
 * nested one's errors reach the outermost, which alone shows them. They must end in reverse order
 * of creation.
 */
#include "shell/failure_box.h"

#include "shell/main_window.h"

#include <QMessageBox>
#include <QPointer>

namespace CX
{

namespace
{

int depth = 0;
// Closing the box deletes it (WA_DeleteOnClose), and the QPointer then turns null instead of
// dangling.
QPointer<QMessageBox> shown;

void show_failures(const QString& title, const QString& text)
{
    if (!shown.isNull() && shown->isVisible()) {
        shown->setText(shown->text() + "\n\n" + text);
        return;
    }
    shown = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, Main_window::existing());
    shown->setObjectName("failure_box");
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setWindowModality(Qt::NonModal);
    shown->show();
}

} // namespace

Failures_in_box::Failures_in_box(const QString& title)
    : previous_(exchange_user(*this)), title_(title), outermost_(depth++ == 0)
{
}

Failures_in_box::~Failures_in_box()
{
    --depth;
    exchange_user(previous_);
    if (!outermost_ || errors_.empty())
        return;
    QString text;
    for (const Text& error : errors_)
        text += (text.isEmpty() ? "" : "\n\n") + error.to_QString();
    // An exception leaving a destructor would end the program.
    try {
        show_failures(title_, text);
    } catch (...) {
        // The Warn pane has the errors already.
    }
}

void Failures_in_box::error(const Text& text)
{
    errors_.push_back(text);
    previous_.error(text);
}

void run_file_operation(const QString& title, const std::function<void()>& operation)
{
    Failures_in_box failures(title);
    run_for_user(operation);
}

QMessageBox* failure_box() { return shown.isNull() || !shown->isVisible() ? nullptr : shown.data(); }

} // namespace CX
