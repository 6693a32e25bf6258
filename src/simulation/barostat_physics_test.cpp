// The Berendsen barostat in a run: a small periodic box of flexible water at 300 K started away
// from the target pressure settles so that its mean pressure is the target within the
// statistical error of the mean (block averages), and the box and the water move together.
#include "core/system_of_units.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/list_interactions.h"
#include "model/model_measures.h"
#include "nonbonded/pair_list.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/test_support/pressure_samples.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

class Barostat_statistics_test : public Test
{
public:
    Barostat_statistics_test() : Test("correctness") {}

    void run() override
    {
        // The velocities and the thermostat's noise, the same alone and in a run of the suite.
        const Seeded_streams streams(1981);
        Simulation_test_models models;
        Model_impl model;
        // 64 waters at 0.9 g/cm³: the barostat has to compress them.
        make_water_box(model, 64, 29.91 / 0.9);
        use_pair_list_interaction(model, 6.0);
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method("Velocity_verlet");
        simulator.set_thermostat("Bussi-Donadio-Parrinello");
        Temperature_unit T;
        T.set(300, Temperature_unit::name(Temperature_unit::K));
        simulator.set_desired_temperature(T);
        Pressure_unit P;
        P.set(1000, Pressure_unit::name(Pressure_unit::atm));
        const double P0 = AKMA_units().pressure(P);
        simulator.set_desired_pressure(P0);
        simulator.set_barostat_enabled(true);
        dynamic_cast<Berendsen_barostat&>(simulator.barostat()).tau = internal_time(0.1);
        set_random_velocities(model, T);
        run_steps(simulator, 1000, 0.001);
        const double V0 = model.kit().boundary_conditions().box().volume();
        Pressure_series samples;
        run_steps(simulator, 4000, 0.001, new Pressure_samples(model, simulator.barostat(), samples));
        const double V1 = model.kit().boundary_conditions().box().volume();

        const Mean read = block_mean(samples.barostat_read);
        const Text label = Text("<P> = ") + Text(read.mean) + " +- " + Text(read.error) + " atm for 1000 atm; volume " +
                           Text(V0) + " to " + Text(V1) + " A^3";
        CX_CHECK_MSG(label, std::fabs(read.mean - 1000) < 3 * read.error);
        CX_CHECK_MSG(label, read.error < 500);
        // The water followed its box: the density is that of liquid water within 10 %.
        const double density = Density(model).value();
        CX_CHECK_MSG(label + ", density " + Text(density), density > 0.9 && density < 1.1);
    }
};

static Barostat_statistics_test barostat_statistics_test;

} // namespace CX
