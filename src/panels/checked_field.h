// Number fields whose typed values are checked before they reach a simulation: a spin box that
// tells when a keystroke is refused (a non-number), and the message line beside it that says
// why a value was not taken.
#pragma once

#include "core/text.h"

#include <QDoubleSpinBox>
#include <QLabel>

#include <functional>

namespace CX
{

class Checked_spin_box : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit Checked_spin_box(QWidget* parent = nullptr) : QDoubleSpinBox(parent) {}
    QValidator::State validate(QString& text, int& position) const override;

signals:
    // A text that is no number of the box's form was typed (and refused).
    void refused(const QString& text) const;
};

// The message line of a field: hidden while it has nothing to say.
class Field_message : public QLabel
{
public:
    explicit Field_message(QWidget* parent = nullptr);
    void say(const Text& message);
    void clear_message() { say(""); }
};

// Connects the box to its message line: a refused keystroke is named there, and a new value
// goes to apply only when problem finds nothing wrong with it; otherwise the message says why
// and the box shows the current setting again, without signals.
void check_field(Checked_spin_box& box, Field_message& message, std::function<Text(double)> problem,
                 std::function<void(double)> apply, std::function<double()> current);

} // namespace CX
