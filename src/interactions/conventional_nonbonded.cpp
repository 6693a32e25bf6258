// The non-bonded part of Conventional_interactions: plain all-pairs sums, the
// bonded neighbours' own pair terms with the force field's relation factors,
// and the long-range Lennard-Jones correction.
#include "interactions/conventional_interactions.h"

#include "core/dbc.h"
#include "forcefield/force_field.h"
#include "interactions/lock.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <cmath>

namespace CX
{

namespace
{

// A scales only the r⁻¹² term, then Van_der_Waals scales both terms: with both at 0.5, repulsion
// counts 0.25 and dispersion 0.5.
struct Relation_factors {
    double electrostatic;
    double Van_der_Waals;
    double A;
};

Relation_factors factors_of(const Force_field& ff, int relation)
{
    if (relation == 2)
        return {ff.scale_12_electrostatic, ff.scale_12_Van_der_Waals, ff.scale_12_Van_der_Waals_A};
    if (relation == 3)
        return {ff.scale_13_electrostatic, ff.scale_13_Van_der_Waals, ff.scale_13_Van_der_Waals_A};
    // The relation is the number of atoms along the bonded path, 2 to 4; a value other than 2 or 3
    // gets the 1-4 factors.
    return {ff.scale_14_electrostatic, ff.scale_14_Van_der_Waals, ff.scale_14_Van_der_Waals_A};
}

// (A, B) of a pair: the table's, or the generic ones for an untyped atom under
// ad hoc values.
Van_der_Waals_pair pair_parameters(const Force_field& ff, const Atom_record& a, const Atom_record& b, bool generic)
{
    // This is a copy, because the generic values overwrite p and must not reach the shared table.
    Van_der_Waals_pair p = ff.pair_table[a.type][b.type];
    if (generic && ff.ad_hoc_parameters && (a.type == 0 || b.type == 0))
        Force_field::generic_Van_der_Waals_pair(*a.atom, *b.atom, p.A, p.B);
    return p;
}

// A 1-2 pair is dropped under R_shift when either atom is terminal.
bool shifted_away(const Force_field& ff, const Atom_record& a, const Atom_record& b, int relation)
{
    // Both callers return on this before computing anything, so the pair loses its electrostatic
    // term along with its van der Waals term.
    return relation == 2 && ff.R_shift != 0 && (a.atom->bound_count() == 1 || b.atom->bound_count() == 1);
}

} // namespace

// Sums atom i with the atoms of higher index, so a pair is counted once over a pass through all
// atoms. Marking gives the bonded neighbours factor 0, which removes them from the plain loop;
// for_neighbours then adds their scaled terms. The marks must last until that call and be gone
// before the next atom's turn.
void Conventional_interactions::nonbonded_energy(Atom_record& i)
{
    const Force_field& ff = force_field();
    mark_neighbours(i);
    double vdw = 0, electric = 0;
    const int n = atom_count();
    for (int k = i.index + 1; k < n; ++k) {
        const Atom_record& j = records[k];
        const double r2 = (i.position() - j.position()).squared_length();
        const double r6 = r2 * r2 * r2;
        const Van_der_Waals_pair& p = ff.pair_table[i.type][j.type];
        vdw += (p.A / (r6 * r6) - p.B / r6) * j.factor;
        electric += coulomb_constant() * i.charge * j.charge * j.factor / (ff.dielectric * std::sqrt(r2));
    }
    for_neighbours(i, 1);
    clear_visited();
    Van_der_Waals += vdw;
    electrostatic += electric;
    E += vdw + electric;
}

void Conventional_interactions::nonbonded_force(Atom_record& i)
{
    const Force_field& ff = force_field();
    mark_neighbours(i);
    const int n = atom_count();
    for (int k = i.index + 1; k < n; ++k) {
        Atom_record& j = records[k];
        // Bonded neighbours are left out here and get their force from pair_force instead.
        if (j.factor == 0)
            continue;
        const Triple dv = i.position() - j.position();
        const double r2 = dv.squared_length();
        const double r6 = r2 * r2 * r2;
        const Van_der_Waals_pair& p = ff.pair_table[i.type][j.type];
        // This is -(dE/dr)/r, so s * dv is the force on i and a positive s pushes the atoms apart.
        // Uncharged, with A = 1, B = 2 and r = 1, the bracket B - 2A/r⁶ is 0: the minimum of the
        // well.
        const double s = -(6 * (p.B - 2 * p.A / r6) / (r6 * r2) -
                           coulomb_constant() * i.charge * j.charge / (ff.dielectric * r2 * std::sqrt(r2))) *
                         j.factor;
        i.add_force(pair_slot, s * dv);
        j.add_force(pair_slot, -(s * dv));
    }
    for_neighbours(i, 2);
    clear_visited();
}

// A record enters the visited list when it takes its first mark: a nearer relation found later
// only changes the mark.
void Conventional_interactions::mark_neighbours(Atom_record& i)
{
    constexpr auto m12 = Atom_record::neighbour_12, m13 = Atom_record::neighbour_13, m14 = Atom_record::neighbour_14;
    auto mark = [this](Atom_record& r, std::uint32_t relation) {
        if (!(r.flags & Atom_record::neighbour_marks))
            visited.push_back(&r);
        r.factor = 0;
        r.flags = (r.flags & ~Atom_record::neighbour_marks) | relation;
    };
    Atom& a = *i.atom;
    for (int p = 0; p < a.bound_count(); ++p) {
        Atom& s_atom = a.bound(p);
        Atom_record& s = record(s_atom);
        // Only an existing 1-2 mark stops this one; a 1-3 or 1-4 mark is replaced.
        if (!(s.flags & m12))
            mark(s, m12);
        for (int q = 0; q < s_atom.bound_count(); ++q) {
            Atom& c_atom = s_atom.bound(q);
            if (&c_atom == &a)
                continue;
            Atom_record& c = record(c_atom);
            if (!(c.flags & (m12 | m13)))
                mark(c, m13);
            for (int t = 0; t < c_atom.bound_count(); ++t) {
                Atom& g_atom = c_atom.bound(t);
                if (&g_atom == &s_atom || &g_atom == &a)
                    continue;
                Atom_record& g = record(g_atom);
                // The farthest relation never replaces a mark, so it is set on unmarked records
                // only.
                if (!(g.flags & Atom_record::neighbour_marks))
                    mark(g, m14);
            }
        }
    }
}

// Repeats the walk of mark_neighbours and hands the marked pairs to the routine the task selects.
// It relies on the marks, so it must run between mark_neighbours and clear_visited.
void Conventional_interactions::for_neighbours(Atom_record& i, int task)
{
    const Force_field& ff = force_field();
    auto visit = [&](Atom_record& other, bool excluded, std::uint32_t mark, int relation) {
        // The index test keeps the same half of the pairs as the plain loops. An excluded pair
        // stops here while its factor is still 0, so it adds nothing at all.
        if (excluded || i.index >= other.index || !(other.flags & mark))
            return;
        // Taking the mark away makes the pair count once when several paths lead to it: in a
        // six-membered ring the opposite atom is reached both ways round, and the second visit
        // finds no mark.
        other.flags &= ~mark;
        switch (task) {
        case 0:
            return;
        case 1:
            return pair_energy(i, other, relation);
        case 2:
            return pair_force(i, other, relation);
        case 3:
            return pair_relation(i, other, relation);
        }
        CX_FLAW("Unknown task.");
    };
    Atom& a = *i.atom;
    for (int p = 0; p < a.bound_count(); ++p) {
        Atom& s_atom = a.bound(p);
        visit(record(s_atom), ff.exclude_12, Atom_record::neighbour_12, 2);
        for (int q = 0; q < s_atom.bound_count(); ++q) {
            Atom& c_atom = s_atom.bound(q);
            if (&c_atom == &a)
                continue;
            visit(record(c_atom), ff.exclude_13, Atom_record::neighbour_13, 3);
            for (int t = 0; t < c_atom.bound_count(); ++t) {
                Atom& g_atom = c_atom.bound(t);
                if (&g_atom != &s_atom && &g_atom != &a)
                    visit(record(g_atom), ff.exclude_14, Atom_record::neighbour_14, 4);
            }
        }
    }
}

void Conventional_interactions::pair_energy(Atom_record& a, Atom_record& b, int relation)
{
    const Force_field& ff = force_field();
    if (shifted_away(ff, a, b, relation))
        return;
    const Van_der_Waals_pair p = pair_parameters(ff, a, b, true);
    const Relation_factors f = factors_of(ff, relation);
    // The small addition keeps the divisions finite for coinciding atoms: r2 is then 1e-8 and r⁻¹²
    // is 1e48. pair_force adds the same amount, so both work with one distance.
    const double r2 = (a.position() - b.position()).squared_length() + 1e-8;
    const double r6 = r2 * r2 * r2;
    const double vdw = (p.A * f.A / (r6 * r6) - p.B / r6) * f.Van_der_Waals;
    const double electric =
        coulomb_constant() * a.charge * b.charge * f.electrostatic / (ff.dielectric * std::sqrt(r2));
    Van_der_Waals += vdw;
    electrostatic += electric;
    E += vdw + electric;
}

void Conventional_interactions::pair_force(Atom_record& a, Atom_record& b, int relation)
{
    const Force_field& ff = force_field();
    if (shifted_away(ff, a, b, relation))
        return;
    const Van_der_Waals_pair p = pair_parameters(ff, a, b, true);
    const Relation_factors f = factors_of(ff, relation);
    const Triple dv = a.position() - b.position();
    const double r2 = dv.squared_length() + 1e-8;
    const double r6 = r2 * r2 * r2;
    // The same expression as in nonbonded_force, with the relation's factors: f.A on the repulsion
    // alone, f.Van_der_Waals on both van der Waals terms and f.electrostatic on the charges.
    const double s =
        -(6 * (p.B - 2 * p.A * f.A / r6) / (r6 * r2) * f.Van_der_Waals -
          coulomb_constant() * a.charge * b.charge * f.electrostatic / (ff.dielectric * r2 * std::sqrt(r2)));
    a.add_force(torsion_slot, s * dv);
    b.add_force(torsion_slot, -(s * dv));
    // Force times separation, first as the whole product and then as its x, y and z parts.
    add_to_virial(s * r2, s * dv.x * dv.x, s * dv.y * dv.y, s * dv.z * dv.z);
}

void Conventional_interactions::clear_visited()
{
    // The list is needed because for_neighbours has already cleared some marks, while their
    // factors are still 0. A factor left at 0 would drop that atom from the next atom's plain sum.
    for (Atom_record* r : visited) {
        r->flags &= ~Atom_record::neighbour_marks;
        r->factor = 1.0;
    }
    visited.clear();
}

namespace
{

// The polarisability factor p_ij of the dispersion correction: whether atom j's
// charge polarises atom i.
double polarised(const Force_field& ff, const Atom_record& i, const Atom_record& j)
{
    // The answer depends on the order of the arguments: j's bonds are tested, then i's element and
    // charge. LJ_correction therefore asks in both orders.
    if (j.atom->bound_count() >= 4)
        return 0;
    const Element element = i.atom->element();
    if (element == 7 || element == 8)
        return 0;
    if (element == 1)
        return ff.I_second * ff.I_second > i.charge * i.charge ? 1 : 0;
    return 1;
}

} // namespace

// Integrates the pair potential from the cutoff to infinity for uniformly spread atoms. Without a
// box w stays 0, which brings both results to 0.
void Conventional_interactions::LJ_correction(double& energy, double& pressure)
{
    Lock<Interaction> hold(this);
    // The records exist only inside an evaluation unless a holder keeps them.
    Records_scope scope(*this);
    energy = pressure = 0;
    const Force_field& ff = force_field();
    double rc = ff.Rm, w = 0;
    const Boundary_conditions& boundary = model->kit().boundary_conditions();
    if (boundary.is_box()) {
        const double L = boundary.box().lx();
        // The cutoff cannot exceed half the box: with Rm = 25 and L = 40, rc is 20. L comes from
        // lx alone, so w³ is the inverse volume of a cube.
        rc = std::min(ff.Rm, L / 2);
        w = 1 / L;
    }
    double energy_sum = 0, pressure_sum = 0;
    const double rc3 = rc * rc * rc;
    const double rc9 = rc3 * rc3 * rc3;
    const int n = atom_count();
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            const Atom_record& ri = records[i];
            const Atom_record& rj = records[j];
            const Van_der_Waals_pair& p = ff.pair_table[ri.type][rj.type];
            const double Ri = ff.type_Van_der_Waals[ri.type].R;
            const double Rj = ff.type_Van_der_Waals[rj.type].R;
            const double alpha_i = ff.I * Ri * Ri * Ri;
            const double alpha_j = ff.I * Rj * Rj * Rj;
            // The r⁻⁶ coefficient grows by the attraction between each atom's charge and the
            // other's polarisability, which is taken as proportional to the cube of its radius.
            const double B = p.B + alpha_i * rj.charge * rj.charge * polarised(ff, ri, rj) +
                             alpha_j * ri.charge * ri.charge * polarised(ff, rj, ri);
            // Half weight on the diagonal makes the weights add up to n²/2: two atoms give 0.5 + 1
            // + 0.5 = 2.
            const double weight = i == j ? 0.5 : 1.0;
            // The integral of (A/r¹² - B/r⁶)r² from rc outwards; the factor 4π and the division by
            // the volume follow after the loops.
            energy_sum += weight * (p.A / (9 * rc9) - B / (3 * rc3));
            // The matching integral of r³·dE/dr, which takes -4π/3 and the inverse volume squared
            // below.
            pressure_sum += weight * (2 * B / rc3 - (4.0 / 3.0) * p.A / rc9);
        }
    const double w3 = w * w * w;
    energy = 12.566370614359172 * w3 * energy_sum;
    pressure = -4.1887902047863905 * w3 * w3 * pressure_sum * 6.951e9 * 9.8692e-6;
}

} // namespace CX
