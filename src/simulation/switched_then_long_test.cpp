// Levels 3 and 4 of a water box, and of one with methanes among the waters, asked together: the
// subject's one call fills both levels' forces and the virial as its two calls do, to rounding,
// with the cut-off at 9 Å and at half the box edge, on one thread and on three, in eight and four
// lanes, with and without an energy asked since the last force walk; and a multiple-time-step run
// that asks for them together ends where one asking for them apart ends, within rounding.
#include "core/system_of_units.h"
#include "core/worker_context.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/lock.h"
#include "interactions/main_interactions.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/rescaling_thermostats.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace CX
{

namespace
{

// Asks for levels 3 and 4 one call at a time, as a subject without a call of its own does.
class Two_calls : public Model_as_md_subject
{
public:
    using Model_as_md_subject::Model_as_md_subject;
    void F_switched_then_long(Force_level h, double R, double switching, Force_level outer) override
    {
        MD_subject::F_switched_then_long(h, R, switching, outer);
    }
};

// 216 waters (18.6 Å box), or 216 waters with methanes among them (21.3 Å box), with the solvation
// set at the cut-off, the atoms shaken off the lattice.
Solvation_interactions& shaken_waters(Model_impl& model, double cutoff, int threads, bool solute = false, int lanes = 8)
{
    if (solute)
        make_solvated_box(model, 216);
    else
        make_water_box(model, 216);
    auto* set = new Solvation_interactions(&model);
    model.kit().interaction().set_main(set);
    model.kit().force_field().Rm = cutoff;
    set->use_force_field_cutoff = true;
    set->kernel_threads = threads;
    set->list_settings.widest_kernel_lanes = lanes;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> shake(-0.2, 0.2);
    for (int i = 0; i < model.atom_count(); ++i) {
        const Point_3D_impl p = model.atom(i).position();
        model.atom(i).set_position_raw(p.x() + shake(random), p.y() + shake(random), p.z() + shake(random));
    }
    return *set;
}

// The largest difference of a level's forces over its largest force.
double relative_difference(const Level_buffer& a, const Level_buffer& b)
{
    double largest = 0, difference = 0;
    for (int i = 0; i < b.size(); ++i)
        for (auto [x, y] : {std::pair{a.x[i], b.x[i]}, std::pair{a.y[i], b.y[i]}, std::pair{a.z[i], b.z[i]}}) {
            largest = std::max(largest, std::abs(y));
            difference = std::max(difference, std::abs(x - y));
        }
    return a.size() == b.size() && largest > 0 ? difference / largest : 1;
}

} // namespace

class Switched_then_long_test : public Test
{
public:
    Switched_then_long_test() : Test("correctness") {}

    void run() override
    {
        one_call_against_two();
        end_sub_test();
        run_against_two_calls();
        end_sub_test();
    }

private:
    // The methanes' pairs take the kernels' scatter, which the water pairs' forces ride along in.
    void one_call_against_two()
    {
        struct Box {
            double cutoff;
            bool solute;
        };
        for (const Box box : {Box{9.0, false}, Box{20.0, false}, Box{9.0, true}})
            for (int threads : {1, 3})
                for (int lanes : {8, 4}) {
                    const double cutoff = box.cutoff;
                    Model_impl model;
                    Solvation_interactions& set = shaken_waters(model, cutoff, threads, box.solute, lanes);
                    Model_as_md_subject subject(&model);
                    subject.start();
                    subject.lock(true);
                    subject.list(level_4, 4.0);
                    subject.list(level_3, 5.0, 2.0);
                    subject.zero_virial();
                    subject.F(level_3, 5.0, 3.0);
                    subject.F(level_4);
                    const Level_buffer B3 = subject.level_forces()[Level_forces::B3];
                    const Level_buffer B4 = subject.level_forces()[Level_forces::B4];
                    const double virial = set.virial();
                    // Once with no energy asked since the last force walk (one walk), once with one
                    // asked (the two walks, which give the energies too).
                    for (bool energy_asked : {false, true}) {
                        if (energy_asked)
                            set.water_water_energy();
                        subject.zero_virial();
                        subject.F_switched_then_long(level_3, 5.0, 3.0, level_4);
                        const double d3 = relative_difference(subject.level_forces()[Level_forces::B3], B3);
                        const double d4 = relative_difference(subject.level_forces()[Level_forces::B4], B4);
                        const double dW = std::abs(set.virial() - virial) / std::abs(virial);
                        CX_CHECK_MSG(Text(box.solute ? "methanes, " : "") + "cut-off " + Text(cutoff) + " Å, " +
                                         Text(threads) + " threads, " + Text(lanes) + " lanes, energy asked " +
                                         Text(energy_asked) + ": level 3 " + Text(d3) + ", level 4 " + Text(d4) +
                                         ", virial " + Text(dW),
                                     d3 < 1e-12 && d4 < 1e-12 && dW < 1e-12);
                    }
                    subject.lock(false);
                    subject.finish();
                }
    }

    // 30 steps of rRESPA_4 at 300 K with the Berendsen thermostat, the same seed in both runs.
    void run_against_two_calls()
    {
        const std::vector<double> together = end_of_run(false), apart = end_of_run(true);
        double largest = 0;
        for (std::size_t k = 0; k < together.size(); ++k)
            largest = std::max(largest, std::abs(together[k] - apart[k]));
        CX_CHECK_MSG("largest difference " + Text(largest), together.size() == apart.size() && largest < 1e-8);
        CX_CHECK(together != end_of_run(false, 29));
    }

    // x, y, z and the velocity of each atom in turn after the steps.
    static std::vector<double> end_of_run(bool two_calls, int steps = 30)
    {
        Worker_context context(5);
        Worker_context::Scope scope(context);
        Model_impl model;
        shaken_waters(model, 9.0, 1);
        std::unique_ptr<Model_as_md_subject> subject(two_calls ? new Two_calls(&model)
                                                               : new Model_as_md_subject(&model));
        return after_Berendsen_run(model, *subject, "rRESPA_4", steps);
    }
};

static Switched_then_long_test switched_then_long_test;

} // namespace CX
