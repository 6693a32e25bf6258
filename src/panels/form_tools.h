// Small helpers for building the panels' forms in code: objects named as the forms name them,
// and spin boxes set up in one line.
#pragma once

#include <QDoubleSpinBox>
#include <QObject>
#include <QSpinBox>
#include <QWidget>

namespace CX
{

template <class W>
W* named(W* object, const char* name)
{
    object->setObjectName(name);
    return object;
}

inline QDoubleSpinBox* set_up(QDoubleSpinBox* box, int decimals, double low, double high, double step = 1)
{
    box->setDecimals(decimals);
    box->setRange(low, high);
    box->setSingleStep(step);
    return box;
}

inline QSpinBox* set_up(QSpinBox* box, int low, int high)
{
    box->setRange(low, high);
    return box;
}

// Shows the form's widgets that nobody hid: widgets made under a panel that is already on
// screen (the first tab of its area) would otherwise stay hidden.
inline void show_form(QWidget* panel)
{
    for (QWidget* widget : panel->findChildren<QWidget*>())
        if (widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
}

} // namespace CX
