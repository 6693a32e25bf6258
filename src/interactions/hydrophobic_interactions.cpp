/*
 * Sums the non-bonded energy and forces of one atom against the records of higher index, so that
 * calling a method once for each atom covers a pair once. The pair weights j.factor are read
 * between mark_neighbours and clear_visited, and for_neighbours runs after the pair loop, before
 * the marks are cleared. Energies go to the set's running totals, forces to pair_slot of both
 * atoms. The Yakub-Ronchi methods share one pair loop, whereas the rough hydrophobic ones have a
 * loop each, whose formulas must be changed together.
 */
#include "interactions/hydrophobic_interactions.h"

#include "forcefield/force_field.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

constexpr double coulomb = 332.05382;

// The shifted shape (1/r)(1 − 1.5 r/R + 0.5 (r/R)³) and its force factor 1/r³ −
// 1/R³, both 0 from R on.
double shifted(double r, double R) { return r < R ? (1 / r) * (1 - 1.5 * r / R + 0.5 * std::pow(r / R, 3)) : 0; }
// This is -(1/r) d/dr of the shape, which expands to 1/r - 1.5/R + 0.5 r²/R³. Multiplied by the
// separation vector it gives the force. For r = 1 and R = 2 the shape is 0.3125 and the factor
// 0.875.
double shifted_force(double r, double R) { return r < R ? 1 / (r * r * r) - 1 / (R * R * R) : 0; }

// The Coulomb shape of the Yakub-Ronchi pairs with shift radius R: the form that reaches 0 at R,
// or, without to_0 (the force field's Rm_to_0), (1/r)(1 + 0.5 (r/R)³), which is continuous at R
// and stays at 1.5/R beyond. Both have the same force.
double Yakub_Ronchi_shape(double r, double R, bool to_0)
{
    // The two forms differ by the constant 1.5/R at every distance, beyond R included, which is
    // why one force factor serves both.
    if (to_0)
        return shifted(r, R);
    return r < R ? (1 / r) * (1 + 0.5 * std::pow(r / R, 3)) : 1.5 / R;
}

// The edges of the model's periodic box (Å), false without one. Each axis takes its own nearest
// image, which is right only for a rectangular cell: any other is refused.
bool periodic_edges(const Boundary_conditions& boundary, double edge[3])
{
    // On false the edges stay unset, so the caller must not read them.
    if (!boundary.is_box())
        return false;
    const Box& box = boundary.box();
    if (!box.is_rectangular())
        throw Text("The all-pairs non-bonded terms need a rectangular periodic box; this box has the angles ") +
            Text(box.alpha()) + ", " + Text(box.beta()) + " and " + Text(box.gamma()) +
            " degrees. Use a rectangular box, no box, or the pair lists.";
    edge[0] = box.lx(), edge[1] = box.ly(), edge[2] = box.lz();
    return true;
}

bool same_molecule(const Atom_record& a, const Atom_record& b)
{
    return a.molecule == b.molecule && a.molecule_number == b.molecule_number;
}

} // namespace

// The terms of one pair, already multiplied by its weight. A positive force pushes the two atoms
// apart.
struct Yakub_Ronchi_interactions::Pair_terms {
    double Van_der_Waals = 0;
    double electrostatic = 0;
    double induction = 0;
    // Radial force factors: the pair force on i is (sum) · (x_i − x_j).
    double force = 0;
};

template <class Apply>
void Yakub_Ronchi_interactions::for_pairs(Atom_record& i, Apply apply)
{
    const Force_field& ff = force_field();
    double edge[3];
    const bool box = periodic_edges(model->kit().boundary_conditions(), edge);
    // R decides which pairs are visited, Rc where the Coulomb shape ends; they can differ.
    double R = listing_radius();
    double Rc = ff.Rm;
    if (box) {
        // Beyond half the shortest edge a pair may have more than one image in range, while the
        // loop takes just the nearest. A 20 × 30 × 40 Å box therefore limits R to 10 Å. With
        // use_force_field_cutoff, Rc moves along so that the Coulomb force still vanishes at the
        // cut-off.
        const double half = std::min({edge[0], edge[1], edge[2]}) / 2;
        if (half < R) {
            R = half;
            if (use_force_field_cutoff)
                Rc = half;
        }
    }
    const double k = coulomb / ff.dielectric;
    const double c2 = ff.I_second * ff.I_second;
    const double Ri = ff.type_Van_der_Waals[i.type].R;
    const double alpha_i = ff.I * Ri * Ri * Ri;
    const int n = atom_count();
    for (int m = i.index + 1; m < n; ++m) {
        Atom_record& j = records[m];
        Triple d = i.position() - j.position();
        if (box) {
            // Moves the separation to the nearest image: with an edge of 30, d = -26 rounds to -1
            // edge and becomes 4.
            d.x -= edge[0] * nearest_integer(d.x / edge[0]);
            d.y -= edge[1] * nearest_integer(d.y / edge[1]);
            d.z -= edge[2] * nearest_integer(d.z / edge[2]);
        }
        const double r2 = d.squared_length();
        if (r2 > R * R)
            continue;
        const double r = std::sqrt(r2);
        const double K = 1 / (r2 * r2 * r2);
        const Van_der_Waals_pair& p = ff.pair_table[i.type][j.type];
        const double Rj = ff.type_Van_der_Waals[j.type].R;
        const double alpha_j = ff.I * Rj * Rj * Rj;
        // An atom is polarised by its partner's squared charge if its own charge is smaller in
        // size than I_second; comparing squares ignores the sign. If i is below the threshold and
        // j is not, just alpha_i · q_j² remains.
        const double polarisation = alpha_i * j.charge * j.charge * (i.charge * i.charge < c2 ? 1 : 0) +
                                    alpha_j * i.charge * i.charge * (j.charge * j.charge < c2 ? 1 : 0);
        const double w = j.factor;
        Pair_terms t;
        t.Van_der_Waals = w * (p.A * K - p.B) * K;
        t.electrostatic = w * k * i.charge * j.charge * Yakub_Ronchi_shape(r, Rc, ff.Rm_to_0);
        t.induction = -w * K * polarisation;
        // Each part is -(1/r) dE/dr of the energy above: A/r¹² gives 12A/r¹⁴, -B/r⁶ gives -6B/r⁸,
        // and the induction term gives -6K/r² times the polarisation. A change to an energy term
        // needs the matching change here.
        t.force = w * ((12 * p.A * K - 6 * p.B) * K / r2 + k * i.charge * j.charge * shifted_force(r, Rc) -
                       6 * K * polarisation / r2);
        apply(j, d, t);
    }
}

void Yakub_Ronchi_interactions::nonbonded_energy(Atom_record& i)
{
    mark_neighbours(i);
    for_pairs(i, [&](Atom_record& j, const Triple&, const Pair_terms& t) {
        Van_der_Waals += t.Van_der_Waals;
        electrostatic += t.electrostatic;
        induction += t.induction;
        E += t.Van_der_Waals + t.electrostatic + t.induction;
        // These sums repeat amounts already in the totals, so they must not be added to E again.
        if (!same_molecule(i, j)) {
            intermolecular_1 += t.Van_der_Waals;
            intermolecular_2 += t.electrostatic;
            intermolecular_3 += t.induction;
        }
    });
    for_neighbours(i, 1);
    clear_visited();
}

void Yakub_Ronchi_interactions::nonbonded_force(Atom_record& i)
{
    mark_neighbours(i);
    for_pairs(i, [&](Atom_record& j, const Triple& d, const Pair_terms& t) {
        i.add_force(pair_slot, t.force * d);
        j.add_force(pair_slot, -(t.force * d));
        // The separation is the one after imaging. The three components add up to the first
        // argument, because r² = x² + y² + z².
        add_to_virial(t.force * d.squared_length(), t.force * d.x * d.x, t.force * d.y * d.y, t.force * d.z * d.z);
    });
    for_neighbours(i, 2);
    clear_visited();
}

// The sign of the charge has no effect. With strength 2 and offset 0.3, a neutral atom gets -0.6,
// a unit charge 2 · (1/1.5 - 0.3) = 0.733, and a large charge approaches 1.4.
double Rough_hydrophobic_interactions::hydrophobicity(double q, double offset, double strength)
{
    const double q4 = q * q * q * q;
    return strength * (q4 / (q4 + 0.5) - offset);
}

void Rough_hydrophobic_interactions::nonbonded_energy(Atom_record& i)
{
    const Force_field& ff = force_field();
    const double k = coulomb / ff.dielectric;
    const double Hi = hydrophobicity(i.charge, ff.hydrophobic_offset, ff.hydrophobic_strength);
    mark_neighbours(i);
    double vdw = 0, electric = 0, hydrophobic_sum = 0;
    // Here the separation is taken without periodic images, and no pair is skipped by distance:
    // the shifted shapes become 0 beyond their own radii, while the Lennard-Jones term runs on.
    for (int m = i.index + 1; m < atom_count(); ++m) {
        const Atom_record& j = records[m];
        const double r2 = (i.position() - j.position()).squared_length();
        const double r = std::sqrt(r2);
        const double r6 = r2 * r2 * r2;
        const Van_der_Waals_pair& p = ff.pair_table[i.type][j.type];
        const double Hj = hydrophobicity(j.charge, ff.hydrophobic_offset, ff.hydrophobic_strength);
        vdw += j.factor * (p.A / (r6 * r6) - p.B / r6);
        electric += j.factor * k * i.charge * j.charge * shifted(r, ff.Rm);
        hydrophobic_sum += j.factor * (Hi + Hj) * shifted(r, ff.hydrophobic_cutoff);
    }
    for_neighbours(i, 1);
    clear_visited();
    Van_der_Waals += vdw;
    electrostatic += electric;
    hydrophobic += hydrophobic_sum;
    E += vdw + electric + hydrophobic_sum;
}

void Rough_hydrophobic_interactions::nonbonded_force(Atom_record& i)
{
    const Force_field& ff = force_field();
    const double k = coulomb / ff.dielectric;
    const double Hi = hydrophobicity(i.charge, ff.hydrophobic_offset, ff.hydrophobic_strength);
    mark_neighbours(i);
    for (int m = i.index + 1; m < atom_count(); ++m) {
        Atom_record& j = records[m];
        const Triple d = i.position() - j.position();
        const double r2 = d.squared_length();
        const double r = std::sqrt(r2);
        const double r6 = r2 * r2 * r2;
        const Van_der_Waals_pair& p = ff.pair_table[i.type][j.type];
        const double Hj = hydrophobicity(j.charge, ff.hydrophobic_offset, ff.hydrophobic_strength);
        // The hydrophobicities depend on charge and not on position, so the shape alone is
        // differentiated. The Coulomb and hydrophobic parts keep the same separate radii as in the
        // energy.
        const double s =
            j.factor * ((12 * p.A / (r6 * r6) - 6 * p.B / r6) / r2 + k * i.charge * j.charge * shifted_force(r, ff.Rm) +
                        (Hi + Hj) * shifted_force(r, ff.hydrophobic_cutoff));
        i.add_force(pair_slot, s * d);
        j.add_force(pair_slot, -(s * d));
    }
    for_neighbours(i, 2);
    clear_visited();
}

} // namespace CX
