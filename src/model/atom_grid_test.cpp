// The cell list: every atom within the search radius is among the candidates, wherever the
// point lies, and candidate searches stay clipped to the grid.
#include "model/atom_grid.h"

#include <set>
#include <vector>

#include "core/mersenne_twister.h"
#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/model.h"
#include "testing/test.h"

namespace CX
{

class Atom_grid_test : public Test
{
public:
    Atom_grid_test() : Test("correctness") {}

    void run() override
    {
        candidates_hold_every_near_atom();
        end_sub_test();
        small_and_flat_models();
        end_sub_test();
        pruned_candidates();
        end_sub_test();
    }

private:
    static void add_atom(Model& model, double x, double y, double z)
    {
        Atom* atom = new Atom_impl(Element("C"));
        atom->set_position_raw(x, y, z);
        model.add_atom(atom);
    }

    // Every atom of the model within r of p is a candidate; returns how many candidates there are.
    int check_near(const Atom_grid& grid, Model& model, const Point_3D& p, double r)
    {
        Atom_grid::Near near(grid, p, r);
        std::set<const Atom*> found;
        for (int i = 0; i < near.atom_count(); ++i)
            found.insert(&near.atom(i));
        CX_CHECK(int(found.size()) == near.atom_count());
        for (int i = 0; i < model.atom_count(); ++i)
            if (found.count(&model.atom(i)) == 0)
                CX_CHECK(model.atom(i).position().distance(p) > r);
        return near.atom_count();
    }

    void candidates_hold_every_near_atom()
    {
        Own<Model> model(prototype<Model>().clone());
        Mersenne_twister random;
        random.seed(2026);
        auto uniform = [&](double size) { return random.next() / 4294967295.0 * size; };
        for (int i = 0; i < 400; ++i)
            add_atom(model(), uniform(20), uniform(15), uniform(10));
        // An atom exactly at the radius from the centre of the searches below.
        add_atom(model(), 10 + 2.5, 7, 5);
        Atom_grid grid(model(), 2.5);
        check_near(grid, model(), Point_3D_impl(10, 7, 5), 2.5);
        for (int i = 0; i < 50; ++i)
            check_near(grid, model(), model().atom(i).position(), 2.5);
        check_near(grid, model(), Point_3D_impl(-3, 7, 5), 2.5);                    // outside the box
        CX_CHECK(check_near(grid, model(), Point_3D_impl(1e9, -1e9, 5), 2.5) == 0); // far outside

        // Atoms moved after the grid was built stay in their old cells.
        Atom& moved = model().atom(0);
        const Point_3D_impl old_place(moved.position());
        moved.set_position_raw(-50, -50, -50);
        Atom_grid::Near near(grid, old_place, 0.1);
        bool still_there = false;
        for (int i = 0; i < near.atom_count(); ++i)
            still_there |= &near.atom(i) == &moved;
        CX_CHECK(still_there);
    }

    void small_and_flat_models()
    {
        Own<Model> single(prototype<Model>().clone());
        add_atom(single(), 1, 2, 3);
        Atom_grid one(single(), 2.5);
        Atom_grid::Near near(one, single().atom(0).position(), 2.5);
        CX_CHECK(near.atom_count() == 1);

        Own<Model> flat(prototype<Model>().clone());
        for (int i = 0; i < 10; ++i)
            add_atom(flat(), 1.4 * i, 0, 0);
        Atom_grid line(flat(), 2.7);
        for (int i = 0; i < 10; ++i)
            check_near(line, flat(), flat().atom(i).position(), 2.5);

        // Cells far smaller than the minimum box side still file every atom.
        Atom_grid fine(flat(), 0.5);
        for (int i = 0; i < 10; ++i)
            check_near(fine, flat(), flat().atom(i).position(), 1.5);

        // Atoms far apart do not make a grid of billions of cells.
        Own<Model> sparse(prototype<Model>().clone());
        add_atom(sparse(), 0, 0, 0);
        add_atom(sparse(), 1e4, 1e4, 1e4);
        add_atom(sparse(), 1e4 + 2, 1e4, 1e4);
        add_atom(sparse(), 1e12, 0, 0);
        Atom_grid wide(sparse(), 2.7);
        CX_CHECK(check_near(wide, sparse(), sparse().atom(1).position(), 2.5) >= 2);

        Own<Model> empty(prototype<Model>().clone());
        Atom_grid nothing(empty(), 2.5);
        CX_CHECK(check_near(nothing, empty(), Point_3D_impl(0, 0, 0), 2.5) == 0);
    }

    // The pruned search keeps Near's order, drops only atoms beyond the limit, and keeps every
    // atom within it, also atoms filed in the edge cells and searches from outside the box.
    void pruned_candidates()
    {
        Own<Model> model(prototype<Model>().clone());
        Mersenne_twister random;
        random.seed(7);
        auto uniform = [&](double size) { return random.next() / 4294967295.0 * size; };
        for (int i = 0; i < 300; ++i)
            add_atom(model(), uniform(16), uniform(12), uniform(9));
        Atom_grid grid(model(), 2.7);
        std::vector<Atom*> pruned;
        int total = 0;
        int kept = 0;
        for (int i = 0; i < 60; ++i) {
            const Point_3D_impl p(uniform(22) - 3, uniform(18) - 3, uniform(15) - 3);
            const double limit = 0.5 + uniform(2.5);
            Atom_grid::Near near(grid, p, 2.5);
            grid.near_within(p, 2.5, limit, pruned);
            int k = 0;
            for (int j = 0; j < near.atom_count(); ++j) {
                const Atom& atom = near.atom(j);
                const bool in_pruned = k < int(pruned.size()) && pruned[k] == &atom;
                k += in_pruned ? 1 : 0;
                if (atom.position().distance(p) <= limit)
                    CX_CHECK_MSG("every atom within the limit stays", in_pruned);
            }
            CX_CHECK_MSG("a subsequence of Near, in its order", k == int(pruned.size()));
            total += near.atom_count();
            kept += k;
        }
        CX_CHECK_MSG("pruning leaves atoms out", kept < total);
        grid.near_within(Point_3D_impl(1e9, 0, 0), 2.5, 1, pruned);
        CX_CHECK_MSG("the list is emptied first", pruned.empty());
    }
};

namespace
{
Atom_grid_test atom_grid_test;
}

} // namespace CX
