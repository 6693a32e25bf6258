// Small helpers for building the panels' forms in code: objects named as the forms name them,
// and spin boxes set up in one line.
#pragma once

#include <QDoubleSpinBox>
#include <QObject>
#include <QSpinBox>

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

} // namespace CX
