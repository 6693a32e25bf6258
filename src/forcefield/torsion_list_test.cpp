// Named torsions: the type registry, the entries walked by conformation, the three ways atoms
// are found (fine types, "Name" names, comments) with the duplicate and missing reports, and
// setting a dihedral by turning one side of a bond, refused inside a ring.
#include "forcefield/torsion_list.h"

#include "forcefield/fine_type.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "testing/degree.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace CX
{

namespace
{

// Butane-like chain c1-c2-c3-c4 with a fifth atom h4 on c4 and a sixth h1 on c1; the atoms'
// comments are their names.
struct Chain {
    Model_impl model;
    std::vector<Atom*> atoms;

    Chain()
    {
        const char* names[] = {"c1", "c2", "c3", "c4", "h4", "h1"};
        const double xyz[][3] = {{0, 1.5, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, 1.5, 0.3}, {2.5, 2, 0.5}, {-1, 2, 0}};
        for (int i = 0; i < 6; ++i) {
            Atom* atom = Default_builder().add_atom(model, Element(i < 4 ? "C" : "H"));
            atom->set_position_raw(xyz[i][0], xyz[i][1], xyz[i][2]);
            atom->set_comment(names[i]);
            atoms.push_back(atom);
        }
        for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 5}})
            Default_builder().add_bond(model, *atoms[a], *atoms[b], Order(1));
        model.detect_molecules();
    }

    double dihedral() const
    {
        return Dihedral_angle(atoms[0]->position(), atoms[1]->position(), atoms[2]->position(), atoms[3]->position())
            .value();
    }
};

// Registers a fine type once per process and gives it a name in the "Name" convention.
void fine_type(const char* type, const char* name)
{
    if (!Fine_type::exists(type)) {
        Fine_type::add(type);
        Fine_type::map(type, name, Fine_type::no_value, "Name");
    }
}

std::string told(const std::function<void()>& operation)
{
    Standard_output_capture capture;
    operation();
    return capture.text().c_str();
}

} // namespace

class Torsion_list_test : public Test
{
public:
    Torsion_list_test() : Test("correctness") {}

    void run() override
    {
        registry_and_walks();
        end_sub_test();
        setting_a_torsion();
        end_sub_test();
        finding_atoms();
        end_sub_test();
        applying_lists();
        end_sub_test();
    }

private:
    void registry_and_walks()
    {
        add_torsion_type("tl_twice", "a", "b", "c", "d");
        add_torsion_type("tl_twice", "e", "f", "g", "h");
        Text n1, n2, n3, n4;
        torsion_type("tl_twice", n1, n2, n3, n4);
        CX_CHECK(n1 == "e" && n2 == "f" && n3 == "g" && n4 == "h");
        torsion_type("tl_never_defined", n1, n2, n3, n4);
        CX_CHECK(n1.size() == 0 && n4.size() == 0);

        Torsion_list list;
        list.add("phi", 1.0, "1");
        list.add("psi", 2.0, "2");
        list.add("chi", 3.0, "1");
        list.add("omega", 4.0, "");
        CX_CHECK(list.conformation_count() == 3 && list.residue_id(3) == "-");
        // Conformation 0 is the entries of key "1", in list order.
        Text name;
        double value = 0;
        std::vector<std::string> walked;
        for (list.start(0); list.is_valid(); list.next()) {
            list.current(name, value);
            walked.push_back(std::string(name.c_str()) + "=" + std::to_string(int(value)));
        }
        CX_CHECK((walked == std::vector<std::string>{"phi=1", "chi=3"}));
        list.start(5);
        CX_CHECK(!list.is_valid());
        list.clear();
        CX_CHECK(list.size() == 0 && list.conformation_count() == 0);
    }

    void setting_a_torsion()
    {
        for (double target : {60.0, -120.0, 180.0}) {
            Chain chain;
            const Point_3D_impl c1(chain.atoms[0]->position());
            const Point_3D_impl h1(chain.atoms[5]->position());
            const double c3c4 = chain.atoms[2]->position().distance(chain.atoms[3]->position());
            set_torsion(*chain.atoms[0], *chain.atoms[1], *chain.atoms[2], *chain.atoms[3], target * degree);
            CX_CHECK(std::fabs(std::remainder(chain.dihedral() - target * degree, 2 * std::numbers::pi)) < 1e-9);
            // The c2 side stays put; the turned side keeps its bond lengths.
            CX_CHECK(chain.atoms[0]->position().distance(c1) == 0 && chain.atoms[5]->position().distance(h1) == 0);
            CX_CHECK_EQUAL(c3c4, chain.atoms[2]->position().distance(chain.atoms[3]->position()), 1e-12);
            // Setting the value it has moves nothing.
            const Point_3D_impl h4(chain.atoms[4]->position());
            set_torsion(*chain.atoms[0], *chain.atoms[1], *chain.atoms[2], *chain.atoms[3], chain.dihedral());
            CX_CHECK(chain.atoms[4]->position().distance(h4) == 0);
        }
        // A bond in a ring cannot be turned.
        Chain ring;
        Default_builder().add_bond(ring.model, *ring.atoms[3], *ring.atoms[0], Order(1));
        ring.model.detect_molecules();
        const double before = ring.dihedral();
        const std::string message =
            told([&] { set_torsion(*ring.atoms[0], *ring.atoms[1], *ring.atoms[2], *ring.atoms[3], 1.0); });
        CX_CHECK(message == "Error:  Can not rotate around the cyclic bond 'c2'-'c3'.\n");
        CX_CHECK(ring.dihedral() == before);
    }

    void finding_atoms()
    {
        add_torsion_type("tl_by_type", "tl_A", "tl_B", "tl_C", "tl_D");
        add_torsion_type("tl_by_name", "A", "B", "C", "D");
        add_torsion_type("tl_by_comment", "c1", "c2", "c3", "c4");
        add_torsion_type("tl_missing", "c1", "c2", "c3", "nowhere");
        const char* types[] = {"tl_A", "tl_B", "tl_C", "tl_D"};
        const char* names[] = {"A", "B", "C", "D"};
        struct Case {
            const char* type;
            bool typed;
            double target; // degrees; NaN: nothing may move
            const char* message;
        };
        const double stays = std::nan("");
        const Case cases[] = {
            {"tl_by_type", true, 75, ""},
            {"tl_by_name", true, -40, ""},
            {"tl_by_comment", false, 150, ""},
            {"tl_missing", false, stays, "Error:  Atom 'nowhere' was not found.\n"},
        };
        for (const Case& c : cases) {
            Chain chain;
            for (int i = 0; c.typed && i < 4; ++i) {
                fine_type(types[i], names[i]);
                chain.atoms[i]->kit().set_fine_type(types[i]);
            }
            const double before = chain.dihedral();
            const std::string message = told([&] { set_named_torsion(chain.model, c.type, c.target * degree); });
            CX_CHECK_MSG(Text(c.type) + ": " + message.c_str(), message == c.message);
            const double expected = std::isnan(c.target) ? before : c.target * degree;
            CX_CHECK_MSG(c.type, std::fabs(std::remainder(chain.dihedral() - expected, 2 * std::numbers::pi)) < 1e-9);
        }
        // Two candidates for the second atom: reported, and nothing moves.
        Chain chain;
        for (int i = 0; i < 4; ++i) {
            fine_type(types[i], names[i]);
            chain.atoms[i]->kit().set_fine_type(types[i]);
        }
        chain.atoms[5]->kit().set_fine_type("tl_B");
        const double before = chain.dihedral();
        CX_CHECK(told([&] { set_named_torsion(chain.model, "tl_by_type", 1.0); }) ==
                 "Error:  Atoms H h1 and C c2 have the same Fine type 'tl_B'.\n");
        CX_CHECK(chain.dihedral() == before);
    }

    void applying_lists()
    {
        add_torsion_type("tl_by_comment", "c1", "c2", "c3", "c4");
        // The chain as one residue with local ID "7".
        Chain chain;
        Residue* residue = Default_builder().add_residue(chain.model);
        residue->set_local_id("7");
        for (Atom* atom : chain.atoms)
            residue->add_atom(*atom);
        chain.model.molecule(0).collect_residues();

        Torsion_list list;
        list.add("tl_by_comment", 100 * degree, "7");
        list.add("tl_by_comment", 50 * degree, "");
        list.apply(chain.model);
        // The whole-model entry comes last and wins.
        CX_CHECK_EQUAL(50, chain.dihedral() / degree, 1e-9);

        list.clear();
        list.add("tl_by_comment", 10 * degree, "8");
        const std::string message = told([&] { list.apply(chain.model); });
        CX_CHECK(message == "Error:  Model does not have residue with local_ID '8'.\n"
                            "Error:  Atom 'c1' was not found.\n");
        CX_CHECK_EQUAL(50, chain.dihedral() / degree, 1e-9);

        // Conformation 0 on the chain's first residue: no joint precedes it, so "Joint" entries
        // do nothing there, while the named entry applies.
        list.clear();
        list.add("Joint", 30 * degree, "1");
        list.add("tl_by_comment", -70 * degree, "1");
        list.add("tl_by_comment", 20 * degree, "2");
        CX_CHECK(told([&] { list.apply_to_residue(chain.model.molecule(0), 0, 0); }).empty());
        CX_CHECK_EQUAL(-70, chain.dihedral() / degree, 1e-9);
    }
};

namespace
{
Torsion_list_test torsion_list_test;
}

} // namespace CX
