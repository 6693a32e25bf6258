/*
 * Holds an affine map as three rows of four numbers and composes every new step from the left, so
 * a step acts on points already moved by the earlier ones. A translation touches the last column
 * alone, while the three axis rotations share one routine that rewrites two rows.
 */
#include "core/transform_matrix_3d.h"

#include <cmath>

namespace CX
{

Transform_matrix_3D::Transform_matrix_3D() { set_identity(); }

Transform_matrix_3D::Transform_matrix_3D(const double a[3][3])
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m_[r][c] = a[r][c];
        m_[r][3] = 0;
    }
}

void Transform_matrix_3D::transform(double& x, double& y, double& z) const
{
    // The results overwrite the arguments, and each row needs all three old coordinates.
    const double p[3] = {x, y, z};
    double q[3];
    for (int r = 0; r < 3; ++r)
        q[r] = m_[r][0] * p[0] + m_[r][1] * p[1] + m_[r][2] * p[2] + m_[r][3];
    x = q[0];
    y = q[1];
    z = q[2];
}

void Transform_matrix_3D::set_identity()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m_[r][c] = r == c ? 1 : 0;
}

void Transform_matrix_3D::translate(double dx, double dy, double dz)
{
    m_[0][3] += dx;
    m_[1][3] += dy;
    m_[2][3] += dz;
}

void Transform_matrix_3D::rotate_x(double angle, double y0, double z0) { rotate_in_plane(1, 2, angle, y0, z0); }

void Transform_matrix_3D::rotate_y(double angle, double x0, double z0)
{
    // Right-handed about y turns z towards x.
    rotate_in_plane(2, 0, angle, z0, x0);
}

void Transform_matrix_3D::rotate_z(double angle, double x0, double y0) { rotate_in_plane(0, 1, angle, x0, y0); }

void Transform_matrix_3D::rotate_in_plane(int i, int j, double angle, double ci, double cj)
{
    // Rows i and j of R M, where R maps u to c + Q (u - c): the centre enters the translation
    // column only.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (int k = 0; k < 4; ++k) {
        // Both old entries are read before either row is written, as each new one mixes the two.
        const double a = m_[i][k];
        const double b = m_[j][k];
        m_[i][k] = c * a - s * b;
        m_[j][k] = s * a + c * b;
    }
    // A quarter turn about (1, 1) adds 2 to row i and 0 to row j, so (2, 1) goes to (-1 + 2, 2 +
    // 0) = (1, 2).
    m_[i][3] += ci - c * ci + s * cj;
    m_[j][3] += cj - s * ci - c * cj;
}

} // namespace CX
