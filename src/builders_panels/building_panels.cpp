/*
 * Connects the building panels to the rest of the program through callbacks, so that menu entries,
 * commands and PDB reads can show them. Start-up has two halves: the panel openers are registered
 * at once, while the work for the graphic mode goes into a table of steps that is only added to
 * the start-up lists here and runs with them later.
 */
#include "builders_panels/building_panels.h"

#include "builders_panels/panel_add_model.h"
#include "builders_panels/panel_build_crystal.h"
#include "builders_panels/panel_charges.h"
#include "builders_panels/panel_free_drawing.h"
#include "builders_panels/panel_geometry.h"
#include "builders_panels/panel_matching.h"
#include "builders_panels/panel_move_model.h"
#include "builders_panels/panel_overlay.h"
#include "builders_panels/panel_select.h"
#include "builders_panels/panel_sequence.h"
#include "builders_panels/panel_sequence_editor.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "formats/pdb_file.h"
#include "shell/model_commands.h"
#include "shell/shell_commands.h"

namespace CX
{

void show_matching_after_pdb_reads()
{
    Pdb_file::set_follow_up([] { Panel_matching::show_theme("Match pdb"); });
}

namespace
{

// The lambda captures nothing, as the panel type comes from the template argument; P::instance()
// is reached only when the opener runs, so registering does not touch a panel.
template <class P>
void opener(const char* panel_class)
{
    register_panel_opener(panel_class, [] { P::instance()->bring_to_front(); });
}

// The openers of the building panels' menu entries.
void register_panel_openers()
{
    opener<Panel_sequence>("Panel_sequence");
    opener<Panel_sequence_editor>("Panel_sequence_editor");
    opener<Panel_build_crystal>("Panel_build_crystal");
    opener<Panel_charges>("Panel_charges");
    opener<Panel_overlay>("Panel_overlay");
    opener<Panel_move_model>("Panel_move_model");
    opener<Panel_select>("Panel_select");
    opener<Panel_geometry>("Panel_geometry");
    opener<Panel_free_drawing>("Panel_free_drawing");
    // Registered without the template because it calls show_theme instead of bring_to_front; its
    // key holds the theme after the class name, and a caller has to use that whole string.
    register_panel_opener("Panel_matching Match pdb", [] { Panel_matching::show_theme("Match pdb"); });
}

// The shell's commands that bring these panels to front, for scripts and the window.
void register_panel_commands()
{
    adopt_prototype<Select>(new Show_panel<Select, Panel_select>);
    adopt_prototype<Show_model_movement>(new Show_panel<Show_model_movement, Panel_move_model>);
    adopt_prototype<Show_geometry>(new Show_panel<Show_geometry, Panel_geometry>);
}

} // namespace

void start_builders_panels()
{
    // Runs before main has looked at the run mode, so console runs register these openers too.
    register_panel_openers();
    // Static storage keeps the table valid after this function returns, whether or not the
    // start-up lists copy it.
    static const Start_step steps[] = {
        {graphic_registrations, Start_place::add_model_dialog, "add-model dialog", register_add_model_panel},
        {graphic_registrations, Start_place::matching_after_pdb_reads, "matching panel after PDB reads",
         show_matching_after_pdb_reads},
        {graphic_registrations, Start_place::building_panel_commands, "building panels' commands",
         register_panel_commands},
    };
    add_start_steps(steps);
}

} // namespace CX
