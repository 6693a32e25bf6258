#include "shell/number_field.h"

#include "core/user.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>

namespace CX
{

namespace
{

// Finishes the edit of the focused field before a click or a shortcut elsewhere acts: a tool
// button or a menu does not take the focus, and would otherwise act on the value from before.
class Edit_finisher : public QObject
{
public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::Shortcut)
            return false;
        Checked_number* field = Checked_number::focused();
        auto* widget = qobject_cast<QWidget*>(target);
        if (field != nullptr && (widget == nullptr || !field->widget().isAncestorOf(widget)) &&
            widget != &field->widget())
            field->finish_editing();
        return false;
    }
};

void install_edit_finisher()
{
    static QPointer<Edit_finisher> finisher;
    if (finisher.isNull() && QCoreApplication::instance() != nullptr) {
        finisher = new Edit_finisher;
        finisher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(finisher);
    }
}

} // namespace

Field_message::Field_message(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setStyleSheet("color: #b00020;");
    hide();
}

bool Field_message::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Hide)
        hide();
    return false;
}

void Field_message::say(const Text& message)
{
    setText(message.to_QString());
    // Room for two lines, which a crowded layout would otherwise squeeze into one.
    setMinimumHeight(message.size() > 0 ? 2 * fontMetrics().lineSpacing() + 2 : 0);
    setVisible(message.size() > 0);
}

Checked_number::Checked_number(QWidget& field) : field_(&field) { install_edit_finisher(); }

Checked_number::~Checked_number()
{
    if (own_line_)
        delete line_.data();
}

void Checked_number::set_message_line(Field_message* line)
{
    if (own_line_)
        delete line_.data();
    line_ = line;
    own_line_ = false;
}

Text Checked_number::message() const { return line_ != nullptr && !line_->isHidden() ? Text(line_->text()) : Text(); }

Checked_number* Checked_number::focused()
{
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget())
        if (auto* field = dynamic_cast<Checked_number*>(widget))
            return field;
    return nullptr;
}

Text Checked_number::problem_of(const std::optional<double>& value, const Text& read_problem) const
{
    if (!value)
        return read_problem;
    return check_ ? check_(*value) : Text();
}

void Checked_number::say(const Text& message)
{
    if (line_ == nullptr) {
        if (message.size() == 0)
            return;
        // A line of its own under the field, over what lies below, in the field's window.
        line_ = new Field_message(field_->window());
        line_->setObjectName(field_->objectName() + "_message");
        line_->setAutoFillBackground(true);
        line_->setStyleSheet("color: #b00020; background: #fff4f4; border: 1px solid #b00020; padding: 2px;");
        field_->installEventFilter(line_);
        own_line_ = true;
    }
    if (own_line_ && message.size() > 0) {
        // Beside the field, where it covers no field below; under it where the window's edge
        // leaves no room.
        QWidget* window = field_->window();
        const QPoint corner = field_->mapTo(window, QPoint(field_->width() + 4, 0));
        const int room = window->width() - corner.x() - 4;
        const bool beside = room >= 220;
        line_->setMaximumWidth(beside ? std::min(room, 420) : std::max(260, field_->width() * 2));
        line_->say(message);
        line_->adjustSize();
        line_->move(beside ? corner : field_->mapTo(window, QPoint(0, field_->height())));
        line_->raise();
        return;
    }
    line_->say(message);
}

void check_field(Number_field& box, Field_message& message, std::function<Text(double)> problem,
                 std::function<void(double)> apply, std::function<double()> current)
{
    box.set_check(problem);
    box.set_message_line(&message);
    QObject::connect(&box, &QDoubleSpinBox::valueChanged, &message, [&box, problem, apply, current](double value) {
        const Text why = problem(value);
        box.say(why.size() > 0 ? why : box.caution(value));
        if (why.size() > 0) {
            const QSignalBlocker blocker(box);
            run_for_user([&] { box.setValue(current()); });
            return;
        }
        run_for_user([&] { apply(value); });
    });
}

Number_line::Number_line(QWidget* parent, const Typed_number_range& range)
    : Number_line(parent, range,
                  [range](const Text& text, Text& problem) { return read_typed_number(text, range, problem); })
{
}

Number_line::Number_line(QWidget* parent, const Typed_number_range& range, Reader reader)
    : QLineEdit(parent), Checked_number(static_cast<QWidget&>(*this)), range_(range), reader_(std::move(reader))
{
}

Text Number_line::problem(const QString& text) const
{
    Text read_problem;
    return problem_of(reader_(Text(text), read_problem), read_problem);
}

// A text the program set is taken as it stands. The edits since then (or since the last text
// taken) are undone when refused; a text taken is set again, which starts the edits afresh.
bool Number_line::take_typed()
{
    if (!isModified())
        return true;
    const Text refused = problem(text());
    say(refused);
    const QSignalBlocker quiet(this);
    if (refused.size() > 0) {
        while (isUndoAvailable())
            undo();
        setModified(false);
        return false;
    }
    setText(text());
    return true;
}

void Number_line::finish_editing()
{
    if (take_typed())
        emit editingFinished();
}

void Number_line::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        edited();
    else if (!take_typed()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void Number_line::focusOutEvent(QFocusEvent* event)
{
    take_typed();
    QLineEdit::focusOutEvent(event);
}

} // namespace CX
