// Unit conversions, parsing and printing.
#include "core/unit.h"

#include "core/number_text.h"
#include "core/user.h"

#include <cctype>
#include <cmath>
#include <memory>

namespace CX
{

// Converts a quantity between its stored unit and its named units by table rows, and turns user
// text into a value and a unit. Unit::parse passes the text to read, which finds the number and
// the unit word, tries them on a clone and changes the object last. The value and set methods look
// the unit name up in the table of the quantity, except for the steps of Duration_unit, which
// depend on time_step. Each quantity builds its table on the first call of its units().
Unit_table::Unit_table(const char* class_name, std::initializer_list<Unit_conversion> conversions)
    : class_name(class_name), conversions(conversions)
{
    // names[i] must belong to conversions[i], since index_of searches the one and conversion uses
    // the result to index the other.
    for (const auto& c : this->conversions)
        names.emplace_back(c.name);
}

const Text& Unit_table::name(int i) const
{
    CX_REQUIRE(0 <= i && i < size(), "Out of range.");
    return names[i];
}

int Unit_table::index_of(const Text& name) const
{
    for (int i = 0; i < size(); ++i)
        if (names[i] == name)
            return i;
    return -1;
}

const Unit_conversion& Unit_table::conversion(const Text& name) const
{
    const int i = index_of(name);
    if (i < 0)
        CX_FLAW("Unknown " + class_name + " '" + name + "'.");
    return conversions[i];
}

// For "deg" of temperature a stored 298.15 gives 298.15 * 1 / 1 - 273.15 = 25; write adds the
// offset back after scaling.
double Unit_table::read(double stored, const Text& name) const
{
    const auto& c = conversion(name);
    return stored * c.read_multiplier / c.read_divisor - c.offset;
}

double Unit_table::write(double x, const Text& name) const
{
    const auto& c = conversion(name);
    return x * c.write_multiplier / c.write_divisor + c.offset;
}

bool Unit::is_known_name(const Text& name) const
{
    for (int i = 0; i < unit_count(); ++i)
        if (unit_name(i) == name)
            return true;
    return false;
}

Text Unit::to_text() const { return Text(value(current_unit)) + " " + current_unit; }

namespace
{

// The first blank-separated word at or after p.
Text next_word(const char* p)
{
    while (*p != 0 && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* end = p;
    while (*end != 0 && !std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return Text(std::string(p, end).c_str());
}

} // namespace

bool Unit::parse(const Text& text)
{
    const Text problem = read(text);
    if (problem.size() > 0)
        user().error(problem);
    return problem.size() == 0;
}

Text Unit::read(const Text& text)
{
    // Leaving the setting open counts as success: the stored value and current_unit stay as they
    // were.
    if (text.size() == 0 || text == "-") {
        defined = false;
        return "";
    }
    double number = 0;
    const char* after = read_leading_number(text.c_str(), number);
    if (after == nullptr) {
        // The whole text is compared here, blanks included, so "K" is taken and "deg " is refused.
        if (!is_known_name(text))
            return unknown_units_message(text);
        // Neither the stored value nor defined changes: 25 deg is shown as 298.15 K after "K", and
        // an open setting stays open.
        current_unit = text;
        return "";
    }
    const Text word = next_word(after);
    if (word.size() > 0 && !is_known_name(word))
        return unknown_units_message(text);
    // A quantity without a unit of its own takes none from a bare number.
    if (word.size() == 0 && !is_known_name(current_unit))
        return text + " - needs a unit.\n" + supported_units();
    const Text unit = word.size() > 0 ? word : current_unit;
    // 1e300 sec is a number, but not one a quantity can hold in its stored unit.
    const std::unique_ptr<Unit> probe(clone());
    // The trial runs on a clone so that a refused number leaves this object untouched; the clone
    // also carries time_step, so steps convert as they would here.
    probe->set(number, unit);
    // Row 0 of each table is the stored unit, with factors of 1. For 1e300 sec the product with
    // 1e12 overflows to infinity and is caught here.
    if (!std::isfinite(probe->value(unit_name(0))))
        return text + " - is out of range.";
    current_unit = unit;
    set(number, current_unit);
    defined = true;
    return "";
}

Text Unit::unknown_units_message(const Text& text) const
{
    return text + " - is not known units.\n" + supported_units();
}

Text Unit::supported_units() const
{
    Text message = "Supported units: ";
    for (int i = 0; i < unit_count(); ++i)
        message += unit_name(i) + " ";
    return message + ".";
}

// Steps are worked out here since their table row has factors of 1 and would treat them as
// picoseconds. 2 ps at a time_step of 0.002 gives 1000 steps; a time_step of zero or less gives 0
// instead of a division.
double Duration_unit::value(const Text& unit_name) const
{
    if (unit_name != name(steps))
        return Unit_frame::value(unit_name);
    return time_step > 0 ? stored / time_step : 0;
}

void Duration_unit::set(double x, const Text& unit_name)
{
    if (unit_name != name(steps))
        return Unit_frame::set(x, unit_name);
    // The count is turned into picoseconds at once, so a later change of time_step alters the
    // number of steps shown and not the duration.
    stored = x * time_step;
}

// The factors are the published ones, each written in the direction it is published in. Pressure and force
// keep 6.951e9 Pa and 6.951e-11 N per kcal/mol per angstrom (cubed), the values stored settings and results
// were made with, although the other constants here give 6.9477e9 (0.05 % less).

const Unit_table& Angle_unit::units()
{
    // Rows stand in the order of the enum Name, because name(n) uses the enumerator as row index;
    // this holds for the tables below as well. The table is a function-local static because each
    // Unit_frame keeps only a pointer to it.
    static const Unit_table table("Angle_unit", {{"rad"}, {"deg", 57.29577951308232, 1, 0.017453292519943295}});
    return table;
}

const Unit_table& Charge_unit::units()
{
    // A factor that multiplies on reading divides on writing: 1 C is stored as 1 /
    // 1.6021764874e-19 electrons.
    static const Unit_table table("Charge_unit", {{"electron"},
                                                  {"C", 1.6021764874e-19, 1, 1, 1.6021764874e-19},
                                                  // 1.6021764874e-19 C per electron x 3.33564e-10 Fr per C
                                                  {"Fr", 5.344283978430937e-29, 1, 1, 5.344283978430937e-29}});
    return table;
}

const Unit_table& Dipole_moment_unit::units()
{
    static const Unit_table table("Dipole_moment_unit", {{"D"}, {"Cm", 3.335641e-30, 1, 1, 3.335641e-30}});
    return table;
}

const Unit_table& Duration_unit::units()
{
    static const Unit_table table("Duration_unit", {{"ps"},
                                                    {"steps"}, // converted with time_step, see value and set
                                                    {"fs", 1000, 1, 0.001},
                                                    {"ns", 0.001, 1, 1000},
                                                    {"sec", 1e-12, 1, 1e12}});
    return table;
}

const Unit_table& Energy_unit::units()
{
    static const Unit_table table("Energy_unit", {{"kcal/mol"},
                                                  {"kJ/mol", 4.184, 1, 1, 4.184},
                                                  {"J/mol", 4184, 1, 1, 4184},
                                                  {"Hartrees", 0.001593601, 1, 1, 0.001593601},
                                                  {"eV", 0.043364115, 1, 1, 0.043364115},
                                                  {"cm-1", 349.755011, 1, 1, 349.755011},
                                                  {"K", 503.222717, 1, 1, 503.222717}});
    return table;
}

const Unit_table& Force_unit::units()
{
    static const Unit_table table("Force_unit", {{"kcal/mol*A"}, {"N", 6.951e-11, 1, 1, 6.951e-11}});
    return table;
}

const Unit_table& Length_unit::units()
{
    static const Unit_table table("Length_unit", {{"m"},
                                                  {"cm", 100, 1, 0.01},
                                                  {"nm", 1e9, 1, 1e-9},
                                                  {"A", 1e10, 1, 1e-10},
                                                  // the Bohr radius 5.2917724924e-11 m and its reciprocal
                                                  {"bohr", 18897259877.218678, 1, 5.2917724924e-11}});
    return table;
}

const Unit_table& Mass_unit::units()
{
    // One "me" becomes 1 * 9.1093826e-31 / 1.6605402e-27, about 5.4858e-4 amu; reading swaps the
    // two factors.
    static const Unit_table table("Mass_unit", {{"amu"},
                                                {"kg", 1.6605402e-27, 1, 1, 1.6605402e-27},
                                                // the electron mass 9.1093826e-31 kg
                                                {"me", 1.6605402e-27, 9.1093826e-31, 9.1093826e-31, 1.6605402e-27}});
    return table;
}

const Unit_table& Pressure_unit::units()
{
    static const Unit_table table("Pressure_unit", {{"Pa"},
                                                    {"kcal/mol*A3", 1, 6.951e9, 6.951e9},
                                                    {"atm", 9.8692e-06, 1, 1, 9.8692e-06},
                                                    {"at", 1.0197e-05, 1, 1, 1.0197e-05},
                                                    {"bar", 1e-05, 1, 1, 1e-05},
                                                    {"torr", 0.0075006, 1, 1, 0.0075006}});
    return table;
}

const Unit_table& Temperature_unit::units()
{
    static const Unit_table table("Temperature_unit", {{"K"}, {"deg", 1, 1, 1, 1, 273.15}});
    return table;
}

} // namespace CX
