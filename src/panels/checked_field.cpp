// Checked number fields.
#include "panels/checked_field.h"

#include "core/user.h"

#include <QSignalBlocker>

namespace CX
{

// Reports refused keystrokes and rejected values of a number field on a message line beside it.
// validate leaves the spin box's verdict unchanged and only announces an Invalid one; check_field
// listens for that and for new values, which either go to apply or are replaced by current().
QValidator::State Checked_spin_box::validate(QString& text, int& position) const
{
    const QValidator::State state = QDoubleSpinBox::validate(text, position);
    if (state == QValidator::Invalid)
        emit refused(text);
    return state;
}

Field_message::Field_message(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setStyleSheet("color: #b00020;");
    hide();
}

void Field_message::say(const Text& message)
{
    setText(message.to_QString());
    // Room for two lines, which a crowded layout would otherwise squeeze into one.
    setMinimumHeight(message.size() > 0 ? 2 * fontMetrics().lineSpacing() + 2 : 0);
    setVisible(message.size() > 0);
}

// The box and message are held by reference, the three functions by copy; message is the
// connections' context, so they end with either object.
void check_field(Checked_spin_box& box, Field_message& message, std::function<Text(double)> problem,
                 std::function<void(double)> apply, std::function<double()> current)
{
    QObject::connect(&box, &Checked_spin_box::refused, &message,
                     [&message](const QString& text) { message.say("Not a number: \"" + Text(text) + "\"."); });
    QObject::connect(&box, &QDoubleSpinBox::valueChanged, &message,
                     [&box, &message, problem, apply, current](double value) {
                         const Text why = problem(value);
                         if (why.size() > 0) {
                             message.say(why);
                             // Without the blocker setValue could run this handler again, and an
                             // accepted current value would clear the message just shown.
                             const QSignalBlocker blocker(box);
                             run_for_user([&] { box.setValue(current()); });
                             return;
                         }
                         message.clear_message();
                         run_for_user([&] { apply(value); });
                     });
}

} // namespace CX
