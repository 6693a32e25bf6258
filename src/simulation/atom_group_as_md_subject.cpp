/*
 * Moves a group of atoms under a single interaction, with the atoms' kits holding the forces and
 * velocities between calls. F leaves each atom's total force in its kit, kick turns that force
 * into a change of velocity, drift turns the velocity into a move, and update then calls moved on
 * the atoms. A kick uses the forces of the latest F, so F has to run again after a drift before
 * the forces match the new positions.
 */
#include "simulation/atom_group_as_md_subject.h"

#include "core/dbc.h"
#include "core/profiler.h"
#include "interactions/interaction.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/model_measures.h"
#include "model/point_3d.h"

namespace CX
{

Atom_group_as_md_subject::Atom_group_as_md_subject(Atom_group* group, Interaction* interaction, Mass* masses)
    : group_(group), interaction_(interaction), masses_(masses)
{
    // kick reads the masses without a check of its own, so a subject without them is refused here.
    CX_REQUIRE(masses_.is_valid(), "invariant violation: not initialized.");
}

// Defined here because the header only declares Mass, while destroying an owned object needs its
// full definition.
Atom_group_as_md_subject::~Atom_group_as_md_subject() = default;

void Atom_group_as_md_subject::F(Force_level)
{
    // add_force adds to what the kits hold: without this loop the forces of the previous call
    // would count again. Frozen atoms are cleared too.
    for (int i = 0; i < group_->atom_count(); ++i)
        group_->atom(i).kit().set_force(Vector_3D_impl());
    interaction_->add_force();
}

void Atom_group_as_md_subject::kick(double dt, Force_level)
{
    // inverse[i] belongs to atom i of the group, so the group must keep the number and order of
    // atoms that the masses were made for.
    const std::vector<double>& inverse = masses_->inverse;
    for (int i = 0; i < group_->atom_count(); ++i) {
        Atom_kit& kit = group_->atom(i).kit();
        // A frozen atom keeps whatever velocity it has; drift skips it as well, so that velocity
        // does not move it. The index still counts it, which keeps i in step with inverse.
        if (kit.is_frozen())
            continue;
        // A copy, so that scaling it leaves the stored force intact for another kick. With dt = 2,
        // a force of 3 and an inverse mass of 0.5, the velocity grows by 2 · 0.5 · 3 = 3.
        Vector_3D_impl dv(kit.force());
        dv *= dt * inverse[i];
        kit.add_velocity(dv);
    }
}

void Atom_group_as_md_subject::drift(double dt)
{
    for (int i = 0; i < group_->atom_count(); ++i) {
        Atom& atom = group_->atom(i);
        if (atom.kit().is_frozen())
            continue;
        // The new point is complete before set_position replaces the old one that p refers to.
        // From x = 1 with v = 0.5 and dt = 2 the atom goes to x = 2.
        const Point_3D& p = atom.position();
        const Vector_3D_impl& v = atom.kit().velocity();
        atom.set_position(Point_3D_impl(p.x() + dt * v.x(), p.y() + dt * v.y(), p.z() + dt * v.z()), false);
    }
}

void Atom_group_as_md_subject::update(bool)
{
    profiler().add_to_other();
    // Frozen atoms are told as well, although drift left them in place.
    for (int i = 0; i < group_->atom_count(); ++i)
        group_->atom(i).moved();
    profiler().lap(profiler().hidden_4);
}

void Atom_group_as_md_subject::unfinished() { CX_FLAW("to do"); }

void Atom_group_as_md_subject::start() { unfinished(); }
void Atom_group_as_md_subject::finish() { unfinished(); }
void Atom_group_as_md_subject::zero_virial() { unfinished(); }
void Atom_group_as_md_subject::zero_forces() { unfinished(); }
double Atom_group_as_md_subject::degrees_of_freedom() { CX_FLAW("to do"); }
double Atom_group_as_md_subject::H() { CX_FLAW("to do"); }
double Atom_group_as_md_subject::K() { CX_FLAW("to do"); }
double Atom_group_as_md_subject::U() { CX_FLAW("to do"); }
void Atom_group_as_md_subject::list(Force_level, double, double) { unfinished(); }
void Atom_group_as_md_subject::list(Force_level, double) { unfinished(); }
void Atom_group_as_md_subject::long_force(int, double&, double&, double&, int) { unfinished(); }
void Atom_group_as_md_subject::F(Force_level, double, double) { unfinished(); }
void Atom_group_as_md_subject::effective_forces(Force_level) { unfinished(); }
void Atom_group_as_md_subject::clear_moment(Force_level) { unfinished(); }
void Atom_group_as_md_subject::keep_configuration(int) { unfinished(); }
void Atom_group_as_md_subject::restore_configuration(int) { unfinished(); }
void Atom_group_as_md_subject::keep_velocities(int) { unfinished(); }
void Atom_group_as_md_subject::restore_velocities(int) { unfinished(); }
void Atom_group_as_md_subject::keep_virial() { unfinished(); }
void Atom_group_as_md_subject::restore_virial() { unfinished(); }
void Atom_group_as_md_subject::AMTS_update(double, int, int) { unfinished(); }
void Atom_group_as_md_subject::lock(bool) { unfinished(); }
void Atom_group_as_md_subject::refresh_velocities(const Temperature_unit&, double) { unfinished(); }
void Atom_group_as_md_subject::reverse_velocities() { unfinished(); }

} // namespace CX
