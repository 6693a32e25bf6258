// One step of a protocol, made from one line of a protocol file: its intention, its values as
// text under named keys (for an editor), its options, and run and stop. Here the interface, the
// common frame and the stages that set initial velocities, wait, or minimise.
#pragma once

#include "core/own.h"
#include "core/text.h"
#include "core/unit.h"
#include "simulation/intention.h"
#include "simulation/minimization_run.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace CX
{

class Command;
class Monitor;
class Protocol;

class Protocol_stage
{
public:
    virtual ~Protocol_stage() = default;
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual void prepare() = 0;
    virtual void start() = 0;
    // The stage takes the command over (or deletes it when it has no use for it).
    virtual void set_step_command(Command* command) = 0;
    virtual Intention& intention() = 0;
    virtual void set_intention(Intention* intention) = 0;
    virtual Text get(const Text& key) = 0;
    virtual void set(const Text& key, const Text& value) = 0;
    // Flaw "<i> is out of range. Options count is <count>." outside 0..count-1.
    virtual void option(int i, Text& key, Text& default_text) = 0;
    virtual int option_count() = 0;
    virtual const Monitor& monitor(int i) const = 0;
    virtual Monitor& monitor(int i) = 0;
    virtual int monitor_count() const = 0;
    virtual void model_changed() = 0;
    virtual void idle_hook() = 0;

    // The stage of a protocol line, owned by the caller, with the intention of its kind; Flaw
    // "'<word>' - unexpected intention." for a kind word that is not known. The stage belongs to
    // the project's current protocol.
    static Protocol_stage* make(const Text& line);
    static Protocol_stage* make(Protocol* protocol, const Text& line);
    // The word starts a line that make knows.
    static bool is_kind(const Text& word);
};

// The words of a protocol line: whitespace-separated words, then the comment (the next word and
// the rest of the line as it stands). A carriage return at the end is not part of the line.
class Line_words
{
public:
    explicit Line_words(const Text& line);
    // The next word; empty after the last one.
    Text next();
    Text comment();

private:
    std::string line_;
    std::size_t at_ = 0;
};

class Protocol_stage_frame : public Protocol_stage
{
public:
    explicit Protocol_stage_frame(Protocol* protocol);
    void prepare() override {}
    void start() override { run(); }
    void set_step_command(Command* command) override;
    Intention& intention() override { return intention_(); }
    void set_intention(Intention* intention) override { intention_ = Own<Intention>(intention); }
    const Monitor& monitor(int i) const override;
    Monitor& monitor(int i) override;
    int monitor_count() const override { return 0; }
    void model_changed() override {}
    void idle_hook() override {}

    Protocol& protocol() { return *protocol_; }
    // The stage's length, with its time step; not defined when the line left it open.
    const Duration_unit& duration() const { return length_; }

protected:
    // The unit's text form; empty when the value is left open.
    static Text unit_text(const Unit& unit);
    // Reads a value word; a word that is not a quantity of the unit's kind is a Text error.
    static void read_unit(Unit& unit, const Text& word);
    // Reads the length word; a Text error too for a length below 0.
    void read_length(const Text& word);
    // Flaw "<i> is out of range. Options count is <count>." unless 0 <= i < count.
    static void check_option(int i, int count);
    static Text unknown_key(const Text& key);

    Duration_unit length_;
    Text comment_;

private:
    Protocol* protocol_;
    Own<Intention> intention_;
};

// A stage run at a temperature and a pressure: the keys "T", "P" and "Comment" and their
// options 0 to 2.
class Conditions_stage : public Protocol_stage_frame
{
public:
    using Protocol_stage_frame::Protocol_stage_frame;
    Text get(const Text& key) override;
    void set(const Text& key, const Text& value) override;

protected:
    // Option i (0 to 2) of the conditions; the caller checks the range.
    static void condition_option(int i, Text& key, Text& default_text);
    // Reads the temperature word; a Text error for a temperature below 0 K.
    void read_temperature(const Text& word);

    Temperature_unit temperature_;
    Pressure_unit pressure_;
};

// Gives the protocol's model Maxwell-Boltzmann velocities at the stage's temperature.
class Initialization_stage : public Conditions_stage
{
public:
    Initialization_stage(Protocol* protocol, const Text& line);
    void run() override;
    void stop() override {}
    void option(int i, Text& key, Text& default_text) override;
    int option_count() override { return 3; }
};

// Waits for its length in seconds, running its step command about every millisecond.
class Pause_stage : public Protocol_stage_frame
{
public:
    Pause_stage(Protocol* protocol, const Text& line);
    void run() override;
    void stop() override { stop_requested_ = 1; }
    void set_step_command(Command* command) override;
    Text get(const Text& key) override;
    void set(const Text& key, const Text& value) override;
    void option(int i, Text& key, Text& default_text) override;
    int option_count() override { return 2; }

private:
    double seconds() const;

    std::atomic<int> stop_requested_ = 0;
    Own<Command> step_command_;
};

// Minimises the protocol's model with the optimisation panel's minimiser. Its line gives the
// method (its one-word name, "PR"; Minimizer::type_code), the largest number of iterations and
// the gradient tolerance (kcal/(mol·Å) per coordinate, the panel's "Gradient"), each "-" or
// left out for its default, then a comment.
class Optimization_stage : public Protocol_stage_frame
{
public:
    // The defaults of a line that gives no values.
    static Minimization_settings defaults();

    // Text errors for an unknown method, an iteration count that is not a whole number above 0 and
    // a tolerance that is not a number above 0.
    Optimization_stage(Protocol* protocol, const Text& line);
    void run() override;
    void stop() override;
    Text get(const Text& key) override;
    void set(const Text& key, const Text& value) override;
    void option(int i, Text& key, Text& default_text) override;
    int option_count() override { return 4; }

    // "Hybrid LS and CD, at most 500 iterations, gradient tolerance 1e-06 (no method, iteration
    // limit or tolerance on the line: the defaults)"
    Text settings_text() const;
    // Names its progress lines (`name`, "Stage 1 of 3") and shows one at most every period seconds.
    void set_progress(const Text& name, double period);

private:
    void read_method(const Text& word);
    void read_iterations(const Text& word);
    void read_gradient(const Text& word);

    Minimization_settings settings_ = defaults();
    bool method_given_ = false, iterations_given_ = false, gradient_given_ = false;
    Text progress_name_ = "Optimization";
    double progress_period_ = 5;
    std::atomic<Minimizer*> minimizer_ = nullptr;
};

} // namespace CX
