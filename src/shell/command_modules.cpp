// The feature modules of the Analyse, Compute, Edit and Select menus: quick analyses, energy,
// gradients and clash removal, editing and selection of the current model.
#include "analysis/energy_reports.h"
#include "analysis/model_analysis.h"
#include "core/module.h"
#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/stop_request.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "model/model.h"
#include "model/model_editing.h"
#include "model/project.h"
#include "shell/feature_modules.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/panel.h"
#include "shell/qt_interface.h"
#include "shell/shell_commands.h"
#include "simulation/clash_removal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>

namespace CX
{

namespace
{

// Five modules put the Analyse, Compute, Edit and Select commands, with some Build and Settings
// entries, into the menus when init() is called. Many commands are small functions wrapped by
// on_model(), which hands them the model to work on; others open a panel by name. Energies also go
// to the clipboard with six significant digits, so -123.456789 is copied as -123.457. Long
// computations run inside stoppable() and ask its predicate whether to go on, and the Stop command
// raises the request that ends them.
void to_clipboard(double value) { QGuiApplication::clipboard()->setText(QString::number(value, 'g', 6)); }

// Long work that the Stop command breaks off.
void stoppable(const std::function<void(const std::function<bool()>&)>& work)
{
    // Has to be a named local: it must live until work returns, and an unnamed temporary would be
    // gone before the work began.
    const Stoppable_work scope;
    // The work receives the predicate and must ask it from time to time; nothing here interrupts a
    // computation that doesn't.
    work(Stoppable_work::stop_requested);
}

class Module_analyse : public Module
{
public:
    Module_analyse() : Module("Analyse", 80) {}

    void init() override
    {
        const Text menu = "&Analyse";
        add_command(new Registered_command<Show_information>).menu(menu, "&Information");
        add_command(on_model(rdf_report)).menu(menu, "&RDF");
        add_command(on_model(temperature_report)).menu(menu, "&Temperature");
        add_command(on_model(pressure_report)).menu(menu, "&Pressure");
        add_command(on_model(dipole_report)).menu(menu, "&Dipole moment");
        add_command(on_model(quadrupole_report)).menu(menu, "&Quadrupole moment");
        add_command(on_model(octupole_report)).menu(menu, "&Octupole moment");
        add_command(panel_command("Panel_profiler", "profiler")).menu(menu, "Pro&filer");
    }
};

// Stops the long computation in progress and does what the Stop button of the run controls does.
class Stop : public Command, public Usable_during_work
{
public:
    void execute() override
    {
        // Raised before the button is touched: animateClick() releases the button, and so sends
        // its click, only a moment later through the event loop, while the request takes effect at
        // once.
        Stop_request::raise();
        Main_window::instance()->toolButton_Stop->animateClick();
    }
};

// The ad hoc switch of every open model's force field and of the force fields made from now on:
// the menu's one check mark stays true of whichever model is current.
class Ad_hoc : public Command_1<bool>
{
public:
    void execute(bool on) override
    {
        // Each force field has a switch of its own, so the default reaches only those made later;
        // the loop below is what changes the models already open.
        set_default_ad_hoc_parameters(on);
        Project& project = prototype<Project>();
        for (int i = 0; i < project.model_count(); ++i)
            project.model(i).kit().force_field().ad_hoc_parameters = on;
    }
};

// Makes a new command at each call, because the menu entry and the button on the Info page each
// need one of their own.
Command* energy()
{
    // The report returns the energy as well as writing it out, and that returned value is what
    // gets copied.
    return on_model([](Model& m) { to_clipboard(energy_report(m)); });
}
Command* intermolecular_energy()
{
    return on_model([](Model& m) { to_clipboard(intermolecular_energy_report(m)); });
}

// A button of the window's Info page runs its own copy of a menu entry's command; a module made
// again replaces the copy.
void run_from_button(QToolButton* button, Command* command, const Text& entry)
{
    // Without this, a second init() would leave two commands connected and one click would write
    // the report twice. Deleting a Qt_command also removes its connection.
    qDeleteAll(button->findChildren<Qt_command*>(Qt::FindDirectChildrenOnly));
    Own<Command> own(command);
    auto* qt_command = new Qt_command(own, entry);
    // As a child of the button, the command is deleted with it and can be found by the search
    // above when the module is made again.
    qt_command->setParent(button);
    QObject::connect(button, &QToolButton::clicked, qt_command, &Qt_command::execute);
}

class Module_energy : public Module
{
public:
    Module_energy() : Module("Compute", 130) {}

    void init() override
    {
        add_separator("&Compute");
        add_command(new Stop).menu("&Compute", "S&top");
        const Text menu = "&Analyse";
        add_separator(menu);
        add_command(energy()).tip("Calculate energy").shortcut("Ctrl+E").menu(menu, "&Energy");
        add_command(intermolecular_energy())
            .tip("Calculate intermolecular energy")
            .menu(menu, "I&ntermolecular energy");
        // Without a main window the two buttons are skipped and the menu entries are still added.
        if (Main_window* window = Main_window::existing()) {
            run_from_button(window->toolButton_Energy, energy(), "Energy");
            run_from_button(window->toolButton_Intermolecular_energ, intermolecular_energy(), "Intermolecular energy");
        }
        add_command(on_model([](Model& m) { gradient_report(m); }))
            .tip("Calculate relative gradient")
            .shortcut("Ctrl+G")
            .menu(menu, "&Gradient");
        // The inner lambda gets the stop predicate from stoppable() and passes it on to the
        // report, so the Stop command can break off the calculation.
        add_command(on_model([](Model& m) { stoppable([&](auto& stop) { numerical_gradient_report(m, stop); }); }))
            .tip("Calculate numerical relative gradient")
            .menu(menu, "N&umerical gradient");
        add_command(on_model([](Model& m) { lj_corrections_report(m); }))
            .tip("Calculate LJ corrections")
            .menu(menu, "&LJ corrections");
        add_separator("&Compute");
        // The check mark starts set, so the first click passes false and turns the parameters off.
        // This has to agree with the initial default of the force fields.
        add_command(new Ad_hoc).menu("&Compute", "&Ad hoc", true);
        add_separator("&Compute");
        add_command(on_model([](Model& m) { m.kit().strip(false); })).menu("&Build", "&Strip");
        add_command(panel_command("Panel_force_field", "force-field")).menu("Setti&ngs", "&Force field");
        add_command(panel_command("Panel_performance", "performance")).menu("Setti&ngs", "&Performance");
    }
};

class Module_min : public Module
{
public:
    // Shares the name "Compute" with Module_energy; the second number, 160 against 130, tells the
    // two apart.
    Module_min() : Module("Compute", 160) {}

    void init() override
    {
        add_command(panel_command("Panel_optimize", "optimisation"))
            .toolbar("Compute", "optimize.png")
            .tip("Optimize")
            .shortcut("Ctrl+P")
            .menu("&Compute", "&Optimize");
        // The number in the tip is plain text: no iteration count is passed from here, so a change
        // to the count must be made in the tip as well.
        add_command(on_model([](Model& m) { stoppable([&](auto& stop) { remove_clashes_report(m, stop); }); }))
            .toolbar("Compute", "clash.png")
            .tip("Short optimization to remove atoms clashes (20 iterations)")
            .menu("&Build", "&Remove clashes");
    }
};

// what is the singular noun, since the plural s is added here: 3 and "atom" give "Deleted 3
// atoms.", and 0 gives "No atom is selected: nothing deleted."
void say_deleted(int count, const char* what)
{
    user().status(count == 0 ? "No " + Text(what) + " is selected: nothing deleted."
                             : "Deleted " + Text(count) + " " + what + "s.");
}

class Module_edit : public Module
{
public:
    Module_edit() : Module("Edit", 120) {}

    void init() override
    {
        const Text menu = "&Edit";
        add_separator(menu);
        add_command(panel_command("Panel_overlay", "overlay")).menu(menu, "&Overlay");
        add_command(panel_command("Panel_geometry", "geometry"))
            .toolbar("Edit", "geometry.png")
            .tip("Geometry: distances, angles, dihedrals.")
            .menu(menu, "&Geometry");
        // The same panel as the Edit entry above, reached by a second command; the tool bar button
        // belongs to the Edit entry alone.
        add_command(panel_command("Panel_geometry", "geometry")).menu("&Analyse", "&Geometry");
        add_command(panel_command("Panel_move_model", "move-model"))
            .toolbar("Edit", "out.png")
            .menu(menu, "&Move model");
        add_command(on_model([](Model& m) { move_molecules_to_box(m); }))
            .shortcut("Ctrl+B")
            .menu(menu, "&Move molecules to box");
        add_command(on_model(centre_model)).menu(menu, "&Centre model");
        add_command(on_model([](Model& m) {
            disorient_selected_molecules(m);
        })).menu(menu, "Di&sorient selected molecules");
        add_separator(menu);
        // The deletion runs first and its count goes straight into the message, so an empty
        // selection is reported to the user and not passed over in silence.
        add_command(on_model([](Model& m) { say_deleted(delete_selected_atoms(m), "atom"); }))
            .shortcut("Delete")
            .menu(menu, "&Delete atoms");
        add_command(on_model([](Model& m) { say_deleted(delete_selected_bonds(m), "bond"); }))
            .toolbar("Edit", "delete_bonds.png")
            .menu(menu, "Delete selected &bonds");
        // The lambda leaves its model unused, as the work is done by the script. The path is put
        // together when the command runs, not when the menu is built.
        add_command(on_model([](Model&) { run_script_file(scripts_folder() + "standard protocols/bind H H.js"); }))
            .toolbar("Edit", "bond_selected_hydrogens.png")
            .menu(menu, "B&ind two molecules using selected hydrogens");
        add_separator(menu);
    }
};

class Module_select : public Module
{
public:
    Module_select() : Module("Select", 180) {}

    void init() override
    {
        const Text menu = "&Select";
        add_separator(menu);
        // The view is asked for at the moment of the command, so the change goes to the view that
        // has the focus then. Hide selected works in the same way.
        add_command(on_model([](Model& m) { show_all(m, focused_view(m)); }))
            .toolbar("Select", "show.png")
            .tip("Show all atoms")
            .menu(menu, "&Show all");
        add_command(on_model([](Model& m) { hide_selected(m, focused_view(m)); }))
            .toolbar("Select", "hide.png")
            .tip("Hide selected")
            .menu(menu, "&Hide selected");
        add_command(on_model([](Model& m) { freeze_selected(m); }))
            .toolbar("Select", "freeze.png")
            .tip("Freeze atom movement")
            .menu(menu, "&Freeze");
        add_separator(menu);
        // Only the selection changes here, so this can be used to widen a pick before commands
        // that act on selected atoms, such as Delete atoms.
        add_command(on_model([](Model& m) { expand_selection_to_residues(m); }))
            .tip("Expand selection to full Residues.")
            .menu(menu, "Expand to &Residue");
        add_command(on_model([](Model& m) { expand_selection_to_molecules(m); }))
            .tip("Expand selection to full Molecules.")
            .menu(menu, "Expand to &Molecule");
    }
};

} // namespace

void add_command_modules()
{
    // Creating the modules adds no menu entries; that happens in init(), which can be called more
    // than once for the same object. Being static, they stay valid for the registry until the
    // program ends.
    static Module_analyse module_analyse;
    static Module_edit module_edit;
    static Module_energy module_energy;
    static Module_min module_min;
    static Module_select module_select;
}

} // namespace CX
