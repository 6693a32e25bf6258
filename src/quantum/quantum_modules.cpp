// The Tools menu's entries of the quantum-chemistry panels (the shell's modules) open them through
// these openers.
#include "quantum/panel_nwchem.h"
#include "quantum/panel_orca.h"
#include "shell/panel.h"
#include "shell/model_commands.h"

namespace CX
{

namespace
{

const bool registered = [] {
    register_panel_opener("Panel_NWChem", bring_panel_to_front<Panel_NWChem>);
    register_panel_opener("Panel_ORCA", bring_panel_to_front<Panel_ORCA>);
    return true;
}();

} // namespace

} // namespace CX
