// Arithmetic of 3-D vectors and points, through the concrete classes and through the interfaces.
#include "model/point_3d.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

// Runs four groups of checks, closing each with end_sub_test. Casts and references to Vector_3D
// and Point_3D are deliberate: they send the call through the interface type while the result is
// read from the concrete object.
class Point_3D_test : public Test
{
public:
    Point_3D_test() : Test("correctness") {}

    void run() override
    {
        shifts();
        end_sub_test();
        mixing();
        end_sub_test();
        lengths_and_distances();
        end_sub_test();
        products();
        end_sub_test();
    }

private:
    // Also absorbs rounded literals such as the 0.85422 in products().
    static constexpr double tolerance = 1e-4;

    // The caller passes its own __LINE__, so a mismatch is attributed to the call and not to this
    // helper.
    void check_coordinates(const Vector_3D& v, double x, double y, double z, int line)
    {
        check_equal(v.x(), x, tolerance, __FILE__, line);
        check_equal(v.y(), y, tolerance, __FILE__, line);
        check_equal(v.z(), z, tolerance, __FILE__, line);
    }

    void check_coordinates(const Point_3D& p, double x, double y, double z, int line)
    {
        // The temporary vector selects the other overload; passing p itself would make this one
        // call itself.
        check_coordinates(Vector_3D_impl(p.x(), p.y(), p.z()), x, y, z, line);
    }

    void shifts()
    {
        Vector_3D_impl u(2, 5, 6);
        const Vector_3D_impl v(-2, 7, 1);
        const Vector_3D& v_interface = v;
        // (2, 5, 6) + (-2, 7, 1) gives (0, 12, 7), and the subtraction below must lead back to the
        // start.
        u += v;
        check_coordinates(u, 0, 12, 7, __LINE__);
        u -= v;
        check_coordinates(u, 2, 5, 6, __LINE__);
        static_cast<Vector_3D&>(u) *= 10;
        check_coordinates(u, 20, 50, 60, __LINE__);

        Point_3D_impl p(2, 5, 6);
        p += v;
        check_coordinates(p, 0, 12, 7, __LINE__);
        // Both operands are seen as interfaces here, whereas the calls on p and v themselves use
        // the concrete types. The two kinds alternate, so each must undo what the other did.
        static_cast<Point_3D&>(p) -= v_interface;
        check_coordinates(p, 2, 5, 6, __LINE__);
        static_cast<Point_3D&>(p) += v_interface;
        check_coordinates(p, 0, 12, 7, __LINE__);
        p -= v;
        check_coordinates(p, 2, 5, 6, __LINE__);

        const Point_3D_impl q(2, 5, 6);
        // The difference is written into u, which still holds (20, 50, 60). A call that left u
        // alone would therefore fail the length check, as p and q are equal.
        p.difference(q, u);
        CX_CHECK_EQUAL(u.length(), 0, tolerance);
    }

    void mixing()
    {
        const Vector_3D_impl a(3, 3, 3);
        Vector_3D_impl b(2, 2, 2);
        check_coordinates(b, 2, 2, 2, __LINE__);
        // Weight 0 keeps the vector as it was; the weight belongs to the argument.
        b.mix(a, 0);
        check_coordinates(b, 2, 2, 2, __LINE__);

        Point_3D_impl r(0, 0, 0), p(2, 2, 0);
        const Point_3D_impl s(0, 2, 0), q(2, 0, 0);
        // r becomes (0, 1, 0) and p becomes (2, 1, 0), so the last mix gives their midpoint (1, 1,
        // 0). Halves cannot show which side the weight applies to; the checks with weights 0 and 1
        // do that.
        r.mix(s, 0.5);
        p.mix(q, 0.5);
        r.mix(p, 0.5);
        check_coordinates(r, 1, 1, 0, __LINE__);
    }

    void lengths_and_distances()
    {
        Vector_3D_impl v(10, 10, 0);
        const Point_3D_impl s(10, 10, 0), t(20, 20, 0);
        const Point_3D& t_interface = t;
        CX_CHECK_EQUAL(v.length(), std::sqrt(200.0), tolerance);
        CX_CHECK_EQUAL(v.squared_length(), 200, tolerance);
        // The factor is computed from the old length, about 14.142, before the scaling changes v.
        v *= 1 / v.length();
        CX_CHECK_EQUAL(v.length(), 1, tolerance);
        // The points differ by (10, 10, 0), hence 100 + 100 = 200 for the square.
        CX_CHECK_EQUAL(s.distance(t), std::sqrt(200.0), tolerance);
        CX_CHECK_EQUAL(s.squared_distance(t), 200, tolerance);
        CX_CHECK_EQUAL(s.distance(t_interface), std::sqrt(200.0), tolerance);
        CX_CHECK_EQUAL(s.squared_distance(t_interface), 200, tolerance);
    }

    void products()
    {
        // 2 * 0 + 3 * 4 + 1 * (-1) = 11.
        CX_CHECK_EQUAL(Vector_3D_impl(2, 3, 1).scalar_product(Vector_3D_impl(0, 4, -1)), 11, tolerance);
        Vector_3D_impl d(3, 4, 0), c(5, 2, 0);
        d.normalize();
        c.normalize();
        // The lengths are 5 and sqrt(29), so the product is 23 / (5 * sqrt(29)), about 0.8542.
        CX_CHECK_EQUAL(d.scalar_product(static_cast<const Vector_3D&>(c)), 0.85422, tolerance);

        Vector_3D_impl f(3, 0, 2), product;
        const Vector_3D_impl g(4, 1, 8);
        // The components are 0*8 - 2*1 = -2, 2*4 - 3*8 = -16 and 3*1 - 0*4 = 3. This form must
        // leave f unchanged, which is checked before the in-place form overwrites f.
        f.vector_product_to(g, product);
        check_coordinates(product, -2, -16, 3, __LINE__);
        check_coordinates(f, 3, 0, 2, __LINE__);
        f.vector_product(g);
        check_coordinates(f, -2, -16, 3, __LINE__);
    }
};

// The edge cases: mixing at the ends, the zero vector, products through the interface, also
// into the vector itself.
class Vector_3D_test : public Test
{
public:
    Vector_3D_test() : Test("correctness") {}

    void run() override
    {
        Vector_3D_impl b(2, 2, 2);
        // Weight 1 must give the argument exactly, so the comparison uses == without a tolerance.
        b.mix(Vector_3D_impl(3, -3, 0), 1);
        CX_CHECK(b.x() == 3 && b.y() == -3 && b.z() == 0);
        Point_3D_impl p(1, 2, 3);
        p.mix(Point_3D_impl(-1, 0, 9), 1);
        CX_CHECK(p.x() == -1 && p.y() == 0 && p.z() == 9 && p.distance(p) == 0);
        p.mix(Point_3D_impl(5, 5, 5), 0);
        CX_CHECK(p.x() == -1 && p.y() == 0 && p.z() == 9);
        end_sub_test();

        // The zero vector has no direction: normalising it gives not-a-number components.
        Vector_3D_impl zero;
        zero.normalize();
        CX_CHECK(std::isnan(zero.x()) && std::isnan(zero.y()) && std::isnan(zero.z()));
        // Whole numbers and 0.5 are exact in binary, which lets the negated values be compared
        // with ==.
        Vector_3D_impl v(1, -2, 0.5);
        v.negate();
        CX_CHECK(v.x() == -1 && v.y() == 2 && v.z() == -0.5 && v.dimension() == 3);
        end_sub_test();

        Vector_3D_impl h(3, 0, 2);
        Vector_3D& h_interface = h;
        // The result goes into the operand itself, so the old components must be read before any
        // is overwritten. If x were already -2 when y is computed, y would come out as 2*4 + 2*8 =
        // 24 and not -16.
        h_interface.vector_product_to(Vector_3D_impl(4, 1, 8), h_interface);
        CX_CHECK(h.x() == -2 && h.y() == -16 && h.z() == 3);
        // Here the vector is both factors and the result at once.
        h_interface.vector_product(h_interface);
        CX_CHECK_MSG("a vector times itself is zero", h.x() == 0 && h.y() == 0 && h.z() == 0);
        Point_3D_impl a(1, 1, 1);
        Point_3D& a_interface = a;
        // (1, 1, 1) + 2 * (1, 0, -1) gives (3, 1, -1), and the subtraction then takes y to 0.
        a_interface.add_scaled(2, Vector_3D_impl(1, 0, -1));
        a_interface -= Vector_3D_impl(0, 1, 0);
        CX_CHECK(a.x() == 3 && a.y() == 0 && a.z() == -1);
        end_sub_test();
    }
};

namespace
{
Point_3D_test point_3d_test;
Vector_3D_test vector_3d_test;
} // namespace

} // namespace CX
