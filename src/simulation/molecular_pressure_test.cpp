// The molecular virial pressure: frames whose answer is known without splitting the virial (a
// strained water moving as a whole, two waters pulling on each other), the part a run keeps
// beside its levels' evaluations against a fresh evaluation of the same frame under each family of
// integrators, and a water box under the default multiple time step, where the pressure the
// barostat reads averages what plain short steps give while the atomic virial pressure does not.
#include "core/system_of_units.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/main_interactions.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model_measures.h"
#include "model/molecule.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/test_support/pressure_samples.h"
#include "simulation/thermostat.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

namespace
{

// The program's own interaction set over the model, cutting at cutoff (Å).
void use_program_interactions(Model& model, double cutoff)
{
    auto* set = new Solvation_interactions(&model);
    model.kit().interaction().set_main(set);
    model.kit().force_field().Rm = cutoff;
    set->use_force_field_cutoff = true;
}

// A position or a vector as a Triple.
template <class V>
Triple triple(const V& v)
{
    return {v.x(), v.y(), v.z()};
}

double volume(Model& model) { return model.kit().boundary_conditions().box().volume(); }

// The mass, mass centre and total force of a molecule (amu, Å, kcal/(mol·Å)).
struct Whole {
    double mass = 0;
    Triple centre, force;
};

Whole whole(const Molecule& molecule)
{
    Whole w;
    for (int i = 0; i < molecule.atom_count(); ++i) {
        const Atom& atom = molecule.atom(i);
        w.mass += atom.own_mass();
        w.centre += atom.own_mass() * triple(atom.position());
        w.force += triple(atom.kit().force());
    }
    w.centre = (1 / w.mass) * w.centre;
    return w;
}

} // namespace

class Molecular_pressure_test : public Test
{
public:
    Molecular_pressure_test() : Test("correctness") {}

    void run() override
    {
        const Simulation_test_models models;
        moving_strained_water();
        end_sub_test();
        two_waters();
        end_sub_test();
        kept_part_of_runs();
        end_sub_test();
    }

private:
    // A water with one bond stretched and its atoms vibrating, alone in a large box, moves as a
    // whole at V: the pressure of its centre is M V² / (3 V_box), whatever its inside does.
    void moving_strained_water()
    {
        Model_impl model;
        make_water_box(model, 1, 27000);
        use_program_interactions(model, 9.0);
        Atom& O = model.atom(0);
        Atom& H1 = model.atom(1);
        Atom& H2 = model.atom(2);
        const Point_3D& h = H1.position();
        const Point_3D& o = O.position();
        H1.set_position_raw(o.x() + 1.15 * (h.x() - o.x()), o.y() + 1.15 * (h.y() - o.y()),
                            o.z() + 1.15 * (h.z() - o.z()));
        const Triple V{0.012, -0.007, 0.004};
        const Triple u1{0.03, 0.01, -0.02}, u2{-0.01, 0.025, 0.015};
        const Triple uO = (-1 / O.own_mass()) * (H1.own_mass() * u1 + H2.own_mass() * u2);
        for (auto [atom, u] : {std::pair{&O, uO}, std::pair{&H1, u1}, std::pair{&H2, u2}}) {
            const Triple v = u + V;
            atom->kit().set_velocity(v.x, v.y, v.z);
        }
        model.kit().interaction().force();
        const double M = O.own_mass() + H1.own_mass() + H2.own_mass();
        const double expected = M * V.squared_length() / (3 * volume(model));
        const double P = Pressure(model).value();
        CX_CHECK_MSG("P = " + Text(P) + " for " + Text(expected), std::abs(P - expected) < 1e-9 * expected);
        // The atomic virial pressure holds the stretched bond and the vibration.
        CX_CHECK(std::abs(atomic_pressure(model) - in_atm(expected)) > 100 * in_atm(expected));
    }

    // Two waters at rest, 3 Å apart: the virial of their centres is (R_A − R_B)·F_A, with F_A the
    // total force on A.
    void two_waters()
    {
        Model_impl model;
        make_water_box(model, 8, 27000 / 8.0);
        use_program_interactions(model, 9.0);
        // Two waters of the lattice brought within 3 Å of each other, the others far away.
        Molecule& A = model.molecule(0);
        Molecule& B = model.molecule(1);
        const Triple shift = triple(A.atom(0).position()) - triple(B.atom(0).position()) + Triple{3.0, 0.4, -0.3};
        for (int i = 0; i < B.atom_count(); ++i) {
            const Triple p = triple(B.atom(i).position()) + shift;
            B.atom(i).set_position_raw(p.x, p.y, p.z);
        }
        model.kit().interaction().force();
        const Whole a = whole(A), b = whole(B);
        double expected = dot(a.centre - b.centre, a.force);
        // The other waters are beyond the cut-off of every atom of A and B, and of each other.
        for (int m = 2; m < model.molecule_count(); ++m)
            CX_CHECK(whole(model.molecule(m)).force.squared_length() < 1e-20);
        expected /= 3 * volume(model);
        const double P = Pressure(model).value();
        CX_CHECK_MSG("P = " + Text(in_atm(P)) + " atm for " + Text(in_atm(expected)),
                     std::abs(P - expected) < 1e-9 * std::abs(expected) && std::abs(in_atm(expected)) > 0.01);
    }

    // A run keeps the internal part beside every evaluation that adds to the virial, as its
    // levels split the forces; a fresh evaluation of the frame it ends at takes it from the
    // atoms' total forces. Both give one pressure under the integrators whose steps end with
    // the forces of their last positions (velocity Verlet forms, single and multiple time steps).
    void kept_part_of_runs()
    {
        const Seeded_streams streams(75);
        for (const char* method : {"rRESPA_4", "Velocity_verlet", "MTS_MD", "MTS_VV", "rRESPA_5", "rRESPA_8", "OVVL"}) {
            Model_impl model;
            make_water_box(model, 64);
            use_program_interactions(model, 6.0);
            MD_simulator_impl& simulator = model.kit().md_simulator();
            simulator.set_method(method);
            Temperature_unit T;
            T.set(300, Temperature_unit::name(Temperature_unit::K));
            simulator.set_desired_temperature(T);
            set_random_velocities(model, T);
            run_steps(simulator, 20, 0.001);
            const double kept = Pressure(model).value();
            const double kept_atomic = atomic_pressure(model);
            model.kit().interaction().force();
            const double fresh = Pressure(model).value();
            const Text label = Text(method) + ": " + Text(in_atm(kept)) + " atm kept, " + Text(in_atm(fresh)) +
                               " atm fresh; atomic " + Text(kept_atomic) + " and " + Text(atomic_pressure(model)) +
                               " atm";
            CX_CHECK_MSG(label, std::abs(in_atm(kept - fresh)) < 0.1);
            CX_CHECK_MSG(label, std::abs(kept_atomic - atomic_pressure(model)) < 0.1);
        }
    }
};

static Molecular_pressure_test molecular_pressure_test;

// A small flexible water box at 300 K under the default multiple time step (rRESPA 4 at 3 fs),
// its box fixed: the mean of the pressure the barostat reads is the mean that plain 1 fs
// velocity-Verlet steps give, within the statistical error of the two means; the atomic virial
// pressure of the same steps is higher by far more than that error (some 2,000 atm: the O-H
// stretches sit compressed under the multiple time step).
class Molecular_pressure_statistics_test : public Test
{
public:
    Molecular_pressure_statistics_test() : Test("correctness") {}

    void run() override
    {
        const Simulation_test_models models;
        const Seeded_streams streams(1975);
        Model_impl model;
        make_water_box(model, 64);
        use_program_interactions(model, 6.0);
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_thermostat("Bussi-Donadio-Parrinello");
        Temperature_unit T;
        T.set(300, Temperature_unit::name(Temperature_unit::K));
        simulator.set_desired_temperature(T);
        set_random_velocities(model, T);
        simulator.set_method("rRESPA_4");
        run_steps(simulator, 300, 0.003);

        Pressure_series multiple, plain;
        run_steps(simulator, 1000, 0.003, new Pressure_samples(model, simulator.barostat(), multiple));
        simulator.set_method("Velocity_verlet");
        run_steps(simulator, 1500, 0.001, new Pressure_samples(model, simulator.barostat(), plain));

        const Mean read = block_mean(multiple.barostat_read), atomic = block_mean(multiple.atomic);
        const Mean reference = block_mean(plain.barostat_read);
        const double error = std::hypot(read.error, reference.error);
        const Text label = "barostat reads " + Text(read.mean) + " +- " + Text(read.error) + " atm, atomic " +
                           Text(atomic.mean) + " +- " + Text(atomic.error) + " atm; plain steps " +
                           Text(reference.mean) + " +- " + Text(reference.error) + " atm";
        CX_CHECK_MSG(label, std::abs(read.mean - reference.mean) < 3 * error);
        CX_CHECK_MSG(label, atomic.mean - reference.mean > 3 * std::hypot(atomic.error, reference.error));
        CX_CHECK_MSG(label, error < 500);
    }
};

static Molecular_pressure_statistics_test molecular_pressure_statistics_test;

} // namespace CX
