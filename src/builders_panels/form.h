// What the building panels' forms share: widgets made under their object names with their texts,
// spacers, and the frames that hold one row or one column of widgets.
#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QSpacerItem>
#include <QString>
#include <QWidget>

#include <initializer_list>

namespace CX::form
{

// A new widget of class W under the parent, with the object name and, for widgets that show
// one, the text.
template <class W>
W* make(QWidget* parent, const char* name, const QString& text = QString())
{
    W* widget = new W(parent);
    widget->setObjectName(name);
    if constexpr (requires { widget->setText(text); })
        if (!text.isNull())
            widget->setText(text);
    return widget;
}

// The form's frame: object name, the title "Form" and the initial size.
inline void begin(QWidget* panel, const char* name, int width, int height)
{
    panel->setObjectName(name);
    panel->setWindowTitle("Form");
    panel->resize(width, height);
}

// A panel joins its shown tab area before its form is built, and a widget made under a shown
// parent stays hidden until shown: the form's top widgets are shown unless hidden on purpose.
inline void show_top_widgets(QWidget* panel)
{
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isHidden() && !child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
}

inline void add_spacer(QBoxLayout* layout, int width, int height, bool horizontal)
{
    layout->addItem(horizontal ? new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum)
                               : new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// A styled frame of the shadow given, holding the widgets in one row (or one column).
inline QFrame* frame_of(QWidget* parent, const char* name, std::initializer_list<QWidget*> widgets,
                        QFrame::Shadow shadow = QFrame::Raised, bool row = true)
{
    QFrame* frame = make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(shadow);
    QBoxLayout* layout = row ? static_cast<QBoxLayout*>(new QHBoxLayout(frame)) : new QVBoxLayout(frame);
    layout->setContentsMargins(3, 3, 3, 3);
    for (QWidget* widget : widgets) {
        widget->setParent(frame);
        layout->addWidget(widget);
    }
    return frame;
}

} // namespace CX::form
