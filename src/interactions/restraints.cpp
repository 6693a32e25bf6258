#include "interactions/restraints.h"

#include "core/prototype_repository.h"
#include "core/tolerances.h"
#include "interactions/composite_interaction.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"
#include "nonbonded/group_cache.h"

#include <cmath>

namespace CX
{

namespace
{

// The record's position while the main interaction holds records (the working
// position during a run), else the atom's.
Triple position_of(const Atom& atom)
{
    if (const Atom_record* r = record_of(atom))
        return r->position();
    return {atom.x(), atom.y(), atom.z()};
}

// Adds f to the first atom and −f to the second, to their total force and first
// force part, and to their records when records are held.
void add_pair_force(Atom& first, Atom& second, const Triple& f)
{
    const Vector_3D_impl v(f.x, f.y, f.z);
    Vector_3D_impl minus(v);
    minus.negate();
    first.kit().add_force(v);
    first.kit().add_force_1(v);
    second.kit().add_force(minus);
    second.kit().add_force_1(minus);
    if (Atom_record* r = record_of(first))
        r->add_force(stretch_slot, f);
    if (Atom_record* r = record_of(second))
        r->add_force(stretch_slot, -f);
}

// Builders add a restraint made from the prototype to the model's interaction set.
Distance_restraint* add_restraint(Model& model, Atom& a1, Atom& a2, const Text&, double length, double k)
{
    Distance_restraint* restraint = prototype<Distance_restraint>().create(a1, a2, length, k);
    model.kit().interaction().add(restraint);
    return restraint;
}

} // namespace

void register_distance_restraint()
{
    adopt_prototype<Distance_restraint>(new Distance_restraint);
    register_restraint_maker(add_restraint);
}

Distance_restraint::Distance_restraint() : first_(&Atom::none()), second_(&Atom::none()) {}

Distance_restraint::Distance_restraint(Atom& first, Atom& second, double L, double k)
    : first_(&first), second_(&second), L_(L), k_(k)
{
}

Distance_restraint* Distance_restraint::create(Atom& first, Atom& second, double L, double k) const
{
    return new Distance_restraint(first, second, L, k);
}

double Distance_restraint::potential()
{
    const double delta = std::abs((position_of(*second_) - position_of(*first_)).length() - L_);
    E = k_ * delta * delta / (delta + 1.0);
    return E;
}

void Distance_restraint::add_force()
{
    const Triple d = position_of(*second_) - position_of(*first_);
    const double r = d.length();
    const double delta = r - L_;
    const double a = std::abs(delta);
    if (a < tolerance_double)
        return;
    const double t = a / (a + 1.0);
    const double f = k_ * (2 * t - t * t) * delta / (a * r);
    add_pair_force(*first_, *second_, f * d);
}

Harmonic_potential::Harmonic_potential(Atom& first, Atom& second) : Harmonic_potential(first, second, 0.0, 1.0) {}

Harmonic_potential::Harmonic_potential(Atom& first, Atom& second, double L, double k)
    : first_(&first), second_(&second), k_(k), L_(L)
{
}

double Harmonic_potential::potential()
{
    const double r = (position_of(*second_) - position_of(*first_)).length();
    E = k_ * (r - L_) * (r - L_);
    return E;
}

void Harmonic_potential::add_force()
{
    const Triple v = position_of(*second_) - position_of(*first_);
    const double r = v.length();
    const Triple F = (-2 * k_ * (r - L_) / r) * v;
    add_pair_force(*second_, *first_, F);
}

} // namespace CX
