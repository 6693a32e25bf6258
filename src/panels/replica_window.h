// Replica exchange in the window: the step command that every run of the program's replica
// exchange gets in the graphic mode.
#pragma once

namespace CX
{

class Command;
class Replica_exchange;

// After every step of the run: the performance panel (when it exists) shows "<n> threads", the
// threads that stepped the replicas, and the window handles its pending events.
Command* new_replica_window_step(Replica_exchange& run);
// Gives the program's replica exchange that step command.
void hook_replica_exchange();

} // namespace CX
