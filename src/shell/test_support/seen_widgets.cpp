#include "shell/test_support/seen_widgets.h"

#include "core/paths.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

namespace CX::shell_test
{

namespace
{

double relative_luminance(QRgb colour)
{
    const auto linear = [](int value) {
        const double s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// Widgets inside a scroll area are seen by scrolling.
bool scrolled(const QWidget& control, const QWidget& top)
{
    for (const QWidget* parent = control.parentWidget(); parent != nullptr && parent != &top;
         parent = parent->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr)
            return true;
    return false;
}

// The text a control shows, empty for one that shows a picture instead.
QString text_of(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->pixmap().isNull() && !label->wordWrap() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        const auto* tool = qobject_cast<const QToolButton*>(&control);
        const bool picture_only = tool != nullptr && !button->icon().isNull();
        return picture_only ? QString() : button->text();
    }
    return {};
}

// Where the control draws its text, in its own coordinates.
QRect text_area(const QWidget& control)
{
    QStyleOptionButton option;
    option.initFrom(&control);
    if (qobject_cast<const QCheckBox*>(&control) != nullptr)
        return control.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &control);
    if (qobject_cast<const QRadioButton*>(&control) != nullptr)
        return control.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &control);
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->contentsRect();
    // A tool button's text may reach its frame; a push button keeps a margin.
    if (qobject_cast<const QToolButton*>(&control) != nullptr)
        return control.rect().adjusted(1, 1, -1, -1);
    return control.rect().adjusted(4, 3, -4, -3);
}

// The width the control's text needs beyond the room it has, in pixels (0 when it fits): a
// label's least width against its width, a button's text against the part it draws it in.
int missing_width(const QWidget& control)
{
    if (qobject_cast<const QLabel*>(&control) != nullptr)
        return std::max(0, control.minimumSizeHint().width() - control.width());
    int needed = 0;
    for (const QString& line : QString(text_of(control)).remove('&').split('\n'))
        needed = std::max(needed, control.fontMetrics().horizontalAdvance(line));
    return std::max(0, needed - text_area(control).width());
}

// Shown with some size: a splitter's shut pane keeps a pixel or so, which nobody sees.
bool has_room(const QWidget& control, const QWidget& top)
{
    for (const QWidget* part = &control; part != nullptr; part = part->parentWidget()) {
        if (part->width() <= 1 || part->height() <= 1)
            return false;
        if (part == &top)
            break;
    }
    return true;
}

Text described(const QWidget& control)
{
    const QString name = control.objectName().isEmpty() ? text_of(control) : control.objectName();
    return Text(control.metaObject()->className()) + " \"" + Text(name) + "\"";
}

// The first frame around the control (itself up to the top widget) that does not hold it whole.
const QWidget* cutting_frame(const QWidget& control, const QWidget& top)
{
    for (const QWidget* frame = control.parentWidget(); frame != nullptr; frame = frame->parentWidget()) {
        const QRect place(control.mapTo(frame, QPoint(0, 0)), control.size());
        if (!frame->rect().contains(place))
            return frame;
        if (frame == &top)
            break;
    }
    return nullptr;
}

} // namespace

double contrast_in(const QImage& picture, const QRect& area)
{
    const QRect inside = area & picture.rect();
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    if (counts.empty())
        return 1;
    QRgb background = counts.begin()->first;
    for (const auto& [colour, count] : counts)
        if (count > counts[background])
            background = colour;
    const double b = relative_luminance(background);
    double farthest = b;
    for (const auto& [colour, count] : counts)
        if (std::abs(relative_luminance(colour) - b) > std::abs(farthest - b))
            farthest = relative_luminance(colour);
    return (std::max(b, farthest) + 0.05) / (std::min(b, farthest) + 0.05);
}

Text unseen_parts(QWidget& widget, const char* name)
{
    QCoreApplication::processEvents();
    const QImage picture = widget.grab().toImage();
    picture.save((tests_rubbish_folder() + name + ".png").to_QString(), "PNG");
    Text unseen;
    const auto tell = [&unseen](const QWidget& control, const Text& what) {
        unseen += described(control) + " " + what + "\n";
    };
    if (picture.isNull() || widget.width() == 0 || widget.height() == 0)
        return Text(name) + " has no size on the screen.\n";
    for (QWidget* control : widget.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&widget) || !has_room(*control, widget) || scrolled(*control, widget))
            continue;
        if (const QWidget* frame = cutting_frame(*control, widget)) {
            tell(*control, "is cut by " + described(*frame));
            continue;
        }
        if (text_of(*control).trimmed().isEmpty())
            continue;
        if (const int missing = missing_width(*control); missing > 1)
            tell(*control, "lacks " + Text(missing) + " pixels of width for its text");
        const QRect area = text_area(*control).translated(control->mapTo(&widget, QPoint(0, 0)));
        const double contrast = contrast_in(picture, area);
        if (contrast < 2.5)
            tell(*control, "shows its text with a contrast of " + Text(contrast, 3) + " only");
    }
    return unseen;
}

} // namespace CX::shell_test
