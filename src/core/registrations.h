// Ordered registration steps that later subsystems add from static initialisers without
// editing the code that runs them: the core prototypes (identity, atom, bond, ...) and the
// services of the console run modes. Each step has a fixed place in its list.
#pragma once

#include "core/text.h"

#include <map>
#include <utility>
#include <vector>

namespace CX
{

// The places of the program's start-up steps, in the order their lists run them: the core
// prototypes, then the services of the run modes (the console modes add those up to
// add_model_dialog, the window all of them; a step that both add has one place).
enum class Start_place : int {
    identity = 1,
    atom,
    bond,
    distance_restraint,
    residue,
    joint,
    molecule,
    model,
    add_builder,
    crystal_builder,
    main_interactions = 30,
    model_kit_parts = 31,
    protocol_view = 35,
    project = 40,
    new_model_strategy = 41,
    add_model_dialog = 42,
    shell_commands = 60,
    file_commands,
    view_services,
    matching_after_pdb_reads,
    replica_exchange_window,
    protocol_panel,
    building_panel_commands
};

class Ordered_registrations
{
public:
    using Step = void (*)();
    // Adds a step at the given place; two steps at one place fail when the list runs.
    void add(int place, const Text& what, Step step);
    void add(Start_place place, const Text& what, Step step) { add(static_cast<int>(place), what, step); }
    // Runs every step in the order of their places.
    void run() const;
    // The places and names of the steps, in the order they run.
    std::vector<std::pair<int, Text>> steps() const;

private:
    std::multimap<int, std::pair<Text, Step>> steps_;
};

// The core prototypes, registered once per process by the first configuration.
Ordered_registrations& core_prototype_registrations();
// Services of the console run modes, after their user, application and interface
// (for example the console strategy for new models).
Ordered_registrations& console_registrations();
// Services of the graphic run mode, after its user, interface and application: those the
// console modes register too (at the same places) and the window's own (new-model strategy
// with a model window, file commands with dialogs, commands that open panels ...).
Ordered_registrations& graphic_registrations();

// A static object of this class adds one step to a list.
struct Registration {
    Registration(Ordered_registrations& list, Start_place place, const Text& what, Ordered_registrations::Step step)
    {
        list.add(place, what, step);
    }
    // At a place of its own, for tests.
    Registration(Ordered_registrations& list, int place, const Text& what, Ordered_registrations::Step step)
    {
        list.add(place, what, step);
    }
};

} // namespace CX
