// Crystal recognition on a simple cubic lattice and the self-diffusion coefficient of a random
// walk of known diffusion coefficient.
#include "core/mersenne_twister.h"
#include "core/unit.h"
#include "model/model_kit.h"
#include "monitors/liquid_monitors.h"
#include "monitors/test_support/monitor_support.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

using namespace monitor_test;

class Liquid_monitors_test : public Test
{
public:
    Liquid_monitors_test() : Test("correctness") {}

    void run() override
    {
        crystal_recognition();
        end_sub_test();
        random_walk();
        end_sub_test();
    }

private:
    // A periodic simple cubic lattice of spacing 3 Å: per atom 6 axis neighbours (q = 0.4) and
    // 12 face-diagonal ones at 4.24 Å (q = -0.1) lie within 4.5 Å; the spread of q is
    // sqrt(0.06 - (0.2/3)²).
    void crystal_recognition()
    {
        Own<Model> model = new_model();
        Collect_crystal_recognition crystal(model(), "model");
        CX_CHECK(crystal.value() == 0); // no atoms, no pairs
        for (int i = 0; i < 64; ++i)
            add_atom(model(), "Ar", 3.0 * (i % 4), 3.0 * (i / 4 % 4), 3.0 * (i / 16));
        model().kit().box().set_lattice(12, 12, 12, 90, 90, 90);
        model().kit().boundary_conditions().set_type("Box");
        CX_CHECK_EQUAL(crystal.value(), std::sqrt(0.06 - 0.04 / 9), 1e-5);
        // Without the box the lattice's surface atoms miss neighbours, and the ratio changes.
        model().kit().boundary_conditions().set_type("Vacuum");
        CX_CHECK(std::fabs(crystal.value() - std::sqrt(0.06 - 0.04 / 9)) > 1e-3);
    }

    // Gaussian steps of σ per coordinate every time step dt: D = σ² / (2 dt).
    void random_walk()
    {
        Simulation_test_models models;
        Own<Model> model = new_model();
        const int n = 1000;
        for (int i = 0; i < n; ++i)
            add_atom(model(), "Ar", 0, 0, 0);
        Duration_unit duration(1.0);
        duration.time_step = 0.002;
        model().kit().md_simulator().set_duration(duration);
        Collect_self_diffusion diffusion(model(), "model");
        diffusion.reset();
        diffusion.set_period(1);
        diffusion.execute();
        CX_CHECK(diffusion.last_value() == 0); // nothing moved

        diffusion.reset();
        diffusion.set_period(50);
        Mersenne_twister random(1905);
        const double sigma = 0.05;
        for (int step = 0; step < 200; ++step) {
            for (int i = 0; i < n; ++i) {
                Atom& atom = model().atom(i);
                atom.set_position_raw(atom.x() + random.gaussian(0, sigma), atom.y() + random.gaussian(0, sigma),
                                      atom.z() + random.gaussian(0, sigma));
            }
            diffusion.execute();
        }
        // σ²/(2 dt) = 0.625 Å²/ps = 6.25e-5 cm²/s; 3000 squared steps leave 2.6 % spread.
        CX_CHECK_EQUAL(diffusion.last_value(), 6.25, 0.5);
        CX_CHECK(diffusion.sample_count() == 4);

        // An atom added since the reset: no sample until the next reset.
        add_atom(model(), "Ar", 0, 0, 0);
        for (int step = 0; step < 50; ++step)
            diffusion.execute();
        CX_CHECK(diffusion.sample_count() == 4);
        diffusion.reset();
        for (int step = 0; step < 50; ++step)
            diffusion.execute();
        CX_CHECK(diffusion.sample_count() == 1 && diffusion.last_value() == 0);
    }
};

static Liquid_monitors_test liquid_monitors_test;

} // namespace CX
