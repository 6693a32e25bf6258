// Whole MD steps of a water box on one and on four threads: with the pair-list walks on four
// threads and the step's atom loops (kicks, drifts, level forces, list moves) and the thermostats'
// sums on the same four, a run ends where the one-thread run ends within rounding, and a second
// such run ends exactly where the first did; the bonded forces alone are the same bit for bit.
// The kicks that a run makes together with the next drift in one pass over the atoms, their
// velocities kept apart from the atoms until the step ends, end where kicks and drifts made one
// call at a time end, bit for bit, whether a step ends with kicks or with a drift.
#include "core/system_of_units.h"
#include "core/worker_context.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "nonbonded/pair_list.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/md_simulator.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/rescaling_thermostats.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

namespace
{
// Makes each kick and drift of a pass on its own, as a subject without a pass of its own does.
class One_at_a_time : public Model_as_md_subject
{
public:
    using Model_as_md_subject::Model_as_md_subject;
    void kicks_then_drift(const Kick* kicks, int count, bool drifts, double dt) override
    {
        MD_subject::kicks_then_drift(kicks, count, drifts, dt);
    }
};
} // namespace

class Step_threads_test : public Test
{
public:
    Step_threads_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        struct Case {
            const char* method;
            const char* thermostat;
            bool per_atom;
        };
        for (const Case& c :
             {Case{"Velocity_verlet", "Bussi-Donadio-Parrinello", false}, Case{"rRESPA_4", "Berendsen", true}}) {
            const std::vector<double> one = end_of_run(c.method, c.thermostat, c.per_atom, 1);
            const std::vector<double> four = end_of_run(c.method, c.thermostat, c.per_atom, 4);
            const std::vector<double> again = end_of_run(c.method, c.thermostat, c.per_atom, 4);
            double largest = 0;
            for (std::size_t k = 0; k < one.size(); ++k)
                largest = std::max(largest, std::fabs(one[k] - four[k]));
            CX_CHECK_MSG(Text(c.method) + " one against four threads: " + Text(largest),
                         one.size() == four.size() && largest < 1e-7);
            CX_CHECK_MSG(Text(c.method) + " four threads twice", four == again);
            end_sub_test();
        }
        bonded_forces_on_threads();
        // rRESPA 4 ends its steps with kicks alone, the position leapfrog with a pass that kicks
        // and drifts, whose velocities the thermostat must find in the atoms.
        for (const char* method : {"rRESPA_4", "Position_leapfrog"})
            for (int threads : {1, 4}) {
                const std::vector<double> together = end_of_plain_run(method, threads, false);
                CX_CHECK_MSG(Text(method) + ": kicks with drifts on " + Text(threads) + " threads",
                             together == end_of_plain_run(method, threads, true));
                if (threads == 1)
                    CX_CHECK_MSG(method, together != end_of_plain_run(method, threads, false, 9));
            }
        end_sub_test();
    }

private:
    // The water model's forces of 700 molecules, evaluated with the records built and written
    // back on the threads: on four threads the same as on one, bit for bit, the virial within
    // rounding.
    void bonded_forces_on_threads()
    {
        struct Bonded {
            std::vector<double> forces;
            double virial;
        };
        auto bonded = [](int threads) {
            Model_impl model;
            make_threaded_water(model, threads);
            Composite_interaction& set = model.kit().interaction();
            set.zero_virial();
            set.zero_forces();
            set.add_local_force();
            Bonded b{{}, set.virial()};
            for (int i = 0; i < model.atom_count(); ++i) {
                const Vector_3D& f = model.atom(i).kit().force_part(1);
                for (double x : {f.x(), f.y(), f.z()})
                    b.forces.push_back(x);
            }
            return b;
        };
        const Bonded one = bonded(1), four = bonded(4);
        const double largest = std::fabs(*std::max_element(
            one.forces.begin(), one.forces.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
        CX_CHECK_MSG("largest force " + Text(largest), largest > 1);
        CX_CHECK(one.forces == four.forces);
        CX_CHECK_EQUAL(four.virial, one.virial, 1e-9 * std::fabs(one.virial));
        CX_CHECK(one.virial != 0);
        end_sub_test();
    }

    // 700 waters with the pair-list interaction, whose kernels take the given number of threads.
    static void make_threaded_water(Model_impl& model, int threads)
    {
        make_water_box(model, 700);
        use_pair_list_interaction(model, 8.0);
        dynamic_cast<List_interactions&>(*model.kit().interaction().main()).kernel_threads = threads;
    }

    // Positions and velocities after 10 steps (or the given count) of the method with the
    // Berendsen thermostat, which scales the velocities between steps, of 700 waters at 300 K
    // of which the first is frozen, from the same seed in every run, the kicks made one call at
    // a time or in the passes of the drifts.
    static std::vector<double> end_of_plain_run(const char* method_name, int threads, bool one_at_a_time,
                                                int steps = 10)
    {
        Worker_context context(11);
        Worker_context::Scope scope(context);
        Model_impl model;
        make_threaded_water(model, threads);
        for (int i = 0; i < 3; ++i)
            model.atom(i).kit().set_frozen(true);
        std::unique_ptr<Model_as_md_subject> subject(one_at_a_time ? new One_at_a_time(&model)
                                                                   : new Model_as_md_subject(&model));
        return after_Berendsen_run(model, *subject, method_name, steps);
    }

    // Positions and velocities (x, y, z of each atom) after 20 steps of 1 fs of 700 waters at
    // 300 K, the random numbers drawn from the same seed in every run.
    static std::vector<double> end_of_run(const char* method, const char* thermostat, bool per_atom, int threads)
    {
        Worker_context context(11);
        Worker_context::Scope scope(context);
        Model_impl model;
        make_threaded_water(model, threads);
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method(method);
        simulator.set_thermostat(thermostat);
        simulator.thermostat().set_per_atom(per_atom);
        Temperature_unit T;
        T.set(300, Temperature_unit::name(Temperature_unit::K));
        simulator.set_desired_temperature(T);
        set_random_velocities(model, T);
        Duration_unit d(0.02);
        d.time_step = 0.001;
        simulator.set_duration(d);
        simulator.tune();
        simulator.start();
        return positions_and_velocities(model);
    }
};

namespace
{
Step_threads_test step_threads_test;
} // namespace

} // namespace CX
