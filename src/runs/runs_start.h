// The runs' start-up table: the "--protocol" switch and the parts of the program's model kits.
#pragma once

namespace CX
{

// Adds the runs' steps to the start-up lists; main calls it after start_formats().
void start_runs();

} // namespace CX
