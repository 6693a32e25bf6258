// Hydrogens completing drawn skeletons without fine types, by the valences of their elements:
// counts, bond lengths and angles at sp3, sp2 and sp centres, and their removal, which leaves
// the heavy atoms where they were.
#include "core/own.h"
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "model/atom.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/measure.h"
#include "model/model.h"
#include "testing/test.h"

#include <cmath>
#include <vector>

namespace CX
{

namespace
{

constexpr double degree = 0.017453292519943295;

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

double angle(const Atom& a, const Atom& vertex, const Atom& c)
{
    return Angle(a.position(), vertex.position(), c.position()).value() / degree;
}

} // namespace

class Hydrogen_completion_test : public Test
{
public:
    Hydrogen_completion_test() : Test("correctness") {}

    void run() override
    {
        centres();
        end_sub_test();
        removal();
        end_sub_test();
    }

private:
    // Ethane (sp3), ethylene (sp2) and acetylene (sp): hydrogens per carbon, their bonds and
    // the angles H-C-C and H-C-H.
    void centres()
    {
        struct Case {
            const char* order;
            double C_C;
            int hydrogens;
            double C_H, H_C_C, H_C_H;
        };
        // The trigonal pair stands 1.0 Å off, as the placement rule has it.
        const Case cases[] = {{"Single", 1.54, 3, 1.08, 109.5, 109.5},
                              {"Double", 1.34, 2, 1.0, 120, 120},
                              {"Triple", 1.20, 1, 1.08, 180, 0}};
        for (const Case& c : cases) {
            Own<Model> model = skeleton(c.order, c.C_C);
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
                    if (i > 0)
                        CX_CHECK_EQUAL(c.H_C_H, angle(*hydrogens[i], carbon, *hydrogens[0]), 0.5);
                }
            }
        }
    }

    void removal()
    {
        Own<Model> model = skeleton("Single", 1.54);
        Atom_matching::add_hydrogens(model());
        CX_CHECK(Atom_matching::remove_hydrogens(model()) == 6);
        CX_CHECK(model().atom_count() == 2 && model().bond_count() == 1);
        CX_CHECK(model().atom(0).x() == 0 && model().atom(1).x() == 1.54 && model().atom(1).z() == -0.2);
        CX_CHECK(Atom_matching::remove_hydrogens(model()) == 0);
    }
};

Hydrogen_completion_test hydrogen_completion_test;

} // namespace CX
