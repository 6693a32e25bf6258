/*
 * Keeps a simulator's monitors, marks its model busy during a run, and looks up simulator
 * prototypes by key. A frame holds two monitor lists: the active one, which sampling, reset and
 * finish walk, and the owned one, from which the active list can be rebuilt. Those walks go on to
 * the monitors of the model's kit, so they follow the model set at that moment. The registry and
 * the extra commands are shared by the whole program.
 */
#include "simulation/simulator.h"

#include "interactions/composite_interaction.h"
#include "model/model_kit.h"
#include "model/monitor.h"

#include <map>

namespace CX
{

Simulator_frame::~Simulator_frame()
{
    owned_monitors_.clear();
    active_monitors_.clear();
}

void Simulator_frame::start()
{
    // The kit is looked up once, so the count raised here is taken back on the same kit even if
    // set_model is called during execute. A count, unlike a flag, lets runs on one model nest.
    Model_kit& kit = model().kit();
    ++kit.busy;
    Busy_guard guard(kit);
    execute();
}

const Monitor& Simulator_frame::monitor(int i) const { return active_monitors_.at(i); }

Monitor& Simulator_frame::monitor(int i) { return active_monitors_.at(i); }

void Simulator_frame::reset_monitors()
{
    for (int i = 0; i < monitor_count(); ++i)
        monitor(i).reset();
    Array_of_own<Monitor>& kit_monitors = model().kit().monitors();
    for (int i = 0; i < kit_monitors.size(); ++i)
        kit_monitors.at(i).reset();
}

void Simulator_frame::finish_monitors()
{
    // Must come first: a last sample taken below would otherwise read atom positions older than
    // the run's own.
    store_held_positions();
    for (int i = 0; i < monitor_count(); ++i)
        monitor(i).finish_run();
    Array_of_own<Monitor>& kit_monitors = model().kit().monitors();
    for (int i = 0; i < kit_monitors.size(); ++i)
        kit_monitors.at(i).finish_run();
}

void Simulator_frame::add_interaction(Interaction* interaction) { model().kit().interaction().add(interaction); }

void Simulator_frame::restore_monitor_list()
{
    // Drops monitors added by reference only; owned ones return in the order they were added.
    active_monitors_.clear();
    for (int i = 0; i < owned_monitors_.size(); ++i)
        add_monitor_reference(&owned_monitors_.at(i));
}

void Simulator_frame::add_monitor_reference(Monitor* monitor) { active_monitors_.add(monitor); }

void Simulator_frame::add_monitor(Monitor* monitor)
{
    add_monitor_reference(monitor);
    owned_monitors_.add(monitor);
}

namespace
{
std::map<Text, Simulator*>& simulator_registry()
{
    // Built at the first call, so a prototype can register itself at any point of start-up.
    static std::map<Text, Simulator*> registry;
    return registry;
}

Array_of_own<Command>& extra_commands()
{
    static Array_of_own<Command> commands;
    return commands;
}
} // namespace

void add_simulator(const Text& key, Simulator* prototype) { simulator_registry()[key] = prototype; }

void remove_simulator(const Text& key, Simulator* prototype)
{
    auto& registry = simulator_registry();
    auto found = registry.find(key);
    // If A and then B registered as "MD", removing A finds B under the key and leaves it there.
    if (found != registry.end() && found->second == prototype)
        registry.erase(found);
}

Text simulator_keys()
{
    Text keys;
    for (const auto& [key, prototype] : simulator_registry())
        keys += (keys.size() > 0 ? ", " : "") + key;
    return keys;
}

bool has_simulator(const Text& key) { return simulator_registry().count(key) > 0; }

Simulator* find_simulator(const Text& key)
{
    auto& registry = simulator_registry();
    auto found = registry.find(key);
    if (found == registry.end())
        CX_FLAW(Text("Prototype of \"") + key + "\" exist");
    return found->second->clone();
}

void All_monitors::execute()
{
    Array_of_own<Monitor>& kit_monitors = simulator_->model().kit().monitors();
    // Both searches end at the first monitor that may sample, so steps without a sample skip the
    // copying of positions.
    bool sampling = false;
    for (int i = 0; i < simulator_->monitor_count() && !sampling; ++i)
        sampling = simulator_->monitor(i).may_sample_next_step();
    for (int i = 0; i < kit_monitors.size() && !sampling; ++i)
        sampling = kit_monitors.at(i).may_sample_next_step();
    if (sampling)
        simulator_->store_held_positions();
    for (int i = 0; i < simulator_->monitor_count(); ++i)
        simulator_->monitor(i).execute();
    for (int i = 0; i < kit_monitors.size(); ++i)
        kit_monitors.at(i).execute();
    execute_all(extra_commands());
}

void All_monitors::add_or_remove_command(Command* command, bool add)
{
    if (add)
        extra_commands().add(command);
    else
        extra_commands().remove(command);
}

} // namespace CX
