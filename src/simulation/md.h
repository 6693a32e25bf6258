// MD: the molecular-dynamics run. A Simulation whose step loop calls the integrator's step,
// the thermostat, the barostat and the step-finished commands, and refreshes the model view
// at most every 0.08 s; and an MD_subject that forwards to the real subject, turning the
// integrator's fractions of a step into time intervals (AKMA time units).
#pragma once

#include "core/array.h"
#include "core/command.h"
#include "simulation/md_subject.h"
#include "simulation/run_watch.h"
#include "simulation/simulation.h"

#include <array>

namespace CX
{

class MD_method;
class Thermostat;
class Barostat;
class Stopwatch;

class MD : public Simulation, public MD_subject
{
public:
    // 1 fs in AKMA time units: the default time step.
    static constexpr double default_time_step = 0.02045482949774598;

    MD();
    // Attaches the integrator to this run. Neither is owned.
    MD(MD_subject* subject, MD_method* method);
    MD(const MD&) = delete;
    MD& operator=(const MD&) = delete;

    const char* name() const override { return "MD"; }
    void stop() override { stop_ = true; }
    void run_step_commands_once() override { execute_all(step_commands); }
    // "MD: " and the integrator's description.
    Text title() override;
    // Subject, integrator and thermostat start, then the start commands.
    void start() override;
    void cycle() override;
    // The integrator's steps.
    int step_count() override;
    // The watch on the run's physics (simulation/run_watch.h): the model checked before its subject
    // starts, the watch started once the integrator has, and checked after each step's barostat;
    // a run driven part by part (replica exchange) calls each itself.
    void check_start();
    void start_watch();
    void check_step(int step) { watch_.check(*this, step, time_step_); }
    // Integrator and subject finish, then the finish commands.
    void finish() override;

    void set_subject(MD_subject* subject) { subject_ = subject; }
    MD_subject* subject() const { return subject_; }
    // Stores the integrator and attaches it to this run.
    void set_method(MD_method* method);
    MD_method* method() const { return method_; }
    double time_step() const { return time_step_; }
    void set_time_step(double dt) { time_step_ = dt; }
    // New Maxwell-Boltzmann velocities at the thermostat's desired temperature.
    void refresh_velocities();
    // Makes the kicks that wait for a drift: an integrator's step, start and finish end with it.
    void settle()
    {
        if (waiting_ > 0)
            make_waiting_kicks(false, 0);
    }
    // settle, then the subject's end of a step.
    void end_step() override
    {
        settle();
        subject_->end_step();
    }

    // The MD_subject face, for the integrator. Kicks wait until the next drift, which the subject
    // then makes together with them in one pass over the atoms; every other call makes the
    // waiting kicks first, so that it finds the velocities as one call at a time leaves them.
    void zero_virial() override
    {
        settle();
        subject_->zero_virial();
    }
    void zero_forces() override
    {
        settle();
        subject_->zero_forces();
    }
    double degrees_of_freedom() override { return subject_->degrees_of_freedom(); }
    double H() override
    {
        settle();
        return subject_->H();
    }
    double K() override
    {
        settle();
        return subject_->K();
    }
    double U() override
    {
        settle();
        return subject_->U();
    }
    void list(Force_level h, double R, double skin) override
    {
        settle();
        subject_->list(h, R, skin);
    }
    void list(Force_level h, double skin) override
    {
        settle();
        subject_->list(h, skin);
    }
    double largest_move(Force_level h) override
    {
        settle();
        return subject_->largest_move(h);
    }
    void long_force(int atom, double& x, double& y, double& z, int k) override
    {
        settle();
        subject_->long_force(atom, x, y, z, k);
    }
    void F(Force_level h, double R, double switching) override
    {
        settle();
        subject_->F(h, R, switching);
    }
    void F(Force_level h) override
    {
        settle();
        subject_->F(h);
    }
    void F_without_virial(Force_level h) override
    {
        settle();
        subject_->F_without_virial(h);
    }
    void F_switched_then_long(Force_level h, double R, double switching, Force_level outer) override
    {
        settle();
        subject_->F_switched_then_long(h, R, switching, outer);
    }
    void effective_forces(Force_level h) override
    {
        settle();
        subject_->effective_forces(h);
    }
    void clear_moment(Force_level h) override
    {
        settle();
        subject_->clear_moment(h);
    }
    void kick(double f, Force_level h) override;
    void drift(double f) override;
    void keep_configuration(int store) override
    {
        settle();
        subject_->keep_configuration(store);
    }
    void restore_configuration(int store) override
    {
        settle();
        subject_->restore_configuration(store);
    }
    void keep_velocities(int store) override
    {
        settle();
        subject_->keep_velocities(store);
    }
    void restore_velocities(int store) override
    {
        settle();
        subject_->restore_velocities(store);
    }
    void keep_virial() override
    {
        settle();
        subject_->keep_virial();
    }
    void restore_virial() override
    {
        settle();
        subject_->restore_virial();
    }
    void AMTS_update(double f, int n, int k) override
    {
        settle();
        subject_->AMTS_update(f * time_step_, n, k);
    }
    void update(bool force) override
    {
        settle();
        subject_->update(force);
    }
    bool is_locked() override
    {
        settle();
        return subject_->is_locked();
    }
    void lock(bool on) override
    {
        settle();
        subject_->lock(on);
    }
    void store_held_positions() override
    {
        settle();
        subject_->store_held_positions();
    }
    void refresh_velocities(const Temperature_unit& T, double angle) override
    {
        settle();
        subject_->refresh_velocities(T, angle);
    }
    void reverse_velocities() override
    {
        settle();
        subject_->reverse_velocities();
    }
    Model* model() override { return subject_->model(); }
    Step_motion take_step_motion() override
    {
        settle();
        return subject_->take_step_motion();
    }

    // Not owned; the simulator keeps them equal to its own.
    Thermostat* thermostat;
    Barostat* barostat;
    // Owned hook commands: run at the end of start, after every step, in finish.
    Array_of_own<Command> start_commands;
    Array_of_own<Command> step_commands;
    Array_of_own<Command> finish_commands;

private:
    // One step of the loop with its thermostat, barostat, hooks and view refresh.
    // Step `step` (from 1) of the cycle; a failure is shown naming its phase and this step.
    void one_step(int step, Stopwatch& since_refresh);
    void refresh_view();
    // The waiting kicks, then a drift by dt (AKMA time units) when drifts is set.
    void make_waiting_kicks(bool drifts, double dt);

    double time_step_ = default_time_step;
    MD_subject* subject_ = nullptr;
    MD_method* method_ = nullptr;
    bool stop_ = false;
    Run_watch watch_;
    // The kicks waiting for a drift, in AKMA time units; a full list is made at the next kick.
    std::array<Kick, 8> kicks_{};
    int waiting_ = 0;
};

} // namespace CX
