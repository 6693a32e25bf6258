// Free directions and displacements in space (velocities, forces, lattice vectors, axes);
// components in whatever unit the caller keeps (ångström for geometry).
#pragma once

namespace CX
{

class Vector_3D
{
public:
    virtual ~Vector_3D() = default;
    virtual double x() const = 0;
    virtual double y() const = 0;
    virtual double z() const = 0;
    virtual void set_x(double x) = 0;
    virtual void set_y(double y) = 0;
    virtual void set_z(double z) = 0;
    virtual void zero() = 0;
    virtual Vector_3D& negate() = 0;
    // No check: the zero vector becomes not-a-number in every component.
    virtual Vector_3D& normalize() = 0;
    virtual Vector_3D& operator+=(const Vector_3D& v) = 0;
    virtual Vector_3D& operator-=(const Vector_3D& v) = 0;
    virtual Vector_3D& operator*=(double f) = 0;
    virtual void add_scaled(double f, const Vector_3D& v) = 0;
    virtual double length() const = 0;
    virtual double squared_length() const = 0;
    virtual double scalar_product(const Vector_3D& v) const = 0;
    // Right-handed cross product this × v, written through out's setters; this is unchanged.
    virtual void vector_product_to(const Vector_3D& v, Vector_3D& out) const = 0;
    // this = this × v.
    virtual void vector_product(const Vector_3D& v) = 0;
    // this = t·v + (1 − t)·this.
    virtual void mix(const Vector_3D& v, double t) = 0;
    virtual int dimension() const = 0;
};

// Final: the step's loops over velocities then call its accessors directly, without the virtual table.
class Vector_3D_impl final : public Vector_3D
{
public:
    Vector_3D_impl() = default;
    Vector_3D_impl(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    Vector_3D_impl(const Vector_3D& v) : x_(v.x()), y_(v.y()), z_(v.z()) {}
    Vector_3D_impl(const Vector_3D_impl& v) = default;
    Vector_3D_impl& operator=(const Vector_3D_impl& v) = default;

    double x() const override { return x_; }
    double y() const override { return y_; }
    double z() const override { return z_; }
    void set_x(double x) override { x_ = x; }
    void set_y(double y) override { y_ = y; }
    void set_z(double z) override { z_ = z; }
    void zero() override;
    Vector_3D_impl& negate() override;
    Vector_3D_impl& normalize() override;
    Vector_3D_impl& operator+=(const Vector_3D& v) override;
    Vector_3D_impl& operator-=(const Vector_3D& v) override;
    Vector_3D_impl& operator*=(double f) override;
    void add_scaled(double f, const Vector_3D& v) override;
    double length() const override;
    double squared_length() const override;
    double scalar_product(const Vector_3D& v) const override;
    void vector_product_to(const Vector_3D& v, Vector_3D& out) const override;
    void vector_product(const Vector_3D& v) override;
    void mix(const Vector_3D& v, double t) override;
    int dimension() const override { return 3; }

    // Fast forms for the concrete class: the argument's fields are read directly.
    void vector_product_to(const Vector_3D_impl& v, Vector_3D_impl& out) const;
    void vector_product(const Vector_3D_impl& v);

private:
    double x_ = 0;
    double y_ = 0;
    double z_ = 0;
};

} // namespace CX
