// The shell's start-up table: the graphic mode, the window's feature modules and commands.
#pragma once

namespace CX
{

// Adds the shell's steps to the start-up lists; main calls it after start_runs().
void start_shell();

// The tables of every layer up to and with the shell, in layer order: what a program that links
// the window calls before it adds its own layers above.
void start_up_to_shell();

} // namespace CX
