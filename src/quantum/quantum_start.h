// The quantum chemistry's start-up table: the openers of its panels for the Tools menu's entries
// (the shell's modules), and NWChem's panel as the free-drawing panel's charge calculation.
#pragma once

namespace CX
{

// Registers the quantum panels' openers and the charge calculation; main calls it after
// start_builders_panels().
void start_quantum();

} // namespace CX
