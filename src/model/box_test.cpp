// The periodic box (lattice vectors, extents, fitting) and the boundary conditions (types,
// own and shared boxes, wrapping molecules into the cell).
#include "model/box.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/model.h"
#include "model/molecule.h"
#include "testing/test.h"

namespace CX
{

// Checks lattice geometry, fitting, boundary conditions and wrapping against hand-computed values,
// each group closed as its own sub-test.
class Box_test : public Test
{
public:
    Box_test() : Test("correctness") {}

    void run() override
    {
        lattice();
        end_sub_test();
        fitting();
        end_sub_test();
        boundary_conditions();
        end_sub_test();
        wrapping();
        end_sub_test();
    }

private:
    // Takes the caller's line number, so that a failed component is reported at the check that
    // asked for it and not inside this helper.
    void check_vector(const Vector_3D& v, double x, double y, double z, int line)
    {
        check_equal(x, v.x(), 1e-9, __FILE__, line);
        check_equal(y, v.y(), 1e-9, __FILE__, line);
        check_equal(z, v.z(), 1e-9, __FILE__, line);
    }

    void lattice()
    {
        Box_impl box;
        CX_CHECK(box.is_default_cube() && box.invariant());
        // The default cube has edges of 40, hence 40 * 40 * 40 = 64000.
        CX_CHECK_EQUAL(64000, box.volume(), 1e-9);
        CX_CHECK(box.alpha() == 90 && box.beta() == 90 && box.gamma() == 90);
        CX_CHECK(box.lx() == 40 && box.ly() == 40 && box.lz() == 40);

        box.set_lattice(10, 20, 30, 90, 90, 90);
        check_vector(box.a(), 10, 0, 0, __LINE__);
        check_vector(box.b(), 0, 20, 0, __LINE__);
        check_vector(box.c(), 0, 0, 30, __LINE__);
        CX_CHECK(box.is_rectangular() && !box.is_default_cube());

        // With gamma at 120 degrees, b is 10 * (cos 120, sin 120) = (-5, 8.66), since a lies along
        // x and b stays in the xy plane.
        box.set_lattice(10, 10, 10, 90, 90, 120);
        check_vector(box.b(), -5, 5 * std::sqrt(3.0), 0, __LINE__);
        // The extent along y is b's y component, 8.66, and not its length of 10.
        CX_CHECK_EQUAL(5 * std::sqrt(3.0), box.ly(), 1e-9);
        CX_CHECK_EQUAL(120, box.gamma(), 1e-9);
        // The product of the extents equals the volume even for a skewed cell, because a lies on x
        // and b in the xy plane: the triple product reduces to a.x * b.y * c.z, here 10 * 8.66 *
        // 10 = 866.
        CX_CHECK_EQUAL(box.volume(), box.lx() * box.ly() * box.lz(), 1e-9);
        CX_CHECK(!box.is_rectangular());

        // A triclinic cell: the angles and lengths come back, the volume is the triple product.
        box.set_lattice(7, 8, 9, 70, 80, 100);
        CX_CHECK_EQUAL(70, box.alpha(), 1e-9);
        CX_CHECK_EQUAL(80, box.beta(), 1e-9);
        CX_CHECK_EQUAL(100, box.gamma(), 1e-9);
        CX_CHECK_EQUAL(9, box.c_length(), 1e-9);
        CX_CHECK_EQUAL(box.volume(), box.lx() * box.ly() * box.lz(), 1e-9);
        // Changing the lengths must leave the angles alone, so alpha is checked again after a goes
        // from 7 to 14.
        box.set_lengths(14, 8, 9);
        CX_CHECK_EQUAL(14, box.a_length(), 1e-9);
        CX_CHECK_EQUAL(70, box.alpha(), 1e-9);
        box.scale_b(0.5);
        CX_CHECK_EQUAL(4, box.b_length(), 1e-9);

        // A c vector within 10 degrees of both a and b cannot exist when these are perpendicular:
        // the square of its z share would be 1 - 2 * cos²(10°), about -0.94, and the root of that
        // is NaN. The lattice is still set, so callers see the failure in c.
        box.set_lattice(10, 10, 10, 10, 10, 90); // no such cell
        CX_CHECK(std::isnan(box.c().z()));
        Box_impl flat;
        // A zero c vector spans no volume, which must break the invariant.
        flat.set_vectors(Vector_3D_impl(1, 0, 0), Vector_3D_impl(0, 1, 0), Vector_3D_impl(0, 0, 0));
        CX_CHECK(!flat.invariant());
    }

    void fitting()
    {
        struct Case {
            std::vector<std::array<double, 3>> atoms;
            bool keep_rectangular;
            double margin;
            std::array<double, 3> origin;
            std::array<double, 3> edges;
        };
        // For the single atom, a margin of 1.5 would give an edge of 3, yet 4 is expected, centred
        // on the atom: x runs from 1 - 2 = -1 to 3. In the fourth case x spans 0 to 10, and a
        // margin of 1 at both ends gives origin -1 and edge 12. The fifth differs in not keeping
        // the box rectangular, which makes all three edges equal to the longest, 12.
        const Case cases[] = {
            {{{1, 2, 3}}, true, 1.5, {-1, 0, 1}, {4, 4, 4}},
            {{}, true, 1, {-2, -2, -2}, {2, 2, 2}},
            {{}, true, 3, {-3, -3, -3}, {3, 3, 3}},
            {{{0, 0, 0}, {10, 4, 2}}, true, 1, {-1, -1, -2}, {12, 6, 4}},
            {{{0, 0, 0}, {10, 4, 2}}, false, 1, {-1, -1, -2}, {12, 12, 12}},
        };
        for (const Case& c : cases) {
            Own<Model> model(prototype<Model>().clone());
            for (auto [x, y, z] : c.atoms) {
                Atom* atom = new Atom_impl(Element("C"));
                atom->set_position_raw(x, y, z);
                model().add_atom(atom);
            }
            Box_impl box;
            box.fit_to_model(model(), c.keep_rectangular, c.margin);
            check_equal(c.origin[0], box.origin().x(), 1e-12, __FILE__, __LINE__);
            check_equal(c.origin[1], box.origin().y(), 1e-12, __FILE__, __LINE__);
            check_equal(c.origin[2], box.origin().z(), 1e-12, __FILE__, __LINE__);
            check_equal(c.edges[0], box.lx(), 1e-9, __FILE__, __LINE__);
            check_equal(c.edges[1], box.ly(), 1e-9, __FILE__, __LINE__);
            check_equal(c.edges[2], box.lz(), 1e-9, __FILE__, __LINE__);
            // Holds for the cubic case as well, since a cube has right angles too.
            CX_CHECK(box.is_rectangular());
        }
    }

    void boundary_conditions()
    {
        Own<Model> model(prototype<Model>().clone());
        Boundary_conditions& conditions = model().kit().boundary_conditions();
        CX_CHECK(conditions.type() == Text("Vacuum") && !conditions.is_box() && conditions.uses_kit_box());
        bool refused = false;
        try {
            // Type names are case-sensitive: "box" is refused, while "Box" is accepted below.
            conditions.set_type("box");
        } catch (const Flaw& flaw) {
            const Text expected = "box - no such type. (Boundary_conditions::set_type)";
            refused = true;
            // Compares just the leading characters, so the message may carry more text after the
            // expected part.
            for (int i = 0; i < expected.size(); ++i)
                refused &= flaw.message()[i] == expected[i];
        }
        // A refused name must leave the earlier type in force.
        CX_CHECK(refused && conditions.type() == Text("Vacuum"));
        conditions.set_type("Box");
        // Compares addresses: until told otherwise, the conditions refer to the kit's own box and
        // hold no copy of it.
        CX_CHECK(conditions.is_box() && &conditions.box() == &model().kit().box());

        model().kit().box().set_lattice(20, 20, 20, 90, 90, 90);
        // The copy is a snapshot: its edge stays 20 when the kit's box becomes 30, and 30 shows up
        // once the kit's box is used again.
        conditions.copy_box();
        CX_CHECK(!conditions.uses_kit_box() && conditions.box().a_length() == 20);
        model().kit().box().set_lattice(30, 30, 30, 90, 90, 90);
        CX_CHECK(conditions.box().a_length() == 20);
        conditions.use_kit_box();
        CX_CHECK(conditions.uses_kit_box() && conditions.box().a_length() == 30);
        Box_impl elsewhere;
        // Sharing keeps a reference to the caller's object. The local box would be destroyed
        // before the model, and set_box below replaces it while it still exists.
        conditions.share_box(&elsewhere);
        CX_CHECK(&conditions.box() == &elsewhere && conditions.is_box());
        conditions.set_box(new Box_impl);
        CX_CHECK(conditions.box().is_default_cube());
        // Switching the type leaves the chosen box in place.
        conditions.set_type("Vacuum");
        CX_CHECK(!conditions.is_box() && conditions.box().is_default_cube());
    }

    void wrapping()
    {
        // Halves round away from zero, which decides where a molecule exactly on a cell border
        // goes.
        CX_CHECK(nearest_integer(1.5) == 2 && nearest_integer(-1.5) == -2 && nearest_integer(1.4) == 1 &&
                 nearest_integer(0) == 0 && nearest_integer(-0.4) == 0);
        Own<Model> model(prototype<Model>().clone());
        // Two one-atom molecules at x = 14 and x = 15, and a two-atom one centred at (-6, 13, 0).
        const double xyz[4][3] = {{14, 0, 0}, {15, 0, 0}, {-7, 13, 0}, {-5, 13, 0}};
        for (auto& p : xyz) {
            Atom* atom = new Atom_impl(Element("C"));
            atom->set_position_raw(p[0], p[1], p[2]);
            model().add_atom(atom);
        }
        // The bond makes atoms 2 and 3 one molecule. Molecules have to be detected before
        // wrapping, which shifts whole molecules.
        model().add_bond(new Default_bond(model().atom(2), model().atom(3), Order(1)));
        model().detect_molecules();
        Boundary_conditions& conditions = model().kit().boundary_conditions();
        model().kit().box().set_lattice(10, 10, 10, 90, 90, 90);
        conditions.move_molecules_to_box(); // in vacuum: nothing moves
        CX_CHECK(model().atom(0).x() == 14);
        conditions.set_type("Box");
        conditions.move_molecules_to_box();
        // The shift is the edge times the nearest integer of centre / edge: 14 / 10 rounds to 1,
        // giving 4, while 15 / 10 rounds to 2, giving -5.
        CX_CHECK_EQUAL(4, model().atom(0).x(), 1e-12);
        CX_CHECK_EQUAL(-5, model().atom(1).x(), 1e-12);
        // The pair moves as one by its centre (-6, 13, 0): -0.6 rounds to -1 and adds 10 to both x
        // values, and 1.3 rounds to 1 and takes 10 from y. The bond keeps its length of 2.
        CX_CHECK_EQUAL(3, model().atom(2).x(), 1e-12);
        CX_CHECK_EQUAL(5, model().atom(3).x(), 1e-12);
        CX_CHECK_EQUAL(3, model().atom(3).y(), 1e-12);
    }
};

namespace
{
Box_test box_test;
}

} // namespace CX
