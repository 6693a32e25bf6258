// The feature modules of the window's menus and tool bars, made once by the shell's start-up table;
// their places, not the order of these calls, set the order of the menus.
#pragma once

namespace CX
{

// The File, Help and Window menus (Module_Qt, Module_base).
void add_base_modules();
// The Analyse, Compute, Edit and Select menus' commands on the current model.
void add_command_modules();
// The modules whose entries open tool panels.
void add_panel_modules();
// The View menu and the "Fast View" tool bar.
void add_view_module();

} // namespace CX
