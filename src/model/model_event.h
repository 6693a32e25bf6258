// The listener list of a model: commands told, in list order, what kind of change the model
// went through.
#pragma once

#include "core/array.h"
#include "core/command.h"

namespace CX
{

class Model_event
{
public:
    enum Hint : int { structure_changed = 0, positions_changed = 1, types_changed = 2, file_loaded = 3 };

    // Takes ownership of the listener.
    void add(Command_1<Hint>* listener);
    // Adds (on) or removes and deletes (off) a listener; Flaw "No such reference." for an unknown one.
    void add_or_remove(Command_1<Hint>* listener, bool on);
    // Runs every listener; a listener added or removed meanwhile is seen at once.
    void notify(Hint hint);
    int listener_count() const;

private:
    Array_of_own<Command_1<Hint>> listeners_;
};

} // namespace CX
