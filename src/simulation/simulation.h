// Simulation: the base of every runnable calculation (start, a cycle of steps, finish) with
// its running flag, step count and algorithm-log file; and the step count of a run length.
#pragma once

#include "core/command.h"
#include "core/dbc.h"
#include "core/text.h"

namespace CX
{

class Simulation : public Command, public DbC
{
public:
    Simulation() = default;

    // Runs the simulation.
    void execute() override { run(); }
    virtual const char* name() const = 0;
    virtual bool is_running() const { return running_; }
    virtual void stop() = 0;
    virtual void run_step_commands_once() {}
    virtual Text title() = 0;
    virtual void start() = 0;
    virtual void cycle() = 0;
    // The number of steps cycle makes; negative: nothing to run.
    virtual int step_count() = 0;
    virtual void finish() = 0;

    // start, cycle and finish, unless step_count is negative; running meanwhile. Creates (or
    // empties) the run's trace file "algorithm.log" under the report prefix first.
    void run();

    // The number of steps of the next run.
    int steps = 1000000;

protected:
    bool running_ = false;
};

// The number of steps of a run of the given length and time step (ps): the ratio
// rounded up unless its fractional part is at most 0.001; 0 when the time step is not
// positive. A ratio beyond the range of a step count throws Text.
int steps_of_duration(double length, double time_step);

// What stops a run whose quantity (a monitored value, the kinetic energy) stopped being a finite
// number at the step: "The run is stopped at step <step>: <quantity> became <value> (the model
// blew up ...)".
Text blown_up_message(int step, const Text& quantity, double value);

} // namespace CX
