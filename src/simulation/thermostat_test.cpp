// The thermostat and barostat interfaces and the exact behaviour of single thermostat steps:
// defaults, centre-of-mass correction, the light-atom filter, exact rescaling, per-atom
// settling at the target, momentum conservation of Lowe's collisions, guarded radicands and
// the generators of the stochastic velocity rescaling.
#include "core/worker_context.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "nonbonded/group_cache.h"
#include "simulation/collision_thermostats.h"
#include "simulation/md.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/nose_hoover_thermostats.h"
#include "simulation/rescaling_thermostats.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

namespace
{

// Atoms with given masses and velocities, spread over a few ångström in all directions.
class Atoms
{
public:
    void add(const char* element, double mass, double vx, double vy, double vz)
    {
        atoms_.push_back(std::make_unique<Atom_impl>(Element(element)));
        Atom_impl& a = *atoms_.back();
        a.kit().set_mass(mass);
        a.set_position_raw(1.5 * (atoms_.size() - 1), 0.3 * (atoms_.size() % 3), 0.7 * (atoms_.size() % 5));
        a.kit().set_velocity(vx, vy, vz);
        group.add(a);
    }
    Vector_3D_impl velocity(int i) const { return group.atom(i).kit().velocity(); }
    Vector_3D_impl momentum() const
    {
        Vector_3D_impl p;
        for (int i = 0; i < group.atom_count(); ++i)
            p.add_scaled(group.atom(i).own_mass(), group.atom(i).kit().velocity());
        return p;
    }
    double kinetic(int i) const
    {
        return 0.5 * group.atom(i).own_mass() * group.atom(i).kit().velocity().squared_length();
    }

    Arbitrary_atom_group group;

private:
    std::vector<std::unique_ptr<Atom_impl>> atoms_;
};

// A small irregular group: two heavy atoms and three light ones.
Atoms mixed_atoms()
{
    Atoms a;
    a.add("O", 16, 0.1, -0.2, 0.05);
    a.add("H", 1, -0.4, 0.3, 0.2);
    a.add("H", 1, 0.6, 0.1, -0.5);
    a.add("C", 12, -0.05, 0.02, 0.1);
    a.add("H", 3, 0.2, -0.3, 0.4);
    return a;
}

Temperature_unit kelvin(double T)
{
    Temperature_unit u;
    u.set(T, "K");
    return u;
}

class Counting_barostat : public No_barostat
{
public:
    void step() override { ++steps; }
    int steps = 0;
};

} // namespace

class Thermostat_test : public Test
{
public:
    Thermostat_test() : Test("correctness") {}

    void run() override
    {
        defaults();
        end_sub_test();
        centre_of_mass_correction();
        end_sub_test();
        light_atom_filter();
        end_sub_test();
        step_atoms();
        end_sub_test();
        rescaling();
        end_sub_test();
        per_atom_settling();
        end_sub_test();
        collisions();
        end_sub_test();
        guarded_radicands();
        end_sub_test();
        deviates();
        end_sub_test();
        barostat_skip();
        end_sub_test();
        friction_of_the_model();
        end_sub_test();
    }

private:
    void defaults()
    {
        MD md;
        Atoms a = mixed_atoms();
        Atom_group* g = &a.group;
        std::unique_ptr<Thermostat> all[] = {
            std::make_unique<Nose_Hoover_thermostat>(nullptr, g, &md),
            std::make_unique<Isokinetic_termostat>(nullptr, g, &md),
            std::make_unique<Nose_Hoover_chain_thermostat>(nullptr, g, &md),
            std::make_unique<Berendsen_thermostat>(nullptr, g, &md),
            std::make_unique<Velocity_rescaling_termostat>(nullptr, g, &md),
            std::make_unique<Gaussian_isokinetic_termostat>(nullptr, g, &md),
            std::make_unique<Bussi_Donadio_Parrinello_termostat>(nullptr, g, &md),
            std::make_unique<ERESPA_thermostat>(nullptr, g, &md),
            std::make_unique<Andersen_thermostat>(nullptr, g, &md),
            std::make_unique<Lowe_thermostat>(nullptr, g, &md),
        };
        const struct {
            const char* name;
            double response;
            bool per_atom;
        } expected[] = {{"Nose-Hoover", 0.03, false},
                        {"Isokinetic", 0, false},
                        {"Nose-Hoover chain", 0.001, true},
                        {"Berendsen", 0.4, false},
                        {"Velocity rescaling", 0, false},
                        {"Gaussian isokinetic", 0, true},
                        {"Bussi-Donadio-Parrinello", 0.02, false},
                        {"ERESPA", 0.4, false},
                        {"Andersen", 0.1, false},
                        {"Lowe", 10.0, false}};
        for (int i = 0; i < 10; ++i) {
            Thermostat& t = *all[i];
            CX_CHECK_MSG(t.name(), Text(t.name()) == expected[i].name);
            CX_CHECK_EQUAL(t.response_constant(), expected[i].response, 1e-9);
            CX_CHECK_MSG(t.name(), t.per_atom() == expected[i].per_atom);
            CX_CHECK_EQUAL(t.desired_temperature().value("K"), 298.15, 1e-9);
            CX_CHECK(t.is_enabled() && !t.lights_only() && !t.removes_COM_motion());
            CX_CHECK_MSG(t.name(), t.is_isokinetic() == (i == 1));
            CX_CHECK_MSG(t.name(), t.can_remove_COM_motion() == (i != 8));
        }
        // The chain thermostat works per atom whatever it is told.
        all[2]->set_per_atom(false);
        CX_CHECK(all[2]->per_atom());
    }

    // The friction belongs to the model: a replacing thermostat carries it on, a run start
    // sets it to 0, and a thermostat without a model keeps one of its own.
    void friction_of_the_model()
    {
        Simulation_test_models models;
        MD md;
        Model_impl model;
        for (int i = 0; i < 3; ++i) {
            model.add_atom(new Atom_impl(Element("C")));
            model.atom(i).kit().set_velocity(0.1 * i, 0.2, -0.1);
        }
        auto first = std::make_unique<Nose_Hoover_thermostat>(&model, &model, &md);
        first->set_desired_temperature(kelvin(first->temperature() / 2));
        first->setup();
        first->step();
        const double xi = model.kit().nose_hoover_variable;
        CX_CHECK(xi > 0 && first->friction() == xi);
        first.reset();
        Nose_Hoover_thermostat second(&model, &model, &md);
        CX_CHECK(second.friction() == xi);
        second.setup();
        CX_CHECK(model.kit().nose_hoover_variable == 0);
        Atoms a = mixed_atoms();
        Nose_Hoover_thermostat modelless(nullptr, &a.group, &md);
        modelless.set_desired_temperature(kelvin(modelless.temperature() / 2));
        modelless.step();
        CX_CHECK(modelless.friction() > 0 && model.kit().nose_hoover_variable == 0);
    }

    void centre_of_mass_correction()
    {
        Simulation_test_models models;
        MD md;
        Model_impl model;
        for (int i = 0; i < 3; ++i) {
            model.add_atom(new Atom_impl(Element("C")));
            model.atom(i).kit().set_velocity(1, 2, 3);
        }
        model.atom(2).kit().set_frozen(true);
        auto vx = [&](int i) { return model.atom(i).kit().velocity().x(); };
        // The thermostat acts on the first atom only, but corrects the whole model. The frozen
        // atom adds nothing to the mean velocity (2/3 of (1, 2, 3)) but is corrected.
        Arbitrary_atom_group first;
        first.add(model.atom(0));
        Berendsen_thermostat t(&model, &first, &md);
        t.set_enabled(false);
        t.set_removes_COM_motion(true);
        t.apply();
        for (int i = 0; i < 3; ++i)
            CX_CHECK_EQUAL(vx(i), 1 - 0.001 * 2.0 / 3, 1e-12);
        // Andersen never removes it.
        Andersen_thermostat andersen(&model, &model, &md);
        andersen.set_enabled(false);
        andersen.set_removes_COM_motion(true);
        andersen.apply();
        CX_CHECK_EQUAL(vx(0), 1 - 0.001 * 2.0 / 3, 1e-12);
        // Without a model there is nothing to correct.
        Berendsen_thermostat modelless(nullptr, &first, &md);
        modelless.set_enabled(false);
        modelless.set_removes_COM_motion(true);
        modelless.apply();
        CX_CHECK_EQUAL(vx(0), 1 - 0.001 * 2.0 / 3, 1e-12);
    }

    void light_atom_filter()
    {
        MD md;
        Atoms a;
        a.add("H", 1, 1, 0, 0);
        a.add("C", 12, 1, 0, 0);
        a.add("H", 3, 1, 0, 0);
        Velocity_rescaling_termostat t(nullptr, &a.group, &md);
        t.set_lights_only(true);
        t.set_per_atom(true);
        t.apply();
        CX_CHECK(a.velocity(0).x() != 1 && a.velocity(1).x() == 1 && a.velocity(2).x() != 1);
    }

    // The kits and masses that a run takes for its steps change nothing: each thermostat that
    // scales all velocities by one factor, with and without the light-atom filter, ends three
    // steps with the velocities it reaches asking the atoms, bit for bit, a frozen atom left out
    // of the temperature; the stochastic one draws from the same seed.
    void step_atoms()
    {
        MD md;
        md.set_time_step(MD::default_time_step);
        auto end_of_steps = [&md](const char* name, bool lights_only, bool taken) {
            Worker_context context(5);
            Worker_context::Scope scope(context);
            Atoms a = mixed_atoms();
            a.group.atom(3).kit().set_frozen(true);
            std::unique_ptr<Thermostat> t;
            if (Text(name) == "Berendsen")
                t = std::make_unique<Berendsen_thermostat>(nullptr, &a.group, &md);
            else if (Text(name) == "Velocity rescaling")
                t = std::make_unique<Velocity_rescaling_termostat>(nullptr, &a.group, &md);
            else
                t = std::make_unique<Bussi_Donadio_Parrinello_termostat>(nullptr, &a.group, &md);
            t->set_lights_only(lights_only);
            t->set_desired_temperature(kelvin(t->temperature() / 2));
            std::vector<double> state;
            {
                std::unique_ptr<Step_atoms_scope> atoms(taken ? new Step_atoms_scope(*t) : nullptr);
                for (int step = 0; step < 3; ++step)
                    t->apply();
                state.push_back(t->temperature());
            }
            state.push_back(t->temperature());
            for (int i = 0; i < a.group.atom_count(); ++i)
                for (double x : {a.velocity(i).x(), a.velocity(i).y(), a.velocity(i).z()})
                    state.push_back(x);
            return state;
        };
        for (const char* name : {"Berendsen", "Velocity rescaling", "Bussi-Donadio-Parrinello"})
            for (bool lights_only : {false, true}) {
                const std::vector<double> asked = end_of_steps(name, lights_only, false);
                CX_CHECK_MSG(Text(name) + (lights_only ? ", lights only" : ""),
                             asked == end_of_steps(name, lights_only, true));
                // The steps did scale a light atom, and the filter kept the oxygen.
                CX_CHECK_MSG(name, asked[2 + 3] != -0.4 && (asked[2] == 0.1) == lights_only);
            }
    }

    void rescaling()
    {
        MD md;
        Atoms a = mixed_atoms();
        Velocity_rescaling_termostat t(nullptr, &a.group, &md);
        const double T = t.temperature();
        t.set_desired_temperature(kelvin(T / 2));
        const Vector_3D_impl before = a.velocity(1);
        t.apply();
        CX_CHECK_EQUAL(a.velocity(1).x(), before.x() / std::sqrt(2.0), 1e-7);
        CX_CHECK_EQUAL(t.temperature(), T / 2, 1e-6 * T);
        // Berendsen's first step only records the deviation; the next one scales by it.
        Atoms b = mixed_atoms();
        md.set_time_step(MD::default_time_step);
        Berendsen_thermostat berendsen(nullptr, &b.group, &md);
        berendsen.set_desired_temperature(kelvin(T / 2));
        const Vector_3D_impl v = b.velocity(0);
        berendsen.apply();
        CX_CHECK(b.velocity(0).x() == v.x());
        berendsen.apply();
        const double lambda = std::sqrt(1 - md.time_step() / (internal_time(0.4)) * 1.0);
        CX_CHECK_EQUAL(b.velocity(0).x(), v.x() * lambda, 1e-9);
    }

    void per_atom_settling()
    {
        // Every atom ends at its share of the target, (3/2)·R·T0, so the group shows T0 and
        // not two thirds of it.
        MD md;
        const double T0 = 300;
        const double share = 1.5 * gas_constant() * T0;
        Atoms a = mixed_atoms();
        Velocity_rescaling_termostat rescaling(nullptr, &a.group, &md);
        rescaling.set_per_atom(true);
        rescaling.set_desired_temperature(kelvin(T0));
        rescaling.apply();
        for (int i = 0; i < 5; ++i)
            CX_CHECK_EQUAL(a.kinetic(i), share, 1e-8);
        Atoms b = mixed_atoms();
        Isokinetic_termostat isokinetic(nullptr, &b.group, &md);
        isokinetic.set_per_atom(true);
        isokinetic.set_desired_temperature(kelvin(T0));
        isokinetic.apply();
        for (int i = 0; i < 5; ++i)
            CX_CHECK_EQUAL(b.kinetic(i), share * (1 - 1.0 / 5), 1e-9);
        // A second step finds every atom within the tolerance and leaves it exactly alone.
        const Vector_3D_impl v = b.velocity(3);
        isokinetic.apply();
        CX_CHECK(b.velocity(3).x() == v.x() && b.velocity(3).y() == v.y());
        // The per-atom start of a one-atom group stays finite.
        Atoms one;
        one.add("Ar", 40, 0.1, 0, 0);
        Isokinetic_termostat single(nullptr, &one.group, &md);
        single.set_per_atom(true);
        single.setup();
        CX_CHECK(std::isfinite(one.velocity(0).x()));
    }

    void collisions()
    {
        MD md;
        md.set_time_step(MD::default_time_step);
        // Every atom collides in every step: the momentum of the group stays what it was.
        Atoms a = mixed_atoms();
        Lowe_thermostat lowe(nullptr, &a.group, &md);
        lowe.set_response_constant(1 / md.time_step());
        const Vector_3D_impl p = a.momentum();
        double moved = 0;
        for (int k = 0; k < 50; ++k) {
            const Vector_3D_impl v = a.velocity(0);
            lowe.apply();
            moved += std::fabs(a.velocity(0).x() - v.x());
        }
        Vector_3D_impl change = a.momentum();
        change -= p;
        CX_CHECK_MSG(Text(change.length()), change.length() < 1e-13);
        CX_CHECK(moved > 0);
        // A pair farther apart than √1000 Å never collides.
        Atoms far;
        far.add("Ar", 40, 0.1, 0, 0);
        far.add("Ar", 40, -0.1, 0, 0);
        far.group.atom(1).set_position_raw(40, 0, 0);
        Lowe_thermostat lowe_far(nullptr, &far.group, &md);
        lowe_far.set_response_constant(1 / md.time_step());
        for (int k = 0; k < 20; ++k)
            lowe_far.apply();
        CX_CHECK(far.velocity(0).x() == 0.1 && far.velocity(1).x() == -0.1);
        lowe_reach(md);
        // Andersen with ν·dt ≥ 1 redraws every velocity; with ν = 0 none.
        Atoms b = mixed_atoms();
        Andersen_thermostat andersen(nullptr, &b.group, &md);
        andersen.set_response_constant(0);
        andersen.apply();
        CX_CHECK(b.velocity(2).x() == 0.6);
        andersen.set_response_constant(1 / md.time_step());
        andersen.apply();
        CX_CHECK(b.velocity(2).x() != 0.6 && b.velocity(4).z() != 0.4);
    }

    // Whether a pair of atoms at the given offset collides within 20 steps of a Lowe thermostat
    // that collides every atom every step; in a cubic box of the edge given (0: vacuum). With
    // held records, the first atom's record is placed at the offset and the atom itself stays
    // at the origin: the thermostat must go by where the integrator has the atom.
    static bool pair_collides(MD& md, double edge, const Vector_3D_impl& offset, bool held)
    {
        Model_impl model;
        add_molecule(model,
                     {{"Ar", "0", 0, 0, 0, 0},
                      {"Ar", "0", held ? 0 : offset.x(), held ? 0 : offset.y(), held ? 0 : offset.z(), 0}},
                     {});
        if (edge > 0) {
            model.kit().boundary_conditions().set_type("Box");
            model.kit().boundary_conditions().box().set_lattice(edge, edge, edge, 90, 90, 90);
        }
        model.atom(0).kit().set_velocity(0.1, 0, 0);
        model.atom(1).kit().set_velocity(-0.1, 0, 0);
        Model_as_md_subject subject(&model);
        if (held) {
            subject.start();
            subject.lock(true);
            Atom_record& r = *record_of(model.atom(1));
            r.x = offset.x(), r.y = offset.y(), r.z = offset.z();
        }
        Lowe_thermostat lowe(&model, &model, &md);
        lowe.set_response_constant(1 / md.time_step());
        for (int k = 0; k < 20; ++k)
            lowe.apply();
        if (held) {
            subject.lock(false);
            subject.finish();
        }
        const Vector_3D_impl& v = model.atom(0).kit().velocity();
        return v.x() != 0.1 || v.y() != 0 || v.z() != 0;
    }

    // Pairs collide within √1000 Å in vacuum and, in a periodic box of edge 40 Å, within 20 Å
    // of each other's nearest image.
    void lowe_reach(MD& md)
    {
        struct Case {
            double edge;
            Vector_3D_impl offset;
            bool held, collides;
        };
        const Case cases[] = {{0, {30, 0, 5}, false, true},   {0, {0, 0, 35}, false, false},
                              {40, {0, 0, 35}, false, true},  {40, {15, 15, 0}, false, false},
                              {40, {-19, 0, 0}, false, true}, {40, {0, 25, 15}, false, false},
                              {0, {0, 0, 35}, true, false},   {0, {3, 0, 0}, true, true}};
        for (const Case& c : cases)
            CX_CHECK_MSG("edge " + Text(c.edge) + ", offset " + Text(c.offset.x()) + " " + Text(c.offset.y()) + " " +
                             Text(c.offset.z()) + (c.held ? ", held" : ""),
                         pair_collides(md, c.edge, c.offset, c.held) == c.collides);
    }

    void guarded_radicands()
    {
        MD md;
        md.set_time_step(MD::default_time_step);
        // A deviation far beyond τ/dt stops the atoms instead of giving NaN.
        Atoms a = mixed_atoms();
        Berendsen_thermostat berendsen(nullptr, &a.group, &md);
        berendsen.set_desired_temperature(kelvin(0.001));
        berendsen.apply();
        berendsen.apply();
        CX_CHECK(std::isfinite(a.velocity(1).x()) && a.velocity(1).x() == 0);
        // One atom has no degrees of freedom for the stochastic rescaling.
        Atoms one;
        one.add("Ar", 40, 0.1, 0, 0);
        Bussi_Donadio_Parrinello_termostat bdp(nullptr, &one.group, &md);
        bdp.apply();
        CX_CHECK(one.velocity(0).x() == 0.1);
        // ERESPA on a run without a subject: the kinetic energy alone; H = H0 scales by 1.
        Atoms b = mixed_atoms();
        b.group.atom(0).kit().set_frozen(true);
        ERESPA_thermostat erespa(nullptr, &b.group, &md);
        erespa.setup();
        const double v = b.velocity(2).x();
        erespa.apply();
        CX_CHECK(b.velocity(2).x() == v && b.velocity(0).length() == 0);
    }

    void deviates()
    {
        for (int i = 0; i < 1000; ++i) {
            const double u = uniform_deviate();
            CX_CHECK(u > 0 && u < 1);
        }
        double sum = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            sum += sum_noises(7);
        // The mean of a chi-squared variable of 7 degrees of freedom is 7; its deviation √14.
        CX_CHECK_EQUAL(sum / n, 7.0, 4 * std::sqrt(14.0 / n));
        // With a coupling below 0.04 steps the temperature is drawn afresh, whatever it was.
        double mean = 0;
        for (int i = 0; i < n; ++i)
            mean += resample_temperature(1000, 300, 30, 0.00001 * 500) / n;
        CX_CHECK_EQUAL(mean, 300.0, 4 * 300 * std::sqrt(2.0 / 30 / n));
    }

    void barostat_skip()
    {
        Counting_barostat b;
        b.apply();
        b.enabled = true;
        b.apply();
        b.skip_next = true;
        b.apply();
        CX_CHECK(!b.skip_next);
        b.apply();
        CX_CHECK_EQUAL(b.steps, 2, 0.5);
    }
};

static Thermostat_test thermostat_test;

} // namespace CX
