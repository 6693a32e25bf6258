// The Analyse menu's measurements: electric moments in both unit systems, the radial
// distribution function's normalisation, minimum images in a rectangular box and its refusals,
// and the temperature and pressure reports of a model at rest in vacuum.
#include "analysis/model_analysis.h"

#include "core/paths.h"
#include "core/user.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model_kit.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace CX
{

namespace
{

// Atoms of one fine type at the given places, no charge.
void add_typed_atoms(Model& model, int fine_type, std::initializer_list<std::array<double, 3>> places)
{
    for (const auto& p : places) {
        Atom* atom = new Atom_impl(Element("O"));
        atom->set_position_raw(p[0], p[1], p[2]);
        atom->kit().set_fine_type_index(fine_type);
        model.add_atom(atom);
    }
}

void put_in_box(Model& model, double lx, double ly, double lz)
{
    model.kit().box().set_lengths(lx, ly, lz);
    model.kit().boundary_conditions().set_type("Box");
}

} // namespace

class Model_analysis_test : public Test
{
public:
    Model_analysis_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        moments_in_both_unit_systems();
        end_sub_test();
        rdf_normalised_by_pairs_and_shell_volume();
        end_sub_test();
        rdf_minimum_image_along_each_axis();
        end_sub_test();
        rdf_refusals();
        end_sub_test();
        temperature_and_pressure_at_rest();
        end_sub_test();
    }

private:
    // The debye and atomic-unit dipoles differ by the unit ratio; the quadrupole's diagonal and
    // the octupole's traces vanish; the reports carry the same numbers.
    void moments_in_both_unit_systems()
    {
        Model_impl model;
        add_methylacetamide(model);
        const Electrostatic_moments m(model);
        double debye_x = 0;
        for (int i = 0; i < model.atom_count(); ++i)
            debye_x += model.atom(i).own_charge() * model.atom(i).x() * debye_per_e_angstrom;
        CX_CHECK(std::fabs(m.dipole(1)) > 0.1);
        CX_CHECK_EQUAL(debye_x / m.dipole(1), 4.803204203929619 / 1.8897259877218677, 1e-9);
        CX_CHECK_EQUAL(m.quadrupole(1, 1) + m.quadrupole(2, 2) + m.quadrupole(3, 3), 0, 1e-9);
        CX_CHECK(std::fabs(m.quadrupole(1, 2) - m.quadrupole(2, 1)) < 1e-12);
        for (int a = 1; a <= 3; ++a)
            CX_CHECK_EQUAL(m.octupole(1, 1, a) + m.octupole(2, 2, a) + m.octupole(3, 3, a), 0, 1e-8);
        // One charge +1 e at x = 1 Å: the dipole is 1 e·Å, 4.8032 D.
        Model_impl one;
        add_molecule(one, {{"Na", "Na", 1, 0, 0, 1}}, {});
        CX_CHECK_EQUAL(Electrostatic_moments(one).dipole(1), bohr_per_angstrom, 1e-12);
        const Text dipole = told_by([&] { dipole_report(one); });
        CX_CHECK_MSG(dipole, has_text(dipole, "Dipole moment 4.8032 Debye, &nbsp;&nbsp; X 4.8032&nbsp;&nbsp; Y 0"));
        CX_CHECK(has_text(dipole, "atomic units, &nbsp;&nbsp; X 1.88973"));
        const Text quadrupole = told_by([&] { quadrupole_report(model); });
        CX_CHECK(has_text(quadrupole, " Buckinghams") && has_text(quadrupole, " atomic units") &&
                 has_text(quadrupole, "(XX-YY)/2"));
        const Text octupole = told_by([&] { octupole_report(model); });
        CX_CHECK(has_text(octupole, "Octupole moments in atomic units") && has_text(octupole, "&nbsp;&nbsp; XYZ "));
        Model_impl empty;
        CX_CHECK(Electrostatic_moments(empty).octupole(1, 2, 3) == 0);
    }

    // One A atom and three B atoms at 1.05 Å: three pairs in bin 10, so g there is V / shell;
    // a normalisation by the rounded square root of the pair count would give three times that.
    void rdf_normalised_by_pairs_and_shell_volume()
    {
        Model_impl model;
        add_typed_atoms(model, 1, {{0, 0, 0}});
        add_typed_atoms(model, 2, {{1.05, 0, 0}, {0, 1.05, 0}, {0, 0, -1.05}});
        put_in_box(model, 20, 20, 20);
        const Radial_distribution rdf = radial_distribution(model, 1, 2);
        CX_CHECK(rdf.pairs == 3 && rdf.counts[10] == 3);
        const double shell = 4 * M_PI / 3 * (std::pow(1.1, 3) - 1);
        CX_CHECK_EQUAL(rdf.g(10, 8000), 8000 / shell, 1e-9);

        // An ideal gas: uniform points give g ≈ 1 over the bins inside half the cell.
        Model_impl gas;
        unsigned seed = 12345;
        auto uniform = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) / double(1 << 24) * 16 - 8;
        };
        for (int i = 0; i < 600; ++i)
            add_typed_atoms(gas, 3, {{uniform(), uniform(), uniform()}});
        put_in_box(gas, 16, 16, 16);
        const Radial_distribution ideal = radial_distribution(gas, 3, 3);
        CX_CHECK(ideal.pairs == 600 * 599);
        double sum = 0;
        for (int k = 20; k < 70; ++k)
            sum += ideal.g(k, 16 * 16 * 16);
        CX_CHECK_MSG("mean g " + Text(sum / 50), std::fabs(sum / 50 - 1) < 0.03);
    }

    // In a 20 x 20 x 30 Å box, atoms at z = -14 and 14 are 2 Å apart through the z faces; pairs
    // 10 Å or more apart count as pairs but fall in no bin.
    void rdf_minimum_image_along_each_axis()
    {
        Model_impl model;
        add_typed_atoms(model, 1, {{0, 0, -14}, {0, 0, 14}, {0, 9.5, 0}, {0, -3, 0}});
        put_in_box(model, 20, 20, 30);
        const Radial_distribution rdf = radial_distribution(model, 1, 1);
        CX_CHECK(rdf.pairs == 12);
        CX_CHECK(rdf.counts[20] == 2);
        long binned = 0;
        for (long c : rdf.counts)
            binned += c;
        // 9.5 and -3 are 12.5 apart, 7.5 through the y faces; the z pair's partners lie
        // sqrt(14² + 9.5²) and sqrt(14² + 3²) away, beyond 10 Å.
        CX_CHECK(rdf.counts[75] == 2);
        CX_CHECK(binned == 4);
    }

    void rdf_refusals()
    {
        const Text file = report_prefix() + "RDF.xls";
        std::remove(file.c_str());
        Model_impl vacuum;
        add_typed_atoms(vacuum, 1, {{0, 0, 0}, {2, 0, 0}});
        vacuum.kit().selection().select(vacuum.atom(0), true);
        CX_CHECK(has_text(told_by([&] { rdf_report(vacuum); }), "Periodic box should be defined."));

        Model_impl model;
        add_typed_atoms(model, 1, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}});
        add_typed_atoms(model, 2, {{0, 0, 4}});
        put_in_box(model, 20, 20, 20);
        for (int i = 0; i < 3; ++i)
            model.kit().selection().select(model.atom(i), true);
        CX_CHECK(
            has_text(told_by([&] { rdf_report(model); }), "To calculate RDF select one or two appropriate atoms."));
        // The only atom of its type has no partner: nothing to divide by, no file.
        model.kit().selection().clear();
        model.kit().selection().select(model.atom(3), true);
        CX_CHECK(has_text(told_by([&] { rdf_report(model); }), "No pair of atoms of the selected types"));
        CX_CHECK(!std::ifstream(file.c_str()).good());

        // One atom of type 1 selected: the table of 100 bins is written.
        model.kit().selection().clear();
        model.kit().selection().select(model.atom(0), true);
        CX_CHECK(has_text(told_by([&] { rdf_report(model); }), "RDF saved in Report/RDF.xls"));
        std::ifstream table(file.c_str());
        std::string line;
        int lines = 0;
        while (std::getline(table, line))
            ++lines;
        CX_CHECK(lines == 100);
    }

    void temperature_and_pressure_at_rest()
    {
        Model_impl model;
        add_methylacetamide(model);
        CX_CHECK(has_text(told_by([&] { temperature_report(model); }), "temperature 0 K    -273.15 degrees"));
        CX_CHECK(has_text(told_by([&] { pressure_report(model); }), "pressure 0 atm    0 Pa"));
    }
};

static Model_analysis_test model_analysis_test;

} // namespace CX
