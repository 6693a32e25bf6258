#include "simulation/protocol_stage.h"

#include "core/command.h"
#include "core/performance_counter.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/project.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "simulation/simulation_stage.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <thread>

namespace CX
{

namespace
{

bool is_simulation_kind(const Text& word)
{
    return word == "Setup_initial_conditions" || word == "Equilibration" || word == "Production" || word == "Heating" ||
           word == "Cooling";
}

Protocol_stage_frame* make_stage_of_kind(Protocol* protocol, const Text& word, const Text& line)
{
    if (is_simulation_kind(word))
        return new Simulation_stage(protocol, line);
    if (word == "Optimization")
        return new Optimization_stage(protocol, line);
    if (word == "Initial_conditions")
        return new Initialization_stage(protocol, line);
    if (word == "Pause")
        return new Pause_stage(protocol, line);
    CX_FLAW("'" + word + "' - unexpected intention.");
}

bool is_blank_character(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

bool Protocol_stage::is_kind(const Text& word)
{
    return is_simulation_kind(word) || word == "Optimization" || word == "Initial_conditions" || word == "Pause";
}

Protocol_stage* Protocol_stage::make(const Text& line) { return make(prototype<Project>().resources().protocol, line); }

Protocol_stage* Protocol_stage::make(Protocol* protocol, const Text& line)
{
    const Text word = Line_words(line).next();
    std::unique_ptr<Protocol_stage_frame> stage(make_stage_of_kind(protocol, word, line));
    stage->set_intention(Intention::make(word, stage.get()));
    return stage.release();
}

Line_words::Line_words(const Text& line) : line_(line.c_str())
{
    while (!line_.empty() && (line_.back() == '\r' || line_.back() == '\n'))
        line_.pop_back();
}

Text Line_words::next()
{
    while (at_ < line_.size() && is_blank_character(line_[at_]))
        ++at_;
    const std::size_t start = at_;
    while (at_ < line_.size() && !is_blank_character(line_[at_]))
        ++at_;
    return Text(line_.substr(start, at_ - start).c_str());
}

Text Line_words::comment()
{
    Text comment = next();
    if (comment.size() == 0)
        return comment;
    comment += Text(line_.c_str() + at_);
    at_ = line_.size();
    return comment;
}

Protocol_stage_frame::Protocol_stage_frame(Protocol* protocol) : protocol_(protocol), intention_(new No_intention(this))
{
}

void Protocol_stage_frame::set_step_command(Command* command) { delete command; }

const Monitor& Protocol_stage_frame::monitor(int i) const
{
    CX_FLAW(Text(i) + " is out of range. The stage has no monitors.");
}

Monitor& Protocol_stage_frame::monitor(int i) { CX_FLAW(Text(i) + " is out of range. The stage has no monitors."); }

Text Protocol_stage_frame::unit_text(const Unit& unit)
{
    if (!unit.defined || unit.current_unit.size() == 0)
        return "";
    return unit.to_text();
}

void Protocol_stage_frame::read_unit(Unit& unit, const Text& word)
{
    const Text problem = unit.read(word);
    if (problem.size() > 0)
        throw problem;
}

void Protocol_stage_frame::read_length(const Text& word)
{
    read_unit(length_, word);
    if (length_.defined && length_.current_unit.size() > 0 && length_.value(length_.current_unit) < 0)
        throw word + " - is below 0.";
}

void Protocol_stage_frame::check_option(int i, int count)
{
    if (i < 0 || i >= count)
        CX_FLAW(Text(i) + " is out of range. Options count is " + Text(count) + ".");
}

Text Protocol_stage_frame::unknown_key(const Text& key) { return "'" + key + "' - unknown key."; }

Text Conditions_stage::get(const Text& key)
{
    if (key == "T")
        return unit_text(temperature_);
    if (key == "P")
        return unit_text(pressure_);
    if (key == "Comment")
        return comment_;
    return "";
}

void Conditions_stage::set(const Text& key, const Text& value)
{
    if (key == "T")
        temperature_.parse(value);
    else if (key == "P")
        pressure_.parse(value);
    else if (key == "Comment")
        comment_ = value;
    else
        user().status(unknown_key(key));
}

void Conditions_stage::read_temperature(const Text& word)
{
    read_unit(temperature_, word);
    if (temperature_.defined && temperature_.value(Temperature_unit::name(Temperature_unit::K)) < 0)
        throw word + " - is below 0 K.";
}

void Conditions_stage::condition_option(int i, Text& key, Text& default_text)
{
    static const char* const keys[] = {"T", "P", "Comment"};
    static const char* const defaults[] = {"298 K", "1 atm", "No comments"};
    key = keys[i];
    default_text = defaults[i];
}

Initialization_stage::Initialization_stage(Protocol* protocol, const Text& line) : Conditions_stage(protocol)
{
    Line_words words(line);
    words.next();
    read_temperature(words.next());
    read_unit(pressure_, words.next());
    comment_ = words.comment();
}

void Initialization_stage::run() { set_random_velocities(protocol().model(), temperature_); }

void Initialization_stage::option(int i, Text& key, Text& default_text)
{
    check_option(i, option_count());
    condition_option(i, key, default_text);
}

Pause_stage::Pause_stage(Protocol* protocol, const Text& line) : Protocol_stage_frame(protocol)
{
    // A bare number is a number of seconds.
    length_.current_unit = Duration_unit::name(Duration_unit::sec);
    length_.time_step = 1.0;
    Line_words words(line);
    words.next();
    read_length(words.next());
    comment_ = words.comment();
}

double Pause_stage::seconds() const
{
    return length_.defined ? length_.value(Duration_unit::name(Duration_unit::ps)) * 1e-12 : 0;
}

void Pause_stage::run()
{
    using Clock = std::chrono::steady_clock;
    const double seconds = this->seconds();
    stop_requested_ = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point reported = start;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= seconds || stop_requested_ != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Clock::now() - reported > std::chrono::seconds(1)) {
            user().status("Pause  (" + Text(int(elapsed)) + " sec form " + Text(seconds) + ").");
            reported = Clock::now();
        }
        if (step_command_.is_valid())
            step_command_().execute();
    }
}

void Pause_stage::set_step_command(Command* command) { step_command_ = Own<Command>(command); }

Text Pause_stage::get(const Text& key)
{
    if (key == "Length")
        return unit_text(length_);
    if (key == "Comment")
        return comment_;
    return "";
}

void Pause_stage::set(const Text& key, const Text& value)
{
    if (key == "Length")
        length_.parse(value);
    else if (key == "Comment")
        comment_ = value;
    else
        user().status(unknown_key(key));
}

void Pause_stage::option(int i, Text& key, Text& default_text)
{
    check_option(i, option_count());
    if (i == 0) {
        key = "Length";
        default_text = Text(seconds());
    } else {
        key = "Comment";
        default_text = "No comments";
    }
}

} // namespace CX
