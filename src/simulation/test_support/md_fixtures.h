// Test systems of the MD tests: models whose kits have simulators, a project that holds them, a
// subject that records every call, and a small system of point masses with harmonic springs
// (bonded_level) and Lennard-Jones pairs (all other levels, every pair listed, no cut-off unless in a
// periodic box) that integrates for real. AKMA units.
#pragma once

#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "core/text.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/project.h"
#include "simulation/level_forces.h"
#include "simulation/md_subject.h"
#include "simulation/project.h"
#include "simulation/simulation_parts.h"

#include <memory>
#include <vector>

namespace CX
{

class Model_as_md_subject;
class MD_simulator_impl;
class Command;

// Models whose kits have the simulators and make MD subjects, made while a Simulation_test_models
// lives.
using Simulation_test_models = Test_models<Without_file_front<Simulation_parts>>;

// The level of a recorded call that names none, and of a query that asks for every level.
constexpr Force_level any_level = force_level(-1);

// One call of a subject operation with its arguments.
struct Subject_call {
    Text op;
    Force_level h = any_level;
    double a = 0; // kick and drift: the interval; list and F: R
    double b = 0; // list: skin; F: switching width
};

class Recording_subject : public MD_subject
{
public:
    void start() override { record("start"); }
    void finish() override { record("finish"); }
    void zero_virial() override { record("zero_virial"); }
    void zero_forces() override { record("zero_forces"); }
    double degrees_of_freedom() override { return 6; }
    double H() override { return 0; }
    double K() override { return 0; }
    double U() override { return 0; }
    void list(Force_level h, double R, double skin) override { record("list", h, R, skin); }
    void list(Force_level h, double skin) override { record("list", h, 0, skin); }
    double largest_move(Force_level) override { return moved; }
    void long_force(int, double&, double&, double&, int) override {}
    void F(Force_level h, double R, double switching) override { record("F", h, R, switching); }
    void F(Force_level h) override { record("F", h); }
    void effective_forces(Force_level h) override { record("effective_forces", h); }
    void clear_moment(Force_level) override {}
    void kick(double dt, Force_level h) override { record("kick", h, dt); }
    void drift(double dt) override { record("drift", any_level, dt); }
    void keep_configuration(int) override {}
    void restore_configuration(int) override {}
    void keep_velocities(int) override {}
    void restore_velocities(int) override {}
    void keep_virial() override {}
    void restore_virial() override {}
    void AMTS_update(double, int, int) override {}
    void update(bool force) override { record(force ? "update(true)" : "update(false)"); }
    bool is_locked() override { return locked; }
    void lock(bool on) override
    {
        locked = on;
        record(on ? "lock(true)" : "lock(false)");
    }
    void store_held_positions() override { record("store_held_positions"); }
    void refresh_velocities(const Temperature_unit&, double) override {}
    void reverse_velocities() override {}

    void record(const Text& op, Force_level h = any_level, double a = 0, double b = 0)
    {
        calls.push_back({op, h, a, b});
    }
    // Calls of the operation (and level, unless any_level); with R, only those with that R.
    int count(const Text& op, Force_level h = any_level) const;
    int count_F(Force_level h, double R, double switching) const;
    // The sum of the intervals of the operation's calls (and level, unless any_level).
    double total(const Text& op, Force_level h = any_level) const;
    // The calls as text, one blank between them: "kick(0.5,13) drift(1) F(13) ...".
    Text trace() const;

    std::vector<Subject_call> calls;
    bool locked = false;
    // What largest_move answers for every level (Å).
    double moved = 0;
};

struct Spring {
    int i, j;
    double k;      // kcal/(mol·Å²); energy k (r − length)²
    double length; // Å
};

class Particle_system : public MD_subject
{
public:
    // Lennard-Jones 4ε((σ/r)¹² − (σ/r)⁶) between every two particles not joined by a spring.
    Particle_system(double epsilon, double sigma);

    int add_particle(double mass, double x, double y, double z);
    void add_spring(int i, int j, double k, double length);
    int size() const { return static_cast<int>(mass.size()); }
    double distance(int i, int j) const;

    void start() override {}
    void finish() override {}
    void zero_virial() override { virial = 0; }
    void zero_forces() override;
    double degrees_of_freedom() override { return 3.0 * size(); }
    double H() override { return K() + U(); }
    double K() override;
    double U() override;
    // Every pair is always listed.
    void list(Force_level, double, double) override {}
    void list(Force_level, double) override {}
    double largest_move(Force_level) override { return 0; }
    void long_force(int atom, double& x, double& y, double& z, int) override;
    void F(Force_level h, double R, double switching) override;
    void F(Force_level h) override;
    void effective_forces(Force_level) override {}
    void clear_moment(Force_level) override {}
    void kick(double dt, Force_level h) override;
    void drift(double dt) override;
    void keep_configuration(int store) override { kept_positions[store_index(store)] = r; }
    void restore_configuration(int store) override { r = kept_positions[store_index(store)]; }
    void keep_velocities(int store) override { kept_velocities[store_index(store)] = v; }
    void restore_velocities(int store) override { v = kept_velocities[store_index(store)]; }
    void keep_virial() override { kept_virial = virial; }
    void restore_virial() override { virial = kept_virial; }
    void AMTS_update(double, int, int) override;
    void update(bool) override {}
    bool is_locked() override { return locked; }
    void lock(bool on) override { locked = on; }
    void refresh_velocities(const Temperature_unit&, double) override;
    void reverse_velocities() override;

    std::vector<double> mass;
    std::vector<double> r; // x, y, z per particle (Å)
    std::vector<double> v; // Å per AKMA time unit
    std::vector<Spring> springs;
    // The edge of a cubic periodic box (Å), 0 without one. In a box every pair takes its minimum
    // image and interacts up to half the edge, the potential and its force shifted to 0 there.
    double box_edge = 0;
    Level_forces levels;
    double virial = 0;
    bool locked = false;

private:
    // r_i − r_j, the minimum image in a box.
    void separation(int i, int j, double d[3]) const;
    // The pair potential as the system uses it: cut and force-shifted in a box.
    double pair_potential(double d) const;
    double pair_derivative(double d) const;
    // The forces of the springs into B0.
    void spring_forces();
    // The pair forces, switched off between R − w and R when w > 0, into the buffer.
    void pair_forces(Level_buffer& buffer, double R, double w);
    bool bonded(int i, int j) const;
    double pair_energy(double d) const;

    double epsilon_, sigma_;
    std::vector<double> kept_positions[store_count];
    std::vector<double> kept_velocities[store_count];
    double kept_virial = 0;
};

// A project of the tests: it owns its models.
class Test_project : public Project
{
public:
    const Project_resources& resources() const override { return resources_; }
    Project_resources& resources() override { return resources_; }
    int model_count() const override { return static_cast<int>(models.size()); }
    Model& current_model() override { return *models.front(); }
    void set_current_model(Model*) override { CX_FLAW("Not used by the tests."); }
    const Model& model(int i) const override { return *models.at(i); }
    Model& model(int i) override { return *models.at(i); }
    void watch_current(Command_1<Model&>*, bool) override {}
    void watch_added(Command_1<Model&>*, bool) override {}
    void watch_removed(Command_1<Model&>*, bool) override {}
    void add_model(Model*) override { CX_FLAW("Not used by the tests."); }
    Model* remove_model(Model*) override { CX_FLAW("Not used by the tests."); }
    Model* remove_model_at(int) override { CX_FLAW("Not used by the tests."); }

    std::vector<std::unique_ptr<Model_impl>> models;

private:
    Project_resources resources_;
};

// Registers a project of its own for its life, then gives the previous one back.
class Project_scope
{
public:
    Project_scope()
    {
        try {
            previous_ = &prototype<Project>();
        } catch (...) {
        }
        hold_prototype<Project>(&project());
    }
    ~Project_scope()
    {
        project().models.clear();
        if (previous_)
            hold_prototype<Project>(previous_);
    }
    // Lives to the end of the program, so that the registration never dangles.
    static Test_project& project()
    {
        static Test_project the_project;
        return the_project;
    }

private:
    Project* previous_ = nullptr;
};

// x, y, z and the velocity of each atom in turn.
std::vector<double> positions_and_velocities(const Model& model);

// The positions and velocities after the steps of the method on the subject, from random
// velocities at 300 K, with the Berendsen thermostat scaling them between steps.
std::vector<double> after_Berendsen_run(Model& model, Model_as_md_subject& subject, const char* method, int steps);

// Runs the simulator's integrator for steps of dt (ps), with the sampler after every step when
// given; the run's removal of the sampler deletes it.
void run_steps(MD_simulator_impl& simulator, int steps, double dt, Command* sampler = nullptr);

} // namespace CX
