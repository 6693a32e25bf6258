// The monitors' start-up table: the monitor prototypes and the makers that models use.
#pragma once

namespace CX
{

// Registers the monitors' prototypes and makers; main calls it after start_simulation().
void start_monitors();

} // namespace CX
