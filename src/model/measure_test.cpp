// Measures: the length of the built-in suite, signed dihedral angles, valence angles and mass
// centres.
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/bond.h"
#include "model/measure.h"
#include "testing/test.h"

#include <cmath>
#include <numbers>

namespace CX
{

// Works on two bare points: (0,0,0) and (0,1,1) are sqrt(2) apart, and moving the second to
// (1,1,1) changes the same Length object to sqrt(3).
class Length_test : public Test
{
public:
    Length_test() : Test("correctness") {}

    void run() override
    {
        Point_3D_impl p1(0, 0, 0), p2(0, 1, 1);
        Length length(p1, p2);
        CX_CHECK_EQUAL(1.4142135623730951, length.value(), 1e-6);
        // The measure follows the points it refers to.
        p2.set_x(1);
        CX_CHECK_EQUAL(length.value(), std::sqrt(3.0), 1e-15);
        CX_CHECK_EQUAL(length.squared_value(), 3, 1e-15);
        end_sub_test();
    }
};

class Measure_test : public Test
{
public:
    Measure_test() : Test("correctness") {}

    void run() override
    {
        dihedrals();
        end_sub_test();
        angles();
        end_sub_test();
        mass_centres();
        end_sub_test();
    }

private:
    static constexpr double pi = std::numbers::pi;

    void dihedrals()
    {
        struct Case {
            const char* what;
            Point_3D_impl p1, p2, p3, p4;
            double expected;
        };
        // The sign is the main concern: reading a chain backwards keeps it, mirroring the chain
        // flips it. With three points in a line the first arm is parallel to the axis, so there is
        // no plane to measure from and 0 is expected. In the last row the axis is z and the end
        // points lie at 0 and 60 degrees around it.
        const Case cases[] = {
            {"right-handed", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, pi / 2},
            {"reversed chain", {1, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, pi / 2},
            {"mirror image", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, -1}, -pi / 2},
            {"trans", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, pi},
            {"cis", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0},
            {"three points in a line", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, 0},
            {"60 degrees", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0.5, std::sqrt(3.0) / 2, 1}, pi / 3},
        };
        for (const Case& c : cases) {
            Dihedral_angle dihedral(c.p1, c.p2, c.p3, c.p4);
            const double value = dihedral.value();
            CX_CHECK_MSG(Text(c.what) + ": " + Text(value, 17), std::abs(value - c.expected) < 1e-12);
        }
        // Exactly pi, positive, for the planar trans chain.
        Point_3D_impl a(0, 1, 0), b(0, 0, 0), c(1, 0, 0), d(1, -1, 0);
        // The table's tolerance would pass a value slightly off pi; this equality does not.
        CX_CHECK(Dihedral_angle(a, b, c, d).value() == pi);

        Atom_impl a1(Element("C")), a2(Element("C")), a3(Element("C")), a4(Element("C"));
        a2.set_position_raw(1, 0, 0);
        a3.set_position_raw(1, 1, 0);
        a4.set_position_raw(1, 1, 1);
        // The atoms repeat the right-handed row of the table, with a1 left at its initial
        // position, which the expected pi/2 takes to be the origin.
        Torsion_angle torsion(a1, a2, a3, a4);
        CX_CHECK_EQUAL(torsion.value(), pi / 2, 1e-12);
        a4.set_z(-1);
        CX_CHECK_MSG("the torsion follows its atoms", std::abs(torsion.value() + pi / 2) < 1e-12);

        Default_bond bond(a2, a3, Order(1));
        Bond_length length(bond);
        // Comparing addresses shows that the length refers to the bond's own atoms and not to
        // copies.
        CX_CHECK(length.value() == 1 && &length.atom(0) == &a2 && &length.atom(1) == &a3);
        a3.set_y(3);
        CX_CHECK_MSG("the bond length follows its atoms", length.value() == 3 && length.squared_value() == 9);
    }

    void angles()
    {
        Point_3D_impl p1(1, 0, 0), vertex(0, 0, 0), p3(0, 1, 0);
        CX_CHECK_EQUAL(Angle(p1, vertex, p3).value(), pi / 2, 1e-15);
        Point_3D_impl straight(-2, 0, 0);
        // The tolerance is looser because the cosine is flat near pi: an error of 1e-16 in it
        // corresponds to about 1.4e-8 in the angle.
        CX_CHECK_EQUAL(Angle(p1, vertex, straight).value(), pi, 1e-7);
        // An arm of zero length has no direction. The class answers 0 here, while the function
        // valent_angle below gives pi/2 for the same situation.
        CX_CHECK_MSG("a vertex on a neighbour gives 0", Angle(vertex, vertex, p3).value() == 0);

        Atom_impl h1(Element("H")), o(Element("O")), h2(Element("H"));
        h1.set_position_raw(0.9572, 0, 0);
        // h2 is h1 turned by 1.8242 about the z axis, with the oxygen left at its initial
        // position, so the angle is known beforehand.
        h2.set_position_raw(0.9572 * std::cos(1.8242), 0.9572 * std::sin(1.8242), 0);
        CX_CHECK_EQUAL(Valent_angle(h1, o, h2).value(), 1.8242, 1e-12);
        CX_CHECK_EQUAL(valent_angle(h1, o, h2), 1.8242, 1e-12);
        CX_CHECK_MSG("coincident atoms give pi/2 without the test", std::abs(valent_angle(o, o, h2) - pi / 2) < 1e-15);
    }

    void mass_centres()
    {
        Atom_impl c(Element("C")), o(Element("O")), lone_pair(Element("Lp"));
        o.set_position_raw(1.128, 0, 0);
        // The velocities are perpendicular, so each component of the result comes from one atom:
        // 12.011 / 28.0104 = 0.4288 along x and 31.9988 / 28.0104 = 1.1424 along y.
        c.kit().set_velocity(1, 0, 0);
        o.kit().set_velocity(0, 2, 0);
        Arbitrary_atom_group molecule;
        molecule.add(c);
        molecule.add(o);
        Point_3D_impl centre;
        double mass = 0;
        Vector_3D_impl velocity;
        Mass_centre(molecule, Atom_settings()).compute(centre, &mass, &velocity);
        const double total = 12.011 + 15.9994;
        CX_CHECK_EQUAL(mass, total, 1e-12);
        CX_CHECK_EQUAL(centre.x(), 15.9994 * 1.128 / total, 1e-12);
        CX_CHECK_EQUAL(velocity.x(), 12.011 / total, 1e-12);
        CX_CHECK_EQUAL(velocity.y(), 2 * 15.9994 / total, 1e-12);
        o.kit().set_frozen(true);
        Mass_centre(molecule, Atom_settings()).compute(centre, nullptr, &velocity);
        CX_CHECK_MSG("frozen atoms carry no momentum, but count in the mass",
                     velocity.y() == 0 && std::abs(velocity.x() - 12.011 / total) < 1e-12);

        // The oxygen is still frozen, yet the move must carry it along; the unchanged separation
        // of 1.128 shows that it did.
        Mass_centre(molecule, Atom_settings()).move_to(Point_3D_impl(10, 20, 30));
        Mass_centre(molecule, Atom_settings()).compute(centre, nullptr, nullptr);
        CX_CHECK(centre.distance(Point_3D_impl(10, 20, 30)) < 1e-12);
        CX_CHECK_EQUAL(o.x() - c.x(), 1.128, 1e-12);

        // Massless and empty groups have a finite centre.
        Arbitrary_atom_group massless, empty;
        lone_pair.set_position_raw(2, 4, 6);
        massless.add(lone_pair);
        // The velocity still holds the previous result, so the check also proves that zero is
        // written.
        Mass_centre(massless, Atom_settings()).compute(centre, &mass, &velocity);
        CX_CHECK(mass == 0 && centre.distance(Point_3D_impl(2, 4, 6)) == 0 && velocity.length() == 0);
        // The centre enters as (2, 4, 6) and must come back as the origin.
        Mass_centre(empty, Atom_settings()).compute(centre, &mass, nullptr);
        CX_CHECK(mass == 0 && centre.x() == 0 && centre.y() == 0 && centre.z() == 0);
    }
};

namespace
{
Length_test length_test;
Measure_test measure_test;
} // namespace

} // namespace CX
