// The AKMA and SI systems of units.
#include "core/system_of_units.h"

namespace CX
{

namespace
{

// Converts between unit objects and the plain numbers of the AKMA and SI systems. Most quantities
// go through the helpers in and from, which name one unit and leave the arithmetic to the unit
// object. Durations take another path, because they carry a time step beside their total:
// duration_in and set_duration_from work directly on the stored picoseconds with a factor supplied
// by the system. The physical constants are literals, except the AKMA Boltzmann constant, which is
// the molar gas constant divided by this number.
constexpr double avogadro = 6.022141793e23;       // 1/mol
constexpr double gas_constant_akma = 0.001987191; // kcal/(mol K)
constexpr double gas_constant_si = 8.31447215;    // J/(mol K)
constexpr double boltzmann_si = 1.380650424e-23;  // J/K

// The AKMA time unit of the unit systems is 0.04888 ps, the value the unit-system tests and the settings
// converted through this class are pinned to. The MD engine keeps its own, more precise time unit
// (0.04888821 ps) beside its integrators, where its tests pin it; the two are deliberately not merged.
constexpr double ps_per_akma_time = 0.04888;
// Readers multiply by this and writers by ps_per_akma_time, so the two must change together or a
// duration would not read back as it was set.
constexpr double akma_time_per_ps = 20.458265139116204; // 1 / 0.04888 in double precision
constexpr double ps_per_second = 1e12;
constexpr double second_per_ps = 1e-12;

// Apart from time, a system is a choice of one named unit per quantity, converted by the unit's own table.
template <class Quantity>
double in(const Quantity& u, typename Quantity::Name unit)
{
    return u.value(Quantity::name(unit));
}

// Returns the object it was given, so a write in one system can be nested directly in a read of
// another.
template <class Quantity>
Quantity& from(Quantity& u, double x, typename Quantity::Name unit)
{
    u.set(x, Quantity::name(unit));
    return u;
}

} // namespace

// Converts the stored picoseconds and, on request, the step length. For 1 ps in steps of 0.002 ps
// in AKMA units, the count is 500, the total 20.458 and the step 20.458 / 500 = 0.0409.
double System_of_Units::duration_in(const Duration_unit& u, double* step, double to_system)
{
    const double v = stored(u);
    const double r = v * to_system;
    if (step != nullptr) {
        // The count becomes 0 both for a time step that is not positive and for a zero duration;
        // the next line then gives a step of 0 instead of dividing by zero.
        const double n = u.time_step > 0 ? v / u.time_step : 0;
        *step = n != 0 ? r / n : 0;
    }
    return r;
}

// The reverse of duration_in: 1000 AKMA time units in 500 steps are stored as 48.88 ps with a time
// step of 0.09776 ps.
Duration_unit& System_of_Units::set_duration_from(Duration_unit& u, double total, double count, double to_ps)
{
    // Checked before anything is written, so a refused count leaves the object as it was.
    CX_REQUIRE(count > 0, "A duration is made of a positive number of steps.");
    store(u, total * to_ps);
    // Taken from the value just stored, so this must follow the store; total and time step then
    // describe the same duration in picoseconds.
    u.time_step = stored(u) / count;
    return u;
}

// AKMA

double AKMA_System_of_Units::boltzmann_constant() const { return gas_constant_akma / avogadro; }
// Molar, to match energies in kcal/mol: multiplied by a temperature in kelvin it needs no further
// factor.
double AKMA_System_of_Units::gas_constant() const { return gas_constant_akma; }
double AKMA_System_of_Units::length(const Length_unit& u) const { return in(u, Length_unit::A); }
double AKMA_System_of_Units::energy(const Energy_unit& u) const { return in(u, Energy_unit::kcal_per_mol); }
double AKMA_System_of_Units::mass(const Mass_unit& u) const { return in(u, Mass_unit::amu); }
double AKMA_System_of_Units::charge(const Charge_unit& u) const { return in(u, Charge_unit::electron); }
double AKMA_System_of_Units::duration(const Duration_unit& u, double* step) const
{
    return duration_in(u, step, akma_time_per_ps);
}
double AKMA_System_of_Units::force(const Force_unit& u) const { return in(u, Force_unit::kcal_per_mol_A); }
// This is the AKMA force unit per square angstrom, so force divided by area gives pressure without
// a conversion factor.
double AKMA_System_of_Units::pressure(const Pressure_unit& u) const { return in(u, Pressure_unit::kcal_per_mol_A3); }
double AKMA_System_of_Units::temperature(const Temperature_unit& u) const { return in(u, Temperature_unit::K); }

Length_unit& AKMA_System_of_Units::set_length(Length_unit& u, double x) const { return from(u, x, Length_unit::A); }
Energy_unit& AKMA_System_of_Units::set_energy(Energy_unit& u, double x) const
{
    return from(u, x, Energy_unit::kcal_per_mol);
}
Mass_unit& AKMA_System_of_Units::set_mass(Mass_unit& u, double x) const { return from(u, x, Mass_unit::amu); }
Charge_unit& AKMA_System_of_Units::set_charge(Charge_unit& u, double x) const
{
    return from(u, x, Charge_unit::electron);
}
// The total counts units of 0.04888 ps, not picoseconds; the count is the number of steps it is
// divided into.
Duration_unit& AKMA_System_of_Units::set_duration(Duration_unit& u, double total, double count) const
{
    return set_duration_from(u, total, count, ps_per_akma_time);
}
Force_unit& AKMA_System_of_Units::set_force(Force_unit& u, double x) const
{
    return from(u, x, Force_unit::kcal_per_mol_A);
}
Pressure_unit& AKMA_System_of_Units::set_pressure(Pressure_unit& u, double x) const
{
    return from(u, x, Pressure_unit::kcal_per_mol_A3);
}
Temperature_unit& AKMA_System_of_Units::set_temperature(Temperature_unit& u, double x) const
{
    return from(u, x, Temperature_unit::K);
}

// A function-local static: constructed by the first call, even when several threads make it at
// once, and shared as const by later callers.
const AKMA_System_of_Units& AKMA_units()
{
    static const AKMA_System_of_Units akma;
    return akma;
}

// SI

double SI_System_of_Units::boltzmann_constant() const { return boltzmann_si; }
double SI_System_of_Units::gas_constant() const { return gas_constant_si; }
double SI_System_of_Units::length(const Length_unit& u) const { return in(u, Length_unit::m); }
// Energy stays per mole here, so 1 kcal/mol reads as 4184; it pairs with gas_constant() rather
// than with the per-particle boltzmann_constant().
double SI_System_of_Units::energy(const Energy_unit& u) const { return in(u, Energy_unit::J_per_mol); }
double SI_System_of_Units::mass(const Mass_unit& u) const { return in(u, Mass_unit::kg); }
double SI_System_of_Units::charge(const Charge_unit& u) const { return in(u, Charge_unit::C); }
double SI_System_of_Units::duration(const Duration_unit& u, double* step) const
{
    return duration_in(u, step, second_per_ps);
}
// Newtons are per particle while energies are per mole, so a force times a length must be
// multiplied by Avogadro's number before it is compared with energy().
double SI_System_of_Units::force(const Force_unit& u) const { return in(u, Force_unit::N); }
double SI_System_of_Units::pressure(const Pressure_unit& u) const { return in(u, Pressure_unit::Pa); }
double SI_System_of_Units::temperature(const Temperature_unit& u) const { return in(u, Temperature_unit::K); }

Length_unit& SI_System_of_Units::set_length(Length_unit& u, double x) const { return from(u, x, Length_unit::m); }
Energy_unit& SI_System_of_Units::set_energy(Energy_unit& u, double x) const
{
    return from(u, x, Energy_unit::J_per_mol);
}
Mass_unit& SI_System_of_Units::set_mass(Mass_unit& u, double x) const { return from(u, x, Mass_unit::kg); }
Charge_unit& SI_System_of_Units::set_charge(Charge_unit& u, double x) const { return from(u, x, Charge_unit::C); }
// The total is in seconds: 1e-12 in one step is stored as 1 ps with a time step of 1 ps.
Duration_unit& SI_System_of_Units::set_duration(Duration_unit& u, double total, double count) const
{
    return set_duration_from(u, total, count, ps_per_second);
}
Force_unit& SI_System_of_Units::set_force(Force_unit& u, double x) const { return from(u, x, Force_unit::N); }
Pressure_unit& SI_System_of_Units::set_pressure(Pressure_unit& u, double x) const
{
    return from(u, x, Pressure_unit::Pa);
}
Temperature_unit& SI_System_of_Units::set_temperature(Temperature_unit& u, double x) const
{
    return from(u, x, Temperature_unit::K);
}

} // namespace CX
