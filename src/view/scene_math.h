// The vector and matrix arithmetic of the 3-D view. Matrices follow the row-vector convention
// of the scene: a point p is transformed as p' = p·M, so A·B applies A first, then B.
#pragma once

#include <array>

namespace CX
{

struct Vec3 {
    double x = 0, y = 0, z = 0;

    Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec3 operator*(double f) const { return {x * f, y * f, z * f}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
};

double dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
double length(const Vec3& v);
// The zero vector stays zero.
Vec3 normalized(const Vec3& v);

// Single precision, as the drawings keep their vertices.
struct Vec3f {
    float x = 0, y = 0, z = 0;

    Vec3 to_double() const { return {x, y, z}; }
};

struct Matrix_4 {
    std::array<std::array<double, 4>, 4> m{};

    static Matrix_4 identity();
    // Right-handed rotations about the coordinate axes (radians).
    static Matrix_4 rotation_x(double angle);
    static Matrix_4 rotation_y(double angle);
    static Matrix_4 rotation_z(double angle);
    static Matrix_4 translation(const Vec3& v);
    // The rotation about the unit axis by the angle (radians), right-handed.
    static Matrix_4 rotation(const Vec3& axis, double angle);

    Matrix_4 operator*(const Matrix_4& b) const;
    Matrix_4 transposed() const;
    // The sixteen numbers row by row, which OpenGL reads as the column-vector form.
    std::array<float, 16> to_gl() const;
};

Vec3 transform_point(const Vec3& p, const Matrix_4& matrix);
// The linear part only: directions are not moved by translations.
Vec3 transform_vector(const Vec3& v, const Matrix_4& matrix);

// Shoemake's arc ball (K. Shoemake, "ARCBALL: a user interface for specifying
// three-dimensional orientation using a mouse", Graphics Interface '92, 151-156): the rotation
// that the drag from (x0, y0) to (x1, y1) gives, with points on the unit disc of the view
// (y up) lifted onto the unit sphere facing the viewer and points outside it put on its rim.
// The rotation is about the normal of the two sphere points by twice the angle between them.
Matrix_4 arcball(double x0, double y0, double x1, double y1);

} // namespace CX
