// Self-diffusion and dielectric permittivity of a periodic box of 128 flexible waters with TIP3P
// charges at 298 K (6 Å cut-off), from an MD run with the monitors attached to the model.
// Published TIP3P self-diffusion: 5.2e-5 cm²/s (Mark and Nilsson 2001, J. Phys. Chem. A
// 105:9954); a 1.56 nm box lowers it by about 1.3e-5 (Yeh and Hummer 2004, J. Phys. Chem. B
// 108:15873) and a short cut-off raises it, so 2 to 8 is the range for this box. Runs of 8 ps from
// seven sets of velocities gave 2.4 to 3.4 (this one 3.05); 64 waters over 6 ps spread from 2.5
// to 3.9 and now and then fell below 2. The TIP3P permittivity is 82 to 97 (Mark and Nilsson 2001; Jorgensen and
// Jenson 1998), but the box dipole decorrelates over many picoseconds and the estimate needs
// nanoseconds: a run of seconds only shows fluctuations of the right sign. The environment
// variables TIDEWELL_WATER_EQUILIBRATION and TIDEWELL_WATER_PRODUCTION (ps) lengthen the run.
#include "core/logger.h"
#include "core/unit.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "model/model_kit.h"
#include "monitors/dipole_monitors.h"
#include "monitors/liquid_monitors.h"
#include "monitors/test_support/monitor_support.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <cstdlib>

namespace CX
{

class Water_properties_test : public Test
{
public:
    Water_properties_test() : Test("correctness") {}

    void run() override
    {
        // The velocities and the thermostat's noise, the same in a run of this test alone and
        // in a run of the whole suite.
        const Seeded_streams streams(3);
        Simulation_test_models models;
        Own<Model> box = monitor_test::new_model();
        Model& model = box();
        make_water_box(model, waters);
        model.kit().force_field().Rm = 6;
        model.kit().interaction().main()->use_force_field_cutoff = true;
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method("Velocity_verlet");
        simulator.set_barostat_enabled(false);
        set_random_velocities(model, simulator.desired_temperature());
        run_for(simulator, picoseconds("TIDEWELL_WATER_EQUILIBRATION", 3));

        auto* diffusion = new Collect_self_diffusion(model, "model");
        auto* permittivity = new Collect_dielectric_permittivity(model, "model");
        for (Collect_scalar* monitor :
             {static_cast<Collect_scalar*>(diffusion), static_cast<Collect_scalar*>(permittivity)}) {
            monitor->set_period(10);
            model.kit().monitors().add(monitor);
        }
        run_for(simulator, picoseconds("TIDEWELL_WATER_PRODUCTION", 8));
        const double D = diffusion->last_value(), epsilon = permittivity->last_value();
        CX_CHECK_MSG(Text("D = ") + D + "e-5 cm2/s", 2 < D && D < 8);
        CX_CHECK_MSG(Text("epsilon = ") + epsilon, 1 < epsilon && epsilon < 300);
        Logger::instance() << Text(waters) + " waters at 298 K: D = " + D + "e-5 cm2/s, epsilon = " + epsilon + "\n";
        end_sub_test();
    }

private:
    static constexpr int waters = 128;

    // The length of a stage, which an environment variable may change.
    static double picoseconds(const char* variable, double otherwise)
    {
        const char* value = std::getenv(variable);
        return value ? std::atof(value) : otherwise;
    }

    static void run_for(MD_simulator_impl& simulator, double ps)
    {
        Duration_unit duration(ps);
        duration.time_step = 0.001;
        simulator.set_duration(duration);
        simulator.tune();
        simulator.start();
    }
};

static Water_properties_test water_properties_test;

} // namespace CX
