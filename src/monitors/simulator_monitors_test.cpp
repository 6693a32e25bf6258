// The simulator's monitors: the desired temperature, replica diffusion over a stand-in ladder of
// replicas, and the standard set every MD simulator gets.
#include "core/paths.h"
#include "core/unit.h"
#include "model/model_kit.h"
#include "monitors/monitor_test_support.h"
#include "monitors/phase_trajectory.h"
#include "monitors/simulator_monitors.h"
#include "simulation/md_fixtures.h"
#include "simulation/md_simulator.h"
#include "testing/test.h"

#include <QFile>

#include <vector>

namespace CX
{

using namespace monitor_test;

namespace
{
void set_temperature(Model& model, double kelvin)
{
    Temperature_unit T;
    T.set(kelvin, Temperature_unit::name(Temperature_unit::K));
    model.kit().md_simulator().set_desired_temperature(T);
}

// A replica-exchange run over the given models.
class Stand_in_ladder : public Replica_ladder
{
public:
    bool is_running() override { return running; }
    int model_count() override { return int(models.size()); }
    Model& model(int i) override { return *models[i]; }

    bool running = true;
    std::vector<Model*> models;
};
} // namespace

class Simulator_monitors_test : public Test
{
public:
    Simulator_monitors_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        desired_temperature();
        end_sub_test();
        replica_diffusion();
        end_sub_test();
        standard_set();
        end_sub_test();
    }

private:
    void desired_temperature()
    {
        Own<Model> model = new_model();
        Collect_desired_temperature desired(model(), "Simulator");
        CX_CHECK_EQUAL(desired.value(), 298.15, 1e-9);
        set_temperature(model(), 350);
        CX_CHECK_EQUAL(desired.value(), 350.0, 1e-9);
    }

    void replica_diffusion()
    {
        Own<Model> cold = new_model(), hot = new_model();
        set_temperature(cold(), 300);
        set_temperature(hot(), 400);
        Stand_in_ladder ladder;
        ladder.models = {&cold(), &hot()};
        Collect_replica_diffusion diffusion(cold(), "Simulator", ladder);
        CX_CHECK(diffusion.period() == 16 && diffusion.file_presentation() == nullptr);
        diffusion.reset();
        CX_CHECK_EQUAL(diffusion.lower_bound(), 300.0, 1e-6);
        CX_CHECK_EQUAL(diffusion.upper_bound(), 400.0, 1e-6);
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i)
                diffusion.execute();
        };
        steps(16);
        CX_CHECK(diffusion.crossings() == 0 && diffusion.sample_count() == 1);
        // The replica reaches the hot end, then comes back.
        set_temperature(cold(), 400);
        steps(16);
        CX_CHECK(diffusion.crossings() == 1);
        set_temperature(cold(), 350);
        steps(16);
        set_temperature(cold(), 300);
        steps(16);
        CX_CHECK(diffusion.crossings() == 2);
        CX_CHECK_EQUAL(diffusion.last_value(), 2.0 / 64, 1e-12);

        // One replica: both ends are its own temperature, so every sample is a crossing.
        ladder.models = {&cold()};
        diffusion.reset();
        steps(32);
        CX_CHECK(diffusion.crossings() == 2);
        // Outside a replica-exchange run the monitor is off.
        ladder.running = false;
        diffusion.reset();
        steps(32);
        CX_CHECK(!diffusion.enabled() && diffusion.sample_count() == 0);
    }

    // Every MD simulator runs the ten standard monitors, named "Simulator"; making them writes
    // no file.
    void standard_set()
    {
        const Text trajectory = report_prefix() + "Phase_trajectory.xmol";
        QFile::remove(trajectory.to_QString());
        Own<Model> model = new_model();
        MD_simulator_impl& simulator = model().kit().md_simulator();
        const char* kinds[] = {"Collect_temperature",
                               "Collect_molecular_mass_center_temperature",
                               "Collect_density",
                               "Collect_pressure",
                               "Collect_potential",
                               "Collect_intermolecular_energy",
                               "Collect_energy",
                               "Collect_desired_temperature",
                               "Collect_replica_diffusion",
                               "Collect_phase_trajectory"};
        CX_CHECK(simulator.monitor_count() == 10);
        for (int i = 0; i < simulator.monitor_count() && i < 10; ++i) {
            CX_CHECK_MSG(simulator.monitor(i).class_name(), simulator.monitor(i).class_name() == kinds[i]);
            CX_CHECK(simulator.monitor(i).name() == "Simulator");
        }
        CX_CHECK(!QFile::exists(trajectory.to_QString()));
        // A run's start opens the trajectory and disables replica diffusion.
        simulator.reset_monitors();
        CX_CHECK(!simulator.monitor(8).enabled());
        const Text path = dynamic_cast<Collect_phase_trajectory&>(simulator.monitor(9)).path();
        CX_CHECK_MSG(path, QFile::exists(path.to_QString()));
    }
};

static Simulator_monitors_test simulator_monitors_test;

} // namespace CX
