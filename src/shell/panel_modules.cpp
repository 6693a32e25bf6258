// The feature modules whose entries open tool panels, with the few small commands they carry:
// deleting restraints, detecting bonds and molecules, and switching GPU acceleration.
#include "core/module.h"
#include "interactions/composite_interaction.h"
#include "model/bond_detector.h"
#include "model/model.h"
#include "model/molecular_detector.h"
#include "nonbonded/cuda_manager.h"
#include "shell/feature_modules.h"
#include "shell/model_commands.h"
#include "shell/shell_commands.h"

namespace CX
{

namespace
{

// Registers the menu entries and toolbar buttons that open the tool panels, grouped into modules.
// add_panel_modules makes one static object of each module, whose constructor hands a name and a
// number to Module and whose init adds the commands, chaining button, tip and menu place onto what
// add_command returns. Most commands are openers that name their panel class as a string, so no
// panel header is included here and the compiler cannot catch a misspelt name. The others open two
// panels at once, show the monitor, work on a model or switch the GPU flag.
Command* opener(const char* panel_class, const char* title) { return panel_command(panel_class, title); }

class Module_Liquid : public Module
{
public:
    Module_Liquid() : Module("Liquid", 20) {}
    void init() override
    {
        // In Qt menu texts the ampersand marks the next letter as the keyboard mnemonic, here the
        // n of Settings. The modules that add to the same menu spell its title the same way,
        // ampersand included.
        add_command(opener("Panel_boundary_conditions", "boundary conditions"))
            .tip("Boundary conditions")
            .menu("Setti&ngs", "&Boundary conditions");
    }
};

class Module_Monte_Carlo : public Module
{
public:
    Module_Monte_Carlo() : Module("Monte Carlo", 30) {}
    void init() override
    {
        add_command(opener("Panel_Monte_Carlo", "Monte Carlo"))
            .toolbar("Compute", "MonteCarlo.png")
            .tip("Monte Carlo")
            .menu("&Compute", "&Monte Carlo");
    }
};

class Module_NWChem : public Module
{
public:
    Module_NWChem() : Module("NWChem", 40) {}
    void init() override
    {
        add_command(opener("Panel_NWChem", "NWChem"))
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
        add_command(opener("Panel_ORCA", "ORCA")).tip("Shell for ORCA 3 quantum program.").menu("&Tools", "&ORCA 3");
    }
};

class Module_tidewell : public Module
{
public:
    Module_tidewell() : Module("Build", 70) {}
    void init() override
    {
        add_command(opener("Panel_replica", "replica exchange"))
            .toolbar("Compute", "replica.png")
            .tip("Parallel dynamics or Replica exchange")
            .menu("&Compute", "&Replica exchange");
        // The chained calls are optional: this entry has a tip and a menu place but no toolbar
        // button, unlike replica exchange above.
        add_command(opener("Panel_protocol", "protocol"))
            .tip("Protocols of simulation stages")
            .menu("&Compute", "&Protocol");
        // The script subsystem registers this opener to make a new script panel every time.
        add_command(opener("Panel_script new", "script"))
            .toolbar("Compute", "protocol.png")
            .menu("&Compute", "&Script");
    }
};

// A class of its own because one click opens two panels, which a single opener cannot do. The
// sequence panel is asked for first, the chain editor second.
class Chain : public Command
{
public:
    void execute() override
    {
        open_panel("Panel_sequence", "sequence");
        open_panel("Panel_sequence_editor", "chain");
    }
};

class Module_build : public Module
{
public:
    Module_build() : Module("Build", 100) {}
    void init() override
    {
        add_separator("&Build");
        add_command(new Chain).toolbar("Build", "sequence.png").tip("Build chain").menu("&Build", "&Chain");
        add_command(opener("Panel_build_crystal", "crystal"))
            .toolbar("Build", "crystal.png")
            .tip("Build crystal")
            .menu("&Build", "C&rystal");
        // Only a menu place is given, so charges has neither button nor tip.
        add_command(opener("Panel_charges", "charges")).menu("&Build", "C&harges");
    }
};

class Module_dynamics : public Module
{
public:
    Module_dynamics() : Module("Dynamics", 110) {}
    void init() override
    {
        add_command(opener("Panel_dynamics", "dynamics"))
            .toolbar("Compute", "dynamics.png")
            .tip("Molecular Dynamics")
            .menu("&Compute", "&Dynamics");
        // The lambda captures nothing and gets its model as an argument when it runs, so the
        // command keeps no reference to a model that may be closed in the meantime.
        add_command(on_model([](Model& m) {
            m.kit().interaction().clear_restraints();
        })).menu("&Edit", "&Delete restraints");
        add_command(opener("Panel_solvation", "implicit water")).menu("Setti&ngs", "&Implicit water");
        add_command(opener("Panel_Water", "fSPC water")).menu("Setti&ngs", "fSPC &water");
    }
};

class Module_free_drawing : public Module
{
public:
    Module_free_drawing() : Module("Free drawing", 140) {}
    void init() override
    {
        add_command(opener("Panel_free_drawing", "free drawing"))
            .toolbar("Build", "free_drawing.png")
            .tip("Draw molecule with mouse")
            .menu("&Build", "&Free drawing");
        // This separator and the one at the end of init enclose the detection and matching
        // entries, so the order of these calls matters.
        add_separator("&Build");
        // The detector is a temporary that lives for this one call; no state of it carries over to
        // the next detection.
        add_command(on_model([](Model& m) { Bond_detector(m).detect(); })).menu("&Build", "Detect &bonds");
        add_command(on_model([](Model& m) { Molecular_detector(m).detect(); })).menu("&Build", "Detect &molecules");
        // The matching panel with the theme "Match pdb".
        add_command(opener("Panel_matching Match pdb", "matching")).menu("&Build", "Match &atoms");
        add_separator("&Build");
    }
};

class Module_project : public Module
{
public:
    Module_project() : Module("Compute", 170) {}
    void init() override
    {
        add_separator("&Analyse");
        // Named by type and not by a string as the openers are, so a wrong name here fails to
        // compile.
        add_command(new Registered_command<Show_monitor>)
            .toolbar("Compute", "monitor.png")
            .menu("&Analyse", "&Monitor");
        add_separator("&Analyse");
    }
};

// Sets a flag on the one shared Cuda_manager, so the choice holds for the whole program and not
// for a single model.
class GPU_on : public Command_1<bool>
{
public:
    void execute(bool on) override { Cuda_manager::instance().enabled = on; }
};

class Module_solvation_CUDA : public Module
{
public:
    Module_solvation_CUDA() : Module("CUDA", 190) {}
    void init() override
    {
        // Without CUDA the module adds nothing, not even its separator. The test is made once,
        // when init runs, so available must have its value by then; a later change does not bring
        // the entry in.
        if (!Cuda_manager::instance().available)
            return;
        add_command(new GPU_on)
            .toolbar("Compute", "GPU.png")
            .tip("Turn on GPU acceleration.")
            .menu("Setti&ngs", "&GPU", false);
        add_separator("&Compute");
    }
};

} // namespace

// Function-local statics are constructed in the order written, on the first call only, so a second
// call registers nothing twice. They last until the program exits, which keeps the modules alive
// while their commands are in use. Their numbers rise in the same order, from 20 to 190; a new
// module needs its own line here, since its class alone creates no object. Constructing a module
// does not add its entries: that waits for init, which is not called here.
void add_panel_modules()
{
    static Module_Liquid module_liquid;
    static Module_Monte_Carlo module_monte_carlo;
    static Module_NWChem module_nwchem;
    static Module_ORCA module_orca;
    static Module_tidewell module_tidewell;
    static Module_build module_build;
    static Module_dynamics module_dynamics;
    static Module_free_drawing module_free_drawing;
    static Module_project module_project;
    static Module_solvation_CUDA module_solvation_cuda;
}

} // namespace CX
