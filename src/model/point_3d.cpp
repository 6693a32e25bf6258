/*
 * Coordinate arithmetic for positions, in two sets of overloads: one reads the other point through
 * its virtual accessors, the other reads the fields of the concrete class. Both distances take the
 * root of squared_distance, and adding or subtracting a vector goes through add_scaled.
 */
#include "model/point_3d.h"

#include <cmath>

namespace CX
{

void Point_3D_impl::difference(const Point_3D& p, Vector_3D& out) const
{
    out.set_x(x_ - p.x());
    out.set_y(y_ - p.y());
    out.set_z(z_ - p.z());
}

void Point_3D_impl::zero() { x_ = y_ = z_ = 0; }

Point_3D_impl& Point_3D_impl::operator+=(const Vector_3D& v)
{
    add_scaled(1, v);
    return *this;
}

Point_3D_impl& Point_3D_impl::operator-=(const Vector_3D& v)
{
    add_scaled(-1, v);
    return *this;
}

void Point_3D_impl::add_scaled(double f, const Vector_3D& v)
{
    x_ += f * v.x();
    y_ += f * v.y();
    z_ += f * v.z();
}

double Point_3D_impl::distance(const Point_3D& p) const { return std::sqrt(squared_distance(p)); }

// The copy picks the overload for the concrete class; passing p itself would call this method
// again without end.
double Point_3D_impl::squared_distance(const Point_3D& p) const { return squared_distance(Point_3D_impl(p)); }

void Point_3D_impl::mix(const Point_3D& p, double t)
{
    // t = 0 leaves the point and t = 1 gives p: from 2 towards 6 with t = 0.25 the result is 1.5 +
    // 1.5 = 3.
    x_ = t * p.x() + (1 - t) * x_;
    y_ = t * p.y() + (1 - t) * y_;
    z_ = t * p.z() + (1 - t) * z_;
}

Point_3D_impl& Point_3D_impl::operator+=(const Point_3D_impl& p)
{
    x_ += p.x_;
    y_ += p.y_;
    z_ += p.z_;
    return *this;
}

Point_3D_impl& Point_3D_impl::operator-=(const Point_3D_impl& p)
{
    x_ -= p.x_;
    y_ -= p.y_;
    z_ -= p.z_;
    return *this;
}

double Point_3D_impl::distance(const Point_3D_impl& p) const { return std::sqrt(squared_distance(p)); }

double Point_3D_impl::squared_distance(const Point_3D_impl& p) const
{
    const double dx = x_ - p.x_, dy = y_ - p.y_, dz = z_ - p.z_;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace CX
