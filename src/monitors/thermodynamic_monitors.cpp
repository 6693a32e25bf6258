#include "monitors/thermodynamic_monitors.h"

#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "simulation/thermostat.h"

namespace CX
{

Collect_kinetic_energy::Collect_kinetic_energy() : Collect_scalar(nullptr, "Prototype") {}

Collect_kinetic_energy::Collect_kinetic_energy(Atom_group& group, const Text& name) : Collect_scalar(&group, name)
{
    set_output_file("dyn_Kinetic_energy.xls");
}

Monitor* Collect_kinetic_energy::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_kinetic_energy(*target, name);
}

double Collect_kinetic_energy::value()
{
    double twice = 0;
    for (int i = 0; i < group()->atom_count(); ++i) {
        const Atom& atom = group()->atom(i);
        twice += atom.mass() * atom.kit().velocity().squared_length();
    }
    return 0.5 * twice;
}

Collect_temperature::Collect_temperature(Atom_group& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("dyn_Temperature.xls");
}

Monitor* Collect_temperature::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_temperature(*target, name);
}

double Collect_temperature::value() { return kinetic_temperature(*group()); }

Collect_double::Collect_double() : Collect_double(nullptr, "") {}

Collect_double::Collect_double(Atom_group* group, const Text& name) : Collect_scalar(group, name) { set_period(1); }

Monitor* Collect_double::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_double(target, name);
}

namespace
{
// The registered prototype of the kinetic energy, made before main.
const bool kinetic_energy_registered = (add_monitor_prototype(new Collect_kinetic_energy()), true);
} // namespace

} // namespace CX
