// The affine 3-D transform: identity, accumulating translations and rotations, rotations
// about lines away from the origin, and the order in which steps compose.
#include "core/transform_matrix_3d.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

// Each method carries one matrix through a chain of steps without starting afresh, so an expected
// point depends on all the steps before it and inserting or reordering one changes the later
// values.
class Transform_matrix_3D_test : public Test
{
public:
    Transform_matrix_3D_test() : Test("correctness") {}

    void run() override
    {
        identity_and_translation();
        accumulating_rotations();
    }

private:
    void check_point(double x, double y, double z, double ex, double ey, double ez)
    {
        CX_CHECK_EQUAL(x, ex, 1e-6);
        CX_CHECK_EQUAL(y, ey, 1e-6);
        CX_CHECK_EQUAL(z, ez, 1e-6);
    }

    void identity_and_translation()
    {
        Transform_matrix_3D m;
        double x = 1, y = 1, z = 1;
        m.transform(x, y, z);
        CX_CHECK_MSG("Default matrix is identity matrix", x == 1 && y == 1 && z == 1);

        // The identity left the point at (1, 1, 1), so it needs no reset here.
        m.translate(1, 1, 1);
        m.transform(x, y, z);
        check_point(x, y, z, 2, 2, 2);

        // The translations add up to (1, -1, -1), which takes (1, 1, 1) to (2, 0, 0).
        m.translate(0, -2, -2);
        x = y = z = 1;
        m.transform(x, y, z);
        check_point(x, y, z, 2, 0, 0);

        m.translate(-2, 0, 0);
        x = y = z = 1;
        m.transform(x, y, z);
        check_point(x, y, z, 0, 0, 0);

        // Must drop the accumulated translation of (-1, -1, -1), or the point would land on the
        // origin again.
        m.set_identity();
        x = y = z = 1;
        m.transform(x, y, z);
        check_point(x, y, z, 1, 1, 1);
    }

    void accumulating_rotations()
    {
        const double half_pi = 1.5707963267948966;
        const double half_root_2 = std::sin(0.7853981633974483);
        Transform_matrix_3D m;
        // The point lies on the x axis and stays put, but the turn remains in the matrix for the
        // steps below.
        m.rotate_x(half_pi);
        double x = 1, y = 0, z = 0;
        m.transform(x, y, z);
        check_point(x, y, z, 1, 0, 0);

        // The point is still (1, 0, 0); a right-handed quarter turn about y takes x to -z.
        m.rotate_y(half_pi);
        m.transform(x, y, z);
        check_point(x, y, z, 0, 0, -1);

        // This is -135 degrees, which with the 90 before leaves -45 about y: (1, 0, 0) goes to
        // (cos 45, 0, sin 45).
        m.rotate_y(-2.356194490192345);
        x = 1, y = 0, z = 0;
        m.transform(x, y, z);
        check_point(x, y, z, half_root_2, 0, half_root_2);

        m.rotate_z(half_pi);
        x = 1, y = 0, z = 0;
        m.transform(x, y, z);
        check_point(x, y, z, 0, half_root_2, half_root_2);
    }
};

static Transform_matrix_3D_test transform_matrix_3d_test;

// Rotations about lines that miss the origin, their sense, and composition order.
class Transform_axis_line_test : public Test
{
public:
    Transform_axis_line_test() : Test("correctness") {}

    void run() override
    {
        rotations_about_lines();
        end_sub_test();
        steps_compose_in_order();
        end_sub_test();
    }

private:
    // The centre c1, c2 is given in the argument order of the matching call: y and z for axis x, x
    // and z for axis y, x and y for axis z.
    struct Case {
        char axis;
        double angle, c1, c2;
        double from[3], to[3];
    };

    void rotations_about_lines()
    {
        const double q = 1.5707963267948966;
        // Each rotation is right-handed: a quarter turn takes the next axis into the one after.
        const Case cases[] = {
            {'z', q, 0, 0, {1, 0, 0}, {0, 1, 0}},  {'z', q, 1, 1, {2, 1, 0}, {1, 2, 0}},
            {'x', q, 0, 0, {0, 1, 0}, {0, 0, 1}},  {'x', q, 1, 1, {5, 2, 1}, {5, 1, 2}},
            {'y', q, 0, 0, {0, 0, 1}, {1, 0, 0}},  {'y', q, 1, 1, {1, 7, 2}, {2, 7, 1}},
            {'z', -q, 1, 1, {1, 2, 3}, {2, 1, 3}},
        };
        // For the second y case, (1, 7, 2) is one unit along z from the line x = 1, z = 1; the
        // turn makes that one unit along x, giving (2, 7, 1), and the 7 along the axis must not
        // change.
        for (const Case& c : cases) {
            Transform_matrix_3D m;
            if (c.axis == 'x')
                m.rotate_x(c.angle, c.c1, c.c2);
            else if (c.axis == 'y')
                m.rotate_y(c.angle, c.c1, c.c2);
            else
                m.rotate_z(c.angle, c.c1, c.c2);
            double x = c.from[0], y = c.from[1], z = c.from[2];
            m.transform(x, y, z);
            CX_CHECK_EQUAL(x, c.to[0], 1e-12);
            CX_CHECK_EQUAL(y, c.to[1], 1e-12);
            CX_CHECK_EQUAL(z, c.to[2], 1e-12);
        }
    }

    void steps_compose_in_order()
    {
        // Translate first, then turn about z: (1, 0, 0) moves to (2, 0, 0), then to (0, 2, 0).
        Transform_matrix_3D m;
        m.translate(1, 0, 0);
        // In the opposite order the point would end at (1, 1, 0), so the check tells the two
        // apart.
        m.rotate_z(1.5707963267948966);
        double x = 1, y = 0, z = 0;
        m.transform(x, y, z);
        CX_CHECK_EQUAL(x, 0, 1e-12);
        CX_CHECK_EQUAL(y, 2, 1e-12);
        CX_CHECK_EQUAL(z, 0, 1e-12);

        // Coefficients given row by row, then a translation after them.
        const double a[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 2}};
        Transform_matrix_3D given(a);
        given.translate(1, 1, 1);
        x = 1, y = 2, z = 3;
        // The rows give (-2, 1, 6) and the translation makes it (-1, 2, 7); coefficients read by
        // columns would give (3, 0, 7).
        given.transform(x, y, z);
        CX_CHECK_EQUAL(x, -1, 1e-12);
        CX_CHECK_EQUAL(y, 2, 1e-12);
        CX_CHECK_EQUAL(z, 7, 1e-12);
    }
};

static Transform_axis_line_test axis_line_instance;

} // namespace CX
