/*
 * Computes the geometry of a periodic cell and decides which cell a model uses. The cell is stored
 * as an origin and three edge vectors; lengths, angles, extents and volume are worked out from the
 * edges on each call, so they cannot go stale. Lengths and angles become edges in set_lattice,
 * which set_lengths and the cube case of fit_to_model also use. Boundary_conditions points at one
 * box, its own or one owned elsewhere, and changes the type and the pointer together when a box is
 * given to it. Moving molecules into the cell reads the extents of that box.
 */
#include "model/box.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/dbc.h"
#include "core/logger.h"
#include "core/tolerances.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"

namespace CX
{

namespace
{

constexpr double radians_per_degree = 0.017453292519943295;
constexpr double degrees_per_radian = 1 / radians_per_degree;

// In degrees. A vector of zero length makes this 0/0, so the angle is NaN.
double angle_between(const Vector_3D& u, const Vector_3D& v)
{
    return std::acos(u.scalar_product(v) / (u.length() * v.length())) * degrees_per_radian;
}

void set_vector(Vector_3D& v, double x, double y, double z)
{
    v.zero();
    v += Vector_3D_impl(x, y, z);
}

} // namespace

// Written as "greater than" so that a NaN length fails too, which catches the c edge that
// set_lattice leaves for impossible angles.
bool Box_impl::invariant() const
{
    const double nil = sqrt_tolerance_double;
    if (a_length() > nil && b_length() > nil && c_length() > nil)
        return true;
    Logger::instance() << (Text("\n") + Text("Error:") + Text("\n") + Text("a_.length () > nil()   ") +
                           Text(a_length()) + Text("\n") + Text("b_.length () > nil()   ") + Text(b_length()) +
                           Text("\n") + Text("c_.length () > nil()   ") + Text(c_length()) + Text("\n") + Text("\n"));
    return false;
}

// Lengths are compared exactly and angles within a tolerance; the origin is not looked at, so a
// moved cube of 40 Å still counts.
bool Box_impl::is_default_cube() const
{
    return is_rectangular() && a_length() == 40 && b_length() == 40 && c_length() == 40;
}

bool Box_impl::is_rectangular() const
{
    const double tol = sqrt_tolerance_double;
    return std::abs(alpha() - 90) < tol && std::abs(beta() - 90) < tol && std::abs(gamma() - 90) < tol;
}

// The absolute value keeps the volume positive for left-handed edges, which set_vectors accepts.
double Box_impl::volume() const
{
    Vector_3D_impl bc;
    b_.vector_product_to(c_, bc);
    return std::abs(a_.scalar_product(bc));
}

double Box_impl::lx() const { return a_length(); }

// The part of b at right angles to a: b = 10 with gamma = 60 gives 8.66.
double Box_impl::ly() const { return b_length() * std::sin(gamma() * radians_per_degree); }

// Volume over base area, which is the height of the cell and holds however the edges are turned in
// space. With edges of 10 and all angles 60, v is 707.1 and the base 86.6, so the height is 8.165.
double Box_impl::lz() const
{
    const double ca = std::cos(alpha() * radians_per_degree);
    const double cb = std::cos(beta() * radians_per_degree);
    const double cg = std::cos(gamma() * radians_per_degree);
    const double v =
        a_length() * b_length() * c_length() * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    return v / (lx() * ly());
}

double Box_impl::alpha() const { return angle_between(b_, c_); }
double Box_impl::beta() const { return angle_between(a_, c_); }
double Box_impl::gamma() const { return angle_between(a_, b_); }

void Box_impl::set_origin(const Point_3D& origin) { origin_ = Point_3D_impl(origin); }

// The angles are taken from the current edges before set_lattice overwrites them, so no edge may
// be zero. A turned cell is laid back with a along x.
void Box_impl::set_lengths(double a, double b, double c) { set_lattice(a, b, c, alpha(), beta(), gamma()); }

void Box_impl::set_lattice(double a, double b, double c, double alpha, double beta, double gamma)
{
    const double ca = std::cos(alpha * radians_per_degree);
    const double cb = std::cos(beta * radians_per_degree);
    const double cg = std::cos(gamma * radians_per_degree);
    const double sg = std::sin(gamma * radians_per_degree);
    set_vector(a_, a, 0, 0);
    set_vector(b_, b * cg, b * sg, 0);
    const double cx = c * cb;
    // Solves b·c = |b||c|cos(alpha) for y once x is fixed by beta; z then takes what is left of
    // the length. For edges of 10 and angles of 60: x = 5, y = 2.887, z = 8.165.
    const double cy = c * (ca - cb * cg) / sg;
    set_vector(c_, cx, cy, std::sqrt(c * c - cx * cx - cy * cy));
}

void Box_impl::set_vectors(const Vector_3D& a, const Vector_3D& b, const Vector_3D& c)
{
    a_ = Vector_3D_impl(a);
    b_ = Vector_3D_impl(b);
    c_ = Vector_3D_impl(c);
}

void Box_impl::fit_to_model(const Atom_group& atoms, bool keep_rectangular, double margin)
{
    double origin[3];
    double edge[3];
    if (atoms.atom_count() == 0) {
        const double m = std::max(margin, 2.0);
        std::fill(origin, origin + 3, -m);
        std::fill(edge, edge + 3, m);
    } else {
        double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::max()};
        // lowest() and not min(), which for double is the smallest positive value and would be
        // wrong for atoms at negative coordinates.
        double high[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                          std::numeric_limits<double>::lowest()};
        for (int i = 0; i < atoms.atom_count(); ++i) {
            const Point_3D& p = atoms.atom(i).position();
            const double xyz[3] = {p.x(), p.y(), p.z()};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], xyz[k]);
                high[k] = std::max(high[k], xyz[k]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            const double length = high[k] - low[k] + 2 * margin;
            const bool wide = length > 4;
            origin[k] = wide ? low[k] - margin : low[k] - 2;
            edge[k] = wide ? length : 4;
        }
    }
    origin_ = Point_3D_impl(origin[0], origin[1], origin[2]);
    set_vector(a_, edge[0], 0, 0);
    set_vector(b_, 0, edge[1], 0);
    set_vector(c_, 0, 0, edge[2]);
    if (keep_rectangular)
        return;
    // The origin stays where the fit put it, so the shorter sides grow at their upper end only.
    const double s = *std::max_element(edge, edge + 3);
    set_lattice(s, s, s, 90, 90, 90);
}

// The cast cuts toward zero, so the half is added away from zero. The result must fit in an int.
int nearest_integer(double t) { return t > 0 ? int(t + 0.5) : int(t - 0.5); }

Boundary_conditions::Boundary_conditions(Model_kit& kit) : kit_(&kit), box_(&kit.box())
{
    // box_ is already set, so this makes no new box; the object ends up in vacuum with the kit's
    // box at hand.
    set_type("Box");
    set_type("Vacuum");
}

void Boundary_conditions::set_type(const Text& type)
{
    if (type == Text("Vacuum")) {
        // The box is kept, so a later return to "Box" finds the same cell.
        type_ = type;
    } else if (type == Text("Box")) {
        type_ = type;
        if (box_ == nullptr)
            set_box(new Box_impl);
    } else {
        CX_FLAW(type + Text(" - no such type. (Boundary_conditions::set_type)"));
    }
}

// Asked by every force evaluation of a periodic model: compares without making a Text.
bool Boundary_conditions::is_box() const { return std::strcmp(type_.c_str(), "Box") == 0 && box_ != nullptr; }

// has_box() is asked first, so that box() is called just when the kit has one.
bool Boundary_conditions::uses_kit_box() const { return kit_->has_box() && box_ == &kit_->box(); }

void Boundary_conditions::set_box(Box_impl* box)
{
    own_box_ = Own<Box_impl>(box);
    box_ = box;
    type_ = "Box";
}

void Boundary_conditions::copy_box()
{
    // The edges are copied before set_box replaces the own box, which may be the one being read.
    // The origin is not copied.
    auto* copy = new Box_impl;
    copy->set_vectors(box_->a(), box_->b(), box_->c());
    set_box(copy);
}

// The own box is released first, so the argument must not be that box; it must also outlive its
// use here.
void Boundary_conditions::share_box(Box* box)
{
    own_box_.reset();
    box_ = box;
    type_ = "Box";
}

void Boundary_conditions::use_kit_box() { share_box(&kit_->box()); }

void Boundary_conditions::move_molecules_to_box()
{
    if (!is_box())
        return;
    const double extent[3] = {box_->lx(), box_->ly(), box_->lz()};
    Model& model = kit_->model();
    for (int i = 0; i < model.molecule_count(); ++i) {
        Mass_centre centre_of(model.molecule(i), kit_->atom_settings);
        Point_3D_impl centre;
        centre_of.compute(centre, nullptr, nullptr);
        const double xyz[3] = {centre.x(), centre.y(), centre.z()};
        double target[3];
        // With an extent of 40, a centre at 50 gives 1.25, rounded to 1, and moves to 10; one at
        // -25 gives -0.625, rounded to -1, and moves to 15.
        for (int k = 0; k < 3; ++k)
            target[k] = xyz[k] - nearest_integer(xyz[k] / extent[k]) * extent[k];
        centre_of.move_to(Point_3D_impl(target[0], target[1], target[2]));
    }
}

} // namespace CX
