// The scripting's start-up table: the shell's script runner and the opener of new script panels.
#pragma once

namespace CX
{

// Lets the shell run script files in the shared script panel; main calls it after start_quantum().
void start_scripting();

} // namespace CX
