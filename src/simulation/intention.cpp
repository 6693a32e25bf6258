/*
 * Turns the kind word of a protocol stage into an object that judges the stage's values. Each
 * length check parses the stage's "Length" text anew, so it sees edits made since the last one.
 * The verdict passes through report, which keeps the text for message() and returns true when it
 * is empty.
 */
#include "simulation/intention.h"

#include "core/unit.h"
#include "simulation/protocol_stage.h"

#include <memory>

namespace CX
{

namespace
{

// The stage's length as a fresh duration of the default time step.
Duration_unit stage_length(Protocol_stage_frame& stage)
{
    Duration_unit length;
    length.parse(stage.get("Length"));
    return length;
}

constexpr double seconds_per_day = 86400;

} // namespace

Intention* Intention::make(const Text& word, Protocol_stage_frame* stage)
{
    std::unique_ptr<Intention> made;
    if (word == "Setup_initial_conditions" || word == "Initial_conditions")
        made.reset(new Setup_initial_conditions_intention(stage));
    else if (word == "Equilibration")
        made.reset(new Equilibration_intention(stage));
    else if (word == "Production")
        made.reset(new Production_intention(stage));
    else if (word == "Optimization")
        made.reset(new Optimization_intention(stage));
    else if (word == "Pause")
        made.reset(new Pause_intention(stage));
    else
        made.reset(new No_intention(stage));
    // Only No_intention raises a Flaw here; the unique_ptr then frees the object, and release
    // hands over ownership only after success.
    made->confirm();
    return made.release();
}

bool Intention_frame::report(const Text& failure)
{
    message_ = failure;
    return failure.size() == 0;
}

bool No_intention::check() { CX_FLAW("No intention."); }
void No_intention::confirm() { CX_FLAW("No intention."); }
bool No_intention::ready() { CX_FLAW("No intention."); }

bool Length_intention::check()
{
    const Duration_unit length = stage_length(stage());
    // A time step of zero or less is refused before the length is converted to steps.
    if (length.time_step <= 0 || length.value(Duration_unit::name(Duration_unit::steps)) == 0)
        return report("No steps in simulation.");
    return report("");
}

bool Pause_intention::check()
{
    const Duration_unit length = stage_length(stage());
    // Picoseconds become seconds: 8.64e16 ps gives 86400 s, exactly one day, which still passes.
    if (length.value(Duration_unit::name(Duration_unit::ps)) * 1e-12 > seconds_per_day)
        return report("Pause is a longer than a day.");
    return report("");
}

} // namespace CX
