// A run whose atoms move fast misses no pair: at every step the forces over the run's pair list
// equal those over a list built afresh from the same positions, although the atoms cover several
// times the list's skin between two periodic rebuilds; so do the forces of the three-site water
// pairs, listed by their oxygens, against every molecule pair; the water list lasts while its
// oxygens, not its faster hydrogens, stay within half the skin; so does the inner list of a
// multiple-time-step run, cut from that list, while the list it was cut from stays, and in a hot
// run it holds every molecule pair with a site pair within its radius; in waters with a solute,
// whose atoms count by their own moves, the list lasts while the waters' sites stay near their
// oxygens' places, the inner list cut from it holds every pair within its radius while its move
// allows, and the forces over the run's list equal those over a list built afresh at every step;
// the start lists no more than the cut-off and a skin, and energies asked later keep their list
// fresh.
#include "core/system_of_units.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "interactions/lock.h"
#include "interactions/main_interactions.h"
#include "model/box.h"
#include "nonbonded/water/test_support/switched_water_checks.h"
#include "nonbonded/water/water_pairs.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/mts.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace CX
{

namespace
{

// The kernels' setup for the model's box and the force field's cut-off.
Kernel_setup kernel_setup(Model& model)
{
    Kernel_setup setup = switched_water_checks::box_setup(model);
    setup.image_mode = nearest_rounded;
    return setup;
}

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
        const Kernel_setup setup = kernel_setup(model_);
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

// Each water turned a quarter about a random axis through its oxygen and shifted by shift (Å) in a
// random direction, from kept into now (x, y, z of each atom); the largest move of a site.
double turn_waters(const std::vector<double>& kept, double shift, std::vector<double>& now)
{
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    double farthest = 0;
    now.resize(kept.size());
    for (std::size_t o = 0; o < kept.size(); o += 9) {
        double axis[3] = {normal(random), normal(random), normal(random)};
        double by[3] = {normal(random), normal(random), normal(random)};
        const double a = std::hypot(axis[0], axis[1], axis[2]), s = std::hypot(by[0], by[1], by[2]);
        for (int c = 0; c < 3; ++c)
            axis[c] /= a, by[c] *= shift / s;
        for (std::size_t k = 0; k < 9; k += 3) {
            const double* p = &kept[o + k];
            const double v[3] = {p[0] - kept[o], p[1] - kept[o + 1], p[2] - kept[o + 2]};
            // Rodrigues' formula at 90°: v' = (axis × v) + axis (axis · v).
            const double along = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
            const double turned[3] = {axis[1] * v[2] - axis[2] * v[1] + axis[0] * along,
                                      axis[2] * v[0] - axis[0] * v[2] + axis[1] * along,
                                      axis[0] * v[1] - axis[1] * v[0] + axis[2] * along};
            for (int c = 0; c < 3; ++c)
                now[o + k + c] = kept[o + c] + turned[c] + by[c];
            farthest = std::max(farthest, std::hypot(now[o + k] - p[0], now[o + k + 1] - p[1], now[o + k + 2] - p[2]));
        }
    }
    return farthest;
}

// The first water_atoms atoms of kept (x, y, z of each), three-site waters, each shifted straight
// away from its hydrogens by water_shift (Å): beyond its oxygen-hydrogen distance, every site stays
// within the shift of its oxygen's place in kept, though the oxygen has moved as far. The other
// atoms each shifted by other_shift in a random direction. Into now.
void shift_waters_back(const std::vector<double>& kept, int water_atoms, double water_shift, double other_shift,
                       std::vector<double>& now)
{
    std::mt19937 random(13);
    std::normal_distribution<double> normal;
    now.resize(kept.size());
    for (std::size_t o = 0; o < 3 * static_cast<std::size_t>(water_atoms); o += 9) {
        double back[3];
        for (int c = 0; c < 3; ++c)
            back[c] = kept[o + c] - 0.5 * (kept[o + 3 + c] + kept[o + 6 + c]);
        const double length = std::hypot(back[0], back[1], back[2]);
        for (std::size_t k = 0; k < 9; ++k)
            now[o + k] = kept[o + k] + water_shift * back[k % 3] / length;
    }
    for (std::size_t i = 3 * static_cast<std::size_t>(water_atoms); i < kept.size(); i += 3) {
        const double d[3] = {normal(random), normal(random), normal(random)};
        const double by = other_shift / std::hypot(d[0], d[1], d[2]);
        for (int c = 0; c < 3; ++c)
            now[i + c] = kept[i + c] + by * d[c];
    }
}

// The oxygen-hydrogen distance of the first water at x (x, y, z of each atom).
double first_water_reach(const std::vector<double>& x) { return std::hypot(x[3] - x[0], x[4] - x[1], x[5] - x[2]); }

// Of the pairs of atoms of two molecules of a solvated box at x (x, y, z of each atom; waters
// first, then molecules of five atoms), one of no water, within R at the nearest image, the number
// not in the records; near counts them all.
int missed_solute_pairs(Model& model, const std::vector<double>& x, int water_atoms, double R,
                        const Pair_records& records, int& near)
{
    std::set<std::pair<int, int>> listed;
    for (const Pair_record& r : records)
        for (auto [partner, A] : {std::pair{r.partner_1, r.A1}, std::pair{r.partner_2, r.A2}})
            if (A >= 0)
                listed.insert({std::min(r.atom, partner), std::max(r.atom, partner)});
    const Box& box = model.kit().boundary_conditions().box();
    const double edge[3] = {box.a().x(), box.b().y(), box.c().z()};
    const int n = static_cast<int>(x.size() / 3);
    const auto molecule = [water_atoms](int i) {
        return i < water_atoms ? i / 3 : water_atoms + (i - water_atoms) / 5;
    };
    int missed = 0;
    near = 0;
    for (int i = water_atoms; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if ((j >= water_atoms && j <= i) || molecule(i) == molecule(j))
                continue;
            double r2 = 0;
            for (int c = 0; c < 3; ++c) {
                const double d = nearest_image(x[3 * i + c] - x[3 * j + c], edge[c]);
                r2 += d * d;
            }
            if (r2 <= R * R) {
                ++near;
                missed += listed.count({std::min(i, j), std::max(i, j)}) == 0;
            }
        }
    return missed;
}

// The molecule pairs of water blocks, by their oxygens, lower first.
std::set<std::pair<int, int>> molecule_pairs(const Water_blocks& blocks)
{
    std::set<std::pair<int, int>> listed;
    for (const Water_block& block : blocks)
        for (int partner : block.partners)
            if (partner >= 0)
                listed.insert({std::min(block.atom, partner), std::max(block.atom, partner)});
    return listed;
}

// Of the molecule pairs of a box of waters at x (x, y, z of each atom) with a site pair within R
// at the nearest image, the number not listed; near counts them all.
int missed_pairs(Model& model, const std::vector<double>& x, double R, const std::set<std::pair<int, int>>& listed,
                 int& near)
{
    const Box& box = model.kit().boundary_conditions().box();
    const double edge[3] = {box.a().x(), box.b().y(), box.c().z()};
    const int n = static_cast<int>(x.size() / 3);
    int missed = 0;
    near = 0;
    for (int I = 0; I < n; I += 3)
        for (int J = I + 3; J < n; J += 3) {
            double least = 1e300;
            for (int a = I; a < I + 3; ++a)
                for (int b = J; b < J + 3; ++b) {
                    double r2 = 0;
                    for (int c = 0; c < 3; ++c) {
                        const double d = nearest_image(x[3 * a + c] - x[3 * b + c], edge[c]);
                        r2 += d * d;
                    }
                    least = std::min(least, r2);
                }
            if (least <= R * R) {
                ++near;
                missed += listed.count({I, J}) == 0;
            }
        }
    return missed;
}

// After every step: the molecule pairs with a site pair within R that the water pairs of the
// run's inner list (level 3) miss, at most over the steps, and the builds of that list seen.
class Inner_list_check : public Command
{
public:
    Inner_list_check(Model& model, Solvation_interactions& set, double R) : model_(model), set_(set), R_(R) {}
    void execute() override
    {
        auto& subject = dynamic_cast<Model_as_md_subject&>(*model_.kit().md_simulator().subject());
        const Water_blocks& blocks = set_.water_pairs_of(subject.record_list(level_3));
        const int n = set_.atom_count();
        std::vector<double> x(3 * n);
        for (int i = 0; i < n; ++i)
            x[3 * i] = set_.records[i].x, x[3 * i + 1] = set_.records[i].y, x[3 * i + 2] = set_.records[i].z;
        const std::set<std::pair<int, int>> listed = molecule_pairs(blocks);
        int now_near = 0;
        missed = std::max(missed, missed_pairs(model_, x, R_, listed, now_near));
        near = std::max(near, now_near);
        builds += listed != last_;
        last_ = listed;
        ++steps;
    }

    int missed = 0, near = 0, builds = 0, steps = 0;

private:
    Model& model_;
    Solvation_interactions& set_;
    double R_;
    std::set<std::pair<int, int>> last_;
};

// The pair forces of a solvated set at its records' positions: over a list's blocks, which hold
// the pairs with an atom of no water, and over its water molecule pairs.
std::vector<Kernel_force> solvated_forces(Model& model, Solvation_interactions& set, const Pair_blocks& blocks,
                                          const Water_blocks& waters)
{
    std::vector<Kernel_force> forces = list_forces(set, kernel_setup(model), blocks);
    const int n = set.atom_count();
    std::vector<Site> x(n), water_forces(n, Site{0, 0, 0});
    std::vector<double> q(n);
    std::vector<int> parts(n);
    for (int i = 0; i < n; ++i) {
        const Atom_record& r = set.records[i];
        x[i] = {r.x, r.y, r.z}, q[i] = r.charge, parts[i] = r.part_number;
    }
    Water_virial virial;
    water_water_forces(x, q, parts, waters, set.water_parameters(), water_forces, virial);
    for (int i = 0; i < n; ++i)
        forces[i].x += water_forces[i][0], forces[i].y += water_forces[i][1], forces[i].z += water_forces[i][2];
    return forces;
}

// The largest difference of an atom's force from the expected one, over 1 + the expected size.
double worst_force_difference(const std::vector<Kernel_force>& forces, const std::vector<Kernel_force>& expected)
{
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Kernel_force& e = expected[i];
        const double d = std::hypot(forces[i].x - e.x, forces[i].y - e.y, forces[i].z - e.z);
        worst = std::max(worst, d / (1 + std::hypot(e.x, e.y, e.z)));
    }
    return worst;
}

// A water box, or with solute the solvated box, with the solvation set, its water pairs listed by
// their oxygens, at a cut-off of 5 Å.
Solvation_interactions* waters_with_lists(Model_impl& model, int molecules, bool solute = false)
{
    if (solute)
        make_solvated_box(model, molecules);
    else
        make_water_box(model, molecules);
    auto* set = new Solvation_interactions(&model);
    model.kit().interaction().set_main(set);
    model.kit().force_field().Rm = 5.0;
    set->use_force_field_cutoff = true;
    return set;
}

// A copy of a solvated box whose pair forces at the positions of a run's records come from a list
// built afresh with no skin: the run's set keeps its lists and records as they are.
class Fresh_solvated
{
public:
    explicit Fresh_solvated(int waters) : set_(waters_with_lists(model_, waters, true)) {}
    std::vector<Kernel_force> forces(const Solvation_interactions& run)
    {
        Lock<Interaction> hold(set_);
        for (int i = 0; i < set_->atom_count(); ++i) {
            Atom_record& r = set_->records[i];
            r.x = run.records[i].x, r.y = run.records[i].y, r.z = run.records[i].z;
        }
        set_->make_list(fresh_, 0.0);
        return solvated_forces(model_, *set_, fresh_, set_->water_blocks);
    }

private:
    Model_impl model_;
    Solvation_interactions* set_;
    Pair_blocks fresh_;
};

// After every step of a solvated run: the largest difference between the forces over the run's
// own list and over a fresh one.
class Solvated_list_check : public Command
{
public:
    Solvated_list_check(Model& model, Solvation_interactions& set, int waters)
        : model_(model), set_(set), fresh_(waters)
    {
    }
    void execute() override
    {
        const std::vector<Kernel_force> run = solvated_forces(model_, set_, set_.own_list, set_.water_blocks);
        worst = std::max(worst, worst_force_difference(run, fresh_.forces(set_)));
        ++steps;
    }

    double worst = 0;
    int steps = 0;

private:
    Model& model_;
    Solvation_interactions& set_;
    Fresh_solvated fresh_;
};

// Hot water: the hydrogens cover about 0.09 Å per femtosecond, the width of the list's 2 Å skin
// well within the 64 steps of its period, over ps picoseconds of half-femtosecond steps. The check
// runs after every step and stays the simulator's until the caller removes it.
void run_hot(Model& model, Command* check, const char* method = "Velocity_verlet",
             const std::function<void(MD_method&)>& settings = nullptr, double ps = 0.03)
{
    MD_simulator_impl& simulator = model.kit().md_simulator();
    simulator.set_method(method);
    if (settings)
        settings(simulator.method());
    simulator.set_thermostat_enabled(false);
    simulator.set_barostat_enabled(false);
    Temperature_unit T;
    T.set(3000, Temperature_unit::name(Temperature_unit::K));
    set_random_velocities(model, T);
    Duration_unit d(ps);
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
        fast_run();
        end_sub_test();
        fast_water_run();
        end_sub_test();
        turned_waters();
        end_sub_test();
        turned_waters_inner_list();
        end_sub_test();
        hot_inner_list();
        end_sub_test();
        solvated_inner_list();
        end_sub_test();
        solvated_moves();
        end_sub_test();
        solvated_run();
        end_sub_test();
        start_list();
        end_sub_test();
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
    }

    // Waters turned a quarter about their oxygens and shifted by less than half the skin: the
    // hydrogens have come farther than half the skin, yet the list still holds every molecule
    // pair with a site pair within the cut-off, and its move says so. Shifted farther, it asks
    // for a new list.
    void turned_waters()
    {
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
        List_positions kept{std::vector<double>(3 * n)};
        std::vector<double> now(3 * n);
        for (int i = 0; i < n; ++i)
            kept.x[3 * i] = set->records[i].x, kept.x[3 * i + 1] = set->records[i].y,
                       kept.x[3 * i + 2] = set->records[i].z;
        const double hydrogen_move = turn_waters(kept.x, 0.9, now);
        double move = 0;
        CX_CHECK_MSG("hydrogens moved " + Text(hydrogen_move) + " Å", hydrogen_move > skin / 2);
        CX_CHECK_MSG("move " + Text(move) + " Å", set->list_move(kept, now, move) && move <= skin / 2);
        // Every molecule pair with a site pair within the cut-off at the nearest image is listed.
        int near = 0;
        const int missed = missed_pairs(model, now, Rc, molecule_pairs(set->water_blocks), near);
        CX_CHECK_MSG(Text(missed) + " of " + Text(near) + " molecule pairs missed", near > 1000 && missed == 0);
        // One molecule 3 Å from its place at the build.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                now[3 * k + c] = kept.x[3 * k + c] + (c == 0 ? 3.0 : 0.0);
        CX_CHECK(set->list_move(kept, now, move) && move > skin / 2);
        // The build's distance, kept from the first call, is the one measured anew.
        List_positions fresh{kept.x};
        double again = 0;
        CX_CHECK(set->list_move(fresh, now, again) && again == move && fresh.measured == kept.measured);
    }

    // The inner list, cut from the outer one with its water pairs kept by their oxygens: turned
    // waters shifted by less than half its skin leave it whole while the outer list stays; once
    // the outer list is built again, each atom's move decides, and the turned hydrogens ask for a
    // new inner list.
    void turned_waters_inner_list()
    {
        Model_impl model;
        Solvation_interactions* set = waters_with_lists(model, 216);
        const double R3 = 3.0, skin = 1.0;
        Model_as_md_subject subject(&model);
        subject.list(level_4, 2.0);
        subject.list(level_3, R3, skin);
        const int n = model.atom_count();
        std::vector<double> kept(3 * n), now;
        for (int i = 0; i < n; ++i) {
            const Point_3D_impl p = model.atom(i).position();
            kept[3 * i] = p.x(), kept[3 * i + 1] = p.y(), kept[3 * i + 2] = p.z();
        }
        const double hydrogen_move = turn_waters(kept, 0.45, now);
        for (int i = 0; i < n; ++i)
            model.atom(i).set_position_raw(now[3 * i], now[3 * i + 1], now[3 * i + 2]);
        const double move = subject.largest_move(level_3);
        CX_CHECK_MSG("hydrogens moved " + Text(hydrogen_move) + " Å, list move " + Text(move) + " Å",
                     hydrogen_move > skin && move <= skin / 2);
        int near = 0;
        const int missed =
            missed_pairs(model, now, R3, molecule_pairs(set->water_pairs_of(subject.record_list(level_3))), near);
        CX_CHECK_MSG(Text(missed) + " of " + Text(near) + " molecule pairs missed", near > 300 && missed == 0);
        subject.list(level_4, 2.0);
        CX_CHECK_MSG("after a new outer list " + Text(subject.largest_move(level_3)) + " Å",
                     std::abs(subject.largest_move(level_3) - hydrogen_move) < 1e-9);
    }

    // The inner list of waters with a solute, cut from the outer one, never lasts while it misses a
    // pair within its radius. Every atom shifted by less than half its skin leaves it whole, and its
    // move says so; waters shifted away from their hydrogens by their oxygen-hydrogen distance and
    // as much, within their oxygens' rule, leave it whole or ask for a new list; shifted half its
    // skin farther, it misses pairs and asks for a new one.
    void solvated_inner_list()
    {
        Model_impl model;
        Solvation_interactions* set = waters_with_lists(model, 216, true);
        const double R3 = 3.0, skin = 1.0;
        const int n = model.atom_count(), water_atoms = 3 * 216;
        std::vector<double> kept(3 * n), now;
        for (int i = 0; i < n; ++i) {
            const Point_3D_impl p = model.atom(i).position();
            kept[3 * i] = p.x(), kept[3 * i + 1] = p.y(), kept[3 * i + 2] = p.z();
        }
        const double reach = first_water_reach(kept);
        enum class Expected { whole, whole_or_asks, stale };
        const struct {
            double water_shift, other_shift;
            Expected expected;
        } cases[] = {{0.49, 0.49, Expected::whole},
                     {reach + 0.49, 0.49, Expected::whole_or_asks},
                     {reach + 1.0, 1.0, Expected::stale}};
        for (const auto& c : cases) {
            for (int i = 0; i < n; ++i)
                model.atom(i).set_position_raw(kept[3 * i], kept[3 * i + 1], kept[3 * i + 2]);
            Model_as_md_subject subject(&model);
            subject.list(level_4, 2.0);
            subject.list(level_3, R3, skin);
            shift_waters_back(kept, water_atoms, c.water_shift, c.other_shift, now);
            for (int i = 0; i < n; ++i)
                model.atom(i).set_position_raw(now[3 * i], now[3 * i + 1], now[3 * i + 2]);
            const bool lasts = subject.largest_move(level_3) <= skin / 2;
            int near = 0, water_near = 0;
            const int missed =
                missed_solute_pairs(model, now, water_atoms, R3, subject.record_list(level_3), near) +
                missed_pairs(model, std::vector<double>(now.begin(), now.begin() + 3 * water_atoms), R3,
                             molecule_pairs(set->water_pairs_of(subject.record_list(level_3))), water_near);
            const Text at = "waters shifted " + Text(c.water_shift) + " Å: " + (lasts ? "lasts, " : "asks, ") +
                            Text(missed) + " missed of " + Text(near) + " pairs and " + Text(water_near) +
                            " molecule pairs near";
            CX_CHECK_MSG(at, near > 500 && water_near > 300 && (missed == 0 || !lasts));
            if (c.expected == Expected::whole)
                CX_CHECK_MSG(at, lasts);
            if (c.expected == Expected::stale)
                CX_CHECK_MSG(at, !lasts && missed > 0);
        }
    }

    // A hot multiple-time-step run whose lists are rebuilt only when their moves ask: at every step
    // the inner list holds every molecule pair with a site pair within its radius.
    void hot_inner_list()
    {
        Model_impl model;
        Solvation_interactions* set = waters_with_lists(model, 64);
        const double R3 = 3.0;
        auto* inner = new Inner_list_check(model, *set, R3);
        run_hot(
            model, inner, "rRESPA_4",
            [&](MD_method& method) {
                auto& levels = dynamic_cast<rRESPA_4&>(method);
                levels.R3 = R3, levels.S = 1.0, levels.skin_3 = 1.0, levels.skin_4 = 4.0;
                levels.list_period_3 = levels.list_period_4 = 100000;
            },
            0.1);
        CX_CHECK_MSG("steps checked " + Text(inner->steps) + ", inner lists " + Text(inner->builds),
                     inner->steps >= 199 && inner->builds > 2);
        CX_CHECK_MSG(Text(inner->missed) + " of " + Text(inner->near) + " molecule pairs missed",
                     inner->near > 100 && inner->missed == 0);
        model.kit().md_simulator().remove_step_command(inner);
    }

    // The solute's atoms and the turned waters, each shifted by less than half the skin, or the
    // waters shifted away from their hydrogens by their oxygen-hydrogen distance and as much: the
    // hydrogens or the oxygens have come farther, yet the move stays within half the skin and the
    // forces over the list equal those over a fresh one; a list built with no skin misses pairs
    // after the same moves, and a solute atom or a water 3 Å from its place at the build asks for
    // a new list.
    void solvated_moves()
    {
        Model_impl model;
        Solvation_interactions* set = waters_with_lists(model, 216, true);
        const double skin = 2.0;
        Lock<Interaction> hold(set);
        const int n = set->atom_count(), waters = 3 * 216;
        List_positions kept{std::vector<double>(3 * n)};
        for (int i = 0; i < n; ++i)
            kept.x[3 * i] = set->records[i].x, kept.x[3 * i + 1] = set->records[i].y,
                       kept.x[3 * i + 2] = set->records[i].z;
        std::vector<double> now;
        const double hydrogen_move =
            turn_waters(std::vector<double>(kept.x.begin(), kept.x.begin() + 3 * waters), 0.9, now);
        std::mt19937 random(11);
        std::normal_distribution<double> normal;
        for (int i = waters; i < n; ++i) {
            const double d[3] = {normal(random), normal(random), normal(random)};
            const double by = 0.9 / std::hypot(d[0], d[1], d[2]);
            for (int c = 0; c < 3; ++c)
                now.push_back(kept.x[3 * i + c] + by * d[c]);
        }
        Pair_blocks list;
        Fresh_solvated fresh(216);
        const auto forces_after_moves = [&](double list_skin) {
            for (int i = 0; i < n; ++i)
                set->records[i].x = kept.x[3 * i], set->records[i].y = kept.x[3 * i + 1],
                set->records[i].z = kept.x[3 * i + 2];
            set->make_list(list, list_skin);
            const Water_blocks waters_listed = set->water_blocks;
            for (int i = 0; i < n; ++i)
                set->records[i].x = now[3 * i], set->records[i].y = now[3 * i + 1], set->records[i].z = now[3 * i + 2];
            return worst_force_difference(solvated_forces(model, *set, list, waters_listed), fresh.forces(*set));
        };
        const std::vector<double> turned = now;
        std::vector<double> back;
        shift_waters_back(kept.x, waters, first_water_reach(kept.x) + 0.9, 0.9, back);
        double move = 0;
        for (const std::vector<double>* moved : {&std::as_const(back), &turned}) {
            now = *moved;
            const double kept_list = forces_after_moves(skin);
            const Text how = moved == &back ? "shifted back: " : "turned: ";
            CX_CHECK_MSG(how + "move " + Text(move) + " Å", set->list_move(kept, now, move) && move <= skin / 2);
            CX_CHECK_MSG(how + "largest relative force difference " + Text(kept_list), kept_list < 1e-9);
        }
        const double oxygen_move = std::hypot(back[0] - kept.x[0], back[1] - kept.x[1], back[2] - kept.x[2]);
        CX_CHECK_MSG("hydrogens moved " + Text(hydrogen_move) + " Å, oxygens " + Text(oxygen_move) + " Å",
                     hydrogen_move > skin / 2 && oxygen_move > skin / 2);
        const double stale = forces_after_moves(0.0);
        CX_CHECK_MSG("without a skin " + Text(stale), stale > 1e-3);
        // A solute atom, then a whole water, 3 Å from its place at the build.
        for (const auto& [first, atoms] : {std::pair{waters, 1}, std::pair{0, 3}}) {
            std::vector<double> moved = now;
            for (int i = first; i < first + atoms; ++i)
                moved[3 * i] = kept.x[3 * i] + 3.0, moved[3 * i + 1] = kept.x[3 * i + 1],
                          moved[3 * i + 2] = kept.x[3 * i + 2];
            CX_CHECK_MSG("atom " + Text(first), set->list_move(kept, moved, move) && move > skin / 2);
        }
    }

    // A hot run of the waters and their solute whose list is kept until its move or period asks: at
    // every step its forces equal those over a list built afresh.
    void solvated_run()
    {
        Model_impl model;
        Solvation_interactions* set = waters_with_lists(model, 64, true);
        auto* listed = new Solvated_list_check(model, *set, 64);
        run_hot(model, listed);
        CX_CHECK_MSG("steps checked " + Text(listed->steps), listed->steps >= 59);
        CX_CHECK_MSG("largest relative force difference " + Text(listed->worst), listed->worst < 1e-9);
        model.kit().md_simulator().remove_step_command(listed);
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
