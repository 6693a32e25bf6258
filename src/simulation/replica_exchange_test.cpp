// Replica exchange of models of harmonic diatomics sampled by hybrid Monte Carlo: equal
// temperatures accept every exchange, the acceptance rate is the mean Metropolis probability,
// each temperature's ⟨U⟩ is the canonical one, parallel and serial runs with the same seed give
// the same trajectories, the replicas rebuild their pair lists at the same steps, and the cut-off
// exchange functions swap and restore, and the replicas step in series while a GPU is in use.
#include "simulation/replica_exchange.h"

#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "model/project.h"
#include "nonbonded/cuda_manager.h"
#include "nonbonded/gpu_stand_in.h"
#include "simulation/hmc.h"
#include "simulation/md_simulator.h"
#include "simulation/md_subject.h"
#include "simulation/project.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace CX
{

namespace
{
Temperature_unit kelvin(double T)
{
    Temperature_unit unit;
    AKMA_units().set_temperature(unit, T);
    return unit;
}

// Three C-C molecules 40 Å apart: U is the sum of three harmonic bond energies, so its
// canonical mean is 3·RT/2. Sampled by HMC with short trajectories of 2 fs steps.
Model_impl& add_replica(double T)
{
    auto model = std::make_unique<Model_impl>();
    model->kit().set_force_field("AMBER94");
    for (int m = 0; m < 3; ++m)
        add_molecule(*model, {{"C", "CT", 40.0 * m, 0, 0, 0}, {"C", "CT", 40.0 * m + 1.6, 0.1, 0, 0}}, {{0, 1}});
    MD_simulator& S = model->kit().md_simulator();
    S.set_method("HMC");
    HMC& hmc = dynamic_cast<HMC&>(S.method());
    hmc.K = 1;
    hmc.md_steps_per_trial = 5;
    S.set_desired_temperature(kelvin(T));
    S.set_thermostat_enabled(false);
    Model_impl& result = *model;
    Project_scope::project().models.push_back(std::move(model));
    return result;
}

double kelvin_of(Model& model) { return AKMA_units().temperature(model.kit().md_simulator().desired_temperature()); }

// Runs a function after every step.
struct Probe : Command {
    explicit Probe(std::function<void()> f) : f(std::move(f)) {}
    void execute() override { f(); }
    std::function<void()> f;
};

// Adds up the Metropolis probability of every pass of one attempt between two replicas.
class Expecting_exchange : public Replica_exchange
{
public:
    double expected = 0, variance = 0;

    void exchange() override
    {
        Test_project& p = Project_scope::project();
        const double R = gas_constant();
        double U[2], beta[2];
        for (int i = 0; i < 2; ++i) {
            U[i] = p.model(i).kit().md_simulator().subject()->U();
            beta[i] = 1 / (R * kelvin_of(p.model(i)));
        }
        const double probability = std::min(1.0, std::exp((beta[0] - beta[1]) * (U[0] - U[1])));
        expected += probability;
        variance += probability * (1 - probability);
        Replica_exchange::exchange();
    }
};

// Runs the exchange with its status lines captured; returns them.
Text run(Replica_exchange& exchange, int steps)
{
    exchange.steps = steps;
    Standard_output_capture output;
    exchange.run();
    return output.text();
}
} // namespace

class Replica_exchange_test : public Test
{
public:
    Replica_exchange_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        equal_temperatures();
        end_sub_test();
        acceptance_and_canonical_energies();
        end_sub_test();
        parallel_as_serial();
        end_sub_test();
        lists_rebuilt_together();
        end_sub_test();
        failures_and_independent_runs();
        end_sub_test();
        cutoff_exchange();
        end_sub_test();
        replicas_in_series_on_the_GPU();
        end_sub_test();
    }

private:
    // Replica exchange may step its replicas in parallel only while no GPU is in use, whatever its
    // own switch says.
    void replicas_in_series_on_the_GPU()
    {
        Log_capture log;
        Stand_in_runtime runtime(Stand_in_runtime::Device{true, 1, 8, 6});
        Cuda_manager manager(&runtime);
        Cuda_manager::Substitute in_use(manager);
        set_parallel_replicas(true);
        CX_CHECK(manager.enabled && !parallel_replicas());
        manager.enabled = false;
        CX_CHECK(parallel_replicas());
        set_parallel_replicas(false);
        CX_CHECK(!parallel_replicas());
        set_parallel_replicas(true);
    }

    void equal_temperatures()
    {
        Project_scope scope;
        add_replica(300);
        add_replica(300);
        Replica_exchange exchange;
        exchange.seed(1);
        exchange.period = 1;
        exchange.attempts = 4;
        const Text output = ::CX::run(exchange, 10);
        CX_CHECK(exchange.accepted() == 40 && exchange.rejected() == 0 && exchange.is_stopped());
        CX_CHECK_MSG(output, text_has(output, "1e+02 % exchange accepted"));
        CX_CHECK(kelvin_of(Project_scope::project().model(0)) == 300);
    }

    // At 300 and 450 K: the accepted exchanges number the sum of the Metropolis probabilities,
    // and each temperature's mean potential energy is 3RT/2. (In series: a long run of two
    // small replicas gains nothing from threads.)
    void acceptance_and_canonical_energies()
    {
        Project_scope scope;
        set_parallel_replicas(false);
        Test_project& p = Project_scope::project();
        add_replica(300);
        add_replica(450);
        Expecting_exchange exchange;
        exchange.seed(2);
        exchange.period = 1;
        exchange.attempts = 1;
        std::vector<double> at_300, at_450;
        exchange.step_commands.add(new Probe([&] {
            for (int i = 0; i < 2; ++i) {
                const double U = p.model(i).kit().md_simulator().subject()->U();
                (kelvin_of(p.model(i)) == 300 ? at_300 : at_450).push_back(U);
            }
        }));
        ::CX::run(exchange, 3000);
        set_parallel_replicas(true);
        const double sigma = std::sqrt(exchange.variance);
        CX_CHECK_MSG(Text(exchange.accepted()) + " accepted, expected " + Text(exchange.expected) + " ± " + Text(sigma),
                     std::fabs(exchange.accepted() - exchange.expected) < 4 * sigma + 1 && exchange.rejected() > 0 &&
                         exchange.accepted() > 0);
        for (const auto& [T, samples] : {std::pair{300.0, &at_300}, std::pair{450.0, &at_450}}) {
            double sum = 0, sum2 = 0;
            const int blocks = 50, per_block = static_cast<int>(samples->size()) / blocks;
            for (int b = 0; b < blocks; ++b) {
                double block = 0;
                for (int i = 0; i < per_block; ++i)
                    block += (*samples)[b * per_block + i];
                block /= per_block;
                sum += block;
                sum2 += block * block;
            }
            const double mean = sum / blocks, error = std::sqrt((sum2 / blocks - mean * mean) / (blocks - 1));
            const double exact = 1.5 * gas_constant() * T;
            CX_CHECK_MSG("<U> at " + Text(T) + " K: " + Text(mean) + " ± " + Text(error) + ", canonical " + Text(exact),
                         std::fabs(mean - exact) < 4 * error && error < 0.05 * exact);
        }
    }

    // With the same seeds a parallel and a serial run end with the same positions, velocities and
    // temperatures: hybrid Monte Carlo drawing its velocities, and velocity Verlet under
    // Bussi-Donadio-Parrinello thermostats with cut-off exchanges between different radii.
    void parallel_as_serial()
    {
        struct Case {
            const char* method;
            bool thermostat;
            double radii[4];
        };
        for (const Case& c : {Case{"HMC", false, {30, 30, 30, 30}}, Case{"Velocity_verlet", true, {30, 35, 45, 50}}}) {
            std::vector<double> ends[2];
            for (bool parallel : {true, false}) {
                Project_scope scope;
                Test_project& p = Project_scope::project();
                for (int r = 0; r < 4; ++r) {
                    MD_simulator& S = add_replica(280 + 40 * r).kit().md_simulator();
                    p.model(r).kit().force_field().Rm = c.radii[r];
                    if (c.thermostat) {
                        S.set_method(c.method);
                        Duration_unit d(0.01);
                        d.time_step = 0.001;
                        S.set_duration(d);
                        S.set_thermostat_enabled(true);
                    }
                }
                set_parallel_replicas(parallel);
                Replica_exchange exchange;
                exchange.seed(3);
                exchange.period = 2;
                exchange.attempts = 3;
                ::CX::run(exchange, 40);
                if (parallel)
                    CX_CHECK(exchange.thread_count() >= 1);
                else
                    CX_CHECK(exchange.thread_count() == 1);
                CX_CHECK(exchange.accepted() > 0);
                for (int i = 0; i < p.model_count(); ++i) {
                    ends[parallel].push_back(kelvin_of(p.model(i)));
                    ends[parallel].push_back(p.model(i).kit().force_field().Rm);
                    for (int a = 0; a < p.model(i).atom_count(); ++a) {
                        ends[parallel].push_back(p.model(i).atom(a).x());
                        ends[parallel].push_back(p.model(i).atom(a).kit().velocity().x());
                    }
                }
            }
            set_parallel_replicas(true);
            CX_CHECK_MSG(c.method, !ends[0].empty() && ends[0] == ends[1]);
        }
    }

    // Water boxes at three temperatures with lists of a 1 Å skin, due on the atoms' moves alone:
    // after every step either all replicas have just rebuilt their lists (no atom moved since) or
    // none has, and no list is kept past half its skin.
    void lists_rebuilt_together()
    {
        Project_scope scope;
        Test_project& p = Project_scope::project();
        for (double T : {300, 400, 500}) {
            auto model = std::make_unique<Model_impl>();
            make_water_box(*model, 64);
            use_pair_list_interaction(*model, 6.0);
            MD_simulator& S = model->kit().md_simulator();
            S.set_method("Velocity_verlet");
            S.method().list_period = 100000;
            S.method().list_skin = 1.0;
            Duration_unit d(0.1);
            d.time_step = 0.001;
            S.set_duration(d);
            S.set_desired_temperature(kelvin(T));
            p.models.push_back(std::move(model));
        }
        Replica_exchange exchange;
        exchange.seed(4);
        exchange.attempts = 0;
        int together = 0, apart = 0;
        double farthest = 0;
        exchange.step_commands.add(new Probe([&] {
            int rebuilt = 0;
            for (int i = 0; i < p.model_count(); ++i) {
                const double move = p.model(i).kit().md_simulator().subject()->largest_move(all_levels);
                rebuilt += move == 0;
                farthest = std::max(farthest, move);
            }
            together += rebuilt == p.model_count();
            apart += rebuilt > 0 && rebuilt < p.model_count();
        }));
        ::CX::run(exchange, 80);
        const double half_skin = p.model(0).kit().md_simulator().method().list_skin / 2;
        CX_CHECK_MSG(Text(together) + " steps rebuilt together, " + Text(apart) + " apart", together > 0 && apart == 0);
        CX_CHECK_MSG(Text(farthest), farthest > 0 && farthest <= half_skin);
    }

    void failures_and_independent_runs()
    {
        // One model is not enough.
        {
            Project_scope scope;
            add_replica(300);
            Replica_exchange exchange;
            Text message;
            try {
                ::CX::run(exchange, 5);
            } catch (const Text& text) {
                message = text;
            }
            CX_CHECK_MSG(message, text_has(message, "Should be at least two models.") && exchange.is_stopped());
        }
        // Without attempts the replicas run on their own: no exchange, no status line.
        Project_scope scope;
        add_replica(300);
        add_replica(400);
        Replica_exchange exchange;
        exchange.attempts = 0;
        const Text output = ::CX::run(exchange, 5);
        CX_CHECK(exchange.accepted() == 0 && exchange.rejected() == 0 && !text_has(output, "exchange accepted"));
        CX_CHECK(kelvin_of(Project_scope::project().model(1)) == 400);
    }

    // Different force-field radii make a cut-off exchange; swapping twice restores both.
    void cutoff_exchange()
    {
        Project_scope scope;
        Model_impl &a = add_replica(300), &b = add_replica(300);
        Common_interactions &A = *a.kit().interaction().main(), &B = *b.kit().interaction().main();
        a.kit().force_field().Rm = 20;
        b.kit().force_field().Rm = 30;
        A.cutoff = 12;
        B.cutoff = 15;
        CX_CHECK(hamiltonians_differ(A, B));
        swap_hamiltonians(A, B);
        CX_CHECK(a.kit().force_field().Rm == 30 && b.kit().force_field().Rm == 20 && A.cutoff == 15 && B.cutoff == 12);
        swap_hamiltonians(A, B);
        CX_CHECK(a.kit().force_field().Rm == 20 && b.kit().force_field().Rm == 30 && A.cutoff == 12 && B.cutoff == 15);
        // Equal radii and equal own cut-offs: nothing to exchange.
        b.kit().force_field().Rm = 20;
        B.cutoff = 12;
        CX_CHECK(!hamiltonians_differ(A, B));
    }
};

namespace
{
Replica_exchange_test replica_exchange_test;
} // namespace

} // namespace CX
