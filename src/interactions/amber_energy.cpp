/*
 * Evaluates bond, angle, torsion and van der Waals energies directly from atom positions.
 * Constructing an AMBER_energy walks the bonds and the neighbour lists of the atoms once, looks up
 * parameters by type index and stores one object per term; evaluation then only sums those
 * objects. The term lists are not rebuilt when the bonding or the types change, so such a change
 * needs a new AMBER_energy. The classes at the end carry their parameters as literals and use no
 * force field, which makes them independent checks of the general ones.
 */
#include "interactions/amber_energy.h"

#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/bond.h"

#include <cmath>
#include <numbers>
#include <set>

namespace CX
{

namespace
{

double distance(const Atom& a, const Atom& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), dz = b.z() - a.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int type_of(const Atom& atom) { return atom.kit().mm_type_index(); }

} // namespace

double AMBER_bond_energy::compute()
{
    // K multiplies the whole square, with no factor of one half: K = 310, r0 = 1.526 and a length
    // of 1 give 310 · 0.526² = 85.76956.
    const double d = length_.value() - r0_;
    return K_ * d * d;
}

double AMBER_angle_energy::compute()
{
    const double d = angle_.value() - theta0_;
    return K_ * d * d;
}

double AMBER_torsion_energy::compute()
{
    if (!terms_)
        return 0;
    const double phi = angle_.value();
    double sum = 0;
    for (const Torsion_term& t : *terms_)
        sum += ((std::cos(t.periodicity * phi - t.phase) + 1) * t.V) / t.divider;
    return sum;
}

AMBER_Van_der_Waals_energy::AMBER_Van_der_Waals_energy(Atom& a, Atom& b, double A, double B)
    : A_(A), B_(B), length_(a.position(), b.position())
{
}

double AMBER_Van_der_Waals_energy::compute()
{
    // Even powers suffice, so no square root is taken. The two positions must differ, since both
    // parts divide by a power of r2.
    const double r2 = length_.squared_value();
    const double r6 = r2 * r2 * r2;
    return A_ / (r6 * r6) - B_ / r6;
}

AMBER_energy::AMBER_energy(Atom_group& atoms, Bond_group& bonds, Force_field* force_field) : force_field_(force_field)
{
    add_bond_terms(bonds);
    add_atom_terms(atoms);
}

// Each bond p-q gives one stretching term and one torsion r-p-q-s for every other neighbour r of p
// and s of q. The neighbours come from the atoms, not from the bond group. In ethane the C-C bond
// gives 3 · 3 = 9 torsions and a C-H bond none, as its hydrogen has no second neighbour.
void AMBER_energy::add_bond_terms(Bond_group& bonds)
{
    Force_field& ff = *force_field_;
    for (int i = 0; i < bonds.bond_count(); ++i) {
        Bond& bond = bonds.bond(i);
        Atom& p = bond.atom(0);
        Atom& q = bond.atom(1);
        double K, r0;
        ff.bond_parameters(type_of(p), type_of(q), K, r0);
        bonds_.emplace_back(p, q, K, r0);
        for (int m = 0; m < p.bound_count(); ++m) {
            Atom& r = p.bound(m);
            if (&r == &q)
                continue;
            for (int n = 0; n < q.bound_count(); ++n) {
                Atom& s = q.bound(n);
                if (&s == &p)
                    continue;
                torsions_.emplace_back(r, p, q, s,
                                       ff.torsion_parameters(type_of(r), type_of(p), type_of(q), type_of(s)));
            }
        }
    }
}

void AMBER_energy::add_atom_terms(Atom_group& atoms)
{
    Force_field& ff = *force_field_;
    for (int jj = 0; jj < atoms.atom_count(); ++jj) {
        Atom& j = atoms.atom(jj);
        // Taking k above i visits each pair of neighbours once, so a vertex with four neighbours
        // gives six angles.
        for (int i = 0; i < j.bound_count(); ++i)
            for (int k = i + 1; k < j.bound_count(); ++k) {
                double K, theta0;
                ff.angle_parameters(type_of(j.bound(i)), type_of(j), type_of(j.bound(k)), K, theta0);
                angles_.emplace_back(j.bound(i), j, j.bound(k), K, theta0);
            }
        // The sets may overlap in rings: in a four-membered ring a direct neighbour of j is also
        // reached by three bonds. That is why the pair loop below tests set_12 and set_13 before
        // set_14. The atom j may enter set_14 too, without effect, as the loop starts after j.
        std::set<const Atom*> set_12, set_13, set_14;
        for (int m = 0; m < j.bound_count(); ++m) {
            const Atom& a12 = j.bound(m);
            set_12.insert(&a12);
            for (int n = 0; n < a12.bound_count(); ++n) {
                const Atom& a13 = a12.bound(n);
                if (&a13 == &j)
                    continue;
                set_13.insert(&a13);
                for (int t = 0; t < a13.bound_count(); ++t)
                    if (&a13.bound(t) != &a12)
                        set_14.insert(&a13.bound(t));
            }
        }
        for (int kk = jj + 1; kk < atoms.atom_count(); ++kk) {
            Atom& k = atoms.atom(kk);
            if (set_12.count(&k) || set_13.count(&k))
                continue;
            // A, B and the 1-4 scale are copied into the term as numbers, so later changes to the
            // pair table do not reach terms already built.
            const Van_der_Waals_pair& p = ff.pair_table[type_of(j)][type_of(k)];
            if (set_14.count(&k))
                scaled_.emplace_back(j, k, p.A, p.B, ff.scale_14_Van_der_Waals);
            else
                Van_der_Waals_.emplace_back(j, k, p.A, p.B);
        }
    }
}

namespace
{

template <class Terms>
double sum_of(Terms& terms)
{
    double sum = 0;
    // Goes through value() rather than compute(), so a disabled term counts as 0.
    for (auto& term : terms)
        sum += term.value();
    return sum;
}

} // namespace

double AMBER_energy::bond_energy() { return sum_of(bonds_); }
double AMBER_energy::angle_energy() { return sum_of(angles_); }
double AMBER_energy::torsion_energy() { return sum_of(torsions_); }
double AMBER_energy::Van_der_Waals_energy() { return sum_of(Van_der_Waals_) + sum_of(scaled_); }

double AMBER_energy::compute()
{
    return ((Van_der_Waals_energy() + bond_energy()) + angle_energy()) + torsion_energy();
}

// Measures the angle between the normals u and w of the planes a-b-c and b-c-d, 0 for cis and π
// for trans. For a = (0,1,0), b = (0,0,0), c = (1,0,0), d = (1,1,1) the normals are (0,0,1) and
// (0,-1,1), so x = 1/√2 and the result is +π/4.
double dihedral_angle(const Atom& a, const Atom& b, const Atom& c, const Atom& d)
{
    const double b1[3] = {b.x() - a.x(), b.y() - a.y(), b.z() - a.z()};
    const double b2[3] = {c.x() - b.x(), c.y() - b.y(), c.z() - b.z()};
    const double b3[3] = {d.x() - c.x(), d.y() - c.y(), d.z() - c.z()};
    auto cross = [](const double* p, const double* q, double* out) {
        out[0] = p[1] * q[2] - p[2] * q[1];
        out[1] = p[2] * q[0] - p[0] * q[2];
        out[2] = p[0] * q[1] - p[1] * q[0];
    };
    auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    double u[3], w[3], uw[3];
    cross(b1, b2, u);
    cross(b2, b3, w);
    const double g = std::sqrt(dot(u, u) * dot(w, w));
    // Three atoms in a line, or two in one place, leave a normal without direction; 0 is returned
    // before the division by g.
    if (g <= 1.1920929e-7)
        return 0;
    const double x = dot(u, w) / g;
    // Rounding can push x just past ±1, where acos would give NaN.
    if (x <= -1)
        return std::numbers::pi;
    if (x >= 1)
        return 0;
    cross(u, w, uw);
    // acos gives no sign; it comes from whether u × w points along the middle bond b2 or against
    // it.
    return dot(b2, uw) < 0 ? -std::acos(x) : std::acos(x);
}

double Bond_energy_CT_CT_amber::compute()
{
    const double d = distance(a_, b_) - 1.526;
    return 310 * d * d;
}

double Angle_energy_CT_CT_HC_amber::compute()
{
    const double d = valent_angle(a_, b_, c_) - 1.9111355309337907;
    return 50 * d * d;
}

double Torsion_energy_HC_CT_CT_HC_amber::compute()
{
    return (std::cos(3 * dihedral_angle(a_, b_, c_, d_) - 0) + 1) * 1.4 / 9;
}

double Van_der_Waals_energy_CT_CT_amber::compute()
{
    const double R2 = 3.816 * 3.816, R4 = R2 * R2, R8 = R4 * R4;
    const double R6 = R4 * R2, R12 = R8 * R4;
    // With these coefficients the minimum lies at r = 3.816, where the energy is 0.1094 − 2 ·
    // 0.1094 = −0.1094.
    const double A = 0.1094 * R12;
    const double B = 2 * 0.1094 * R6;
    const double r = distance(a_, b_);
    const double r2 = r * r, r6 = r2 * r2 * r2;
    return A / (r6 * r6) - B / r6;
}

} // namespace CX
