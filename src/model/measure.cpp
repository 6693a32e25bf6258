/*
 * Computes distances, angles, dihedrals and mass centres from the positions as they stand at the
 * moment of the call. The measures hold references to points and keep no results, so the points
 * must outlive them; the measures made from atoms hand the atoms' positions to their base class
 * and keep the atoms for lookup. Degenerate geometry gives 0 rather than NaN, save in
 * valent_angle, where it gives pi/2.
 */
#include "model/measure.h"

#include "core/tolerances.h"
#include "model/atom_impl.h"
#include "model/bond.h"

#include <cmath>
#include <numbers>

namespace CX
{

namespace
{

// Shorter vectors and smaller cross products count as zero: 2^-23, single precision.
constexpr double negligible = 1.1920928955078125e-07;

Vector_3D_impl from_to(const Point_3D& from, const Point_3D& to)
{
    Vector_3D_impl v;
    to.difference(from, v);
    return v;
}

// acos of the product of the two vectors, each divided by its length plus the tolerance, which
// keeps the cosine strictly inside −1 to 1.
double angle_between(const Vector_3D_impl& u, const Vector_3D_impl& w)
{
    Vector_3D_impl a(u), b(w);
    a *= 1 / (u.length() + tolerance_double);
    b *= 1 / (w.length() + tolerance_double);
    return std::acos(a.scalar_product(b));
}

} // namespace

double Length::value() { return std::sqrt(squared_value()); }

double Length::squared_value() { return from_to(p1_, p2_).squared_length(); }

Bond_length::Bond_length(Bond& bond) : Bond_length(bond.atom(0), bond.atom(1)) {}

Bond_length::Bond_length(Atom& a1, Atom& a2) : Length(a1.position(), a2.position())
{
    atoms_.add(&a1);
    atoms_.add(&a2);
}

double Angle::value()
{
    const Vector_3D_impl u = from_to(p2_, p1_);
    const Vector_3D_impl w = from_to(p2_, p3_);
    // Tested first because angle_between would turn a null vector into a cosine of 0 and so into
    // pi/2.
    if (u.length() <= negligible || w.length() <= negligible)
        return 0;
    return angle_between(u, w);
}

Valent_angle::Valent_angle(Atom& a1, Atom& vertex, Atom& a3) : Angle(a1.position(), vertex.position(), a3.position())
{
    atoms_.add(&a1);
    atoms_.add(&vertex);
    atoms_.add(&a3);
}

double valent_angle(const Atom& a1, const Atom& vertex, const Atom& a3)
{
    const Vector_3D_impl u(a1.x() - vertex.x(), a1.y() - vertex.y(), a1.z() - vertex.z());
    const Vector_3D_impl w(a3.x() - vertex.x(), a3.y() - vertex.y(), a3.z() - vertex.z());
    return angle_between(u, w);
}

// For (1,0,0), (0,0,0), (0,0,1), (0,1,1) the normals are (0,1,0) and (−1,0,0): the cosine is 0 and
// b1·q2 = 1, which gives +pi/2.
double Dihedral_angle::value()
{
    const Vector_3D_impl b1 = from_to(p1_, p2_);
    const Vector_3D_impl b2 = from_to(p2_, p3_);
    const Vector_3D_impl b3 = from_to(p3_, p4_);
    Vector_3D_impl q1, q2;
    b1.vector_product_to(b2, q1);
    b2.vector_product_to(b3, q2);
    const double s = std::sqrt(q1.squared_length() * q2.squared_length());
    if (s <= negligible)
        return 0;
    const double c = q1.scalar_product(q2) / s;
    // Rounding can carry the cosine just past ±1, where acos gives NaN. The end −1 maps to +pi,
    // which keeps −pi out of the range.
    if (c <= -1)
        return std::numbers::pi;
    if (c >= 1)
        return 0;
    // The sign of b2·(q1 × q2), which is that of b1·q2.
    return b1.scalar_product(q2) < 0 ? -std::acos(c) : std::acos(c);
}

Torsion_angle::Torsion_angle(Atom& a1, Atom& a2, Atom& a3, Atom& a4)
    : Dihedral_angle(a1.position(), a2.position(), a3.position(), a4.position())
{
    atoms_.add(&a1);
    atoms_.add(&a2);
    atoms_.add(&a3);
    atoms_.add(&a4);
}

void Mass_centre::compute(Point_3D& centre, double* total_mass, Vector_3D* velocity) const
{
    double mass = 0;
    Vector_3D_impl moment, momentum, sum;
    for (int i = 0; i < group_.atom_count(); ++i) {
        const Atom& atom = group_.atom(i);
        const Vector_3D_impl r(atom.x(), atom.y(), atom.z());
        const double m = atom.mass(settings_);
        mass += m;
        moment.add_scaled(m, r);
        sum += r;
        // A frozen atom adds its mass but no momentum: two atoms of mass 12, one frozen and one at
        // speed 2, give a centre speed of 24/24 = 1.
        if (!atom.kit().is_frozen())
            momentum.add_scaled(m, atom.kit().velocity());
    }
    // Massless atoms (dummies, lone pairs) count alike rather than give a centre of 0/0; an
    // empty group has its centre at the origin.
    const int count = group_.atom_count();
    centre.zero();
    if (mass > 0)
        centre.add_scaled(1 / mass, moment);
    else if (count > 0)
        centre.add_scaled(1.0 / count, sum);
    if (total_mass != nullptr)
        *total_mass = mass;
    if (velocity != nullptr) {
        velocity->zero();
        if (mass > 0)
            velocity->add_scaled(1 / mass, momentum);
    }
}

void Mass_centre::move_to(const Point_3D& target)
{
    Point_3D_impl centre;
    compute(centre, nullptr, nullptr);
    // Worked out once, before the first atom moves, so the atoms share one shift and the group
    // keeps its shape.
    const Vector_3D_impl shift = from_to(centre, target);
    for (int i = 0; i < group_.atom_count(); ++i)
        group_.atom(i).shift(shift, false);
}

} // namespace CX
