#include "simulation/simulation_stage.h"

#include "core/number_text.h"
#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "model/project.h"
#include "simulation/protocol.h"
#include "simulation/simulation.h"

namespace CX
{

namespace
{

// The words after the pressure are the thermostat and a comment; a quantity among them ("50fs")
// was meant for the run and would be lost in the comment.
void refuse_quantities(const Text& comment)
{
    Line_words words(comment);
    for (Text word = words.next(); word.size() > 0; word = words.next()) {
        double number = 0;
        const char* after = read_leading_number(word.c_str(), number);
        if (after == nullptr || *after == 0)
            continue;
        const Text unit = after;
        if (Duration_unit().is_known_name(unit) || Temperature_unit().is_known_name(unit) ||
            Pressure_unit().is_known_name(unit))
            throw "'" + word +
                "' after the pressure would be a comment: a stage line holds its length, temperature and "
                "pressure in this order, then the thermostat and a comment.";
    }
}

} // namespace

Simulation_stage::Simulation_stage(Protocol* protocol, const Text& line) : Conditions_stage(protocol)
{
    Line_words words(line);
    words.next();
    set_method(words.next());
    read_length(words.next());
    // A run longer than a step count can hold is refused with the line, not when it starts.
    steps_of_duration(length_.value(Duration_unit::name(Duration_unit::ps)), length_.time_step);
    read_temperature(words.next());
    read_unit(pressure_, words.next());
    comment_ = words.comment();
    refuse_quantities(comment_);
    simulator_().read_settings(comment_);
}

void Simulation_stage::set_method(const Text& method)
{
    // A word of the user's file, not a fault of the program.
    if (!has_simulator(method))
        throw "'" + method + "' is not a method; the methods are " + simulator_keys() + ".";
    simulator_ = Own<Simulator>(find_simulator(method));
}

void Simulation_stage::set_step_length(double step)
{
    // A length written in steps stays that many steps.
    const bool shown = length_.defined && length_.current_unit.size() > 0;
    const double value = shown ? length_.value(length_.current_unit) : 0;
    length_.time_step = step;
    if (shown)
        length_.set(value, length_.current_unit);
}

void Simulation_stage::run()
{
    prepare();
    start();
}

void Simulation_stage::prepare()
{
    simulator_().set_model(&protocol().model());
    prepare_duration();
    prepare_temperature();
    prepare_pressure();
    simulator_().tune();
}

// The length itself, not its text, whose six digits would change a length such as 1234567 steps.
void Simulation_stage::prepare_duration()
{
    if (simulator_().has_duration() && get("Length").size() > 0)
        simulator_().set_duration(length_);
}

void Simulation_stage::prepare_temperature()
{
    const Text text = get("T");
    if (text.size() == 0) {
        if (simulator_().has_thermostat())
            simulator_().set_thermostat_enabled(false);
        return;
    }
    if (simulator_().has_temperature()) {
        Temperature_unit temperature;
        read_unit(temperature, text);
        simulator_().set_temperature(temperature);
        simulator_().set_desired_temperature(temperature);
    }
    if (simulator_().has_thermostat())
        simulator_().set_thermostat_enabled(true);
}

void Simulation_stage::prepare_pressure()
{
    if (!simulator_().has_barostat())
        return;
    const Text text = get("P");
    if (text.size() == 0) {
        simulator_().set_barostat_enabled(false);
        return;
    }
    Pressure_unit pressure;
    read_unit(pressure, text);
    simulator_().set_desired_pressure(AKMA_units().pressure(pressure));
    simulator_().set_barostat_enabled(true);
}

void Simulation_stage::model_changed()
{
    if (prototype<Project>().model_count() == 0)
        return;
    simulator_().set_model(&protocol().model());
    simulator_().model_changed();
}

Text Simulation_stage::get(const Text& key)
{
    if (key == "Method")
        return simulator_().key();
    if (key == "Length")
        return unit_text(length_);
    if (key == "Step length")
        return Text(length_.time_step);
    return Conditions_stage::get(key);
}

void Simulation_stage::set(const Text& key, const Text& value)
{
    if (key == "Method")
        set_method(value);
    else if (key == "Length")
        length_.parse(value);
    else if (key == "Step length")
        set_step_length(value.to_double());
    else
        Conditions_stage::set(key, value);
}

void Simulation_stage::option(int i, Text& key, Text& default_text)
{
    check_option(i, option_count());
    if (i < 3)
        return condition_option(i, key, default_text);
    // The last two give the method and the length, which an editor needs as much as the others.
    key = i == 3 ? "Method" : "Length";
    default_text = i == 3 ? "MD" : "2 ps";
}

} // namespace CX
