// Drawn molecules completed with hydrogens are typed by their elements and bonds in both
// installed force fields.
#include "forcefield/atom_matching.h"
#include "forcefield/bonded_typing.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

namespace
{

struct Link {
    int a, b;
    const char* order;
};

struct Molecule_case {
    const char* name;
    // The atoms drawn, heavy atoms and maybe hydrogens.
    std::vector<const char*> heavy;
    std::vector<Link> bonds;
    // The class of every atom after the hydrogens are added: the heavy atoms, then each one's
    // hydrogens in turn; under OPLS-AA, which has no H1, HC stands for it.
    const char* classes;
    const char* opls_classes = nullptr;
};

// The heavy atoms on a zigzag (a ring when the last bond closes one), far enough apart for any
// hydrogens to be placed.
std::unique_ptr<Model> skeleton(const Molecule_case& c, const char* force_field)
{
    std::unique_ptr<Model> model(new Model_impl);
    model->kit().set_force_field(force_field);
    Default_builder builder;
    const int n = int(c.heavy.size());
    for (int i = 0; i < n; ++i) {
        const double turn = 2 * 3.14159265358979323846 * i / n;
        builder.add_atom(*model, Element(c.heavy[i]))
            ->set_position_raw(1.4 * std::cos(turn) + 0.1 * i, 1.4 * std::sin(turn), 0.05 * i);
    }
    for (const Link& link : c.bonds)
        builder.add_bond(*model, model->atom(link.a), model->atom(link.b), Order(link.order));
    return model;
}

Text classes_of(Model& model)
{
    Text out;
    for (int i = 0; i < model.atom_count(); ++i)
        out += Text(i > 0 ? " " : "") + model.atom(i).kit().mm_type();
    return out;
}

const Molecule_case molecules[] = {
    {"ethanol",
     {"C", "C", "O"},
     {{0, 1, "Single"}, {1, 2, "Single"}},
     "CT CT OH HC HC HC H1 H1 HO",
     "CT CT OH HC HC HC HC HC HO"},
    {"acetamide",
     {"C", "C", "O", "N"},
     {{0, 1, "Single"}, {1, 2, "Double"}, {1, 3, "Single"}},
     "CT C O N HC HC HC H H"},
    {"methylamine", {"C", "N"}, {{0, 1, "Single"}}, "CT N3 H1 H1 H1 H H", "CT N3 HC HC HC H H"},
    {"methanethiol", {"C", "S"}, {{0, 1, "Single"}}, "CT SH HC HC HC HS"},
    {"dimethyl ether",
     {"C", "O", "C"},
     {{0, 1, "Single"}, {1, 2, "Single"}},
     "CT OS CT H1 H1 H1 H1 H1 H1",
     "CT OS CT HC HC HC HC HC HC"},
    {"ethylene", {"C", "C"}, {{0, 1, "Double"}}, "CM CM HA HA HA HA"},
    {"formaldehyde", {"C", "O"}, {{0, 1, "Double"}}, "C O HA HA"},
    {"benzene",
     {"C", "C", "C", "C", "C", "C"},
     {{0, 1, "Aromatic"},
      {1, 2, "Aromatic"},
      {2, 3, "Aromatic"},
      {3, 4, "Aromatic"},
      {4, 5, "Aromatic"},
      {5, 0, "Aromatic"}},
     "CA CA CA CA CA CA HA HA HA HA HA HA"},
    {"water", {"O", "H", "H"}, {{0, 1, "Single"}, {0, 2, "Single"}}, "OW HW HW"},
};

} // namespace

class Bonded_typing_test : public Test
{
public:
    Bonded_typing_test() : Test("correctness") {}

    void run() override
    {
        const Recording_user quiet;
        drawn_molecules_typed();
        end_sub_test();
    }

private:
    void drawn_molecules_typed()
    {
        for (const char* force_field : {"AMBER94", "OPLS"})
            for (const Molecule_case& c : molecules) {
                std::unique_ptr<Model> model = skeleton(c, force_field);
                Atom_matching::add_hydrogens(*model);
                const Text expected = Text(force_field) == "OPLS" && c.opls_classes ? c.opls_classes : c.classes;
                CX_CHECK_MSG(Text(force_field) + " " + c.name + ": " + classes_of(*model),
                             classes_of(*model) == expected);
                bool weighed = true;
                for (int i = 0; i < model->atom_count(); ++i)
                    weighed = weighed && std::abs(model->atom(i).own_mass() - model->atom(i).element().mass()) < 0.1;
                CX_CHECK_MSG(c.name, weighed);
            }
    }
};

static Bonded_typing_test bonded_typing_test;

} // namespace CX
