// Positions in space (every atom owns one); coordinates in ångström.
#pragma once

#include "model/vector_3d.h"

namespace CX
{

class Point_3D
{
public:
    virtual ~Point_3D() = default;
    // out = this − p.
    virtual void difference(const Point_3D& p, Vector_3D& out) const = 0;
    virtual double x() const = 0;
    virtual double y() const = 0;
    virtual double z() const = 0;
    virtual void set_x(double x) = 0;
    virtual void set_y(double y) = 0;
    virtual void set_z(double z) = 0;
    virtual void zero() = 0;
    virtual Point_3D& operator+=(const Vector_3D& v) = 0;
    virtual Point_3D& operator-=(const Vector_3D& v) = 0;
    virtual void add_scaled(double f, const Vector_3D& v) = 0;
    virtual double distance(const Point_3D& p) const = 0;
    virtual double squared_distance(const Point_3D& p) const = 0;
    // this = t·p + (1 − t)·this.
    virtual void mix(const Point_3D& p, double t) = 0;
};

// Final: the step's loops over positions then call its accessors directly, without the virtual table.
class Point_3D_impl final : public Point_3D
{
public:
    Point_3D_impl() = default;
    Point_3D_impl(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    Point_3D_impl(const Point_3D& p) : x_(p.x()), y_(p.y()), z_(p.z()) {}
    Point_3D_impl(const Point_3D_impl& p) = default;
    Point_3D_impl& operator=(const Point_3D_impl& p) = default;

    void difference(const Point_3D& p, Vector_3D& out) const override;
    double x() const override { return x_; }
    double y() const override { return y_; }
    double z() const override { return z_; }
    void set_x(double x) override { x_ = x; }
    void set_y(double y) override { y_ = y; }
    void set_z(double z) override { z_ = z; }
    void zero() override;
    Point_3D_impl& operator+=(const Vector_3D& v) override;
    Point_3D_impl& operator-=(const Vector_3D& v) override;
    void add_scaled(double f, const Vector_3D& v) override;
    double distance(const Point_3D& p) const override;
    double squared_distance(const Point_3D& p) const override;
    void mix(const Point_3D& p, double t) override;

    // Fast forms for the concrete class: the other point's fields are read directly.
    virtual Point_3D_impl& operator+=(const Point_3D_impl& p);
    virtual Point_3D_impl& operator-=(const Point_3D_impl& p);
    virtual double distance(const Point_3D_impl& p) const;
    virtual double squared_distance(const Point_3D_impl& p) const;

private:
    double x_ = 0;
    double y_ = 0;
    double z_ = 0;
};

} // namespace CX
