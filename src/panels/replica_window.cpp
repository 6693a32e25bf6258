// Replica exchange in the window: after every step of a run the window handles its pending
// events (the run is a call on the GUI thread, whose replica steps may run on worker threads)
// and the performance panel shows how many threads stepped the replicas.
#include "panels/replica_window.h"
#include "core/command.h"
#include "panels/panel_performance.h"
#include "shell/main_window_user.h"
#include "simulation/replica_exchange.h"

namespace CX
{

namespace
{

class Replica_step_in_window : public Command
{
public:
    explicit Replica_step_in_window(Replica_exchange& run) : run_(&run) {}
    void execute() override
    {
        show_replica_threads(run_->thread_count());
        process_events();
    }

private:
    Replica_exchange* run_;
};

} // namespace

Command* new_replica_window_step(Replica_exchange& run) { return new Replica_step_in_window(run); }

void hook_replica_exchange()
{
    Replica_exchange& run = Replica_exchange::instance();
    run.step_commands.add(new_replica_window_step(run));
}

} // namespace CX
