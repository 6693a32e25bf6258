#include "simulation/thermostat.h"

#include "core/system_of_units.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/point_3d.h"
#include "simulation/md.h"

namespace CX
{

double gas_constant() { return AKMA_units().gas_constant(); }

double atom_temperature(const Atom& atom)
{
    return atom.mass() * atom.kit().velocity().squared_length() / (3 * gas_constant());
}

double kinetic_temperature(const Atom_group& group)
{
    double twice_kinetic = 0, mass = 0;
    double momentum[3] = {0, 0, 0};
    int moving = 0;
    for (int i = 0; i < group.atom_count(); ++i) {
        const Atom& atom = group.atom(i);
        mass += atom.mass();
        if (atom.kit().is_frozen())
            continue;
        const Vector_3D& v = atom.kit().velocity();
        twice_kinetic += atom.mass() * v.squared_length();
        momentum[0] += atom.mass() * v.x();
        momentum[1] += atom.mass() * v.y();
        momentum[2] += atom.mass() * v.z();
        ++moving;
    }
    if (moving == 0)
        return 0;
    if (moving == 1)
        return twice_kinetic / (3 * gas_constant());
    const double p2 = momentum[0] * momentum[0] + momentum[1] * momentum[1] + momentum[2] * momentum[2];
    return (twice_kinetic - p2 / mass) / ((3.0 * moving - 3) * gas_constant());
}

double internal_time(double ps) { return AKMA_units().duration(Duration_unit(ps), nullptr); }

double picoseconds(double internal)
{
    Duration_unit u;
    AKMA_units().set_duration(u, internal, 1);
    return u.value(Duration_unit::name(Duration_unit::ps));
}

Thermostat::Thermostat(Model* model, Atom_group* group, MD* run)
    : model_(model), group_(group), run_(run), T0_(AKMA_units().temperature(Temperature_unit()))
{
}

void Thermostat::apply()
{
    if (is_enabled())
        step();
    if (can_remove_COM_motion() && removes_COM_motion())
        remove_COM_motion();
}

void Thermostat::remove_COM_motion()
{
    if (!model_)
        return;
    Point_3D_impl centre;
    Vector_3D_impl velocity;
    Mass_centre(*model_).compute(centre, nullptr, &velocity);
    velocity *= -0.001;
    for (int i = 0; i < model_->atom_count(); ++i)
        model_->atom(i).kit().add_velocity(velocity);
}

const Temperature_unit& Thermostat::desired_temperature()
{
    AKMA_units().set_temperature(desired_unit_, T0_);
    return desired_unit_;
}

void Thermostat::set_desired_temperature(const Temperature_unit& t) { T0_ = AKMA_units().temperature(t); }

bool Thermostat::takes_part(const Atom& atom) const { return !lights_only_ || atom.mass() <= minimum_mass; }

double Thermostat::dt() const { return run_ ? run_->time_step() : 0; }

No_thermostat& No_thermostat::instance()
{
    static No_thermostat thermostat;
    return thermostat;
}

void Barostat::apply()
{
    if (enabled && !skip_next)
        step();
    skip_next = false;
}

No_barostat& No_barostat::instance()
{
    static No_barostat barostat;
    return barostat;
}

} // namespace CX
