// Physical quantities with the unit they are shown in: a value kept in one stored unit per quantity,
// converted on demand to and from the quantity's named units, parsed from and written to user text.
#pragma once

#include "core/dbc.h"
#include "core/text.h"

#include <initializer_list>
#include <vector>

namespace CX
{

// One named unit of a quantity. A value x in this unit relates to the stored value s by
//   x = s * read_multiplier / read_divisor - offset   and   s = x * write_multiplier / write_divisor + offset,
// each factor written as it is published, so that both directions round exactly as the published factor.
struct Unit_conversion {
    const char* name;
    double read_multiplier = 1;
    double read_divisor = 1;
    double write_multiplier = 1;
    double write_divisor = 1;
    double offset = 0;
};

// The one table of a quantity's unit names and conversions: panels, files and logs take unit names from it.
class Unit_table
{
public:
    Unit_table(const char* class_name, std::initializer_list<Unit_conversion> conversions);

    int size() const { return int(conversions.size()); }
    const Text& name(int i) const;        // Flaw "Out of range." outside 0..size-1
    int index_of(const Text& name) const; // -1 for a name that is not in the table; exact comparison
    double read(double stored, const Text& name) const;
    double write(double x, const Text& name) const;
    const Unit_conversion& conversion(const Text& name) const; // Flaw "Unknown <class> '<name>'." when unknown

private:
    Text class_name;
    std::vector<Unit_conversion> conversions;
    std::vector<Text> names;
};

// A physical value together with the name of the unit in which it is shown and read (`current_unit`).
class Unit : public DbC
{
public:
    bool defined = true; // false after parsing "" or "-": the setting is left open
    Text current_unit;

    virtual Unit* clone() const = 0;
    virtual double value(const Text& unit_name) const = 0; // Flaw for a name the quantity does not know
    virtual void set(double x, const Text& unit_name) = 0; // Flaw for a name the quantity does not know
    virtual int unit_count() const = 0;
    virtual const Text& unit_name(int i) const = 0; // Flaw "Out of range." outside 0..unit_count-1

    bool is_known_name(const Text& name) const;
    Text to_text() const; // "%lg" of the value in current_unit, a blank, current_unit: "298.15 K"
    // Reads "300 K", "300K", "25 deg", a bare number (taken in current_unit, refused while that
    // names no unit), a bare unit name (switches current_unit only), or "" / "-" (clears
    // `defined`). On text that is not a quantity of this kind, or whose value is not finite in the
    // stored unit, it reports the error to the user, changes nothing and returns false.
    bool parse(const Text& text);
    // As parse, but gives what is wrong instead of telling the user: "" when the text was read.
    Text read(const Text& text);
    // What the user is told when `text` is not a quantity of this kind: the text and the units known.
    Text unknown_units_message(const Text& text) const;
    // "Supported units: <name> <name> ... ."
    Text supported_units() const;

protected:
    explicit Unit(const Text& current_unit) : current_unit(current_unit) {}
};

// The shared implementation of the quantity classes: the stored value and the conversion by table.
class Unit_frame : public Unit
{
public:
    double value(const Text& unit_name) const override { return table->read(stored, unit_name); }
    void set(double x, const Text& unit_name) override { stored = table->write(x, unit_name); }
    int unit_count() const override { return table->size(); }
    const Text& unit_name(int i) const override { return table->name(i); }

protected:
    Unit_frame(const Unit_table& table, double stored, const Text& current_unit)
        : Unit(current_unit), table(&table), stored(stored)
    {
    }

    // A copy that is defined whatever its source is: what clone gives.
    template <class Quantity>
    static Quantity* defined_copy(const Quantity& source)
    {
        auto* copy = new Quantity(source);
        copy->defined = true;
        return copy;
    }

    const Unit_table* table;
    double stored; // in the quantity's stored unit

    friend class System_of_Units;
};

// Plane angle; stored in radians.
class Angle_unit : public Unit_frame
{
public:
    enum Name { rad, deg };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Angle_unit() : Unit_frame(units(), 0, name(rad)) {}
    Angle_unit* clone() const override { return defined_copy(*this); }
};

// Electric charge; stored in elementary charges.
class Charge_unit : public Unit_frame
{
public:
    enum Name { electron, C, Fr };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Charge_unit() : Unit_frame(units(), 0, name(electron)) {}
    Charge_unit* clone() const override { return defined_copy(*this); }
};

// Electric dipole moment; stored in debye.
class Dipole_moment_unit : public Unit_frame
{
public:
    enum Name { D, Cm };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Dipole_moment_unit() : Unit_frame(units(), 0, name(D)) {}
    Dipole_moment_unit* clone() const override { return defined_copy(*this); }
};

// Duration; stored in picoseconds. The unit "steps" counts integration steps of `time_step` picoseconds.
// The default object shows no unit until one is chosen (to_text and a bare number then fail).
class Duration_unit : public Unit_frame
{
public:
    enum Name { ps, steps, fs, ns, sec };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }

    double time_step = 0.003; // ps, used by "steps" only

    Duration_unit() : Unit_frame(units(), 2, Text()) {}
    explicit Duration_unit(double picoseconds) : Unit_frame(units(), picoseconds, name(ps)) {}
    Duration_unit* clone() const override { return defined_copy(*this); }
    double value(const Text& unit_name) const override;
    void set(double x, const Text& unit_name) override;
};

// Molar energy; stored in kcal/mol ("K" is the energy k_B T of one kelvin, "cm-1" a wavenumber).
class Energy_unit : public Unit_frame
{
public:
    enum Name { kcal_per_mol, kJ_per_mol, J_per_mol, Hartrees, eV, per_cm, K };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Energy_unit() : Unit_frame(units(), 0, name(kcal_per_mol)) {}
    Energy_unit* clone() const override { return defined_copy(*this); }
};

// Force; stored in kcal/mol per angstrom.
class Force_unit : public Unit_frame
{
public:
    enum Name { kcal_per_mol_A, N };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Force_unit() : Unit_frame(units(), 0, name(kcal_per_mol_A)) {}
    Force_unit* clone() const override { return defined_copy(*this); }
};

// Length; stored in metres, shown in angstrom by default.
class Length_unit : public Unit_frame
{
public:
    enum Name { m, cm, nm, A, bohr };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Length_unit() : Unit_frame(units(), 0, name(A)) {}
    Length_unit* clone() const override { return defined_copy(*this); }
};

// Mass; stored in atomic mass units ("me" is the electron mass).
class Mass_unit : public Unit_frame
{
public:
    enum Name { amu, kg, me };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Mass_unit() : Unit_frame(units(), 0, name(amu)) {}
    Mass_unit* clone() const override { return defined_copy(*this); }
};

// Pressure; stored in pascal.
class Pressure_unit : public Unit_frame
{
public:
    enum Name { Pa, kcal_per_mol_A3, atm, at, bar, torr };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Pressure_unit() : Unit_frame(units(), 0, name(Pa)) {}
    Pressure_unit* clone() const override { return defined_copy(*this); }
};

// Temperature; stored in kelvin ("deg" is degrees Celsius).
class Temperature_unit : public Unit_frame
{
public:
    enum Name { K, deg };
    static const Unit_table& units();
    static const Text& name(Name n) { return units().name(n); }
    Temperature_unit() : Unit_frame(units(), 298.15, name(K)) {}
    Temperature_unit* clone() const override { return defined_copy(*this); }
};

} // namespace CX
