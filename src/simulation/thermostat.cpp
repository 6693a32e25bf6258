/*
 * Measures temperatures from atom velocities and provides what thermostats and barostats share:
 * switching, unit conversion and velocity scaling. take_step_atoms stores the kits and masses of
 * the group, and temperature and scale_velocities then read these arrays instead of asking each
 * atom. drop_step_atoms ends that, after which both go through the atoms again. The arrays must be
 * dropped or taken anew whenever the group's atoms, kits or masses change.
 */
#include "simulation/thermostat.h"

#include "core/system_of_units.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/point_3d.h"
#include "simulation/md.h"

namespace CX
{

double gas_constant() { return AKMA_units().gas_constant(); }

double atom_temperature(const Atom& atom, const Atom_settings& settings)
{
    return atom.mass(settings) * atom.kit().velocity().squared_length() / (3 * gas_constant());
}

namespace
{
// The temperature from the sums of term(i, sums) over n atoms; term adds twice the kinetic energy,
// the mass, the momentum and one for a moving atom.
template <class Term>
double temperature_of(int n, int threads, Term term)
{
    double sums[6];
    sum_atoms(n, threads, 6, sums, term);
    const double twice_kinetic = sums[0], mass = sums[1];
    const double moving = sums[5];
    if (moving == 0)
        return 0;
    // A single moving atom keeps its three degrees of freedom; the general formula below would
    // divide by 0.
    if (moving == 1)
        return twice_kinetic / (3 * gas_constant());
    const double p2 = sums[2] * sums[2] + sums[3] * sums[3] + sums[4] * sums[4];
    // Takes out the motion of the centre of mass and its three degrees of freedom. Two atoms of
    // mass 1 with equal velocities of 1 give 2 - 4 / 2 = 0, while opposite velocities give 2 / (3
    // R).
    return (twice_kinetic - p2 / mass) / ((3.0 * moving - 3) * gas_constant());
}

void add_atom(double m, const Atom_kit& kit, double* sum)
{
    // The mass is added before the test, so a frozen atom counts in the total mass but not in
    // energy, momentum or the number of moving atoms.
    sum[1] += m;
    if (kit.is_frozen())
        return;
    const Vector_3D_impl& v = kit.velocity();
    // squared_length's sum, inline: a call for every atom would keep the six sums in memory.
    const double x = v.x(), y = v.y(), z = v.z();
    sum[0] += m * (x * x + y * y + z * z);
    sum[2] += m * v.x();
    sum[3] += m * v.y();
    sum[4] += m * v.z();
    sum[5] += 1;
}
} // namespace

double kinetic_temperature(const Atom_group& group, const Atom_settings& settings, int threads)
{
    // The atom's mass and kit are asked once: each is a virtual call, the mass through the element.
    return temperature_of(group.atom_count(), threads, [&group, &settings](int i, double* sum) {
        const Atom& atom = group.atom(i);
        add_atom(atom.mass(settings), atom.kit(), sum);
    });
}

// kits and masses run in parallel, with entry i of both describing the same atom, and each needs n
// entries.
double kinetic_temperature(Atom_kit* const* kits, const double* masses, int n, int threads)
{
    return temperature_of(n, threads, [=](int i, double* sum) {
        ask_for_kit_ahead(kits, i, n);
        add_atom(masses[i], *kits[i], sum);
    });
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
    // Comes after the step and doesn't depend on is_enabled, so a disabled thermostat can still
    // remove the motion of the centre of mass.
    if (can_remove_COM_motion() && removes_COM_motion())
        remove_COM_motion();
}

void Thermostat::remove_COM_motion()
{
    if (!model_)
        return;
    Point_3D_impl centre;
    Vector_3D_impl velocity;
    Mass_centre(*model_, model_->kit().atom_settings).compute(centre, nullptr, &velocity);
    velocity *= -0.001;
    for (int i = 0; i < model_->atom_count(); ++i)
        model_->atom(i).kit().add_velocity(velocity);
}

// T0_ holds the value; the unit object is refilled from it on each call. The reference returned
// therefore shows a later change only after another call.
const Temperature_unit& Thermostat::desired_temperature()
{
    AKMA_units().set_temperature(desired_unit_, T0_);
    return desired_unit_;
}

void Thermostat::set_desired_temperature(const Temperature_unit& t) { T0_ = AKMA_units().temperature(t); }

int Thermostat::threads() const { return model_ ? step_threads(*model_) : 1; }

bool Thermostat::takes_part(const Atom& atom) const
{
    const Atom_settings& settings = atom_settings();
    return !lights_only_ || atom.mass(settings) <= settings.minimum_mass;
}

const Atom_settings& Thermostat::atom_settings() const { return atom_settings_of(model_); }

double Thermostat::temperature(const Atom_group& atoms) const
{
    // The stored arrays describe group_ alone, so any other group, even one with the same atoms,
    // is measured atom by atom.
    if (&atoms == group_ && !step_kits_.empty())
        return kinetic_temperature(step_kits_.data(), step_masses_.data(), static_cast<int>(step_kits_.size()),
                                   threads());
    return kinetic_temperature(atoms, atom_settings(), threads());
}

void Thermostat::take_step_atoms()
{
    // Dropping first means that without a group the arrays end up empty, which sends temperature
    // and scale_velocities down the slower path.
    drop_step_atoms();
    if (!group_)
        return;
    const int n = group_->atom_count();
    const Atom_settings& settings = atom_settings();
    step_kits_.resize(n);
    step_masses_.resize(n);
    for (int i = 0; i < n; ++i) {
        Atom& atom = group_->atom(i);
        step_kits_[i] = &atom.kit();
        step_masses_[i] = atom.mass(settings);
    }
}

void Thermostat::drop_step_atoms()
{
    step_kits_.clear();
    step_masses_.clear();
}

void Thermostat::scale_velocities(double s) const
{
    if (step_kits_.empty()) {
        for_taking_part([s](Atom& atom) { atom.kit().scale_velocity(s); });
        return;
    }
    Atom_kit* const* kits = step_kits_.data();
    const double* masses = step_masses_.data();
    const bool lights_only = lights_only_;
    const double minimum_mass = atom_settings().minimum_mass;
    const int n = static_cast<int>(step_kits_.size());
    for_atoms(n, threads(), [=](int i) {
        ask_for_kit_ahead(kits, i, n);
        // The same test as takes_part, on the stored mass. When only light atoms take part, one
        // exactly at the minimum mass is still scaled.
        if (!lights_only || masses[i] <= minimum_mass) {
            // As scale_velocity, inline.
            Vector_3D_impl& v = kits[i]->velocity();
            v = Vector_3D_impl(v.x() * s, v.y() * s, v.z() * s);
        }
    });
}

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
    // Cleared even when the barostat is disabled, so a request to skip covers just the next call
    // of apply and can't linger until it is enabled.
    skip_next = false;
}

No_barostat& No_barostat::instance()
{
    static No_barostat barostat;
    return barostat;
}

} // namespace CX
