/*
 * Vector and matrix arithmetic for the scene, in the row-vector convention: a point stands to the
 * left of its matrix, translations fill the fourth row, and in a product the left factor acts
 * first. The rotation builders and the arc ball all follow this, so their results can be
 * multiplied together freely. Angles are in radians.
 */
#include "view/scene_math.h"

#include <cmath>

namespace CX
{

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

Vec3 normalized(const Vec3& v)
{
    const double l = length(v);
    // A zero vector comes back unchanged instead of dividing by zero, so the result is not always
    // of unit length.
    return l > 0 ? v * (1 / l) : v;
}

Matrix_4 Matrix_4::identity()
{
    Matrix_4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

namespace
{

// The rotation in the plane of axes a and b: for row vectors, a turns toward b.
Matrix_4 plane_rotation(int a, int b, double angle)
{
    Matrix_4 r = Matrix_4::identity();
    r.m[a][a] = std::cos(angle);
    r.m[a][b] = std::sin(angle);
    r.m[b][a] = -std::sin(angle);
    r.m[b][b] = std::cos(angle);
    return r;
}

} // namespace

Matrix_4 Matrix_4::rotation_x(double angle) { return plane_rotation(1, 2, angle); }
// From z toward x, not x toward z, so that a positive angle turns the same way round its axis as
// in the other two.
Matrix_4 Matrix_4::rotation_y(double angle) { return plane_rotation(2, 0, angle); }
Matrix_4 Matrix_4::rotation_z(double angle) { return plane_rotation(0, 1, angle); }

Matrix_4 Matrix_4::translation(const Vec3& v)
{
    Matrix_4 r = identity();
    r.m[3][0] = v.x;
    r.m[3][1] = v.y;
    r.m[3][2] = v.z;
    return r;
}

Matrix_4 Matrix_4::rotation(const Vec3& axis, double angle)
{
    // The axis may have any length but zero: a zero axis would leave only the cosine on the
    // diagonal, which is no rotation.
    const Vec3 n = normalized(axis);
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // The column-vector form of Rodrigues' rotation, stored transposed for row vectors.
    const double column[3][3] = {{t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y},
                                 {t * n.x * n.y + s * n.z, t * n.y * n.y + c, t * n.y * n.z - s * n.x},
                                 {t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, t * n.z * n.z + c}};
    Matrix_4 r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = column[j][i];
    return r;
}

Matrix_4 Matrix_4::operator*(const Matrix_4& b) const
{
    // The sums below rely on a new matrix being all zero.
    Matrix_4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
}

Matrix_4 Matrix_4::transposed() const
{
    Matrix_4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

std::array<float, 16> Matrix_4::to_gl() const
{
    std::array<float, 16> r{};
    // Row by row in this convention is the same memory layout as OpenGL's column-major matrices
    // for column vectors, so no transposing is needed; the translation lands in elements 12 to 14.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = static_cast<float>(m[i][j]);
    return r;
}

Vec3 transform_point(const Vec3& p, const Matrix_4& a)
{
    const auto& m = a.m;
    const double w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    const Vec3 r{p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                 p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                 p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
    // Affine matrices give w = 1 and skip the division; w = 0 has no finite point, and the
    // undivided sums are returned.
    return w != 0 && w != 1 ? r * (1 / w) : r;
}

Vec3 transform_vector(const Vec3& v, const Matrix_4& a)
{
    const auto& m = a.m;
    // The fourth row is left out, so a translation does not change a direction.
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

namespace
{

Vec3 on_arcball(double x, double y)
{
    const double r2 = x * x + y * y;
    // Positions outside the ball go to its rim: (3, 4) becomes (0.6, 0.8, 0). The result has unit
    // length either way, which arcball needs.
    if (r2 > 1) {
        const double r = std::sqrt(r2);
        return {x / r, y / r, 0};
    }
    return {x, y, std::sqrt(1 - r2)};
}

} // namespace

Matrix_4 arcball(double x0, double y0, double x1, double y1)
{
    const Vec3 from = on_arcball(x0, y0), to = on_arcball(x1, y1);
    // The unit quaternion (w, v) = (from·to, from×to) turns by twice the angle between them.
    const double w = dot(from, to);
    // From (0, 0) to (0.6, 0) the ball points are (0, 0, 1) and (0.6, 0, 0.8), so w = 0.8 and v =
    // (0, 0.6, 0): 36.9 degrees on the ball turn the view by 73.7 about y. Equal points give the
    // identity.
    const Vec3 v = cross(from, to);
    const double column[3][3] = {{1 - 2 * (v.y * v.y + v.z * v.z), 2 * (v.x * v.y - w * v.z), 2 * (v.x * v.z + w * v.y)},
                                 {2 * (v.x * v.y + w * v.z), 1 - 2 * (v.x * v.x + v.z * v.z), 2 * (v.y * v.z - w * v.x)},
                                 {2 * (v.x * v.z - w * v.y), 2 * (v.y * v.z + w * v.x), 1 - 2 * (v.x * v.x + v.y * v.y)}};
    Matrix_4 r = Matrix_4::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = column[j][i];
    return r;
}

} // namespace CX
