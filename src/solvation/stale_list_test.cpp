// A run whose atoms move fast misses no pair: at every step the forces over the run's pair list
// equal those over a list built afresh from the same positions, although the atoms cover several
// times the list's skin between two periodic rebuilds; so do the forces of the three-site water
// pairs, listed by their oxygens, against every molecule pair; the start lists no more than the
// cut-off and a skin, and energies asked later keep their list fresh.
#include "core/system_of_units.h"
#include "forcefield/list_interactions.h"
#include "forcefield/lock.h"
#include "model/box.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_fixtures.h"
#include "simulation/md_simulator.h"
#include "simulation/water_box.h"
#include "solvation/solvation_interactions.h"
#include "solvation/solvation_settings.h"
#include "solvation/water_pairs.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace CX
{

namespace
{

// The pair forces over a list, from the records' positions and charges.
std::vector<Kernel_force> list_forces(List_interactions& set, const Kernel_setup& setup, const Pair_blocks& list)
{
    Kernel_atoms atoms;
    atoms.resize(static_cast<int>(set.records.size()));
    for (std::size_t k = 0; k < set.records.size(); ++k) {
        const Atom_record& r = set.records[k];
        atoms.atoms[k] = {r.x, r.y, r.z, r.charge};
    }
    atoms.zero_forces();
    Kernel_virial virial;
    Reference_kernel::add_long_force(setup, atoms, list, virial);
    return atoms.forces;
}

// After every step: the largest difference between the forces over the run's own list and over a
// fresh list, and how far the atoms have come from where the run started.
class List_check : public Command
{
public:
    List_check(Model& model, List_interactions& set) : model_(model), set_(set)
    {
        for (int i = 0; i < model.atom_count(); ++i)
            start_.push_back(model.atom(i).position());
    }
    void execute() override
    {
        Kernel_setup setup;
        setup.cutoff = model_.kit().force_field().Rm;
        const Box& box = model_.kit().boundary_conditions().box();
        const double a[3] = {box.a().x(), box.a().y(), box.a().z()}, b[3] = {box.b().x(), box.b().y(), box.b().z()},
                     c[3] = {box.c().x(), box.c().y(), box.c().z()};
        set_periodic_box(setup, a, b, c);
        setup.image_mode = 1;
        Pair_blocks fresh;
        set_.make_list(fresh, 0.0);
        const std::vector<Kernel_force> run = list_forces(set_, setup, set_.own_list);
        const std::vector<Kernel_force> expected = list_forces(set_, setup, fresh);
        for (int i = 0; i < model_.atom_count(); ++i) {
            const double d = std::hypot(run[i].x - expected[i].x, run[i].y - expected[i].y, run[i].z - expected[i].z);
            worst = std::max(worst, d / (1 + std::hypot(expected[i].x, expected[i].y, expected[i].z)));
            const Atom_record& r = set_.records[i];
            farthest = std::max(farthest, std::hypot(r.x - start_[i].x(), r.y - start_[i].y(), r.z - start_[i].z()));
        }
        ++steps;
    }

    double worst = 0, farthest = 0;
    int steps = 0;

private:
    Model& model_;
    List_interactions& set_;
    std::vector<Point_3D_impl> start_;
};

// After every step: the largest difference between the water pair forces over the water blocks of
// the run's list and over every molecule pair.
class Water_list_check : public Command
{
public:
    explicit Water_list_check(Solvation_interactions& set) : set_(set) {}
    void execute() override
    {
        const int n = set_.atom_count();
        std::vector<Site> x(n);
        std::vector<double> q(n);
        std::vector<int> parts(n);
        Water_blocks every;
        for (int i = 0; i < n; ++i) {
            const Atom_record& r = set_.records[i];
            x[i] = {r.x, r.y, r.z}, q[i] = r.charge, parts[i] = r.part_number;
            if (i % 3 == 0 && i + 3 < n) {
                every.push_back({i, {}});
                for (int j = i + 3; j < n; j += 3)
                    every.back().partners.push_back(j);
            }
        }
        const Water_parameters p = set_.water_parameters();
        std::vector<Site> run(n, Site{0, 0, 0}), expected(n, Site{0, 0, 0});
        Water_virial virial;
        water_water_forces(x, q, parts, set_.water_blocks, p, run, virial);
        water_water_forces(x, q, parts, every, p, expected, virial);
        for (int i = 0; i < n; ++i) {
            const double d =
                std::hypot(run[i][0] - expected[i][0], run[i][1] - expected[i][1], run[i][2] - expected[i][2]);
            worst = std::max(worst, d / (1 + std::hypot(expected[i][0], expected[i][1], expected[i][2])));
        }
        ++steps;
    }

    double worst = 0;
    int steps = 0;

private:
    Solvation_interactions& set_;
};

// Hot water: the hydrogens cover about 0.09 Å per femtosecond, the width of the list's 2 Å skin
// well within the 64 steps of its period. The check runs after every step and stays the
// simulator's until the caller removes it.
void run_hot(Model& model, Command* check)
{
    MD_simulator_impl& simulator = model.kit().md_simulator();
    simulator.set_method("Velocity_verlet");
    simulator.set_thermostat_enabled(false);
    simulator.set_barostat_enabled(false);
    Temperature_unit T;
    T.set(3000, Temperature_unit::name(Temperature_unit::K));
    set_random_velocities(model, T);
    Duration_unit d(0.03);
    d.time_step = 0.0005;
    simulator.set_duration(d);
    simulator.add_step_command(check);
    simulator.tune();
    simulator.start();
}

} // namespace

class Stale_list_test : public Test
{
public:
    Stale_list_test() : Test("correctness") {}

    void run() override
    {
        // The velocities, the same alone and in a run of the suite.
        const Seeded_streams streams(64);
        Simulation_test_models models;
        const bool lists = use_atom_pair_lists;
        use_atom_pair_lists = true;
        fast_run();
        end_sub_test();
        fast_water_run();
        end_sub_test();
        start_list();
        end_sub_test();
        use_atom_pair_lists = lists;
    }

private:
    void fast_run()
    {
        Model_impl model;
        make_water_box(model, 64);
        use_pair_list_interaction(model, 5.0);
        auto& set = dynamic_cast<List_interactions&>(*model.kit().interaction().main());
        auto* listed = new List_check(model, set);
        run_hot(model, listed);
        CX_CHECK_MSG("steps checked " + Text(listed->steps), listed->steps >= 59);
        CX_CHECK_MSG("atoms moved " + Text(listed->farthest) + " Å", listed->farthest > 2.0);
        CX_CHECK_MSG("largest relative force difference " + Text(listed->worst), listed->worst < 1e-9);
        model.kit().md_simulator().remove_step_command(listed);
    }

    // The water pairs are listed by their oxygens, but the cut-off applies to each site pair: a
    // hydrogen pair whose oxygens lay beyond the list radius at the build still counts once it
    // comes within the cut-off.
    void fast_water_run()
    {
        const Solvation_settings settings = solvation_settings();
        solvation_settings().solvation_on = false;
        Model_impl model;
        make_water_box(model, 64);
        auto* set = new Solvation_interactions(&model);
        model.kit().interaction().set_main(set);
        model.kit().force_field().Rm = 5.0;
        set->use_force_field_cutoff = true;
        auto* listed = new Water_list_check(*set);
        run_hot(model, listed);
        CX_CHECK_MSG("steps checked " + Text(listed->steps), listed->steps >= 59);
        CX_CHECK_MSG("largest relative water force difference " + Text(listed->worst), listed->worst < 1e-9);
        model.kit().md_simulator().remove_step_command(listed);
        solvation_settings() = settings;
    }

    // The start lists the pairs within the cut-off and a skin, not every pair; an energy asked
    // after the atoms moved more than half the skin takes a new list, and equals that of a set
    // that never saw the old positions.
    void start_list()
    {
        Model_impl model;
        make_water_box(model, 216);
        use_pair_list_interaction(model, 6.0);
        auto& set = dynamic_cast<List_interactions&>(*model.kit().interaction().main());
        set.start();
        long listed = 0;
        for (const Pair_block& block : set.own_list)
            for (const Pair_entry& e : block.entries)
                listed += e.A >= 0;
        const long n = model.atom_count();
        CX_CHECK_MSG(Text(listed) + " pairs listed", listed > 0 && listed < n * (n - 1) / 4);
        double moved = 0;
        {
            Lock<Interaction> hold(&set);
            for (std::size_t i = 0; i < set.records.size() - 3; ++i) {
                Atom_record& r = set.records[i];
                r.x += 1.3 * std::sin(1.7 * i), r.y += 1.3 * std::cos(2.3 * i), r.z += 1.3 * std::sin(0.9 * i + 1);
            }
            moved = set.potential();
        }
        set.finish();
        List_interactions fresh(&model);
        fresh.use_force_field_cutoff = true;
        const double expected = fresh.potential();
        CX_CHECK_MSG(Text(moved) + " against " + Text(expected),
                     std::abs(moved - expected) < 1e-9 * std::abs(expected));
    }
};

static Stale_list_test stale_list_test;

} // namespace CX
