// The shell's start-up table: the graphic mode, the window's feature modules and commands.
#pragma once

namespace CX
{

// Adds the shell's steps to the start-up lists; main calls it after start_runs().
void start_shell();

} // namespace CX
