// Ordered registration steps that later subsystems add from static initialisers without
// editing the code that runs them: the core prototypes (identity, atom, bond, ...) and the
// services of the console run modes. Each step has a fixed place in its list.
#pragma once

#include "core/text.h"

#include <map>

namespace CX
{

class Ordered_registrations
{
public:
    using Step = void (*)();
    // Adds a step at the given place; two steps at one place fail when the list runs.
    void add(int place, const Text& what, Step step);
    // Runs every step in the order of their places.
    void run() const;

private:
    std::multimap<int, std::pair<Text, Step>> steps_;
};

// The core prototypes, registered once per process by the first configuration:
// 1 identity, 2 atom, 3 bond, 4 distance restraint, 5 residue, 6 joint, 7 molecule,
// 8 model, 9 add builder, 10 crystal builder.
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
    Registration(Ordered_registrations& list, int place, const Text& what, Ordered_registrations::Step step)
    {
        list.add(place, what, step);
    }
};

} // namespace CX
