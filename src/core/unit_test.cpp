// Tests of the unit classes: conversions, parsing, printing and their failures.
#include "core/unit.h"

#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <functional>
#include <memory>

namespace CX
{

// Checks the ten quantity classes through the Unit interface and through their own constructors
// and fields. Two methods run over the conversion tables, first there and back in one unit and
// then from one unit to another against fixed figures; the others parse text, refuse text, count
// steps, provoke flaws and copy. Each method makes its own objects, so none relies on what an
// earlier one left behind. Expected flaws are caught in throws_flaw, which compares the start of
// the message.
class Unit_test : public Test
{
public:
    Unit_test() : Test("correctness") {}

    void run() override
    {
        every_unit_converts_both_ways();
        one_of_each_unit_is_its_published_value();
        temperature_parse_follows_the_shown_unit();
        parse_reads_number_and_unit_word();
        text_that_is_no_quantity_is_refused();
        duration_counts_steps_of_the_time_step();
        unknown_names_and_indexes_fail();
        clone_copies_the_setting();
    }

private:
    using Make = std::function<Unit*()>;

    // Unit is abstract, so the quantities are handed out as functions that make one; each call
    // gives a new object that the caller owns. A new quantity class has to be added here to get
    // the round-trip check.
    static std::vector<Make> every_quantity()
    {
        return {[] { return new Angle_unit; },         [] { return new Charge_unit; },
                [] { return new Dipole_moment_unit; }, [] { return new Duration_unit; },
                [] { return new Energy_unit; },        [] { return new Force_unit; },
                [] { return new Length_unit; },        [] { return new Mass_unit; },
                [] { return new Pressure_unit; },      [] { return new Temperature_unit; }};
    }

    // Reading a value in the unit it was set in gives it back: the reading and setting factors of every unit
    // are each other's inverse.
    void every_unit_converts_both_ways()
    {
        for (const auto& make : every_quantity()) {
            std::unique_ptr<Unit> u(make());
            for (int i = 0; i < u->unit_count(); ++i) {
                const Text& name = u->unit_name(i);
                for (double x : {1.0, -3.5, 1234.5}) {
                    u->set(x, name);
                    // The tolerance is relative to x, since only rounding may remain after the
                    // round trip. unit_name(0) tells the quantities apart in the message, as "deg"
                    // and "K" each occur in two tables.
                    CX_CHECK_MSG(name + " of " + u->unit_name(0), std::abs(u->value(name) - x) <= 1e-12 * std::abs(x));
                }
            }
        }
        end_sub_test();
    }

    // One conversion: amount is set in the unit given, read back in read_in, and must lie within
    // tolerance of expected. The tolerance is absolute, so it has to suit the size of expected.
    // unit is a bare pointer that the loop takes over and deletes.
    struct Known {
        Unit* unit;
        const char* given;
        double amount;
        const char* read_in;
        double expected;
        double tolerance;
    };

    void one_of_each_unit_is_its_published_value()
    {
        const double pi = 3.141592653589793;
        // Pairs without the stored unit test two factors at once: 1 C is 1 / 1.6021764874e-19
        // electrons, and times 5.344283978430937e-29 that gives 3.33564e-10 Fr.
        const Known cases[] = {
            {new Angle_unit, "deg", 180, "rad", pi, 1e-14},
            {new Charge_unit, "C", 1, "electron", 6.241509645562159e18, 1e4},
            {new Charge_unit, "C", 1, "Fr", 3.33564e-10, 1e-20},
            {new Dipole_moment_unit, "D", 1, "Cm", 3.335641e-30, 1e-40},
            {new Duration_unit, "fs", 1, "ps", 0.001, 1e-15},
            {new Duration_unit, "ns", 1, "ps", 1000, 1e-9},
            {new Duration_unit, "sec", 1, "ps", 1e12, 1},
            {new Energy_unit, "kcal/mol", 1, "kJ/mol", 4.184, 1e-12},
            {new Energy_unit, "kcal/mol", 1, "J/mol", 4184, 1e-9},
            {new Energy_unit, "kcal/mol", 1, "Hartrees", 0.001593601, 1e-15},
            {new Energy_unit, "kcal/mol", 1, "eV", 0.043364115, 1e-15},
            {new Energy_unit, "kcal/mol", 1, "cm-1", 349.755011, 1e-9},
            {new Energy_unit, "kcal/mol", 1, "K", 503.222717, 1e-9},
            {new Force_unit, "kcal/mol*A", 1, "N", 6.951e-11, 1e-21},
            {new Length_unit, "cm", 1, "m", 0.01, 1e-15},
            {new Length_unit, "nm", 1, "A", 10, 1e-12},
            {new Length_unit, "A", 1, "m", 1e-10, 1e-22},
            {new Length_unit, "bohr", 1, "A", 0.52917724924, 1e-12},
            {new Mass_unit, "kg", 1, "amu", 6.0221e26, 1e23},
            {new Mass_unit, "me", 1, "kg", 9.1093826e-31, 1e-41},
            {new Pressure_unit, "atm", 1, "Pa", 101325, 1},
            {new Pressure_unit, "at", 1, "Pa", 98066.5, 2}, // the published factor is rounded
            {new Pressure_unit, "bar", 1, "Pa", 1e5, 1e-6},
            {new Pressure_unit, "torr", 1, "Pa", 133.322, 1e-3},
            {new Pressure_unit, "kcal/mol*A3", 1, "Pa", 6.951e9, 1e-3},
            {new Temperature_unit, "deg", 0, "K", 273.15, 1e-12},
            {new Temperature_unit, "K", 300, "deg", 26.85, 1e-12},
        };
        for (const auto& c : cases) {
            std::unique_ptr<Unit> u(c.unit);
            u->set(c.amount, c.given);
            CX_CHECK_MSG(Text(c.amount) + " " + c.given + " in " + c.read_in + " is " + Text(u->value(c.read_in)),
                         std::abs(u->value(c.read_in) - c.expected) < c.tolerance);
        }
        end_sub_test();
    }

    void temperature_parse_follows_the_shown_unit()
    {
        Temperature_unit t;
        CX_CHECK(t.to_text() == "298.15 K");
        CX_CHECK(t.parse("25 deg"));
        CX_CHECK(t.to_text() == "25 deg");
        CX_CHECK_EQUAL(t.value("K"), 298.15, 1e-12);
        CX_CHECK(t.parse("300")); // a bare number is read in the unit shown
        CX_CHECK(t.current_unit == "deg");
        CX_CHECK_EQUAL(t.value("K"), 573.15, 1e-12);
        CX_CHECK(t.parse("K")); // a bare unit name changes only how the value is shown
        CX_CHECK_EQUAL(t.value("K"), 573.15, 1e-12);
        CX_CHECK(t.to_text() == "573.15 K");

        // "-" clears defined and nothing else, so the unit and the 573.15 K are still there.
        CX_CHECK(t.parse("-"));
        CX_CHECK(!t.defined);
        CX_CHECK(t.current_unit == "K");
        CX_CHECK_EQUAL(t.value("K"), 573.15, 1e-12);
        CX_CHECK(t.parse(""));
        CX_CHECK(!t.defined);
        // Only a text with a number sets defined again; a bare unit name would not.
        CX_CHECK(t.parse("5 K"));
        CX_CHECK(t.defined);
        CX_CHECK_EQUAL(t.value("K"), 5, 1e-12);
        end_sub_test();
    }

    void parse_reads_number_and_unit_word()
    {
        // Each row starts from a fresh object at 298.15 K. The rows cover a unit with no blank
        // before it, leading blanks, a sign, an exponent, a tab and words after the unit; -10 deg
        // is -10 + 273.15 = 263.15 K.
        struct Case {
            const char* text;
            double kelvin;
            const char* shown;
        } cases[] = {
            {"300K", 300, "300 K"},   {"25deg", 298.15, "25 deg"},  {"  -10 deg", 263.15, "-10 deg"},
            {"+1e2 K", 100, "100 K"}, {"310 K body", 310, "310 K"}, {"2.5e2\tK", 250, "250 K"},
        };
        for (const auto& c : cases) {
            Temperature_unit t;
            // parse stands first because the checks after it read what it stored, and && keeps
            // that order.
            CX_CHECK_MSG(c.text, t.parse(c.text) && std::abs(t.value("K") - c.kelvin) < 1e-9 && t.to_text() == c.shown);
        }
        Energy_unit e;
        CX_CHECK(e.parse("2eV")); // the exponent mark of a number is not mistaken for the unit's first letter
        CX_CHECK_EQUAL(e.value("eV"), 2, 1e-12);
        Duration_unit d;
        CX_CHECK(d.parse("2 ps and further words"));
        CX_CHECK(d.to_text() == "2 ps");
        end_sub_test();
    }

    // Text that is not a quantity of the class is refused and leaves the object as it was; the user is told
    // which units the class knows.
    void text_that_is_no_quantity_is_refused()
    {
        // Names are compared exactly, so "a" is not "A" and the blank in "deg " is enough for
        // refusal. "1e999" already exceeds a double before a unit is applied.
        struct Case {
            Unit* unit;
            const char* text;
        } cases[] = {
            {new Length_unit, "1.5 parsec"},
            {new Length_unit, "3 a"},
            {new Angle_unit, "5 grad"},
            {new Temperature_unit, "warm"},
            {new Temperature_unit, "K300"},
            {new Temperature_unit, "nan K"},
            {new Temperature_unit, "1e999 K"},
            {new Temperature_unit, "deg "},
            {new Pressure_unit, "0x10 Pa"},
            // Numbers that overflow the stored unit: 1e300 s is 1e312 ps, 1e305 atm is 1e310 Pa.
            {new Duration_unit(1.0), "1e300 sec"},
            {new Pressure_unit, "1e305 atm"},
        };
        for (const auto& c : cases) {
            std::unique_ptr<Unit> u(c.unit);
            // A known state to compare with later: 7 in the shown unit. This is why the duration
            // row is built from 1.0 ps: the default one has no unit name, and set would throw.
            u->set(7, u->current_unit);
            // Cleared first so that a refused text that still marked the object as defined would
            // show.
            u->defined = false;
            const Text before = u->current_unit;
            const bool accepted = u->parse(c.text);
            CX_CHECK_MSG(c.text, !accepted && std::abs(u->value(before) - 7) < 1e-12 && u->current_unit == before &&
                                     !u->defined);
        }
        // read gives the reason instead of telling the user: a caller that reports it says it once.
        Duration_unit d;
        // Declared outside the block so that they can be checked once the capture has ended.
        Text out_of_range, unknown, known, said;
        {
            Standard_output_capture output;
            out_of_range = d.read("1e300 sec");
            unknown = d.read("3 parsec");
            known = d.read("3 ps");
            said = output.text();
        }
        CX_CHECK(out_of_range == "1e300 sec - is out of range." && unknown.size() > 0 && known.size() == 0);
        CX_CHECK_MSG(said, said.size() == 0 && d.value("ps") == 3);
        CX_CHECK(Angle_unit().unknown_units_message("5 grad") ==
                 "5 grad - is not known units.\nSupported units: rad deg .");
        CX_CHECK(Length_unit().unknown_units_message("1.5 parsec") ==
                 "1.5 parsec - is not known units.\nSupported units: m cm nm A bohr .");
        end_sub_test();
    }

    void duration_counts_steps_of_the_time_step()
    {
        Duration_unit d;
        d.time_step = 0.002;
        // 1000 steps of 0.002 ps are stored as 2 ps.
        d.set(1000, "steps");
        CX_CHECK_EQUAL(d.value("ps"), 2, 1e-12);
        CX_CHECK_EQUAL(d.value("steps"), 1000, 1e-9);
        d.current_unit = "steps";
        CX_CHECK(d.to_text() == "1000 steps");
        // With no time step there is no count to give, and value answers 0 instead of dividing.
        d.time_step = 0;
        CX_CHECK(d.value("steps") == 0);

        Duration_unit unnamed; // shows no unit until one is chosen
        CX_CHECK(unnamed.current_unit.size() == 0);
        CX_CHECK_EQUAL(unnamed.value("ps"), 2, 1e-15);
        // to_text looks up the empty current_unit, which is in no table.
        CX_CHECK(throws_flaw([&] { unnamed.to_text(); }, "Unknown Duration_unit ''."));
        // A bare number has no unit to be taken in: the user is told, and nothing changes.
        CX_CHECK(unnamed.read("5") == "5 - needs a unit.\nSupported units: ps steps fs ns sec .");
        CX_CHECK(unnamed.current_unit.size() == 0);
        CX_CHECK(unnamed.parse("5 fs"));
        CX_CHECK(unnamed.to_text() == "5 fs");

        Duration_unit from_ps(0.5);
        CX_CHECK(from_ps.to_text() == "0.5 ps");
        CX_CHECK(from_ps.time_step == 0.003);
        end_sub_test();
    }

    void unknown_names_and_indexes_fail()
    {
        Length_unit l;
        l.set(1e-10, "m");
        CX_CHECK(throws_flaw([&] { l.unit_name(-1); }, "Out of range."));
        CX_CHECK(throws_flaw([&] { l.unit_name(l.unit_count()); }, "Out of range."));
        CX_CHECK(throws_flaw([&] { l.value("a"); }, "Unknown Length_unit 'a'."));
        CX_CHECK(throws_flaw([&] { l.set(3, "parsec"); }, "Unknown Length_unit 'parsec'."));
        // Still the 1e-10 m from the start: the failed set threw during the lookup, before the
        // stored value was assigned.
        CX_CHECK_EQUAL(l.value("A"), 1, 1e-12);
        CX_CHECK(throws_flaw([] { Pressure_unit().value("kPa"); }, "Unknown Pressure_unit 'kPa'."));
        CX_CHECK(l.is_known_name("A") && !l.is_known_name("a") && !l.is_known_name(""));
        // The enumerators are row numbers, so this fails if one of these rows is moved without its
        // enumerator.
        CX_CHECK(Energy_unit::name(Energy_unit::per_cm) == "cm-1" && Length_unit::name(Length_unit::A) == "A");
        end_sub_test();
    }

    void clone_copies_the_setting()
    {
        Duration_unit d(4);
        d.current_unit = "fs";
        d.time_step = 0.001;
        d.defined = false;
        std::unique_ptr<Unit> c(d.clone());
        CX_CHECK(c->to_text() == "4000 fs");
        // clone goes through defined_copy, which sets defined, while the plain copy below keeps
        // false.
        CX_CHECK(c->defined);
        // The reference cast throws if the clone is not a Duration_unit, so this also checks its
        // type.
        CX_CHECK(dynamic_cast<Duration_unit&>(*c).time_step == 0.001);
        const Duration_unit copy = d;
        CX_CHECK(!copy.defined && copy.to_text() == "4000 fs");
        end_sub_test();
    }

    // True only when f throws a Flaw whose message begins with starts_with. It is false when
    // nothing is thrown or the message differs; an exception of another type passes through to the
    // caller.
    template <class F>
    static bool throws_flaw(F f, const char* starts_with)
    {
        try {
            f();
        } catch (const Flaw& flaw) {
            return std::string(flaw.message().c_str()).rfind(starts_with, 0) == 0;
        }
        return false;
    }
};

namespace
{
Unit_test unit_test;
}

} // namespace CX
