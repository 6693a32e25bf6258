// The Berendsen barostat: one step at a given pressure scales the box and the molecules' mass
// centres by χ^(1/3) about the origin, within its limits, and tells of instability once a run.
#include "simulation/berendsen_barostat.h"

#include "core/system_of_units.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/model_kit.h"
#include "simulation/md.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <string>

namespace CX
{

namespace
{
// A barostat that sees the pressure the test sets.
class Given_pressure_barostat : public Berendsen_barostat
{
public:
    using Berendsen_barostat::Berendsen_barostat;
    double pressure() const override { return P; }
    double P = 0;
};

int occurrences(const Text& text, const char* part)
{
    const std::string s(text.c_str());
    int n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

class Berendsen_barostat_test : public Test
{
public:
    Berendsen_barostat_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        // One water molecule centred near (10, 0, 0) and one atom outside every molecule.
        Model_impl model;
        add_molecule(model, {{"O", "OW", 10, 0, 0, 0}, {"H", "HW", 10.8, 0.6, 0, 0}, {"H", "HW", 9.2, 0.6, 0, 0}},
                     {{0, 1}, {0, 2}});
        model.detect_molecules();
        model.add_atom(new Atom_impl(Element("Ar")));
        model.atom(3).set_position_raw(5, 5, 5);
        MD run;
        run.set_time_step(1.0);
        Given_pressure_barostat barostat(&model, &run);
        barostat.tau = 100;
        barostat.enabled = true;
        barostat.set_desired_pressure(0.01);

        // In vacuum nothing is scaled, whatever the pressure.
        barostat.P = 5;
        barostat.apply();
        CX_CHECK(model.atom(0).x() == 10 && model.atom(3).x() == 5);

        model.kit().boundary_conditions().set_type("Box");
        Box& box = model.kit().boundary_conditions().box();
        const double edge = box.a_length();
        Standard_output_capture log;
        // P = P0: χ = 1, nothing moves, nothing is said.
        barostat.P = 0.01;
        barostat.apply();
        CX_CHECK(box.a_length() == edge && model.atom(0).x() == 10 && log.text().size() == 0);

        // χ = 1 − (dt/τ)(P0 − P) = 1.003: μ = χ^(1/3); the mass centre moves by (μ − 1)·C.
        barostat.P = 0.01 + 0.3;
        const Point_3D_impl centre = mass_centre(model);
        barostat.apply();
        const double mu = std::cbrt(1.003);
        CX_CHECK_EQUAL(box.a_length(), mu * edge, 1e-12);
        CX_CHECK_EQUAL(box.c_length(), mu * edge, 1e-12);
        const Point_3D_impl moved = mass_centre(model);
        CX_CHECK_EQUAL(moved.x() - centre.x(), (mu - 1) * centre.x(), 1e-12);
        CX_CHECK_EQUAL(moved.y() - centre.y(), (mu - 1) * centre.y(), 1e-12);
        CX_CHECK_EQUAL(model.atom(1).x() - model.atom(0).x(), 0.8, 1e-12);
        CX_CHECK(model.atom(3).x() == 5);

        // χ = 0.905 passes but μ = 0.967 is clamped to 0.99, with one warning however many steps.
        barostat.P = 0.01 - 9.5;
        const double before = box.a_length();
        barostat.apply();
        barostat.apply();
        CX_CHECK_EQUAL(box.a_length(), 0.99 * 0.99 * before, 1e-12);
        CX_CHECK(occurrences(log.text(), "sqrt(chi) = ") == 1);
        // χ outside [0.9, 1.1] (or not a number) scales nothing and stops the run.
        barostat.setup();
        for (double P : {0.01 - 20.0, 0.01 + 20.0, std::nan("")}) {
            barostat.P = P;
            const double a = box.a_length();
            Text stopped;
            try {
                barostat.apply();
            } catch (const Text& text) {
                stopped = text;
            }
            CX_CHECK_MSG(Text("P = ") + Text(P) + ": " + stopped,
                         box.a_length() == a &&
                             std::string(stopped.c_str()).find("Berendsen barostat unstable.\nchi = ") == 0);
        }
        // After a rejected hybrid Monte Carlo trial the next step is skipped.
        barostat.P = 0.31;
        barostat.skip_next = true;
        const double a = box.a_length();
        barostat.apply();
        CX_CHECK(box.a_length() == a && !barostat.skip_next);
    }

private:
    static Point_3D_impl mass_centre(Model& model)
    {
        double m = 0, x = 0, y = 0, z = 0;
        for (int i = 0; i < 3; ++i) {
            const Atom& atom = model.atom(i);
            m += atom.own_mass();
            x += atom.own_mass() * atom.x();
            y += atom.own_mass() * atom.y();
            z += atom.own_mass() * atom.z();
        }
        return Point_3D_impl(x / m, y / m, z / m);
    }
};

static Berendsen_barostat_test berendsen_barostat_test;

} // namespace CX
