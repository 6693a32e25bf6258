// The simulator's monitors: the desired temperature, replica diffusion on a short run of the
// program's replica exchange, and the standard set every MD simulator gets.
#include "core/paths.h"
#include "core/unit.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/model_kit.h"
#include "model/model_proxy.h"
#include "monitors/phase_trajectory.h"
#include "monitors/simulator_monitors.h"
#include "monitors/test_support/monitor_support.h"
#include "simulation/md_simulator.h"
#include "simulation/protocol.h"
#include "simulation/protocol_stage.h"
#include "simulation/replica_exchange.h"
#include "simulation/simulation_stage.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <QFile>

#include <memory>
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

// A replica of three C-C molecules 40 Å apart at the temperature, in the tests' project. Its
// thermostat is off, so that the run draws nothing from the program's shared random streams,
// which later tests of the same process read.
Model& add_replica(double kelvin)
{
    auto model = std::make_unique<Model_impl>();
    model->kit().set_force_field("AMBER94");
    for (int m = 0; m < 3; ++m)
        add_molecule(*model, {{"C", "CT", 40.0 * m, 0, 0, 0}, {"C", "CT", 40.0 * m + 1.6, 0.1, 0, 0}}, {{0, 1}});
    set_temperature(*model, kelvin);
    model->kit().md_simulator().set_thermostat_enabled(false);
    Model& result = *model;
    Project_scope::project().models.push_back(std::move(model));
    return result;
}

// Records the desired temperature of a model after every step.
struct Temperature_probe : Command {
    explicit Temperature_probe(Model& model) : model(model) {}
    void execute() override { kelvin.push_back(desired_temperature()); }
    double desired_temperature() const
    {
        return model.kit().md_simulator().desired_temperature().value(Temperature_unit::name(Temperature_unit::K));
    }
    Model& model;
    std::vector<double> kelvin;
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
        desired_temperature_of_a_stage();
        end_sub_test();
        replica_diffusion();
        end_sub_test();
        standard_set();
        end_sub_test();
        trajectory_of_a_run();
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

    // A protocol stage runs a simulator of its own: its desired-temperature monitor gives the
    // stage's temperature, which the stage's thermostat holds, not that of the model's simulator.
    void desired_temperature_of_a_stage()
    {
        Own<Model> model = new_model();
        model().kit().set_force_field("AMBER94");
        add_molecule(model(), {{"C", "CT", 0, 0, 0, 0}, {"C", "CT", 1.6, 0.1, 0, 0}}, {{0, 1}});
        Protocol_impl protocol("test");
        protocol.set_model(&model());
        std::unique_ptr<Protocol_stage> stage(Protocol_stage::make(&protocol, "Production MD 20steps 200K - Berendsen"));
        Simulator& simulator = dynamic_cast<Simulation_stage&>(*stage).simulator();
        stage->prepare();
        CX_CHECK(simulator.monitor(7).class_name() == "Collect_desired_temperature");
        CX_CHECK_EQUAL(dynamic_cast<Collect_scalar&>(simulator.monitor(7)).value(), 200.0, 1e-9);
        CX_CHECK_EQUAL(dynamic_cast<Collect_scalar&>(model().kit().md_simulator().monitor(7)).value(), 298.15, 1e-9);
        protocol.set_model(&No_model::instance());
    }

    // Two replicas at 300 and 320 K exchange every 16 steps, the monitor's period: it samples
    // each interval between exchanges once, and counts the changes of the temperature of its
    // model from one interval to the next.
    void replica_diffusion()
    {
        Project_scope scope;
        Model& cold = add_replica(300);
        add_replica(320);
        Collect_replica_diffusion& diffusion =
            dynamic_cast<Collect_replica_diffusion&>(cold.kit().md_simulator().monitor(8));
        CX_CHECK(diffusion.period() == 16 && diffusion.file_presentation() == nullptr);
        auto* probe = new Temperature_probe(cold);
        cold.kit().md_simulator().add_step_command(probe);
        Replica_exchange& exchange = Replica_exchange::instance();
        exchange.seed(16);
        exchange.period = 16;
        exchange.attempts = 1;
        exchange.steps = 16 * 40;
        {
            Standard_output_capture quiet;
            exchange.run();
        }
        CX_CHECK(diffusion.enabled() && diffusion.sample_count() == 40);
        CX_CHECK_EQUAL(diffusion.lower_bound(), 300.0, 1e-6);
        CX_CHECK_EQUAL(diffusion.upper_bound(), 320.0, 1e-6);
        int changes = 0;
        double last = 300;
        for (std::size_t k = 0; k < probe->kelvin.size(); k += 16) {
            changes += probe->kelvin[k] != last;
            last = probe->kelvin[k];
        }
        CX_CHECK_MSG(Text(exchange.accepted()) + " exchanges accepted, " + Text(changes) + " changes",
                     exchange.accepted() > 2 && changes > 2 && diffusion.crossings() == changes);
        CX_CHECK_EQUAL(diffusion.last_value(), double(changes) / exchange.steps, 1e-12);
        cold.kit().md_simulator().remove_step_command(probe);

        // Outside a replica-exchange run the monitor is off.
        diffusion.reset();
        for (int i = 0; i < 32; ++i)
            diffusion.execute();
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

    // A run moves its own copies of the positions and gives them to the atoms only now and then:
    // the trajectory's frame of the last step has the positions the run ends with, not those of
    // the start.
    void trajectory_of_a_run()
    {
        Own<Model> model = new_model();
        model().kit().set_force_field("AMBER94");
        add_molecule(model(), {{"C", "CT", 0, 0, 0, 0}, {"C", "CT", 1.6, 0.1, 0, 0}}, {{0, 1}});
        add_molecule(model(), {{"C", "CT", 4, 0, 0, 0}, {"C", "CT", 4.2, 1.5, 0.1, 0}}, {{0, 1}});
        MD_simulator_impl& simulator = model().kit().md_simulator();
        simulator.set_thermostat_enabled(false);
        for (int i = 0; i < model().atom_count(); ++i)
            model().atom(i).kit().velocity() = Vector_3D_impl(0.01 * (i + 1), -0.02, 0.03 * (i % 2));
        const int steps = 20;
        simulator.set_steps(steps);
        simulator.monitor(9).set_period(steps);
        const double start_x = model().atom(0).x();
        simulator.run();
        CX_CHECK(std::abs(model().atom(0).x() - start_x) > 1e-3);
        const Text path = dynamic_cast<Collect_phase_trajectory&>(simulator.monitor(9)).path();
        QFile file(path.to_QString());
        CX_CHECK_MSG(path, file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        CX_CHECK(lines.size() == model().atom_count() + 2);
        for (int i = 0; i < model().atom_count() && i + 2 < lines.size(); ++i) {
            const QStringList words = lines[i + 2].split(' ', Qt::SkipEmptyParts);
            const Atom& atom = model().atom(i);
            CX_CHECK_EQUAL(words.value(1).toDouble(), atom.x(), 1e-5);
            CX_CHECK_EQUAL(words.value(2).toDouble(), atom.y(), 1e-5);
            CX_CHECK_EQUAL(words.value(3).toDouble(), atom.z(), 1e-5);
        }
    }
};

static Simulator_monitors_test simulator_monitors_test;

} // namespace CX
