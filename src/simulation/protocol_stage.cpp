/*
 * Turns one line of a protocol into a stage and carries it out. make picks the class by the line's
 * first word; the constructor reads the remaining words in a fixed order, and an intention is
 * attached last. After that the values can be read and changed by key through get, set and option.
 * Words that do not read are thrown as Text errors, to which the protocol reader adds the source
 * and line. run works on the protocol's model, except that a pause just waits.
 */
#include "simulation/protocol_stage.h"

#include "core/command.h"
#include "core/logger.h"
#include "core/performance_counter.h"
#include "core/prototype_repository.h"
#include "core/stopwatch.h"
#include "core/user.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/model_adapter.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "simulation/run_progress.h"
#include "simulation/simulation_stage.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace CX
{

namespace
{

// Heating and Cooling count as known kinds here, though read_stages in protocol.cpp refuses them
// before it makes a stage.
bool is_simulation_kind(const Text& word)
{
    return word == "Setup_initial_conditions" || word == "Equilibration" || word == "Production" || word == "Heating" ||
           word == "Cooling";
}

// The words accepted here must match those of is_kind: a word that passes there but has no branch
// here ends in the flaw below.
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

// The cast matters for bytes above 127, as in UTF-8 text: std::isspace is undefined for a negative
// char other than EOF.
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
    // The intention takes a pointer to the stage, so the stage is built first; the unique_ptr
    // deletes it if making the intention throws.
    std::unique_ptr<Protocol_stage_frame> stage(make_stage_of_kind(protocol, word, line));
    stage->set_intention(Intention::make(word, stage.get()));
    return stage.release();
}

Line_words::Line_words(const Text& line) : line_(line.c_str())
{
    // Line ends are cut here because comment() takes the rest of the line as it stands and would
    // otherwise keep a '\r'.
    while (!line_.empty() && (line_.back() == '\r' || line_.back() == '\n'))
        line_.pop_back();
}

// At the end of the line this returns an empty text, which is how the constructors meet words that
// were left out.
Text Line_words::next()
{
    while (at_ < line_.size() && is_blank_character(line_[at_]))
        ++at_;
    const std::size_t start = at_;
    while (at_ < line_.size() && !is_blank_character(line_[at_]))
        ++at_;
    return Text(line_.substr(start, at_ - start).c_str());
}

// Blanks before the comment are dropped, those inside it are kept: with "  two  words" left,
// next() gives "two" and the rest is appended, making "two  words".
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

// The caller hands the command over in either case; a stage with no use for it deletes it at once.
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
    // The sign is tested in the unit the length was written in, so no conversion is needed.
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
    // The limit is tested after conversion to K, so a negative number on a scale with a higher
    // zero is not refused for its sign alone.
    if (temperature_.defined && temperature_.value(Temperature_unit::name(Temperature_unit::K)) < 0)
        throw word + " - is below 0 K.";
}

// The index is not checked here: callers run check_option first, and i must stay within the three
// entries.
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
    // The default unit must be set before read_length meets a bare number. "Pause 5 warm up" gives
    // a length of 5 s and the comment "warm up".
    Line_words words(line);
    words.next();
    read_length(words.next());
    comment_ = words.comment();
}

double Pause_stage::seconds() const
{
    // 5 s is 5e12 ps, and times 1e-12 that is 5 again. An undefined length counts as 0, so the
    // pause ends at once.
    return length_.defined ? length_.value(Duration_unit::name(Duration_unit::ps)) * 1e-12 : 0;
}

void Pause_stage::run()
{
    using Clock = std::chrono::steady_clock;
    // The length is taken once, so changing it during the pause does not alter the pause under
    // way.
    const double seconds = this->seconds();
    // Cleared at the start, so that a request left from an earlier pause does not end this one.
    stop_requested_ = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point reported = start;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Tested before the sleep, so a pause of 0 s neither sleeps nor runs the step command.
        if (elapsed >= seconds || stop_requested_ != 0)
            return;
        // The short sleep leaves the processor free, yet a stop request is noticed soon after,
        // once the step command, if there is one, has returned.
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

// The one source of default values: the readers fall back on it and option() offers it, so the two
// agree.
Minimization_settings Optimization_stage::defaults()
{
    Minimization_settings settings;
    // Enough for the contacts a solvating tool leaves across a box's edges to open up.
    settings.iterations = 500;
    return settings;
}

// The words go by position, and "-" holds the place of one left open. "Optimization - 200 - relax
// box" takes the default method and gradient tolerance, 200 iterations and the comment "relax
// box".
Optimization_stage::Optimization_stage(Protocol* protocol, const Text& line) : Protocol_stage_frame(protocol)
{
    Line_words words(line);
    words.next();
    read_method(words.next());
    read_iterations(words.next());
    read_gradient(words.next());
    comment_ = words.comment();
}

namespace
{

bool left_open(const Text& word) { return word.size() == 0 || word == "-"; }

// The whole word as a number, read whatever the locale.
template <class Number>
bool whole_word_number(const Text& word, Number& value)
{
    const char* end = word.c_str() + word.size();
    const auto [stop, error] = std::from_chars(word.c_str(), end, value);
    // from_chars stops at the first character that does not fit, so "12x" gives 12 with stop at
    // the x; comparing with end refuses it.
    return error == std::errc() && stop == end;
}

} // namespace

void Optimization_stage::read_method(const Text& word)
{
    method_given_ = !left_open(word);
    if (!method_given_) {
        settings_.method = defaults().method;
        return;
    }
    // The codes are gathered during the search, so that a word matching none of them can be
    // answered with the full list.
    Text names;
    for (int i = 0; i < Minimizer::type_count; ++i) {
        const auto type = static_cast<Minimizer::Type>(i);
        if (word == Minimizer::type_code(type)) {
            settings_.method = type;
            return;
        }
        names += Text(i == 0 ? "" : ", ") + Minimizer::type_code(type);
    }
    throw "'" + word + "' - no such minimisation method; the methods are " + names + ".";
}

void Optimization_stage::read_iterations(const Text& word)
{
    iterations_given_ = !left_open(word);
    if (!iterations_given_) {
        settings_.iterations = defaults().iterations;
        return;
    }
    long value = 0;
    // The upper bound also keeps the cast to int below from overflowing; a number too large even
    // for long already fails in from_chars.
    if (!whole_word_number(word, value) || value < 1 || value > 1000000000)
        throw word + " - the largest number of iterations should be a whole number from 1 to 1000000000.";
    settings_.iterations = static_cast<int>(value);
}

void Optimization_stage::read_gradient(const Text& word)
{
    gradient_given_ = !left_open(word);
    if (!gradient_given_) {
        settings_.gradient_tolerance = defaults().gradient_tolerance;
        return;
    }
    double value = 0;
    // from_chars accepts "nan" and "inf". Written as !(value > 0), the test refuses NaN, which
    // value <= 0 would let through; isfinite refuses infinity.
    if (!whole_word_number(word, value) || !(value > 0) || !std::isfinite(value))
        throw word + " - the gradient tolerance should be a number above 0 (kcal/(mol·Å)).";
    settings_.gradient_tolerance = value;
}

Text Optimization_stage::settings_text() const
{
    Text text = Text(Minimizer::type_label(settings_.method)) + ", at most " + Text(settings_.iterations) +
                " iterations, gradient tolerance " + Text(settings_.gradient_tolerance) + " kcal/(mol·Å)";
    std::vector<Text> open;
    if (!method_given_)
        open.push_back("method");
    if (!iterations_given_)
        open.push_back("iteration limit");
    if (!gradient_given_)
        open.push_back("gradient tolerance");
    if (open.empty())
        return text;
    Text names = open[0];
    // The last name is joined with " or ", the earlier ones with commas: three open values give
    // "method, iteration limit or gradient tolerance".
    for (std::size_t i = 1; i < open.size(); ++i)
        names += (i + 1 == open.size() ? " or " : ", ") + open[i];
    return text + " (no " + names + " on the line: the default" + (open.size() > 1 ? "s" : "") + ")";
}

void Optimization_stage::set_progress(const Text& name, double period)
{
    progress_name_ = name;
    progress_period_ = period;
}

void Optimization_stage::run()
{
    Model& model = protocol().model();
    Model_kit& kit = model.kit();
    // While busy is above 0, Protocol_impl::set_model leaves the protocol on this model, even if
    // the project switches to another during the run.
    ++kit.busy;
    const Busy_guard busy(kit);
    const Stopwatch clock;
    Model_adapter adapter(model);
    const std::unique_ptr<Gradient_minimizer> minimizer = make_minimizer(adapter, settings_);
    // The interpolating line search, whatever the ad hoc parameters: bracketing and Brent pin
    // every step down to a millionth of an ångström, a dozen evaluations an iteration where
    // the interpolation takes two or three.
    minimizer->line_search = 1;
    double shown = 0;
    minimizer->iteration_hook = [&](Minimizer& m) {
        // Progress is shown once at least progress_period_ seconds have passed since the last
        // report; a period of 0 shows it at each call.
        if (clock.seconds() - shown < progress_period_)
            return;
        shown = clock.seconds();
        user().status(progress_name_ + ": iteration " + Text(m.iteration_count()) + " of at most " +
                      Text(settings_.iterations) + ", E = " + Text(m.value()) + " kcal/mol, gradient " +
                      Text(m.gradient_measure()) + ", " + wall_time_text(shown));
    };
    // Published so that stop() can reach the running minimizer. forget is declared after the
    // minimizer and so destroyed before it: the pointer is cleared, also when the run throws,
    // before the minimizer is deleted.
    minimizer_ = minimizer.get();
    struct Forget {
        std::atomic<Minimizer*>& minimizer;
        ~Forget() { minimizer = nullptr; }
    } forget{minimizer_};
    minimizer->conjugate_gradient(settings_.method, settings_.iterations);
    kit.views().renew();
    user().info(progress_name_ + " minimised:" + minimization_result_line(*minimizer, clock.seconds()));
    Logger::instance() << minimization_record(kit.file_name(), *minimizer, clock.seconds());
    Logger::instance() << "\n";
}

void Optimization_stage::stop()
{
    // The pointer is read once into a local, since run() may clear it between a test and a second
    // read. With no run in progress nothing happens.
    if (Minimizer* minimizer = minimizer_)
        minimizer->user_break();
}

// A value left open comes back as an empty text, not as the default in use; handing that text to
// set() leaves it open again.
Text Optimization_stage::get(const Text& key)
{
    if (key == "Method")
        return method_given_ ? Text(Minimizer::type_code(settings_.method)) : Text();
    if (key == "Iterations")
        return iterations_given_ ? Text(settings_.iterations) : Text();
    if (key == "Gradient")
        return gradient_given_ ? Text(settings_.gradient_tolerance) : Text();
    if (key == "Comment")
        return comment_;
    return "";
}

// Values pass through the same readers as the words of a line, so they meet the same limits and
// throw the same errors, and "-" or an empty text brings back the default.
void Optimization_stage::set(const Text& key, const Text& value)
{
    if (key == "Method")
        read_method(value);
    else if (key == "Iterations")
        read_iterations(value);
    else if (key == "Gradient")
        read_gradient(value);
    else if (key == "Comment")
        comment_ = value;
    else
        user().status(unknown_key(key));
}

void Optimization_stage::option(int i, Text& key, Text& default_text)
{
    check_option(i, option_count());
    static const char* const keys[] = {"Method", "Iterations", "Gradient", "Comment"};
    const Minimization_settings d = defaults();
    // The order must match keys above, since one index picks from both.
    const Text texts[] = {Minimizer::type_code(d.method), Text(d.iterations), Text(d.gradient_tolerance),
                          "No comments"};
    key = keys[i];
    default_text = texts[i];
}

} // namespace CX
