// Hydrogens completing drawn skeletons without fine types, by the valences of their elements:
// counts, bond lengths and angles at sp3, sp2 and sp centres, and their removal, which leaves
// the heavy atoms where they were.
#include "core/own.h"
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/test_support/test_files.h"
#include "testing/degree.h"
#include "testing/test.h"

#include <cmath>
#include <map>
#include <vector>

namespace CX
{

namespace
{

Own<Model> skeleton(const char* order, double length)
{
    Own<Model> model(prototype<Model>().clone());
    Default_builder builder;
    Atom* a = builder.add_atom(model(), Element("C"));
    Atom* b = builder.add_atom(model(), Element("C"));
    a->set_position_raw(0, 0, 0);
    b->set_position_raw(length, 0.1, -0.2);
    builder.add_bond(model(), *a, *b, Order(order));
    return model;
}

// The angle at the vertex, divided by degree so that it compares with the tabulated degrees.
double angle(const Atom& a, const Atom& vertex, const Atom& c)
{
    return Angle(a.position(), vertex.position(), c.position()).value() / degree;
}

} // namespace

// Each stage builds its own models, so none depends on what an earlier one left behind.
class Hydrogen_completion_test : public Test
{
public:
    Hydrogen_completion_test() : Test("correctness") {}

    void run() override
    {
        centres();
        end_sub_test();
        protein();
        end_sub_test();
        removal();
        end_sub_test();
    }

private:
    // Ethane (sp3), ethylene (sp2) and acetylene (sp): hydrogens per carbon, their bonds and
    // the angles H-C-C and H-C-H.
    void centres()
    {
        // The hydrogens field counts per carbon. H_C_H is never read for the triple bond, where a
        // lone hydrogen has no second one to form an angle with, hence its 0.
        struct Case {
            const char* order;
            double C_C;
            int hydrogens;
            double C_H, H_C_C, H_C_H;
        };
        const Case cases[] = {{"Single", 1.54, 3, 1.09, 109.47, 109.47},
                              {"Double", 1.34, 2, 1.09, 120, 120},
                              {"Triple", 1.20, 1, 1.09, 180, 0}};
        for (const Case& c : cases) {
            Own<Model> model = skeleton(c.order, c.C_C);
            // Without fine types the count comes from the free valence: a single bond leaves 4 - 1
            // = 3 on each carbon, so 6 are added in all.
            CX_CHECK_MSG(c.order, Atom_matching::add_hydrogens(model()) == 2 * c.hydrogens);
            for (int k = 0; k < 2; ++k) {
                Atom& carbon = model().atom(k);
                Atom& other = model().atom(1 - k);
                std::vector<Atom*> hydrogens;
                for (int i = 0; i < carbon.bound_count(); ++i)
                    if (carbon.bound(i).element() == 1)
                        hydrogens.push_back(&carbon.bound(i));
                CX_CHECK_MSG(c.order, int(hydrogens.size()) == c.hydrogens);
                for (std::size_t i = 0; i < hydrogens.size(); ++i) {
                    CX_CHECK_EQUAL(c.C_H, carbon.position().distance(hydrogens[i]->position()), 1e-6);
                    CX_CHECK_EQUAL(c.H_C_C, angle(*hydrogens[i], carbon, other), 0.5);
                    // Angles are measured against the first hydrogen only, so a lone hydrogen
                    // skips this check.
                    if (i > 0)
                        CX_CHECK_EQUAL(c.H_C_H, angle(*hydrogens[i], carbon, *hydrogens[0]), 0.5);
                }
            }
        }
    }

    // Crambin as deposited, without hydrogens: every hydrogen added stands at the X-H length of
    // its parent's element, and none lies within 1.5 Å of an atom it is not bonded to.
    void protein()
    {
        Own<Model> model(prototype<Model>().clone());
        CX_CHECK(file_test::open_file(model(), tests_folder() + "1crn.pdb").done);
        // Atoms from this index on are taken to be the added hydrogens, which needs new atoms to
        // be appended after the existing ones.
        const int heavy = model().atom_count();
        Atom_matching::match_pdb(model());
        CX_CHECK(model().atom_count() > heavy);
        // Keyed by atomic number; these values must stay in step with bond_length in the placement
        // code. A parent of another element leaves length at 0 and fails the comparison.
        const std::map<int, double> lengths = {{6, 1.09}, {7, 1.01}, {8, 0.96}, {16, 1.34}};
        // Stays at 99 if no hydrogen was added, which would pass the last check; the atom count
        // check above catches that case.
        double nearest = 99;
        Text where;
        for (int i = heavy; i < model().atom_count(); ++i) {
            const Atom& h = model().atom(i);
            CX_CHECK(h.element() == 1 && h.bound_count() == 1);
            const Atom& parent = h.bound(0);
            double length = 0;
            for (const auto& [element, value] : lengths)
                if (parent.element() == element)
                    length = value;
            CX_CHECK_EQUAL(length, h.position().distance(parent.position()), 1e-9);
            for (int j = 0; j < model().atom_count(); ++j) {
                const Atom& other = model().atom(j);
                // Hydrogens on the same parent are not skipped. The tightest such pair, on a
                // tetrahedral nitrogen, is 2 * 1.01 * sin(54.7°), about 1.65 Å apart, still above
                // the limit.
                if (&other == &h || &other == &parent)
                    continue;
                const double d = h.position().distance(other.position());
                if (d < nearest) {
                    nearest = d;
                    where = Text(h.kit().fine_type()) + " - " + other.kit().fine_type();
                }
            }
        }
        CX_CHECK_MSG("nearest contact " + Text(nearest) + " " + where, nearest > 1.5);
    }

    void removal()
    {
        Own<Model> model = skeleton("Single", 1.54);
        Atom_matching::add_hydrogens(model());
        CX_CHECK(Atom_matching::remove_hydrogens(model()) == 6);
        CX_CHECK(model().atom_count() == 2 && model().bond_count() == 1);
        // Exact comparison is intended: removal must not recompute the coordinates that skeleton
        // set.
        CX_CHECK(model().atom(0).x() == 0 && model().atom(1).x() == 1.54 && model().atom(1).z() == -0.2);
        // A model with no hydrogens left is valid input and reports zero removed.
        CX_CHECK(Atom_matching::remove_hydrogens(model()) == 0);
    }
};

Hydrogen_completion_test hydrogen_completion_test;

} // namespace CX
