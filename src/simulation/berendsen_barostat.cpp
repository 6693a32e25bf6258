/*
 * Rescales a periodic model towards the desired pressure while keeping each molecule's shape. step
 * turns the pressure error into one factor mu, applies it to the three box edges and passes it to
 * scale_molecules, which shifts the atoms of a molecule by a common vector. The checks that can
 * stop the run come before the first change, so a step that throws leaves box and atoms as they
 * were.
 */
#include "simulation/berendsen_barostat.h"

#include "core/user.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "model/molecule.h"
#include "nonbonded/group_cache.h"
#include "simulation/md.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{
// The working position of an atom: its record's while the interaction set holds records.
Triple working_position(const Atom& atom)
{
    if (const Atom_record* r = record_of(atom))
        return r->position();
    const Point_3D& p = atom.position();
    return {p.x(), p.y(), p.z()};
}

// Writes where working_position reads; a shift put into the atom while a record exists would be
// missed by the next read.
void shift_working_position(Atom& atom, const Triple& d)
{
    if (Atom_record* r = record_of(atom)) {
        r->x += d.x;
        r->y += d.y;
        r->z += d.z;
    } else {
        const Point_3D& p = atom.position();
        atom.set_position_raw(p.x() + d.x, p.y() + d.y, p.z() + d.z);
    }
}
} // namespace

Berendsen_barostat::Berendsen_barostat(Model* model, MD* run) : Barostat(model, run), tau(internal_time(2.0)) {}

double Berendsen_barostat::pressure() const { return Pressure(*model()).value(); }

void Berendsen_barostat::step()
{
    if (!model()->kit().boundary_conditions().is_box())
        return;
    Box& box = model()->kit().boundary_conditions().box();
    // Without a run dt is 0, so a finite pressure gives chi = 1 and nothing is scaled.
    const double dt = run() ? run()->time_step() : 0;
    const double P0 = desired_pressure();
    const double P = pressure();
    // Too high a pressure gives chi above 1 and a larger box. With dt / tau = 0.01 and P0 - P = 2,
    // chi is 0.98 and mu about 0.9933. A pressure that is not a number carries into chi, and the
    // negated test below catches it.
    const double chi = 1 - (dt / tau) * (P0 - P);
    // Scaling the box by chi would give meaningless results: the run stops.
    if (!(chi >= 0.9 && chi <= 1.1))
        throw Text("Berendsen barostat unstable.\nchi = ") + Text(chi) +
            " lies beyond 0.9 to 1.1: the pressure is far from the one asked for.";
    // The cube root, because three edges scaled by mu scale the volume by chi. The clamp acts for
    // chi below about 0.9703 or above about 1.0303, well inside the limits that stop the run.
    double mu = std::pow(chi, 1.0 / 3);
    if (mu < 0.99 || mu > 1.01) {
        if (!warned_)
            user().warning(Text("Berendsen barostat unstable.\nsqrt(chi) = ") + Text(mu));
        warned_ = true;
        mu = std::clamp(mu, 0.99, 1.01);
    }
    box.scale_a(mu);
    box.scale_b(mu);
    box.scale_c(mu);
    scale_molecules(mu);
}

void Berendsen_barostat::scale_molecules(double mu)
{
    const Atom_settings& settings = model()->kit().atom_settings;
    // Atoms outside every molecule are not reached here and stay where they are.
    for (int m = 0; m < model()->molecule_count(); ++m) {
        Molecule& molecule = model()->molecule(m);
        double mass = 0;
        Triple centre;
        for (int i = 0; i < molecule.atom_count(); ++i) {
            const Atom& atom = molecule.atom(i);
            mass += atom.mass(settings);
            centre += atom.mass(settings) * working_position(atom);
        }
        // Without mass there is no mass centre, and the division below would fail; such a molecule
        // stays in place.
        if (!(mass > 0))
            continue;
        // centre is still the mass-weighted sum, so dividing by mass here yields (mu - 1) times
        // the true centre. Masses 1 and 3 at x = 2 and 6 sum to 20; with mu = 1.01 both atoms
        // shift by 0.01 / 4 · 20 = 0.05, and their distance stays 4.
        const Triple shift = ((mu - 1) / mass) * centre;
        for (int i = 0; i < molecule.atom_count(); ++i)
            shift_working_position(molecule.atom(i), shift);
    }
}

} // namespace CX
