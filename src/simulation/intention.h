// What a protocol stage is meant to achieve (set up initial conditions, equilibrate, produce,
// minimise, pause): a display name and a check of whether the stage's values make sense for that
// purpose.
#pragma once

#include "core/dbc.h"
#include "core/text.h"

namespace CX
{

class Protocol_stage_frame;

class Intention
{
public:
    virtual ~Intention() = default;
    virtual const Text& name() const = 0;
    // The result text of the last check; empty after a successful one.
    virtual const Text& message() const = 0;
    virtual bool check() = 0;
    virtual void confirm() = 0;
    virtual bool ready() = 0;

    // The intention of the stage kind word, owned by the caller; confirmed before it is
    // returned, so a word without an intention ends in Flaw "No intention.".
    static Intention* make(const Text& word, Protocol_stage_frame* stage);
};

class Intention_frame : public Intention, public DbC
{
public:
    Intention_frame(const Text& name, Protocol_stage_frame* stage) : name_(name), stage_(stage) {}
    const Text& name() const override { return name_; }
    const Text& message() const override { return message_; }
    void confirm() override {}
    bool ready() override { return true; }

protected:
    // Sets the message and gives the result: empty message for success.
    bool report(const Text& failure);
    Protocol_stage_frame& stage() { return *stage_; }

private:
    Text name_;
    Text message_;
    Protocol_stage_frame* stage_;
};

// The intention of stage kinds that have none: every request is refused.
class No_intention : public Intention_frame
{
public:
    explicit No_intention(Protocol_stage_frame* stage) : Intention_frame("", stage) {}
    bool check() override;
    void confirm() override;
    bool ready() override;
};

class Setup_initial_conditions_intention : public Intention_frame
{
public:
    explicit Setup_initial_conditions_intention(Protocol_stage_frame* stage)
        : Intention_frame("Initial conditions", stage)
    {
    }
    bool check() override { return report(""); }
};

// Equilibration and production need at least one step of simulation.
class Length_intention : public Intention_frame
{
public:
    using Intention_frame::Intention_frame;
    bool check() override;
};

class Equilibration_intention : public Length_intention
{
public:
    explicit Equilibration_intention(Protocol_stage_frame* stage) : Length_intention("Equilibration", stage) {}
};

class Production_intention : public Length_intention
{
public:
    explicit Production_intention(Protocol_stage_frame* stage) : Length_intention("Production", stage) {}
};

// A minimisation: its values are checked when its line is read.
class Optimization_intention : public Intention_frame
{
public:
    explicit Optimization_intention(Protocol_stage_frame* stage) : Intention_frame("Optimization", stage) {}
    bool check() override { return report(""); }
};

// A pause of at most one day.
class Pause_intention : public Intention_frame
{
public:
    explicit Pause_intention(Protocol_stage_frame* stage) : Intention_frame("Pause", stage) {}
    bool check() override;
};

} // namespace CX
