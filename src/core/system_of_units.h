// Systems of units: the plain numbers the computing code works with, read from and written into unit objects.
// The program computes in the AKMA system (angstrom, kcal/mol, amu, elementary charge, 0.04888 ps, kelvin).
#pragma once

#include "core/unit.h"

namespace CX
{

// The numbers of one system of units for the quantities of unit objects. Readers and writers work on the
// object's stored value and leave its `current_unit` and `defined` flag alone; writers return the object.
class System_of_Units
{
public:
    virtual ~System_of_Units() = default;

    virtual double boltzmann_constant() const = 0; // per particle, energy unit per kelvin
    virtual double gas_constant() const = 0;       // per mole, energy unit per kelvin; the engine's k_B

    virtual double length(const Length_unit& u) const = 0;
    virtual double energy(const Energy_unit& u) const = 0;
    virtual double mass(const Mass_unit& u) const = 0;
    virtual double charge(const Charge_unit& u) const = 0;
    // The duration in the system's time unit; with `step` given, also the length of one step of the unit's
    // `time_step` in the same unit (0 when the time step is not positive or the duration is 0).
    virtual double duration(const Duration_unit& u, double* step) const = 0;
    virtual double force(const Force_unit& u) const = 0;
    virtual double pressure(const Pressure_unit& u) const = 0;
    virtual double temperature(const Temperature_unit& u) const = 0;

    virtual Length_unit& set_length(Length_unit& u, double x) const = 0;
    virtual Energy_unit& set_energy(Energy_unit& u, double x) const = 0;
    virtual Mass_unit& set_mass(Mass_unit& u, double x) const = 0;
    virtual Charge_unit& set_charge(Charge_unit& u, double x) const = 0;
    // Stores a duration of `total` system time units made of `count` (> 0) steps: time_step = duration / count.
    virtual Duration_unit& set_duration(Duration_unit& u, double total, double count) const = 0;
    virtual Force_unit& set_force(Force_unit& u, double x) const = 0;
    virtual Pressure_unit& set_pressure(Pressure_unit& u, double x) const = 0;
    virtual Temperature_unit& set_temperature(Temperature_unit& u, double x) const = 0;

protected:
    static double stored(const Unit_frame& u) { return u.stored; }
    static void store(Unit_frame& u, double stored) { u.stored = stored; }
    // The duration reader and writer of a system whose time unit is `to_system` reciprocal picoseconds.
    static double duration_in(const Duration_unit& u, double* step, double to_system);
    static Duration_unit& set_duration_from(Duration_unit& u, double total, double count, double to_ps);
};

// Angstrom, kcal/mol, amu, elementary charges, 0.04888 ps, kcal/mol per angstrom, kcal/mol per cubic angstrom,
// kelvin. Reached through AKMA_units().
class AKMA_System_of_Units : public System_of_Units
{
public:
    double boltzmann_constant() const override;
    double gas_constant() const override;
    double length(const Length_unit& u) const override;
    double energy(const Energy_unit& u) const override;
    double mass(const Mass_unit& u) const override;
    double charge(const Charge_unit& u) const override;
    double duration(const Duration_unit& u, double* step) const override;
    double force(const Force_unit& u) const override;
    double pressure(const Pressure_unit& u) const override;
    double temperature(const Temperature_unit& u) const override;
    Length_unit& set_length(Length_unit& u, double x) const override;
    Energy_unit& set_energy(Energy_unit& u, double x) const override;
    Mass_unit& set_mass(Mass_unit& u, double x) const override;
    Charge_unit& set_charge(Charge_unit& u, double x) const override;
    Duration_unit& set_duration(Duration_unit& u, double total, double count) const override;
    Force_unit& set_force(Force_unit& u, double x) const override;
    Pressure_unit& set_pressure(Pressure_unit& u, double x) const override;
    Temperature_unit& set_temperature(Temperature_unit& u, double x) const override;
};

// The one AKMA system of the process, made on first use.
const AKMA_System_of_Units& AKMA_units();

// SI units with energies per mole (J/mol); used to check the AKMA values.
class SI_System_of_Units : public System_of_Units
{
public:
    double boltzmann_constant() const override;
    double gas_constant() const override;
    double length(const Length_unit& u) const override;
    double energy(const Energy_unit& u) const override;
    double mass(const Mass_unit& u) const override;
    double charge(const Charge_unit& u) const override;
    double duration(const Duration_unit& u, double* step) const override;
    double force(const Force_unit& u) const override;
    double pressure(const Pressure_unit& u) const override;
    double temperature(const Temperature_unit& u) const override;
    Length_unit& set_length(Length_unit& u, double x) const override;
    Energy_unit& set_energy(Energy_unit& u, double x) const override;
    Mass_unit& set_mass(Mass_unit& u, double x) const override;
    Charge_unit& set_charge(Charge_unit& u, double x) const override;
    Duration_unit& set_duration(Duration_unit& u, double total, double count) const override;
    Force_unit& set_force(Force_unit& u, double x) const override;
    Pressure_unit& set_pressure(Pressure_unit& u, double x) const override;
    Temperature_unit& set_temperature(Temperature_unit& u, double x) const override;
};

} // namespace CX
