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

double kinetic_temperature(const Atom_group& group, int threads)
{
    // The sums: twice the kinetic energy, the mass, the momentum and the moving atoms.
    double sums[6];
    // The atom's mass and kit are asked once: each is a virtual call, the mass through the element.
    sum_atoms(group.atom_count(), threads, 6, sums, [&group](int i, double* sum) {
        const Atom& atom = group.atom(i);
        const double m = atom.mass();
        sum[1] += m;
        const Atom_kit& kit = atom.kit();
        if (kit.is_frozen())
            return;
        const Vector_3D_impl& v = kit.velocity();
        sum[0] += m * v.squared_length();
        sum[2] += m * v.x();
        sum[3] += m * v.y();
        sum[4] += m * v.z();
        sum[5] += 1;
    });
    const double twice_kinetic = sums[0], mass = sums[1];
    const double moving = sums[5];
    if (moving == 0)
        return 0;
    if (moving == 1)
        return twice_kinetic / (3 * gas_constant());
    const double p2 = sums[2] * sums[2] + sums[3] * sums[3] + sums[4] * sums[4];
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

int Thermostat::threads() const { return model_ ? step_threads(*model_) : 1; }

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
