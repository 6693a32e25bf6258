// A run whose atoms move fast misses no pair: at every step the forces over the run's pair list
// equal those over a list built afresh from the same positions, although the atoms cover several
// times the list's skin between two periodic rebuilds.
#include "core/system_of_units.h"
#include "forcefield/list_interactions.h"
#include "model/box.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_fixtures.h"
#include "simulation/md_simulator.h"
#include "simulation/water_box.h"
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

} // namespace

class Stale_list_test : public Test
{
public:
    Stale_list_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        const bool lists = use_atom_pair_lists;
        use_atom_pair_lists = true;
        Model_impl model;
        make_water_box(model, 64);
        use_pair_list_interaction(model, 5.0);
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method("Velocity_verlet");
        simulator.set_thermostat_enabled(false);
        simulator.set_barostat_enabled(false);
        // Hot water: the hydrogens cover about 0.09 Å per femtosecond, the width of the list's
        // 2 Å skin well within the 64 steps of its period.
        Temperature_unit T;
        T.set(3000, Temperature_unit::name(Temperature_unit::K));
        set_random_velocities(model, T);
        Duration_unit d(0.03);
        d.time_step = 0.0005;
        simulator.set_duration(d);
        auto& set = dynamic_cast<List_interactions&>(*model.kit().interaction().main());
        auto* listed = new List_check(model, set);
        simulator.add_step_command(listed);
        simulator.tune();
        simulator.start();
        CX_CHECK_MSG("steps checked " + Text(listed->steps), listed->steps >= 59);
        CX_CHECK_MSG("atoms moved " + Text(listed->farthest) + " Å", listed->farthest > 2.0);
        CX_CHECK_MSG("largest relative force difference " + Text(listed->worst), listed->worst < 1e-9);
        simulator.remove_step_command(listed);
        use_atom_pair_lists = lists;
    }
};

static Stale_list_test stale_list_test;

} // namespace CX
