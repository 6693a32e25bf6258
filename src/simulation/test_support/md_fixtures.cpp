// The test systems of the MD tests.
#include "simulation/test_support/md_fixtures.h"

#include "core/dbc.h"
#include "core/system_of_units.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md.h"
#include "simulation/md_simulator.h"
#include "simulation/md_method.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/rescaling_thermostats.h"

#include <cmath>
#include <memory>

namespace CX
{

// --- Recording_subject

int Recording_subject::count(const Text& op, Force_level h) const
{
    int n = 0;
    // Each comparison adds 1 or 0. With any_level the level test passes for every call, including
    // those that were recorded without a level.
    for (const Subject_call& call : calls)
        n += call.op == op && (h == any_level || call.h == h);
    return n;
}

// R and switching are compared exactly, so pass the very values the integrator was given. F
// without a radius is recorded with zeros, so count_F(h, 0, 0) counts those calls too.
int Recording_subject::count_F(Force_level h, double R, double switching) const
{
    int n = 0;
    for (const Subject_call& call : calls)
        n += call.op == "F" && call.h == h && call.a == R && call.b == switching;
    return n;
}

// Adds up the first number of each matching call. That is an interval for kick and drift, but R
// for list and F, where the sum says little.
double Recording_subject::total(const Text& op, Force_level h) const
{
    double sum = 0;
    for (const Subject_call& call : calls)
        if (call.op == op && (h == any_level || call.h == h))
            sum += call.a;
    return sum;
}

Text Recording_subject::trace() const
{
    Text text;
    for (const Subject_call& call : calls) {
        if (text.size() > 0)
            text += " ";
        text += call.op;
        if (call.op == "kick")
            text += "(" + Text(call.a, 10) + "," + Text(call.h) + ")";
        else if (call.op == "drift")
            text += "(" + Text(call.a, 10) + ")";
        else if (call.op == "F" || call.op == "list" || call.op == "effective_forces") {
            // Zero arguments are left out, so F(h) and F(h, 0, 0) read the same. A list call with
            // only a skin of 2 at level 13 prints "list(13,2)", where the 2 is the skin and not R.
            text += "(" + Text(call.h);
            if (call.a != 0)
                text += "," + Text(call.a);
            if (call.b != 0)
                text += "," + Text(call.b);
            text += ")";
        }
    }
    return text;
}

// --- Particle_system

Particle_system::Particle_system(double epsilon, double sigma) : epsilon_(epsilon), sigma_(sigma) {}

// The three arrays grow together, which keeps component c of particle i at index 3 * i + c in both
// r and v. The particle starts at rest, and the index returned is the one that add_spring and
// distance take.
int Particle_system::add_particle(double m, double x, double y, double z)
{
    mass.push_back(m);
    r.insert(r.end(), {x, y, z});
    v.insert(v.end(), {0, 0, 0});
    return size() - 1;
}

void Particle_system::add_spring(int i, int j, double k, double length) { springs.push_back({i, j, k, length}); }

void Particle_system::separation(int i, int j, double d[3]) const
{
    for (int c = 0; c < 3; ++c) {
        d[c] = r[3 * i + c] - r[3 * j + c];
        // Taking off the nearest whole number of edges gives the minimum image. With an edge of
        // 10, a difference of 7 rounds 0.7 to 1 and becomes -3.
        if (box_edge > 0)
            d[c] -= box_edge * std::nearbyint(d[c] / box_edge);
    }
}

double Particle_system::distance(int i, int j) const
{
    double d[3];
    separation(i, j, d);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A spring matches in either order of its ends. Energy and forces both ask this, so a pair joined
// by a spring is left out of the Lennard-Jones part of each.
bool Particle_system::bonded(int i, int j) const
{
    for (const Spring& s : springs)
        if ((s.i == i && s.j == j) || (s.i == j && s.j == i))
            return true;
    return false;
}

double Particle_system::pair_energy(double d) const
{
    const double s6 = std::pow(sigma_ / d, 6);
    return 4 * epsilon_ * (s6 * s6 - s6);
}

// The slope of pair_energy, without the shift that a box brings; callers subtract the slope at the
// cut-off themselves. Where s6 is 1/2 the bracket is -3 + 3 = 0, the bottom of the well, and
// pair_energy gives -epsilon there.
double Particle_system::pair_derivative(double d) const
{
    const double s6 = std::pow(sigma_ / d, 6);
    return 4 * epsilon_ * (-12 * s6 * s6 + 6 * s6) / d;
}

double Particle_system::pair_potential(double d) const
{
    if (box_edge <= 0)
        return pair_energy(d);
    const double rc = box_edge / 2;
    // Subtracting the value and the tangent at rc makes both energy and slope reach 0 there, so a
    // pair crossing the cut-off causes no jump. pair_forces must subtract the same slope, or H
    // would drift.
    return d < rc ? pair_energy(d) - pair_energy(rc) - (d - rc) * pair_derivative(rc) : 0;
}

// Nothing to do, as spring_forces and pair_forces clear their own buffer before they add to it.
void Particle_system::zero_forces() {}

double Particle_system::K()
{
    double sum = 0;
    for (int i = 0; i < size(); ++i)
        sum += 0.5 * mass[i] * (v[3 * i] * v[3 * i] + v[3 * i + 1] * v[3 * i + 1] + v[3 * i + 2] * v[3 * i + 2]);
    return sum;
}

// Sums springs and unswitched pairs whatever levels the forces were split into. The spring term is
// k times the squared stretch without a factor 1/2, which is why spring_forces has a factor 2.
double Particle_system::U()
{
    double sum = 0;
    for (const Spring& s : springs) {
        const double stretch = distance(s.i, s.j) - s.length;
        sum += s.k * stretch * stretch;
    }
    for (int i = 0; i < size(); ++i)
        for (int j = i + 1; j < size(); ++j)
            if (!bonded(i, j))
                sum += pair_potential(distance(i, j));
    return sum;
}

void Particle_system::spring_forces()
{
    Level_buffer& b = levels.refill(Level_forces::B0, size());
    std::fill(b.x.begin(), b.x.end(), 0.0);
    std::fill(b.y.begin(), b.y.end(), 0.0);
    std::fill(b.z.begin(), b.z.end(), 0.0);
    for (const Spring& s : springs) {
        const double d = distance(s.i, s.j);
        // The force divided by the distance, so that multiplying by the separation gives the
        // vector. With k = 100, length 1 and d = 1.1, g is about -18.2 and the force -20, pulling
        // i towards j. The two ends must not coincide, as d is a divisor.
        const double g = -2 * s.k * (d - s.length) / d;
        double e[3];
        separation(s.i, s.j, e);
        const double fx = g * e[0], fy = g * e[1], fz = g * e[2];
        b.x[s.i] += fx, b.y[s.i] += fy, b.z[s.i] += fz;
        b.x[s.j] -= fx, b.y[s.j] -= fy, b.z[s.j] -= fz;
    }
}

void Particle_system::pair_forces(Level_buffer& b, double R, double w)
{
    b.resize(size());
    std::fill(b.x.begin(), b.x.end(), 0.0);
    std::fill(b.y.begin(), b.y.end(), 0.0);
    std::fill(b.z.begin(), b.z.end(), 0.0);
    for (int i = 0; i < size(); ++i)
        for (int j = i + 1; j < size(); ++j) {
            if (bonded(i, j))
                continue;
            double e[3];
            separation(i, j, e);
            const double d = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            // The pair must be skipped here because pair_potential is 0 beyond half the edge,
            // while the shifted slope below is not.
            if (box_edge > 0 && d >= box_edge / 2)
                continue;
            const double u = pair_potential(d);
            const double du = pair_derivative(d) - (box_edge > 0 ? pair_derivative(box_edge / 2) : 0);
            // The switched potential s(d)·u(d), s a quintic step from 1 at R − w to 0 at R.
            double s = 1, ds = 0;
            if (w > 0) {
                // x runs from 0 at R - w to 1 at R. With R = 10, w = 2 and d = 9, x is 0.5, s is 1
                // - 0.125 * 4 = 0.5 and ds is -0.9375. With w = 0 this block is passed over and R
                // has no effect.
                const double x = (d - (R - w)) / w;
                if (x >= 1)
                    continue;
                if (x > 0) {
                    s = 1 - x * x * x * (10 - 15 * x + 6 * x * x);
                    ds = -30 * x * x * (1 - x) * (1 - x) / w;
                }
            }
            // The product rule on s(d)·u(d), divided by d as in spring_forces. Leaving out ds * u
            // would give forces that don't match the switched energy.
            const double g = -(ds * u + s * du) / d;
            const double fx = g * e[0], fy = g * e[1], fz = g * e[2];
            b.x[i] += fx, b.y[i] += fy, b.z[i] += fz;
            b.x[j] -= fx, b.y[j] -= fy, b.z[j] -= fz;
            // Only unswitched evaluations add to the virial, so a switched F at some level leaves
            // it as it was. The term is positive for a repelling pair.
            if (w == 0)
                virial += g * d * d;
        }
}

void Particle_system::F(Force_level h)
{
    zero_forces();
    if (h == all_levels) {
        // pair_forces adds to the virial, so it has to be cleared first. Springs and pairs go to
        // separate buffers, B0 and B4, since each routine wipes the one it fills.
        zero_virial();
        spring_forces();
        pair_forces(levels[Level_forces::B4], 0, 0);
    } else if (h == bonded_level)
        spring_forces();
    else
        pair_forces(levels[Level_forces::pair_buffer(h, "Particle_system::F")], 0, 0);
}

void Particle_system::F(Force_level h, double R, double switching)
{
    zero_forces();
    // A level without a switched buffer yields none, and the call then computes nothing.
    const Level_forces::Buffer b = Level_forces::switched_buffer(h, "Particle_system::F");
    if (b != Level_forces::none)
        pair_forces(levels[b], R, switching);
}

void Particle_system::long_force(int atom, double& x, double& y, double& z, int)
{
    x = y = z = 0;
    // Goes through the kick forces of the whole system to pick out one atom, so each call costs a
    // full pass. An atom that isn't visited keeps the zeros set above.
    levels.for_each_kick_force(level_4, size(), [&](int i, double fx, double fy, double fz) {
        if (i == atom)
            x = fx, y = fy, z = fz;
    });
}

void Particle_system::kick(double dt, Force_level h)
{
    // Level_forces chooses the forces that belong to h, and they must have been computed by F
    // before the kick.
    levels.for_each_kick_force(h, size(), [&](int i, double fx, double fy, double fz) {
        const double f = dt / mass[i];
        v[3 * i] += f * fx;
        v[3 * i + 1] += f * fy;
        v[3 * i + 2] += f * fz;
    });
}

// Positions are not wrapped back into the box; separation takes the minimum image whenever a
// distance is needed.
void Particle_system::drift(double dt)
{
    for (std::size_t k = 0; k < r.size(); ++k)
        r[k] += dt * v[k];
}

void Particle_system::AMTS_update(double, int, int) { CX_FLAW("Not used by the tests."); }

void Particle_system::refresh_velocities(const Temperature_unit&, double) { CX_FLAW("Not used by the tests."); }

void Particle_system::reverse_velocities()
{
    for (double& component : v)
        component = -component;
}

std::vector<double> positions_and_velocities(const Model& model)
{
    std::vector<double> state;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        const Vector_3D& v = atom.kit().velocity();
        for (double x : {atom.x(), atom.y(), atom.z(), v.x(), v.y(), v.z()})
            state.push_back(x);
    }
    return state;
}

std::vector<double> after_Berendsen_run(Model& model, Model_as_md_subject& subject, const char* method, int steps)
{
    Temperature_unit T;
    T.set(300, Temperature_unit::name(Temperature_unit::K));
    set_random_velocities(model, T);
    std::unique_ptr<MD_method> integrator(make_md_method(method));
    MD run(&subject, integrator.get());
    // The run and the thermostat refer to each other, so the run is made first and the thermostat
    // attached afterwards, before start. The model serves both as the model and as the group of
    // atoms to be scaled.
    Berendsen_thermostat thermostat(&model, &model, &run);
    run.thermostat = &thermostat;
    subject.set_thermostat(&thermostat);
    run.steps = steps;
    run.start();
    run.cycle();
    run.finish();
    return positions_and_velocities(model);
}

void run_steps(MD_simulator_impl& simulator, int steps, double dt, Command* sampler)
{
    // The length is given as a time, so 100 steps of 0.001 ps make a duration of 0.1 ps. Duration
    // and sampler must both be set before the simulator starts.
    Duration_unit d(steps * dt);
    d.time_step = dt;
    simulator.set_duration(d);
    if (sampler)
        simulator.add_step_command(sampler);
    simulator.tune();
    simulator.start();
    if (sampler)
        simulator.remove_step_command(sampler);
}

} // namespace CX
