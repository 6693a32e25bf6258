/*
 * Reduces the state of a model or atom group to one number per sample, which the Collect_scalar
 * base collects. The constructors hand the group and name to that base, and most also choose the
 * table's file; create() makes a further monitor for a target. value() then works from group():
 * kinetic sums run over its atoms, while potential, pressure, density and molecular quantities
 * first need it to be a whole Model. The intermolecular energy is read from an earlier evaluation,
 * so a potential must have been computed before it.
 */
#include "monitors/thermodynamic_monitors.h"

#include "core/system_of_units.h"
#include "core/unit.h"
#include "core/user.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "model/atom.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/atom_settings.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "model/molecule.h"
#include "simulation/thermostat.h"

namespace CX
{

namespace
{
// Rounded to five digits: 101325 Pa comes out as 0.999997 atm.
constexpr double atmospheres_per_pascal = 9.8692e-6;

// The group must not be null. One that is not a Model ends in std::bad_cast, so monitors that pass
// through here cannot serve a mere subset of atoms.
Model& model_of(Atom_group* group) { return dynamic_cast<Model&>(*group); }

double potential_energy(Atom_group* group) { return model_of(group).kit().interaction().potential(); }
} // namespace

double kinetic_energy(const Atom_group& group)
{
    const Atom_settings& settings = atom_settings_of(&group);
    double twice = 0;
    for (int i = 0; i < group.atom_count(); ++i) {
        const Atom& atom = group.atom(i);
        // Sums m·|v|² and halves once at the end: two atoms of mass m at speed 0.1 give twice =
        // 0.02·m and a result of 0.01·m.
        twice += atom.mass(settings) * atom.kit().velocity().squared_length();
    }
    return 0.5 * twice;
}

// With a null group this object serves only to call create(); value() dereferences group().
Collect_energy::Collect_energy() : Collect_scalar(nullptr, "Prototype") {}

Collect_energy::Collect_energy(Atom_group& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("dyn_Energy.xls");
}

Monitor* Collect_energy::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_energy(*target, name);
}

double Collect_energy::value() { return potential_energy(group()) + kinetic_energy(*group()); }

Collect_potential::Collect_potential(Atom_group& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("dyn_Potential.xls");
}

Monitor* Collect_potential::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_potential(*target, name);
}

double Collect_potential::value() { return potential_energy(group()); }

Collect_kinetic_energy::Collect_kinetic_energy() : Collect_scalar(nullptr, "Prototype") {}

Collect_kinetic_energy::Collect_kinetic_energy(Atom_group& group, const Text& name) : Collect_scalar(&group, name)
{
    set_output_file("dyn_Kinetic_energy.xls");
}

Monitor* Collect_kinetic_energy::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_kinetic_energy(*target, name);
}

Collect_intermolecular_energy::Collect_intermolecular_energy() : Collect_scalar(nullptr, "Prototype") {}

Collect_intermolecular_energy::Collect_intermolecular_energy(Atom_group& model, const Text& name)
    : Collect_scalar(&model, name)
{
    set_output_file("dyn_Intermolecular_Pot.xls");
}

Monitor* Collect_intermolecular_energy::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_intermolecular_energy(*target, name);
}

double Collect_intermolecular_energy::value()
{
    // Nothing is recalculated, so a move of atoms since the last evaluation does not show in the
    // result.
    Common_interactions* main = model_of(group()).kit().interaction().main();
    CX_REQUIRE(main != nullptr, "The model has no force-field interaction.");
    return main->intermolecular_energy();
}

Collect_pressure::Collect_pressure(Model& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("dyn_Pressure.xls");
}

Monitor* Collect_pressure::create(Atom_group* target, const Text&, const Text& name)
{
    // The cast happens here, so a target that is not a Model fails when the monitor is made, not
    // at its first sample.
    return new Collect_pressure(model_of(target), name);
}

double Collect_pressure::value()
{
    Pressure_unit pressure;
    // The measure is in internal units and takes two steps to atmospheres: 1 kcal/(mol Å³) is
    // 6.951e9 Pa, then about 68,601 atm.
    AKMA_units().set_pressure(pressure, Pressure(model_of(group())).value());
    return pressure.value(Pressure_unit::name(Pressure_unit::Pa)) * atmospheres_per_pascal;
}

// Only the address of the settings is kept, so they must outlive the monitor.
Collect_temperature::Collect_temperature(Atom_group& model, const Text& name)
    : Collect_scalar(&model, name), settings_(&atom_settings_of(&model))
{
    set_output_file("dyn_Temperature.xls");
}

Collect_temperature::Collect_temperature(Model& model, const Text& name, Selected)
    : Collect_scalar(&selected_, name), settings_(&model.kit().atom_settings)
{
    Selected_atoms selected(model);
    for (int i = 0; i < selected.atom_count(); ++i)
        selected_.add(selected.atom(i));
    // A count above zero is how create() and title() recognise this form; an empty selection would
    // pass for the whole-model one.
    if (selected_.atom_count() == 0)
        user().fatal_error("No selected atoms");
    set_output_file("mon_Temperature.xls");
}

Monitor* Collect_temperature::create(Atom_group* target, const Text&, const Text& name)
{
    // The selection belongs to this monitor and is not carried over to another target, so callers
    // must be ready for null.
    if (selected_.atom_count() > 0)
        return nullptr;
    return new Collect_temperature(*target, name);
}

Text Collect_temperature::title() const
{
    return selected_.atom_count() > 0 ? "T group " + Text(selected_.atom_count()) : Text("Temperature");
}

double Collect_temperature::value() { return kinetic_temperature(*group(), *settings_); }

Collect_molecular_mass_center_temperature::Collect_molecular_mass_center_temperature(Atom_group& model,
                                                                                     const Text& name)
    : Collect_scalar(&model, name)
{
    set_output_file("dyn_Temperature_CM.xls");
}

Monitor* Collect_molecular_mass_center_temperature::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_molecular_mass_center_temperature(*target, name);
}

double Collect_molecular_mass_center_temperature::value()
{
    Model& model = model_of(group());
    const int n = model.molecule_count();
    // The divisor 3n − 3 would be 0 for one molecule and negative for none.
    if (n < 2)
        return 0;
    Point_3D_impl centre;
    Vector_3D_impl velocity;
    double mass = 0;
    Mass_centre(model, model.kit().atom_settings).compute(centre, &mass, &velocity);
    // Starts from minus the m·|v|² of the whole, so that adding the molecules' terms leaves only
    // motion relative to the common centre. Two molecules of mass m, both with |v|² = 0.05, give
    // −0.1·m + 2·0.05·m = 0. This holds only while the molecules together make up the whole model.
    double twice = -mass * velocity.squared_length();
    for (int i = 0; i < n; ++i) {
        Mass_centre(model.molecule(i), model.kit().atom_settings).compute(centre, &mass, &velocity);
        twice += mass * velocity.squared_length();
    }
    // Three of the 3n degrees of freedom went with the common motion: two molecules leave 3.
    return twice / (AKMA_units().gas_constant() * (3 * n - 3));
}

Collect_density::Collect_density(Model& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("dyn_Density.xls");
}

Monitor* Collect_density::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_density(model_of(target), name);
}

double Collect_density::value() { return Density(model_of(group())).value(); }

Collect_double::Collect_double() : Collect_double(nullptr, "") {}

// No table file is set, and a null group is fine because value() reads only the stored number.
Collect_double::Collect_double(Atom_group* group, const Text& name) : Collect_scalar(group, name) { set_period(1); }

Monitor* Collect_double::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_double(target, name);
}

} // namespace CX
