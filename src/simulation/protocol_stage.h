// One step of a protocol, made from one line of a protocol file: its intention, its values as
// text under named keys (for an editor), its options, and run and stop. Here the interface, the
// common frame and the stages that set initial velocities, wait, or optimise.
#pragma once

#include "core/own.h"
#include "core/text.h"
#include "core/unit.h"
#include "simulation/intention.h"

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

// A stage with neither values nor work: its line is not read.
class Optimization_stage : public Protocol_stage_frame
{
public:
    Optimization_stage(Protocol* protocol, const Text&) : Protocol_stage_frame(protocol) {}
    void run() override {}
    void stop() override {}
    Text get(const Text&) override { return ""; }
    void set(const Text&, const Text&) override {}
    void option(int, Text&, Text&) override {}
    int option_count() override { return 0; }
};

} // namespace CX
