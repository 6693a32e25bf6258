// Tests of the AKMA and SI systems of units and of the conversion factors they rest on.
#include "core/system_of_units.h"

#include "testing/test.h"

namespace CX
{

// Checks the numbers that the AKMA and SI systems read from and write into unit objects, and the
// unit tables behind them. Values are written in one system or named unit and read in another, so
// an error in either factor shows up. Further parts cover the step length of durations, the state
// that writers must leave alone, and the agreement of the physical constants between the two
// systems. The parts build their own unit objects and do not depend on each other's order.
class System_of_Units_test : public Test
{
public:
    System_of_Units_test() : Test("correctness") {}

    void run() override
    {
        akma_set_and_read_back();
        named_units();
        akma_to_si();
        energy_units();
        durations_with_steps();
        writers_keep_the_shown_unit();
        constants();
    }

private:
    void akma_set_and_read_back()
    {
        AKMA_System_of_Units akma;
        Length_unit length;
        Duration_unit duration;
        akma.set_length(length, 1);
        CX_CHECK_EQUAL(akma.length(length), 1.0, 1e-6);
        akma.set_duration(duration, 1, 1);
        CX_CHECK_EQUAL(akma.duration(duration, nullptr), 1.0, 1e-6);
        // Read by unit name as well, since a round trip through the same system would also succeed
        // with a pair of wrong but reciprocal factors.
        CX_CHECK_EQUAL(duration.value("ps"), 0.04888, 1e-15);
        end_sub_test();
    }

    // Sets one of a named unit and reads it in another, testing the conversion tables of the unit
    // objects without a system of units in between.
    void named_units()
    {
        Pressure_unit pressure;
        pressure.set(1, "atm");
        CX_CHECK_EQUAL(pressure.value("Pa"), 101325.0, 1);
        pressure.set(1, "bar");
        CX_CHECK_EQUAL(pressure.value("Pa"), 100000.0, 1);
        pressure.set(1, "torr");
        CX_CHECK_EQUAL(pressure.value("Pa"), 133.322, 0.001);
        Length_unit length;
        length.set(1, "bohr");
        CX_CHECK_EQUAL(length.value("m"), 5.29177249e-11, 1e-19);
        Charge_unit charge;
        charge.set(1, "C");
        CX_CHECK_EQUAL(charge.value("Fr"), 3.33564e-10, 1e-15);
        Mass_unit mass;
        mass.set(1, "amu");
        CX_CHECK_EQUAL(mass.value("kg"), 1.6605402e-27, 1e-17);
        end_sub_test();
    }

    // Each writer returns the object it filled, so the AKMA write is evaluated first and the SI
    // reader then sees its result.
    void akma_to_si()
    {
        AKMA_System_of_Units akma;
        SI_System_of_Units si;
        Length_unit length;
        Energy_unit energy;
        Mass_unit mass;
        Charge_unit charge;
        Duration_unit duration;
        Force_unit force;
        Pressure_unit pressure;
        CX_CHECK_EQUAL(si.length(akma.set_length(length, 1)), 1e-10, 1e-10);
        CX_CHECK_EQUAL(si.energy(akma.set_energy(energy, 1)), 4184.0, 1);
        CX_CHECK_EQUAL(si.mass(akma.set_mass(mass, 1)), 1.661e-27, 1e-30);
        CX_CHECK_EQUAL(si.charge(akma.set_charge(charge, 1)), 1.602e-19, 1e-22);
        // One AKMA time unit is 0.04888 ps, which is 4.888e-14 s.
        CX_CHECK_EQUAL(si.duration(akma.set_duration(duration, 1, 1), nullptr), 4.888e-14, 1e-17);
        CX_CHECK_EQUAL(si.force(akma.set_force(force, 1)), 6.951e-11, 1e-14);
        // Follows from the force above: 6.951e-11 N over a square angstrom, 1e-20 square metres,
        // is 6.951e9 Pa.
        CX_CHECK_EQUAL(si.pressure(akma.set_pressure(pressure, 1)), 6.951e9, 1e6);
        // The SI read must not have altered the object, so it still holds the one AKMA unit
        // written into it.
        CX_CHECK_EQUAL(akma.pressure(pressure), 1, 1e-15);
        end_sub_test();
    }

    // Every pair of six energy units: one of the row's unit read in the column's unit.
    void energy_units()
    {
        // The order serves both rows and columns of the table below, so a unit added or moved here
        // needs the same change in both directions there.
        const char* names[6] = {"Hartrees", "eV", "kJ/mol", "kcal/mol", "cm-1", "K"};
        struct Cell {
            double expected, tolerance;
        };
        // Row 3, column 2 is one kcal/mol in kJ/mol, 4.184, and its mirror cell is the reciprocal,
        // 0.239005736. Tolerances are absolute and set per cell because the values run from about
        // 3e-6 to 3e5.
        const Cell table[6][6] = {
            {{1.0, 1e-5},
             {27.211399, 1e-5},
             {2625.5002, 0.001},
             {627.509608, 0.0001},
             {219474.63, 0.1},
             {315777.09, 0.1}},
            {{0.036749305, 1e-8},
             {1.0, 1e-5},
             {96.4853075, 1e-6},
             {23.0605419, 1e-6},
             {8065.54011, 0.0001},
             {11604.5886, 0.001}},
            {{0.00038088, 1e-7},
             {0.010364272, 1e-8},
             {1.0, 1e-6},
             {0.239005736, 1e-8},
             {83.5934539, 1e-6},
             {120.273116, 1e-5}},
            {{0.001593601, 1e-8},
             {0.043364115, 1e-8},
             {4.184, 1e-6},
             {1.0, 1e-6},
             {349.755011, 1e-5},
             {503.222717, 1e-5}},
            {{0.00000455634, 1e-10},
             {0.000123984, 1e-8},
             {0.011962659, 1e-8},
             {0.002859144, 1e-8},
             {1.0, 0.0001},
             {1.4387863, 1e-6}},
            {{0.00000316679, 1e-10},
             {0.0000861728, 1e-9},
             {0.00831441, 1e-7},
             {0.001987192, 1e-8},
             {0.695030251, 1e-8},
             {1.0, 0.001}},
        };
        Energy_unit energy;
        for (int row = 0; row < 6; ++row) {
            energy.set(1, names[row]);
            for (int column = 0; column < 6; ++column)
                CX_CHECK_EQUAL(energy.value(names[column]), table[row][column].expected, table[row][column].tolerance);
        }
        end_sub_test();
    }

    void durations_with_steps()
    {
        AKMA_System_of_Units akma;
        SI_System_of_Units si;
        Duration_unit d(0.04888);
        d.time_step = 0.04888;
        // A negative start value cannot be a valid step length, so a reader that failed to write
        // the step would be noticed.
        double step = -1;
        CX_CHECK_EQUAL(akma.duration(d, &step), 1, 1e-6);
        CX_CHECK_EQUAL(step, 1, 1e-6);

        d = Duration_unit(1); // 1 ps of 0.002 ps steps
        d.time_step = 0.002;
        CX_CHECK_EQUAL(akma.duration(d, &step), 20.458265139116204, 1e-12);
        // The step is converted by the same factor as the total: 0.002 ps becomes about 0.0409
        // AKMA time units.
        CX_CHECK_EQUAL(step, 0.002 * 20.458265139116204, 1e-12);
        CX_CHECK_EQUAL(si.duration(d, &step), 1e-12, 1e-24);
        CX_CHECK_EQUAL(step, 2e-15, 1e-27);

        // Without a time step, or without a duration, there is no step length.
        for (const System_of_Units* system :
             {static_cast<const System_of_Units*>(&akma), static_cast<const System_of_Units*>(&si)}) {
            Duration_unit no_step(1);
            // The total is still converted when the time step is missing; only the step length
            // falls back to 0.
            no_step.time_step = 0;
            step = -1;
            CX_CHECK(system->duration(no_step, &step) > 0 && step == 0);
            // A zero duration has no steps to share it among, so the step length is 0 whatever the
            // time step.
            Duration_unit empty(0);
            step = -1;
            CX_CHECK(system->duration(empty, &step) == 0 && step == 0);
        }

        akma.set_duration(d, 1000, 500); // 1000 time units in 500 steps
        CX_CHECK_EQUAL(d.value("ps"), 48.88, 1e-12);
        CX_CHECK_EQUAL(d.time_step, 0.09776, 1e-15);
        // The number of steps is recovered from the object as total over time step, 48.88 /
        // 0.09776 = 500.
        CX_CHECK_EQUAL(d.value("steps"), 500, 1e-9);
        // Writing again replaces the time step along with the total: it goes from 0.09776 to 1 ps.
        si.set_duration(d, 1e-12, 1);
        CX_CHECK_EQUAL(d.value("ps"), 1, 1e-15);
        CX_CHECK_EQUAL(d.time_step, 1, 1e-15);
        // A count of zero must be rejected by the requirement in set_duration_from, which would
        // otherwise divide by it.
        bool refused = false;
        try {
            akma.set_duration(d, 1, 0);
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK_MSG("a duration of no steps has no step length", refused);
        end_sub_test();
    }

    void writers_keep_the_shown_unit()
    {
        SI_System_of_Units si;
        for (const System_of_Units* system :
             {static_cast<const System_of_Units*>(&AKMA_units()), static_cast<const System_of_Units*>(&si)}) {
            Temperature_unit t;
            // Both fields are given values that a writer might plausibly overwrite, so that the
            // check after the write can tell they were left alone.
            t.current_unit = "deg";
            t.defined = false;
            // Compares addresses: the writer must return the very object it was given, not a copy.
            CX_CHECK(&system->set_temperature(t, 300) == &t);
            CX_CHECK(t.value("K") == 300 && system->temperature(t) == 300);
            CX_CHECK(t.current_unit == "deg" && !t.defined);
            // The stored value is 300 K, while the text follows the displayed unit: 300 - 273.15 =
            // 26.85.
            CX_CHECK(t.to_text() == "26.85 deg");
        }
        end_sub_test();
    }

    void constants()
    {
        const AKMA_System_of_Units& akma = AKMA_units();
        // Two calls must yield the same address, which shows that one shared object is returned.
        CX_CHECK(&akma == &AKMA_units());
        // Exact comparison is right here, because the literal is returned without arithmetic; the
        // derived constant below needs a tolerance.
        CX_CHECK(akma.gas_constant() == 0.001987191);
        CX_CHECK_EQUAL(akma.boltzmann_constant() * 6.022141793e23, akma.gas_constant(), 1e-18);
        SI_System_of_Units si;
        CX_CHECK(si.boltzmann_constant() == 1.380650424e-23);
        CX_CHECK(si.gas_constant() == 8.31447215);
        // The two systems agree on k_B T of 1 K per mole: 0.001987191 kcal/mol is 8.3144 J/mol.
        Energy_unit e;
        akma.set_energy(e, akma.gas_constant());
        // The two literals differ slightly: 0.001987191 times 4184 is 8.31441 against 8.31447, a
        // gap of about 6.5e-5 that the tolerance has to admit.
        CX_CHECK_EQUAL(si.energy(e), si.gas_constant(), 1e-4);
        CX_CHECK_EQUAL(si.boltzmann_constant() * 6.022141793e23, si.gas_constant(), 1e-6);
        end_sub_test();
    }
};

namespace
{
System_of_Units_test system_of_units_test;
}

} // namespace CX
