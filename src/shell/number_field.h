// The checked number fields of every panel. The whole text typed is read in the C locale ("1e4"
// is 10000) and checked against the field's range, and against the panel's own check when it
// has one, once editing ends: Enter, leaving the field, or a click or shortcut elsewhere. A text
// that is no number, out of range or not finite is refused with a message beside the field
// that names the range, and the field keeps its value: nothing is applied. Values apply when
// editing ends, never at a keystroke.
#pragma once

#include "core/text.h"
#include "core/typed_number.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace CX
{

// The message line of a field: hidden while it has nothing to say. One that floats over the
// window under its field hides with the field.
class Field_message : public QLabel
{
public:
    explicit Field_message(QWidget* parent = nullptr);
    void say(const Text& message);
    void clear_message() { say(""); }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What every checked field shares: the check, the message and the finishing of an edit.
class Checked_number
{
public:
    virtual ~Checked_number();
    Checked_number(const Checked_number&) = delete;
    Checked_number& operator=(const Checked_number&) = delete;

    // A check of the panel's own beyond the range: a value it finds a problem with is refused
    // with that problem as the message.
    void set_check(std::function<Text(double)> check) { check_ = std::move(check); }
    // A note on values that are legal but far outside what chemistry uses (10000 K): said
    // beside the field once such a value is taken; the value stands.
    void set_caution(std::function<Text(double)> caution) { caution_ = std::move(caution); }
    Text caution(double value) const { return caution_ ? caution_(value) : Text(); }
    // A value was taken: a field with a caution says it, or says nothing more.
    void taken(double value)
    {
        if (caution_)
            say(caution_(value));
    }
    // Where the messages go: a line the panel laid out beside the field. Without one, a line
    // appears beside the field (under it where the window has no room) while there is something
    // to say.
    void set_message_line(Field_message* line);
    // The message shown now, empty when none.
    Text message() const;
    // Why the text would be refused, empty when it would be taken.
    virtual Text problem(const QString& text) const = 0;
    // Takes or refuses the text being typed, as Enter does.
    virtual void finish_editing() = 0;
    // Shows the message beside the field; an empty one hides it.
    void say(const Text& message);
    // A key typed into the field: the message about the text before is said no more.
    void edited() { say(""); }
    // The range the field takes.
    virtual Typed_number_range range() const = 0;
    QWidget& widget() { return *field_; }

    // The checked field that has the keyboard focus (or holds the widget that has it), or null.
    static Checked_number* focused();

protected:
    explicit Checked_number(QWidget& field);
    // The problem of a value read from the text: outside the range, or the panel's check.
    Text problem_of(const std::optional<double>& value, const Text& read_problem) const;

private:
    QWidget* field_;
    std::function<Text(double)> check_;
    std::function<Text(double)> caution_;
    // An own line is a child of the field's window, which may go first.
    QPointer<Field_message> line_;
    bool own_line_ = false;
};

// A spin box (QDoubleSpinBox or QSpinBox) whose typed text is checked.
template <class Box>
class Checked_box : public Box, public Checked_number
{
public:
    using Value = std::remove_cv_t<decltype(std::declval<const Box&>().value())>;
    static constexpr bool whole = std::is_integral_v<Value>;

    explicit Checked_box(QWidget* parent = nullptr) : Box(parent), Checked_number(static_cast<QWidget&>(*this))
    {
        this->setKeyboardTracking(false);
        this->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        QObject::connect(this, &Box::valueChanged, this, [this](Value value) { taken(double(value)); });
    }

    // The minimum itself is refused: the field takes values above it (an edge of 0 Å is none).
    void set_above_minimum(bool above) { above_minimum_ = above; }
    // A value the field shows as a word, and takes typed as that word ("none" for the cut-off
    // that marks none set).
    void set_word(Value value, const QString& word) { word_ = {value, word}; }
    Typed_number_range range() const override
    {
        return {double(this->minimum()), double(this->maximum()), whole, Text(this->suffix().trimmed()),
                above_minimum_};
    }
    Text problem(const QString& text) const override
    {
        if (is_word(text))
            return problem_of(double(word_->first), "");
        Text read_problem;
        std::optional<double> value = read_typed_number(Text(bare(text)), range(), read_problem);
        if constexpr (!whole)
            if (value && too_fine(*value)) {
                read_problem = "\"" + Text(bare(text).trimmed()) + "\" has more decimals than the field keeps (" +
                               Text(this->decimals()) + "). Give a number " + range_text(range()) + ".";
                value.reset();
            }
        return problem_of(value, read_problem);
    }
    QValidator::State validate(QString& text, int&) const override
    {
        return problem(text).size() == 0 ? QValidator::Acceptable : QValidator::Intermediate;
    }
    Value valueFromText(const QString& text) const override
    {
        if (is_word(text))
            return word_->first;
        Text ignored;
        const std::optional<double> value = read_typed_number(Text(bare(text)), range(), ignored);
        return value ? Value(*value) : this->value();
    }
    QString textFromValue(Value value) const override
    {
        if (word_ && value == word_->first)
            return word_->second;
        if constexpr (whole)
            return QString::number(value);
        else
            return QLocale::c().toString(value, 'f', this->decimals());
    }
    void fixup(QString&) const override {}
    void stepBy(int steps) override
    {
        const double next = std::clamp(double(this->value()) + steps * double(this->singleStep()),
                                       double(this->minimum()), double(this->maximum()));
        const Text refused = above_minimum_ && next <= double(this->minimum())
                                 ? "Give a number " + range_text(range()) + "."
                                 : problem_of(next, "");
        say(refused);
        if (refused.size() == 0)
            Box::stepBy(steps);
    }
    void finish_editing() override
    {
        if (take_typed()) {
            this->interpretText();
            emit this->editingFinished();
        }
    }

protected:
    // A refused text goes back to the value, and the box tells nobody: nothing was entered.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
            edited();
        else if (!take_typed()) {
            const QSignalBlocker quiet(this);
            Box::keyPressEvent(event);
            return;
        }
        Box::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        if (!take_typed()) {
            const QSignalBlocker quiet(this);
            Box::focusOutEvent(event);
            return;
        }
        Box::focusOutEvent(event);
    }

private:
    bool above_minimum_ = false;
    std::optional<std::pair<Value, QString>> word_;

    bool is_word(const QString& text) const { return word_ && bare(text).trimmed() == word_->second; }

    // The text without the box's prefix and suffix.
    QString bare(QString text) const
    {
        if (!this->prefix().isEmpty() && text.startsWith(this->prefix()))
            text.remove(0, this->prefix().size());
        if (!this->suffix().isEmpty() && text.endsWith(this->suffix()))
            text.chop(this->suffix().size());
        return text;
    }
    // Says why the text typed is refused and shows the value again, or clears the message.
    bool take_typed()
    {
        const Text refused = problem(this->lineEdit()->text());
        say(refused);
        if (refused.size() > 0) {
            const QSignalBlocker quiet(this);
            this->interpretText();
        }
        return refused.size() == 0;
    }
    // Rounding to the field's decimals would change the value by more than a hundredth of it
    // ("1e-5" in a field of four decimals would be 0).
    bool too_fine(double value) const
    {
        const double scale = std::pow(10.0, this->decimals());
        return std::abs(std::round(value * scale) / scale - value) > 0.01 * std::abs(value);
    }
};

using Number_field = Checked_box<QDoubleSpinBox>;
using Whole_number_field = Checked_box<QSpinBox>;

// The panel's own check on the field, with the message line laid out for it, and the operation
// that applies each value the field takes. A value set by the program that the check refuses
// is not applied either: the message says why, and the field shows current() again.
void check_field(Number_field& box, Field_message& message, std::function<Text(double)> problem,
                 std::function<void(double)> apply, std::function<double()> current);

// A line of text that holds one number (a field the program passes on as typed, or a value
// with its unit): editingFinished comes only with a text it takes; a refused text goes back to
// the one the program set or the line took last.
class Number_line : public QLineEdit, public Checked_number
{
public:
    // Reads a text into a number, or gives the problem.
    using Reader = std::function<std::optional<double>(const Text& text, Text& problem)>;

    Number_line(QWidget* parent, const Typed_number_range& range);
    // A text of another form, read by the reader (the range is the one messages name).
    Number_line(QWidget* parent, const Typed_number_range& range, Reader reader);

    Typed_number_range range() const override { return range_; }
    Text problem(const QString& text) const override;
    void finish_editing() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Refuses the text being typed (back to the last one taken, with the message), or takes it.
    bool take_typed();

    Typed_number_range range_;
    Reader reader_;
};

} // namespace CX
