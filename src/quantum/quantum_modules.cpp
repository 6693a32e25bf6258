// The Tools menu's entries of the quantum-chemistry panels.
#include "core/module.h"
#include "quantum/panel_nwchem.h"
#include "quantum/panel_orca.h"

namespace CX
{

namespace
{

class Module_NWChem : public Module
{
public:
    Module_NWChem() : Module("NWChem", 40) {}
    void init() override
    {
        add_command(new Show_panel<Cloneable_command, Panel_NWChem>)
            .toolbar("Compute", "GAMESS.png")
            .tip("Shell for NWChem quantum program.")
            .menu("&Tools", "&NWChem");
    }
};

class Module_ORCA : public Module
{
public:
    Module_ORCA() : Module("ORCA", 50) {}
    void init() override
    {
        add_command(new Show_panel<Cloneable_command, Panel_ORCA>)
            .tip("Shell for ORCA 3 quantum program.")
            .menu("&Tools", "&ORCA 3");
    }
};

Module_NWChem module_NWChem;
Module_ORCA module_ORCA;

} // namespace

} // namespace CX
