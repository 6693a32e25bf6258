// Tests of the generic ("ad hoc") parameters: classes of atoms and the terms
// built from them.
#include "forcefield/force_field.h"

#include "model/atom_impl.h"
#include "model/bond.h"
#include "testing/test.h"

#include <cmath>
#include <deque>
#include <memory>
#include <numbers>
#include <vector>

namespace CX
{

namespace
{

// A few atoms and the bonds between them; the bonds go first when it is
// destroyed.
class Fragment
{
public:
    // The body runs before any member is destroyed, so the bonds go while their atoms still exist,
    // whatever order the members are declared in.
    ~Fragment() { bonds_.clear(); }

    Atom& add(const char* element) { return atoms_.emplace_back(Element(element)); }

    Bond& bond(Atom& a, Atom& b, int order)
    {
        return *bonds_.emplace_back(std::make_unique<Default_bond>(a, b, Order(order)));
    }

    // An atom of the element bonded to new atoms (hydrogen unless named) with the
    // given orders.
    Atom& centre(const char* element, std::initializer_list<int> orders, const char* neighbour = "H")
    {
        Atom& c = add(element);
        for (int order : orders)
            bond(c, add(neighbour), order);
        return c;
    }

private:
    // A deque leaves its elements in place when one is added at the end, so references from add
    // stay valid while a fragment grows; in a vector they could dangle after a reallocation.
    std::deque<Atom_impl> atoms_;
    // The bonds sit behind pointers, so the reference returned by bond survives growth of the
    // vector, which moves the pointers alone.
    std::vector<std::unique_ptr<Default_bond>> bonds_;
};

// The same numbers as in generic_parameters.cpp, whose own constants are local to that file; the
// two sets must agree.
constexpr int aromatic = 0, single = 1, double_bond = 2, triple = 3;

} // namespace

class Generic_parameters_test : public Test
{
public:
    Generic_parameters_test() : Test("correctness") {}

    void run() override
    {
        classes_by_bonds();
        end_sub_test();
        classes_by_neighbours();
        end_sub_test();
        values();
        end_sub_test();
        torsions();
        end_sub_test();
        impropers_and_pairs();
        end_sub_test();
    }

private:
    void classes_by_bonds()
    {
        struct Case {
            const char* element;
            std::initializer_list<int> orders;
            int generic_class;
        };
        // The neighbours are hydrogens, so the nitrogen rows depend on the nitrogen's own bonds.
        // On carbon, {aromatic, double_bond, single} shows that aromatic wins over double, and Cu,
        // which has no class of its own, shows the fallback 0.
        const Case cases[] = {
            {"H", {}, 1},
            {"B", {single, single, single, single}, 4},
            {"B", {single, single, single}, 5},
            {"C", {single, single, single, single}, 6},
            {"C", {single, single, single}, 0},
            {"C", {single, aromatic, single}, 7},
            {"C", {single, double_bond, single}, 8},
            {"C", {aromatic, double_bond, single}, 7},
            {"C", {double_bond, double_bond}, 9},
            {"C", {single, triple}, 9},
            {"C", {single, double_bond}, 0},
            {"C", {single}, 0},
            {"N", {single, single, single, single}, 10},
            {"N", {single, single, single}, 10},
            {"N", {single, aromatic, single}, 11},
            {"N", {double_bond, single, single}, 12},
            {"N", {single, single}, 10},
            {"N", {single, aromatic}, 11},
            {"N", {double_bond, single}, 12},
            {"N", {triple}, 13},
            {"O", {single, single}, 14},
            {"O", {single, double_bond}, 15},
            {"O", {double_bond}, 16},
            {"O", {single, single, single}, 16},
            {"O", {}, 0},
            {"F", {single}, 18},
            {"S", {single, single}, 22},
            {"Br", {}, 28},
            {"Na", {}, 34},
            {"Fe", {}, 36},
            {"Zn", {}, 37},
            {"Cu", {}, 0},
            {"X", {}, 38},
        };
        for (const Case& c : cases) {
            Fragment f;
            const Atom& atom = f.centre(c.element, c.orders);
            CX_CHECK_MSG(Text(c.element) + " with " + static_cast<int>(c.orders.size()) + " bonds",
                         Force_field::generic_class(atom) == c.generic_class);
        }
    }

    void classes_by_neighbours()
    {
        const struct {
            const char* neighbour;
            int generic_class;
        } hydrogens[] = {{"C", 1}, {"O", 2}, {"N", 2}, {"S", 2}, {"B", 3}, {"Cl", 1}};
        for (const auto& h : hydrogens) {
            Fragment f;
            Atom& atom = f.add("H");
            f.bond(atom, f.add(h.neighbour), single);
            // The oxygen added second would give class 2 if it counted; C and Cl still expect 1
            // and B expects 3, so the first neighbour alone decides.
            f.bond(atom, f.add("O"), single);
            CX_CHECK_MSG(h.neighbour, Force_field::generic_class(atom) == h.generic_class);
        }
        // Nitrogen with three single bonds next to a carbonyl carbon, as in an
        // amide.
        Fragment f;
        Atom& N = f.centre("N", {single, single}, "H");
        Atom& C = f.centre("C", {double_bond}, "O");
        // Until this bond exists N has two single bonds and class 10. It then has three, and the
        // double bond on its new neighbour makes it 11.
        f.bond(N, C, single);
        CX_CHECK(Force_field::generic_class(N) == 11);
    }

    void values()
    {
        CX_CHECK(Force_field::generic_radius(0) == 0 && Force_field::generic_angle(0) == 90.0001234);
        CX_CHECK(Force_field::generic_radius(6) == 0.77 && Force_field::generic_angle(6) == 109.471);
        CX_CHECK(Force_field::generic_radius(38) == 0 && Force_field::generic_angle(38) == 90.0001234);
        double R = 0, epsilon = 0;
        Force_field::generic_Van_der_Waals(14, R, epsilon);
        CX_CHECK(R == 1.7023 && epsilon == 0.0957);
        // One below the table, one just past its last row, 38, and one far beyond: they must fall
        // back to row 0, with R 2.0 and epsilon 0.1.
        for (int outside : {-1, 39, 1000}) {
            Force_field::generic_Van_der_Waals(outside, R, epsilon);
            CX_CHECK(R == 2.0 && epsilon == 0.1);
            CX_CHECK(Force_field::generic_radius(outside) == 0 && Force_field::generic_angle(outside) == 90.0001234);
        }
    }

    void torsions()
    {
        // P_orders and Q_orders list the bonds to added hydrogens, without the central bond, whose
        // order has a field of its own. In the first row each carbon thus has 3 + 1 bonds, and the
        // divider is 3 · 3 = 9.
        struct Case {
            const char* P;
            std::initializer_list<int> P_orders;
            const char* Q;
            std::initializer_list<int> Q_orders;
            int order;
            bool found;
            int divider;
            double V, phase;
            int periodicity;
        };
        const double pi = std::numbers::pi;
        // The fifth row reaches V = 10 through the neighbour rule: N has three single bonds and
        // its carbon a double one, so N is 11 and trigonal. In the sixth, an oxygen of class 14
        // beside a carbon of class 8 gives V = 1 and divider 1 · 2 = 2. The last two fail:
        // tetrahedral beside trigonal, and a triple bond.
        const Case cases[] = {
            {"C", {single, single, single}, "C", {single, single, single}, single, true, 9, 1.4, 0, 3},
            {"O", {single}, "O", {single}, single, true, 1, 1.4, 0, 2},
            {"C", {single, single}, "C", {single, single}, double_bond, true, 4, 12, pi, 2},
            {"C", {single, aromatic}, "C", {single, aromatic}, aromatic, true, 4, 12, pi, 2},
            {"C", {single, double_bond}, "N", {single, single}, single, true, 4, 10, pi, 2},
            {"O", {single}, "C", {single, double_bond}, single, true, 2, 1, pi, 2},
            {"C", {single, single, single}, "C", {single, double_bond}, single, false, 1, 0, pi, 2},
            {"C", {single}, "C", {single}, triple, false, 1, 0, pi, 2},
        };
        for (const Case& c : cases) {
            Fragment f;
            Bond& bond = f.bond(f.centre(c.P, c.P_orders), f.centre(c.Q, c.Q_orders), c.order);
            // No row expects -1, so the rows that expect failure also show that generic_torsion
            // writes its outputs before it returns false.
            int divider = -1, periodicity = -1;
            double V = -1, phase = -1;
            const bool found = Force_field::generic_torsion(bond, divider, V, phase, periodicity);
            CX_CHECK_MSG(Text(c.P) + "-" + c.Q, found == c.found && divider == c.divider && V == c.V &&
                                                    phase == c.phase && periodicity == c.periodicity);
        }
    }

    void impropers_and_pairs()
    {
        Fragment f;
        const Atom& carbonyl = f.centre("C", {single, double_bond, single});
        const Atom& methane = f.centre("C", {single, single, single, single});
        double V = -1, periodicity = -1;
        CX_CHECK(Force_field::generic_improper(carbonyl, V, periodicity) && V == 20 && periodicity == 2);
        // Set back to -1 so that the next check can tell that a refused centre leaves both values
        // untouched.
        V = periodicity = -1;
        CX_CHECK(!Force_field::generic_improper(methane, V, periodicity) && V == -1 && periodicity == -1);
        // Classes 6 and 1: minimum at 1.908 + 1.487 Å with depth √(0.1094 ·
        // 0.0157).
        double A = 0, B = 0;
        Force_field::generic_Van_der_Waals_pair(methane, methane.bound(0), A, B);
        CX_CHECK_EQUAL(std::pow(2 * A / B, 1.0 / 6.0), 1.908 + 1.487, 1e-12);
        // At r^6 = 2A / B the energy A / r^12 − B / r^6 becomes B² / 4A − B² / 2A = −B² / 4A, so
        // B² / 4A is the depth.
        CX_CHECK_EQUAL(B * B / (4 * A), std::sqrt(0.1094 * 0.0157), 1e-15);
    }
};

namespace
{
Generic_parameters_test generic_parameters_test;
} // namespace

} // namespace CX
