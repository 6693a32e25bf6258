// The program's start-up steps: ordered lists that later subsystems fill from their start-up
// tables without editing the code that runs them (the core prototypes, the services of the run
// modes). Each step has a fixed place in its list.
#pragma once

#include "core/text.h"

#include <map>
#include <span>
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
    building_panel_commands,
    monitor_panel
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

// One row of a subsystem's start-up table: the step, its list and its place there.
struct Start_step {
    Ordered_registrations& (*list)();
    Start_place place;
    const char* what;
    Ordered_registrations::Step step;
};

// Adds each row's step to its list; a subsystem's start-up function passes its table.
void add_start_steps(std::span<const Start_step> steps);

// The core's start-up table; main calls it first, then each later subsystem's, in layer order.
void start_core();

} // namespace CX
