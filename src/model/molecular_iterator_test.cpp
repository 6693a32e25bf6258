// The visiting orders of the depth-first and breadth-first walks on a branched chain and on a
// ring, and the branch on one side of a bond.
#include "model/molecular_iterator.h"

#include <memory>
#include <vector>

#include "model/atom_groups.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/molecule.h"
#include "testing/test.h"

namespace CX
{

class Molecular_iterator_test : public Test
{
public:
    Molecular_iterator_test() : Test("correctness") {}

    void run() override
    {
        branched_chain();
        end_sub_test();
        ring();
        end_sub_test();
        branches();
        end_sub_test();
    }

private:
    // n carbon atoms (charges 1 to n) and bonds between the 1-based atom numbers given.
    struct Graph {
        Graph(int n, std::initializer_list<std::pair<int, int>> pairs)
        {
            for (int i = 0; i < n; ++i) {
                atoms.push_back(std::make_unique<Atom_impl>(Element("C")));
                atoms.back()->set_charge(i + 1);
            }
            for (auto [a, b] : pairs)
                bonds.push_back(std::make_unique<Default_bond>(atom(a), atom(b), Order(1)));
        }
        ~Graph() { bonds.clear(); }
        Atom& atom(int number) { return *atoms.at(number - 1); }
        void clear_marks()
        {
            for (auto& a : atoms)
                a->kit().set_flags(a->kit().flags() & ~Atom_kit::visited);
        }

        std::vector<std::unique_ptr<Atom_impl>> atoms;
        std::vector<std::unique_ptr<Default_bond>> bonds;
    };

    // Follows the walk step by step; the order is given as 1-based atom numbers.
    template <class Iterator>
    void check_walk(Graph& graph, int start, std::vector<int> order, const Text& name)
    {
        graph.clear_marks();
        Iterator it(graph.atom(start));
        for (int number : order) {
            CX_CHECK_MSG(name + Text(": a") + Text(number), it.is_valid() && &it.current() == &graph.atom(number));
            if (!it.is_valid())
                return;
            it.next();
        }
        CX_CHECK_MSG(name + Text(": end"), !it.is_valid());
    }

    void branched_chain()
    {
        Graph g(6, {{1, 2}, {2, 3}, {2, 4}, {4, 5}, {4, 6}});
        check_walk<Molecular_depth_iterator>(g, 1, {1, 2, 4, 6, 5, 3}, "depth from a1");
        check_walk<Molecular_depth_iterator>(g, 4, {4, 6, 5, 2, 3, 1}, "depth from a4");
        check_walk<Molecular_width_iterator>(g, 1, {1, 2, 3, 4, 5, 6}, "breadth from a1");
        check_walk<Molecular_width_iterator>(g, 4, {4, 2, 5, 6, 1, 3}, "breadth from a4");
    }

    void ring()
    {
        Graph g(5, {{1, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}});
        check_walk<Molecular_depth_iterator>(g, 1, {1, 3, 5, 4, 2}, "depth on the ring");
        check_walk<Molecular_width_iterator>(g, 1, {1, 2, 3, 4, 5}, "breadth on the ring");
    }

    void branches()
    {
        // A five-membered ring a1..a5 with a tail a6 on a1.
        Graph g(6, {{1, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}, {1, 6}});
        Molecule_impl molecule;
        for (auto& atom : g.atoms)
            molecule.add_atom(*atom);
        g.clear_marks();
        struct Case {
            int a, b;
            int size;
            bool cyclic;
        };
        const Case cases[] = {
            {1, 2, 6, true},  // a ring bond: the whole molecule
            {1, 6, 5, false}, // a chain bond, seen from the ring side
            {6, 1, 1, false}, // the tail atom alone
        };
        for (const Case& c : cases) {
            Branch branch(g.atom(c.a), g.atom(c.b));
            const Text name = Text("branch a") + Text(c.a) + Text("-a") + Text(c.b);
            CX_CHECK_MSG(name, branch.atom_count() == c.size && branch.is_cyclic == c.cyclic);
            CX_CHECK_MSG(name, &branch.atom(0) == &g.atom(c.a));
            bool marked = false;
            for (auto& atom : g.atoms)
                marked |= (atom->kit().flags() & Atom_kit::visited) != 0;
            CX_CHECK_MSG(name + Text(": no mark left"), !marked);
        }
        for (auto& atom : g.atoms)
            molecule.remove_atom(*atom);
    }
};

namespace
{
Molecular_iterator_test molecular_iterator_test;
}

} // namespace CX
