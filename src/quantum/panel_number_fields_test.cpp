// Every numeric entry of every panel is one checked number field, and each takes typed text
// alike: "abc", a number beyond what a double holds and one beyond the field's range are refused
// with a message beside the field that names the range, the field keeps its value and tells no
// panel; the ends of the range named are taken; the value the field holds, typed with an
// exponent, is taken.
#include "core/typed_number.h"
#include "model/model.h"
#include "panels/test_support/panel_window.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/number_field.h"
#include "shell/panel.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

namespace CX
{

namespace
{

// What a field holds: a spin box's value (a box the panel left blank shows it once a text is
// refused), a line's text.
struct Field_state {
    QString text;
    QVariant value;
    bool operator==(const Field_state&) const = default;
};

Field_state state_of(QWidget& widget)
{
    if (auto* box = qobject_cast<QAbstractSpinBox*>(&widget))
        return {{}, box->property("value")};
    return {static_cast<QLineEdit&>(widget).text(), {}};
}

// The line the user types into: the spin box's own, or the field itself.
QLineEdit& typing_line(QWidget& widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        return *line;
    return *widget.findChild<QLineEdit*>();
}

// Types the text over the field's and ends the edit as Enter does; the number of times the
// field said its editing finished.
int type_and_enter(Checked_number& field, const QString& text)
{
    QWidget& widget = field.widget();
    int finished = 0;
    const auto count = [&finished] { ++finished; };
    auto* box = qobject_cast<QAbstractSpinBox*>(&widget);
    const QMetaObject::Connection counter =
        box != nullptr ? QObject::connect(box, &QAbstractSpinBox::editingFinished, count)
                       : QObject::connect(static_cast<QLineEdit*>(&widget), &QLineEdit::editingFinished, count);
    QLineEdit& line = typing_line(widget);
    line.selectAll();
    line.insert(text);
    field.finish_editing();
    QObject::disconnect(counter);
    return finished;
}

bool contains(const Text& text, const char* part) { return std::string(text.c_str()).find(part) != std::string::npos; }

} // namespace

class Panel_number_fields_test : public Test
{
public:
    Panel_number_fields_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        panel_test::show_water_window(window, 8);
        Recording_user quiet;
        for (const Text& panel : registered_panels())
            open_panel(panel, panel);
        std::vector<Checked_number*> fields;
        int spin_boxes = 0;
        for (Panel* panel : window.findChildren<Panel*>())
            for (QWidget* widget : panel->findChildren<QWidget*>()) {
                auto* field = dynamic_cast<Checked_number*>(widget);
                if (qobject_cast<QAbstractSpinBox*>(widget) != nullptr) {
                    ++spin_boxes;
                    CX_CHECK_MSG(Text(panel->objectName()) + " " + Text(widget->objectName()) + " is not checked",
                                 field != nullptr);
                }
                if (field != nullptr)
                    fields.push_back(field);
            }
        CX_CHECK_MSG(Text(int(fields.size())) + " fields", spin_boxes > 100 && int(fields.size()) > spin_boxes);
        for (Checked_number* field : fields)
            typed_into(*field);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    void typed_into(Checked_number& field)
    {
        QWidget& widget = field.widget();
        const Typed_number_range range = field.range();
        const Text name = Text(widget.window()->objectName()) + " " + Text(widget.objectName()) + " ";
        const Field_state before = state_of(widget);
        struct Refusal {
            QString text;
            const char* says;
        };
        std::vector<Refusal> refusals = {{"abc", "is not a number"}, {"1e400", "is too large"}};
        if (range.high < 1e300)
            refusals.push_back({QString::number(range.high * 10 + 1, 'g', 17), "is out of range"});
        for (const Refusal& r : refusals) {
            const int finished = type_and_enter(field, r.text);
            const Text message = field.message();
            CX_CHECK_MSG(name + Text(r.text) + ": " + message, message.size() > 0 && contains(message, "Give") &&
                                                                   finished == 0 && state_of(widget) == before);
            // The plain fields name their range; those that read quantities or points say what
            // they take in their own words.
            const bool plain = qobject_cast<QAbstractSpinBox*>(&widget) != nullptr || contains(message, "\"abc\"");
            if (plain && r.text != "abc")
                CX_CHECK_MSG(name + message, contains(message, r.says) && contains(message, range_text(range).c_str()));
        }
        // The range named is the one the field's rule takes: both ends are taken, but where
        // another value bounds the field (the box the cut-off, the time step the duration, the
        // water's O-H lengths each other).
        static const QStringList bound_by_another = {"doubleSpinBox_Rm", "doubleSpinBox_Duration",
                                                     "doubleSpinBox_ReqvOH", "doubleSpinBox_RlimOH"};
        if (qobject_cast<QAbstractSpinBox*>(&widget) != nullptr && !bound_by_another.contains(widget.objectName()))
            for (const double end : {range.low, range.high})
                if (!(range.above_low && end == range.low)) {
                    const Text problem = field.problem(QString::number(end, 'g', 17));
                    CX_CHECK_MSG(name + Text(end, 17) + ": " + problem, problem.size() == 0);
                }
        // What the field holds, typed with an exponent where it is a number.
        // (A value the program set may be one the panel's own check refuses; the text is read all
        // the same, which a message that quotes it would deny.)
        const QString again = before.value.isValid() ? QString::number(before.value.toDouble(), 'e', 15) : before.text;
        type_and_enter(field, again);
        CX_CHECK_MSG(name + Text(again) + ": " + field.message(),
                     !contains(field.message(), ("\"" + again).toUtf8().constData()) && state_of(widget) == before);
    }
};

static Panel_number_fields_test panel_number_fields_test;

} // namespace CX
