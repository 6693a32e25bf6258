// A run whose atoms move fast misses no pair: at every step the forces over the run's pair list
// equal those over a list built afresh from the same positions, although the atoms cover several
// times the list's skin between two periodic rebuilds; so do the forces of the three-site water
// pairs, listed by their oxygens, against every molecule pair; the water list lasts while its
// oxygens, not its faster hydrogens, stay within half the skin; the start lists no more than the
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
#include <random>
#include <set>
#include <utility>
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
        turned_waters();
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

    // Waters turned a quarter about their oxygens and shifted by less than half the skin: the
    // hydrogens have come farther than half the skin, yet the list still holds every molecule
    // pair with a site pair within the cut-off, and its move says so. Shifted farther, it asks
    // for a new list.
    void turned_waters()
    {
        const Solvation_settings settings = solvation_settings();
        solvation_settings().solvation_on = false;
        Model_impl model;
        make_water_box(model, 216);
        auto* set = new Solvation_interactions(&model);
        model.kit().interaction().set_main(set);
        const double Rc = 5.0, skin = 2.0;
        model.kit().force_field().Rm = Rc;
        set->use_force_field_cutoff = true;
        Lock<Interaction> hold(set);
        Pair_blocks list;
        set->make_list(list, skin);
        const int n = set->atom_count();
        std::vector<double> kept(3 * n), now(3 * n);
        for (int i = 0; i < n; ++i)
            kept[3 * i] = set->records[i].x, kept[3 * i + 1] = set->records[i].y, kept[3 * i + 2] = set->records[i].z;
        std::mt19937 random(5);
        std::normal_distribution<double> normal;
        double hydrogen_move = 0;
        for (int o = 0; o < n; o += 3) {
            // A quarter turn about a random axis through the oxygen, and a shift of 0.9 Å.
            double axis[3] = {normal(random), normal(random), normal(random)};
            double shift[3] = {normal(random), normal(random), normal(random)};
            const double a = std::hypot(axis[0], axis[1], axis[2]), s = std::hypot(shift[0], shift[1], shift[2]);
            for (int c = 0; c < 3; ++c)
                axis[c] /= a, shift[c] *= 0.9 / s;
            for (int k = 0; k < 3; ++k) {
                const double* p = &kept[3 * (o + k)];
                const double v[3] = {p[0] - kept[3 * o], p[1] - kept[3 * o + 1], p[2] - kept[3 * o + 2]};
                // Rodrigues' formula at 90°: v' = (axis × v) + axis (axis · v).
                const double along = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
                const double turned[3] = {axis[1] * v[2] - axis[2] * v[1] + axis[0] * along,
                                          axis[2] * v[0] - axis[0] * v[2] + axis[1] * along,
                                          axis[0] * v[1] - axis[1] * v[0] + axis[2] * along};
                for (int c = 0; c < 3; ++c)
                    now[3 * (o + k) + c] = kept[3 * o + c] + turned[c] + shift[c];
                hydrogen_move = std::max(hydrogen_move, std::hypot(now[3 * (o + k)] - p[0], now[3 * (o + k) + 1] - p[1],
                                                                   now[3 * (o + k) + 2] - p[2]));
            }
        }
        double move = 0;
        CX_CHECK_MSG("hydrogens moved " + Text(hydrogen_move) + " Å", hydrogen_move > skin / 2);
        CX_CHECK_MSG("move " + Text(move) + " Å", set->list_move(kept, now, move) && move <= skin / 2);
        // Every molecule pair with a site pair within the cut-off at the nearest image is listed.
        const Box& box = model.kit().boundary_conditions().box();
        const double edge[3] = {box.a().x(), box.b().y(), box.c().z()};
        std::set<std::pair<int, int>> listed;
        for (const Water_block& block : set->water_blocks)
            for (int partner : block.partners)
                if (partner >= 0)
                    listed.insert({std::min(block.atom, partner), std::max(block.atom, partner)});
        int missed = 0, near = 0;
        for (int I = 0; I < n; I += 3)
            for (int J = I + 3; J < n; J += 3) {
                double least = 1e300;
                for (int a = I; a < I + 3; ++a)
                    for (int b = J; b < J + 3; ++b) {
                        double r2 = 0;
                        for (int c = 0; c < 3; ++c) {
                            const double d = nearest_image(now[3 * a + c] - now[3 * b + c], edge[c]);
                            r2 += d * d;
                        }
                        least = std::min(least, r2);
                    }
                if (least <= Rc * Rc) {
                    ++near;
                    missed += listed.count({I, J}) == 0;
                }
            }
        CX_CHECK_MSG(Text(missed) + " of " + Text(near) + " molecule pairs missed", near > 1000 && missed == 0);
        // One molecule 3 Å from its place at the build.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                now[3 * k + c] = kept[3 * k + c] + (c == 0 ? 3.0 : 0.0);
        CX_CHECK(set->list_move(kept, now, move) && move > skin / 2);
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
