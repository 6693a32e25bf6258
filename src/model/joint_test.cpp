// Joint::attach from three starting orientations of the second joint (its bond along, against
// and across the first joint's bond), and the residue's joint bookkeeping.
#include "model/joint.h"

#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/residue.h"
#include "testing/test.h"

#include <optional>

namespace CX
{

class Joint_test : public Test
{
public:
    Joint_test() : Test("correctness") {}

    void run() override
    {
        attach_from_three_orientations();
        end_sub_test();
        attach_keeps_the_side_rigid();
        end_sub_test();
        residue_joints();
        end_sub_test();
    }

private:
    struct Point {
        double x, y, z;
    };

    static void place(Atom& atom, Point p)
    {
        atom.set_x(p.x);
        atom.set_y(p.y);
        atom.set_z(p.z);
    }

    void check_at(const Atom& atom, Point p, int line)
    {
        check_equal(p.x, atom.x(), 1e-6, __FILE__, line);
        check_equal(p.y, atom.y(), 1e-6, __FILE__, line);
        check_equal(p.z, atom.z(), 1e-6, __FILE__, line);
    }

    void attach_from_three_orientations()
    {
        struct Case {
            Point stub, terminal, directional;
        };
        // The second joint's bond (terminal to stub) along, against and across the first one's,
        // with its plane normal equal, opposite and perpendicular to the first one's.
        const Case cases[] = {
            {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
            {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
            {{1, 1, 0}, {1, 0, 0}, {1, 0, 1}},
        };
        for (const Case& c : cases) {
            Atom_impl h1(Element("H")), h2(Element("H"));
            Atom_impl c3(Element("C")), c4(Element("C")), c5(Element("C")), c6(Element("C"));
            auto* s1 = new Arbitrary_atom_group;
            s1->add(h1);
            s1->add(c3);
            s1->add(c5);
            auto* s2 = new Arbitrary_atom_group;
            s2->add(h2);
            s2->add(c4);
            s2->add(c6);
            place(h1, {1, 10, 0});
            place(c3, {0, 10, 0});
            place(c5, {0, 11, 0});
            place(h2, c.stub);
            place(c4, c.terminal);
            place(c6, c.directional);
            Joint j1(&h1.position(), &c3.position(), &c5.position(), &h1, &c3, &c5, s1);
            Joint j2(&h2.position(), &c4.position(), &c6.position(), &h2, &c4, &c6, s2);
            j1.attach(j2, 1.0);
            check_at(h1, {1, 10, 0}, __LINE__);
            check_at(c3, {0, 10, 0}, __LINE__);
            check_at(c5, {0, 11, 0}, __LINE__);
            check_at(h2, {0, 10, 0}, __LINE__);
            check_at(c4, {1, 10, 0}, __LINE__);
            check_at(c6, {1, 9, 0}, __LINE__);
        }
    }

    // Without a side group the atoms reached from the terminal atom move, rigidly, and the walk
    // leaves no visited mark behind. A stub atom whose bond is gone (a residue inserted into a
    // chain) stays where it is, and the side lands where it lands with the stub bonded.
    void attach_keeps_the_side_rigid()
    {
        for (bool stub_bonded : {true, false}) {
            Atom_impl a1(Element("C")), a2(Element("C")), a3(Element("C"));
            Atom_impl b1(Element("C")), b2(Element("C")), b3(Element("C")), b4(Element("O"));
            place(a1, {1, 0, 0});
            place(a2, {0, 0, 0});
            place(a3, {0, 1, 0});
            place(b1, {5, 5, 5});
            place(b2, {5, 6, 5});
            place(b3, {6, 6, 5});
            place(b4, {6, 6, 7});
            Default_bond b23(b2, b3, Order(1)), b34(b3, b4, Order(1));
            std::optional<Default_bond> b12;
            if (stub_bonded)
                b12.emplace(b1, b2, Order(1));
            const double before = b2.position().distance(b4.position());
            Joint j(a1, a2, a3);
            Joint k(b1, b2, b3);
            Arbitrary_atom_group side;
            k.for_each_side_atom(side);
            CX_CHECK(side.atom_count() == (stub_bonded ? 4 : 3) && &side.atom(0) == &b2);
            j.attach(k, 1.5);
            CX_CHECK_EQUAL(before, b2.position().distance(b4.position()), 1e-9);
            // The terminal atom 1.5 Å out along the bond towards the stub atom, its stub atom back 1 Å.
            check_at(b2, {1.5, 0, 0}, __LINE__);
            check_at(b1, stub_bonded ? Point{0.5, 0, 0} : Point{5, 5, 5}, __LINE__);
            check_at(b3, {1.5, -1, 0}, __LINE__);
            bool marked = false;
            for (const Atom* atom : {&b1, &b2, &b3, &b4})
                marked |= (atom->kit().flags() & Atom_kit::visited) != 0;
            CX_CHECK(!marked);
        }
    }

    void residue_joints()
    {
        Atom_impl a(Element("C")), b(Element("C")), c(Element("C"));
        Residue_impl residue;
        CX_CHECK(!residue.has_name() && !residue.has_alias() && !residue.has_short_alias() &&
                 !residue.has_comment_line() && residue.local_id() == Text("-"));
        residue.set_name("-");
        CX_CHECK(!residue.has_name());
        Joint joints[3] = {Joint(a, b, c), Joint(a, b, c), Joint(a, b, c)};
        const int expected_last[] = {0, 1, 1};
        for (int n = 0; n < 3; ++n) {
            residue.add_joint(joints[n]);
            CX_CHECK(joints[n].residue == &residue);
            CX_CHECK(&residue.first_joint() == &joints[0]);
            CX_CHECK(&residue.last_joint() == &joints[expected_last[n]]);
        }
        Residue_impl empty;
        bool refused = false;
        try {
            empty.last_joint();
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused);
    }
};

namespace
{
Joint_test joint_test;
}

} // namespace CX
