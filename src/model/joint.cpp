#include "model/joint.h"

#include <cmath>
#include <numbers>

#include "core/tolerances.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/molecular_iterator.h"
#include "model/residue.h"

namespace CX
{

Joint::Joint() : residue(&Residue::none()) {}

Joint::Joint(Atom& a1, Atom& a2, Atom& a3)
    : position_1(&a1.position()), position_2(&a2.position()), position_3(&a3.position()), atom_1(&a1), atom_2(&a2),
      atom_3(&a3), residue(&Residue::none())
{
}

Joint::Joint(const Point_3D* p1, const Point_3D* p2, const Point_3D* p3, Atom* a1, Atom* a2, Atom* a3, Atom_group* side)
    : position_1(p1), position_2(p2), position_3(p3), atom_1(a1), atom_2(a2), atom_3(a3), residue(&Residue::none()),
      side_(side)
{
}

Joint* Joint::create(Atom& a1, Atom& a2, Atom& a3) const { return new Joint(a1, a2, a3); }

void Joint::set_atom1(Atom& a)
{
    atom_1 = &a;
    position_1 = &a.position();
}

void Joint::set_atom3(Atom& a)
{
    atom_3 = &a;
    position_3 = &a.position();
}

void Joint::for_each_side_atom(Expanded_atom_group& out) const
{
    if (side_.is_valid()) {
        const Atom_group& side = side_();
        for (int i = 0; i < side.atom_count(); ++i)
            out.add(const_cast<Atom&>(side.atom(i)));
        return;
    }
    Arbitrary_atom_group met;
    for (Molecular_width_iterator it(*atom_2); it.is_valid(); it.next())
        met.add(it.current());
    clear_visited(met);
    for (int i = 0; i < met.atom_count(); ++i)
        out.add(met.atom(i));
}

namespace
{

Vector_3D_impl difference(const Point_3D& a, const Point_3D& b)
{
    Vector_3D_impl d;
    a.difference(b, d);
    return d;
}

Vector_3D_impl cross(const Vector_3D_impl& a, const Vector_3D_impl& b)
{
    Vector_3D_impl c;
    a.vector_product_to(b, c);
    return c;
}

Vector_3D_impl unit(Vector_3D_impl v) { return v.normalize(); }

// The angle that turns unit vector `from` onto unit vector `to` about their cross product v.
double turning_angle(const Vector_3D_impl& v, const Vector_3D_impl& from, const Vector_3D_impl& to)
{
    double angle = std::asin(std::min(1.0, v.length()));
    return from.scalar_product(to) < 0 ? std::numbers::pi - angle : angle;
}

// Right-handed turn of the point about the axis through the centre, as atoms turn.
void turn_point(Point_3D_impl& p, const Vector_3D& axis, const Point_3D& centre, double angle)
{
    const Vector_3D_impl k = unit(Vector_3D_impl(axis));
    const Vector_3D_impl r = difference(p, centre);
    const double along = r.scalar_product(k);
    Vector_3D_impl across(r);
    across.add_scaled(-along, k);
    Point_3D_impl turned(centre);
    turned.add_scaled(along, k);
    turned.add_scaled(std::cos(angle), across);
    turned.add_scaled(std::sin(angle), cross(k, r));
    p = turned;
}

// Turns the side and, with it, the copy of the stub position.
void rotate_side(Arbitrary_atom_group& side, Point_3D_impl& stub, const Vector_3D& axis, const Point_3D& centre,
                 double angle)
{
    const Point_3D_impl fixed(centre); // the centre may be one of the atoms that turn
    for (int i = 0; i < side.atom_count(); ++i)
        side.atom(i).rotate(axis, fixed, angle, false);
    turn_point(stub, axis, fixed, angle);
}

} // namespace

void Joint::attach(Joint& other, double d)
{
    const double tol = sqrt_tolerance_double;
    Arbitrary_atom_group side;
    other.for_each_side_atom(side);
    // The stub position is followed as a copy that turns with the side: the stub atom need not
    // be part of the side (its bond is gone when a residue is inserted into a chain).
    Point_3D_impl q1(*other.position_1);
    const Point_3D& q2 = *other.position_2;
    const Point_3D& q3 = *other.position_3;

    const Vector_3D_impl a = difference(*position_3, *position_2);
    const Vector_3D_impl b = difference(*position_1, *position_2);
    const Vector_3D_impl c = difference(q3, q2);
    const Vector_3D_impl dk = difference(q1, q2);

    // Turn the other joint's plane onto this one's.
    const Vector_3D_impl n_this = unit(cross(b, a));
    const Vector_3D_impl n_other = unit(cross(dk, c));
    Vector_3D_impl v = cross(n_other, n_this);
    Vector_3D_impl opposite(n_this);
    opposite += n_other;
    if (v.length() > tol)
        rotate_side(side, q1, v, q2, turning_angle(v, n_other, n_this));
    else if (opposite.length() < tol)
        rotate_side(side, q1, c, q2, std::numbers::pi);

    // Turn the other joint's stub direction onto this joint's bond direction.
    Vector_3D_impl u = unit(b);
    u.negate();
    const Vector_3D_impl d_now = unit(difference(q1, q2));
    v = cross(d_now, u);
    Vector_3D_impl reverse(d_now);
    reverse += u;
    if (v.length() > tol)
        rotate_side(side, q1, v, q2, turning_angle(v, d_now, u));
    else if (reverse.length() < tol)
        rotate_side(side, q1, cross(difference(q1, q2), difference(q3, q2)), q2, std::numbers::pi);

    // Shift the other terminal atom to d along this joint's bond.
    Vector_3D_impl shift = unit(b);
    shift *= d;
    shift += difference(*position_2, q2);
    for (int i = 0; i < side.atom_count(); ++i)
        side.atom(i).shift(shift, false);
}

Fixed_joint::Fixed_joint(const Point_3D* p1, const Point_3D* p2, const Point_3D* p3, Atom* a1, Atom* a2, Atom* a3,
                         Atom_group* side)
    : Joint(p1, p2, p3, a1, a2, a3, side)
{
}

Fixed_joint::~Fixed_joint()
{
    delete position_1;
    delete position_2;
    delete position_3;
}

Float_joint::Float_joint(Atom* a1, Atom* a2, Atom* a3, Atom_group* side)
    : Joint(&a1->position(), &a2->position(), &a3->position(), a1, a2, a3, side)
{
}

} // namespace CX
