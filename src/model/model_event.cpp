/*
 * Wraps one owning list of listeners: adding, removing and counting go straight to it, and notify
 * runs it with the hint.
 */
#include "model/model_event.h"

namespace CX
{

void Model_event::add(Command_1<Hint>* listener) { listeners_.add(listener); }

void Model_event::add_or_remove(Command_1<Hint>* listener, bool on) { listeners_.add_or_remove(listener, on); }

void Model_event::notify(Hint hint) { execute_each(listeners_, hint); }

int Model_event::listener_count() const { return listeners_.size(); }

} // namespace CX
