// Affine transforms of 3-D points built from rotations about lines parallel to the
// coordinate axes and from translations; each new step follows the transform held so far.
#pragma once

namespace CX
{

// Root of the geometric transformations.
class Transformation
{
public:
    virtual ~Transformation() = default;
};

// A transform that can turn points about the coordinate axes. Angles in radians, right-handed.
class Rotation : public Transformation
{
public:
    // Moves the point (x, y, z) in place.
    virtual void transform(double& x, double& y, double& z) const = 0;
    virtual void set_identity() = 0;
    virtual void rotate_x(double angle) = 0;
    virtual void rotate_y(double angle) = 0;
    virtual void rotate_z(double angle) = 0;
};

// A 3 x 4 matrix: rotation coefficients m and translation t, x' = m x + t.
class Transform_matrix_3D : public Rotation
{
public:
    // Identity rotation, zero translation.
    Transform_matrix_3D();
    // Rotation coefficients a[row][column], zero translation.
    explicit Transform_matrix_3D(const double a[3][3]);

    void transform(double& x, double& y, double& z) const override;
    void set_identity() override;
    void translate(double dx, double dy, double dz);

    // Turns about the axis itself.
    void rotate_x(double angle) override { rotate_x(angle, 0, 0); }
    void rotate_y(double angle) override { rotate_y(angle, 0, 0); }
    void rotate_z(double angle) override { rotate_z(angle, 0, 0); }
    // Turns about the line parallel to the axis through the given point of the other two axes.
    void rotate_x(double angle, double y0, double z0);
    void rotate_y(double angle, double x0, double z0);
    void rotate_z(double angle, double x0, double y0);

private:
    // Follows the transform by a rotation in the plane of axes i and j (from i towards j)
    // about the line through (ci, cj).
    void rotate_in_plane(int i, int j, double angle, double ci, double cj);

    double m_[3][4];
};

} // namespace CX
