/*
 * Does the arithmetic of three-component vectors in place, on the fields of the concrete class.
 * Arguments of the abstract type are read through their virtual accessors; the cross products
 * first copy such an argument into a concrete vector and then use the fast form. Sums and
 * differences both go through add_scaled, and normalize goes through length and the scaling
 * operator.
 */
#include "model/vector_3d.h"

#include <cmath>

namespace CX
{

void Vector_3D_impl::zero() { x_ = y_ = z_ = 0; }

Vector_3D_impl& Vector_3D_impl::negate()
{
    x_ = -x_;
    y_ = -y_;
    z_ = -z_;
    return *this;
}

// For (3, 0, 4) the length is 5, so the components are multiplied by 0.2 and become (0.6, 0, 0.8).
Vector_3D_impl& Vector_3D_impl::normalize() { return *this *= 1 / length(); }

Vector_3D_impl& Vector_3D_impl::operator+=(const Vector_3D& v)
{
    add_scaled(1, v);
    return *this;
}

Vector_3D_impl& Vector_3D_impl::operator-=(const Vector_3D& v)
{
    add_scaled(-1, v);
    return *this;
}

Vector_3D_impl& Vector_3D_impl::operator*=(double f)
{
    x_ *= f;
    y_ *= f;
    z_ *= f;
    return *this;
}

void Vector_3D_impl::add_scaled(double f, const Vector_3D& v)
{
    // Each line reads only the component it changes, so v may be this same vector: v += v doubles
    // it and v -= v gives zero.
    x_ += f * v.x();
    y_ += f * v.y();
    z_ += f * v.z();
}

double Vector_3D_impl::length() const { return std::sqrt(squared_length()); }

double Vector_3D_impl::squared_length() const { return x_ * x_ + y_ * y_ + z_ * z_; }

double Vector_3D_impl::scalar_product(const Vector_3D& v) const { return x_ * v.x() + y_ * v.y() + z_ * v.z(); }

void Vector_3D_impl::vector_product_to(const Vector_3D& v, Vector_3D& out) const
{
    Vector_3D_impl product;
    // Both arguments are concrete, which selects the fast overload; passing v itself would call
    // this function again without end. Out is written only after the product is complete, so it
    // may be v or this vector.
    vector_product_to(Vector_3D_impl(v), product);
    out.set_x(product.x_);
    out.set_y(product.y_);
    out.set_z(product.z_);
}

void Vector_3D_impl::vector_product(const Vector_3D& v) { vector_product(Vector_3D_impl(v)); }

void Vector_3D_impl::mix(const Vector_3D& v, double t)
{
    // With t = 0.25, v.x() = 4 and x_ = 8 the result is 1 + 6 = 7. Zero keeps this vector, one
    // gives v, and a t outside that range extrapolates.
    x_ = t * v.x() + (1 - t) * x_;
    y_ = t * v.y() + (1 - t) * y_;
    z_ = t * v.z() + (1 - t) * z_;
}

void Vector_3D_impl::vector_product_to(const Vector_3D_impl& v, Vector_3D_impl& out) const
{
    // Computed before storing, so that out may be this vector or v.
    const double px = y_ * v.z_ - z_ * v.y_;
    const double py = z_ * v.x_ - x_ * v.z_;
    const double pz = x_ * v.y_ - y_ * v.x_;
    out.x_ = px;
    out.y_ = py;
    out.z_ = pz;
}

void Vector_3D_impl::vector_product(const Vector_3D_impl& v) { vector_product_to(v, *this); }

} // namespace CX
