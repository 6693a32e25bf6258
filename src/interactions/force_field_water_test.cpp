// Waters typed as the force field's TIP3P take its harmonic stretch and bend, on every
// evaluation path, against OpenMM's flexible TIP3P; the program's own water model keeps its
// terms where the waters are its own or where the model is given it.
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "interactions/conventional_interactions.h"
#include "interactions/flexible_water.h"
#include "interactions/main_interactions.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/test_support/test_files.h"
#include "testing/test.h"

#include <cmath>
#include <functional>
#include <memory>

namespace CX
{

namespace
{

// Three waters stretched and bent away from TIP3P's geometry (O-H 0.9 to 1.05 Å, H-O-H 100° to
// 115°), in no box.
const char* const bent_waters = "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00           O\n"
                                "HETATM    2  H1  HOH A   1      -0.237  -0.959  -0.156  1.00  0.00           H\n"
                                "HETATM    3  H2  HOH A   1       0.875   0.059   0.278  1.00  0.00           H\n"
                                "HETATM    4  O   HOH A   2       3.100   0.400  -0.200  1.00  0.00           O\n"
                                "HETATM    5  H1  HOH A   2       2.829   0.299  -1.113  1.00  0.00           H\n"
                                "HETATM    6  H2  HOH A   2       2.246   0.372   0.231  1.00  0.00           H\n"
                                "HETATM    7  O   HOH A   3      -0.500   3.200   0.800  1.00  0.00           O\n"
                                "HETATM    8  H1  HOH A   3      -1.045   3.517   0.158  1.00  0.00           H\n"
                                "HETATM    9  H2  HOH A   3      -0.112   2.241   0.619  1.00  0.00           H\n"
                                "END\n";

// OpenMM 7.7 (Reference platform) on the same file with its tip3p.xml, rigidWater=False and no
// constraints: the sum of its HarmonicBondForce and HarmonicAngleForce (kcal/mol), and their
// forces (kcal/(mol·Å)).
constexpr double openmm_water_energy = 13.110495209777014;
constexpr double openmm_water_forces[9][3] = {
    {-68.1218753566, -24.5511716232, -23.3512424602}, {27.3631306872, 40.7542729891, 12.0234303253},
    {40.7587446694, -16.2031013659, 11.3278121348},   {-23.0243891179, -2.6967646734, -10.5100990758},
    {15.8916892980, 0.8546497719, -4.2183432177},     {7.1326998199, 1.8421149015, 14.7284422935},
    {88.6251276151, -80.7697738892, 78.9738835482},   {-33.3475205952, -11.8985946778, -66.5125636757},
    {-55.2776070199, 92.6683685670, -12.4613198725}};

// The water term and the largest difference of the water forces (the stretch part) from OpenMM's.
struct Water_result {
    double energy = 0, worst_force = 0;
};

Water_result evaluate(Model& model, Common_interactions& set)
{
    Water_result result;
    set.potential();
    result.energy = set.water_energy();
    set.force();
    for (int i = 0; i < model.atom_count(); ++i) {
        const auto& f = model.atom(i).kit().force_part(stretch_slot);
        const double got[3] = {f.x(), f.y(), f.z()};
        for (int c = 0; c < 3; ++c)
            result.worst_force = std::max(result.worst_force, std::abs(got[c] - openmm_water_forces[i][c]));
    }
    return result;
}

} // namespace

class Force_field_water_test : public Test
{
public:
    Force_field_water_test() : Test("correctness") {}

    void run() override
    {
        against_openmm();
        end_sub_test();
        program_model_kept();
        end_sub_test();
    }

private:
    std::unique_ptr<Model> typed_waters()
    {
        std::unique_ptr<Model> model(prototype<Model>().clone());
        model->kit().set_force_field("AMBER94");
        CX_CHECK(file_test::open_file(*model, file_test::write_file("bent_waters.pdb", bent_waters)).done);
        Atom_matching::prepare_for_run(*model, "bent_waters.pdb");
        CX_CHECK(model->atom_count() == 9);
        return model;
    }

    // The term-by-term set and the program's main set (its lists and water lanes) give OpenMM's
    // energy and forces.
    void against_openmm()
    {
        const std::unique_ptr<Model> model = typed_waters();
        if (model->atom_count() != 9)
            return;
        const std::pair<const char*, std::function<Common_interactions*()>> sets[] = {
            {"term by term", [&] { return new Conventional_interactions(model.get()); }},
            {"main set", [&] { return new Solvation_interactions(model.get()); }}};
        for (const auto& [name, make] : sets) {
            const std::unique_ptr<Common_interactions> set(make());
            const Water_result r = evaluate(*model, *set);
            CX_CHECK_MSG(Text(name) + ": water " + Text(r.energy, 15), std::abs(r.energy - openmm_water_energy) < 1e-6);
            CX_CHECK_MSG(Text(name) + ": force off by " + Text(r.worst_force), r.worst_force < 1e-6);
        }
    }

    // Waters without the force field's fine type, and typed waters once the model is given the
    // program's model, have the program's terms: the same water term either way.
    void program_model_kept()
    {
        const std::unique_ptr<Model> typed = typed_waters(), own = typed_waters();
        if (typed->atom_count() != 9 || own->atom_count() != 9)
            return;
        for (int i = 0; i < own->atom_count(); ++i)
            own->atom(i).kit().set_fine_type_index(0);
        const auto water_term = [](Model& model) {
            Conventional_interactions& set = water_interaction(model);
            set.potential();
            return set.water_energy();
        };
        const double program = water_term(*own);
        CX_CHECK_MSG("own waters " + Text(program, 15), std::abs(program - openmm_water_energy) > 1);
        apply_flexible_water_model(*typed, "Toukan-Rahman");
        apply_flexible_water_model(*own, "Toukan-Rahman");
        const double given = water_term(*typed), own_given = water_term(*own);
        CX_CHECK_MSG("given the program's model " + Text(given, 15) + " and " + Text(own_given, 15),
                     given == own_given && std::abs(given - openmm_water_energy) > 1);
    }
};

static Force_field_water_test force_field_water_test;

} // namespace CX
