// Monitors sample one measured quantity of a model during simulation runs; the monitor layer
// implements them. A model kit keeps the monitors attached to its model.
#pragma once

#include "model/atom.h"

namespace CX
{

class Monitor : public Living_frame
{
public:
    // Sampling period in steps.
    virtual int period() const = 0;
    virtual void set_period(int period) = 0;
};

} // namespace CX
