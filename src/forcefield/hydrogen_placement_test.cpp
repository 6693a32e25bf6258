// Hydrogen completion of untyped skeletons by the valence rule: how many hydrogens sp3, sp2, sp
// and aromatic centres get, at the X-H lengths of their elements and the angles of their shapes;
// the template water on a bare oxygen; a partner with no partner to turn the group by; atoms
// that carry some of their hydrogens; atoms that get none; and removal, which leaves the heavy
// atoms where they were.
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/model.h"
#include "testing/degree.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

namespace
{

struct Place {
    const char* symbol;
    double x, y, z;
};

struct Link {
    int a, b;
    const char* order;
};

struct Case {
    const char* name;
    std::vector<Place> atoms;
    std::vector<Link> bonds;
    // The centre checked, the hydrogens it gets, their bond length and their angle (degrees) to
    // the centre's first neighbour.
    int centre;
    int hydrogens;
    double length;
    double angle;
};

double angle_at(const Atom& a, const Atom& centre, const Atom& b)
{
    const double ux = a.x() - centre.x(), uy = a.y() - centre.y(), uz = a.z() - centre.z();
    const double vx = b.x() - centre.x(), vy = b.y() - centre.y(), vz = b.z() - centre.z();
    const double cosine = (ux * vx + uy * vy + uz * vz) / (std::hypot(ux, uy, uz) * std::hypot(vx, vy, vz));
    return std::acos(std::clamp(cosine, -1.0, 1.0)) / degree;
}

std::unique_ptr<Model> skeleton(const Case& c)
{
    std::unique_ptr<Model> model(prototype<Model>().clone());
    Default_builder builder;
    for (const Place& p : c.atoms)
        builder.add_atom(*model, Element(p.symbol))->set_position_raw(p.x, p.y, p.z);
    for (const Link& link : c.bonds)
        builder.add_bond(*model, model->atom(link.a), model->atom(link.b), Order(link.order));
    return model;
}

// Two neighbours 1.397 Å away at 120° in the xy plane, as in benzene.
const double ring_x = -1.397 * 0.5, ring_y = 1.397 * std::sqrt(0.75);

} // namespace

class Hydrogen_placement_test : public Test
{
public:
    Hydrogen_placement_test() : Test("correctness") {}

    void run() override
    {
        placements();
        end_sub_test();
        none_added();
        end_sub_test();
        removal_keeps_the_skeleton();
        end_sub_test();
    }

private:
    void placements()
    {
        const Case cases[] = {
            {"methyl", {{"C", 0, 0, 0}, {"C", 1.52, 0.1, 0.2}}, {{0, 1, "Single"}}, 0, 3, 1.09, 109.47},
            {"ethylene CH2",
             {{"C", 0, 0, 0}, {"C", 1.33, 0, 0}, {"C", 2.0, 1.1, 0}},
             {{0, 1, "Double"}, {1, 2, "Single"}},
             0,
             2,
             1.09,
             120},
            {"acetylene CH", {{"C", 0, 0, 0}, {"C", 1.2, 0, 0.1}}, {{0, 1, "Triple"}}, 0, 1, 1.09, 180},
            {"aromatic CH",
             {{"C", 0, 0, 0}, {"C", ring_x, ring_y, 0}, {"C", ring_x, -ring_y, 0}},
             {{0, 1, "Aromatic"}, {0, 2, "Aromatic"}},
             0,
             1,
             1.09,
             120},
            {"hydroxyl", {{"O", 0, 0, 0}, {"C", 1.43, 0.2, -0.1}}, {{0, 1, "Single"}}, 0, 1, 0.96, 108.5},
            {"amine", {{"N", 0, 0, 0}, {"C", 1.47, 0.3, 0.2}}, {{0, 1, "Single"}}, 0, 2, 1.01, 109.47},
            {"thiol", {{"S", 0.5, 0.5, 0.5}, {"C", 2.3, 0.5, 0.5}}, {{0, 1, "Single"}}, 0, 1, 1.34, 96},
            // A partner that has no partner of its own to turn the group by.
            {"methyl along x", {{"C", 1.001, 0, 0}, {"C", 2.521, 0, 0}}, {{0, 1, "Single"}}, 0, 3, 1.09, 109.47},
            {"hydroxyl along x", {{"O", 1.001, 0, 0}, {"C", 2.431, 0, 0}}, {{0, 1, "Single"}}, 0, 1, 0.96, 108.5},
            // An atom that carries some of its hydrogens gets the others.
            {"partial methyl",
             {{"C", 0, 0, 0}, {"C", 1.52, 0, 0}, {"H", -0.363, 1.028, 0}},
             {{0, 1, "Single"}, {0, 2, "Single"}},
             0,
             2,
             1.09,
             109.47},
        };
        for (const Case& c : cases) {
            std::unique_ptr<Model> model = skeleton(c);
            const int heavy = model->atom_count();
            Atom_matching::add_hydrogens(*model);
            Atom& centre = model->atom(c.centre);
            int found = 0;
            for (int i = heavy; i < model->atom_count(); ++i) {
                Atom& h = model->atom(i);
                if (h.bound_count() != 1 || &h.bound(0) != &centre)
                    continue;
                ++found;
                const Text where = Text(c.name) + " H" + Text(found);
                CX_CHECK_MSG(where, std::abs(h.position().distance(centre.position()) - c.length) < 1e-6);
                const double angle = angle_at(h, centre, centre.bound(0));
                CX_CHECK_MSG(where + " " + Text(angle), std::abs(angle - c.angle) < 0.05);
            }
            CX_CHECK_MSG(Text(c.name) + " " + Text(found), found == c.hydrogens);
        }

        // The CH2 hydrogens of ethylene lie in the plane of the carbons.
        std::unique_ptr<Model> ethylene = skeleton(cases[1]);
        Atom_matching::add_hydrogens(*ethylene);
        for (int i = 0; i < ethylene->atom(0).bound_count(); ++i)
            CX_CHECK_EQUAL(ethylene->atom(0).bound(i).z(), 0.0, 1e-9);

        // A bare oxygen gets the template water's hydrogens, with its O-H lengths and angle.
        std::unique_ptr<Model> water = skeleton({"bare O", {{"O", 3, -2, 1}}, {}, 0, 0, 0, 0});
        CX_CHECK(Atom_matching::add_hydrogens(*water) == 2 && water->atom_count() == 3 && water->bond_count() == 2);
        if (water->atom_count() == 3) {
            CX_CHECK_EQUAL(water->atom(1).position().distance(water->atom(0).position()), 0.9572, 2e-3);
            CX_CHECK_EQUAL(angle_at(water->atom(1), water->atom(0), water->atom(2)), 104.5, 0.1);
            CX_CHECK(water->atom(0).x() == 3 && water->atom(0).y() == -2 && water->atom(0).z() == 1);
        }
    }

    void none_added()
    {
        const Case cases[] = {
            {"bare carbon", {{"C", 0, 0, 0}}, {}, 0, 0, 0, 0},
            {"bare nitrogen", {{"N", 0, 0, 0}}, {}, 0, 0, 0, 0},
            {"chlorine", {{"Cl", 0, 0, 0}, {"C", 1.77, 0, 0}}, {{0, 1, "Single"}}, 0, 0, 0, 0},
            {"carbonyl oxygen", {{"O", 0, 0, 0}, {"C", 1.21, 0, 0}}, {{0, 1, "Double"}}, 0, 0, 0, 0},
        };
        for (const Case& c : cases) {
            std::unique_ptr<Model> model = skeleton(c);
            const int before = model->atom(c.centre).bound_count();
            Atom_matching::add_hydrogens(*model);
            CX_CHECK_MSG(c.name, model->atom(c.centre).bound_count() == before);
        }
    }

    void removal_keeps_the_skeleton()
    {
        std::unique_ptr<Model> model = skeleton({"ethanol",
                                                 {{"C", 0, 0, 0}, {"C", 1.52, 0, 0}, {"O", 2.0, 1.35, 0}},
                                                 {{0, 1, "Single"}, {1, 2, "Single"}},
                                                 0,
                                                 0,
                                                 0,
                                                 0});
        CX_CHECK(Atom_matching::add_hydrogens(*model) == 6 && model->atom_count() == 9);
        CX_CHECK(Atom_matching::remove_hydrogens(*model) == 6);
        CX_CHECK(model->atom_count() == 3 && model->bond_count() == 2);
        CX_CHECK(model->atom(1).x() == 1.52 && model->atom(2).y() == 1.35);
        CX_CHECK(Atom_matching::remove_hydrogens(*model) == 0 && model->atom_count() == 3);
    }
};

Hydrogen_placement_test hydrogen_placement_test;

} // namespace CX
