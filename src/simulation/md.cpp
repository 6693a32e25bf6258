#include "simulation/md.h"

#include "core/logger.h"
#include "core/profiler.h"
#include "core/stopwatch.h"
#include "interactions/list_interactions.h"
#include "simulation/md_method.h"
#include "simulation/thermostat.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{
// Runs one phase of the step loop; a failure is logged once as "MD::cycle  <phase> at step <n>"
// and passed on unchanged, for the operation that started the run to tell the user.
template <class F>
void in_phase(const char* phase, int step, F f)
{
    try {
        f();
    } catch (...) {
        Logger::instance() << Text("MD::cycle  ") + phase + " at step " + Text(step) + "\n";
        throw;
    }
}

// Starts the profiler's cycle: the time since its mark becomes the outer time.
void start_profiler_cycle(Profiler& p)
{
    p.clear();
    const std::int64_t now = Performance_counter::read();
    p.outer = static_cast<double>(now - p.mark) / static_cast<double>(p.frequency);
    p.mark = now;
    ++p.count;
}
} // namespace

MD::MD() : thermostat(&No_thermostat::instance()), barostat(&No_barostat::instance()) {}

MD::MD(MD_subject* subject, MD_method* method) : MD()
{
    subject_ = subject;
    set_method(method);
}

void MD::set_method(MD_method* method)
{
    CX_REQUIRE(method, "An MD run needs an integrator.");
    method_ = method;
    method_->attach(this);
}

Text MD::title() { return Text("MD: ") + method_->description(); }

int MD::step_count() { return method_->steps(); }

void MD::start()
{
    CX_REQUIRE(subject_ && method_, "An MD run needs a subject and an integrator.");
    stop_ = false;
    waiting_ = 0;
    check_start();
    subject_->start();
    method_->start();
    thermostat->setup();
    barostat->setup();
    start_watch();
    execute_all(start_commands);
}

void MD::check_start()
{
    if (Model* model = subject_->model())
        if (const Text problem = run_start_problem(*model, std::max(method_->list_skin, List_interactions::start_skin));
            problem.size() > 0)
            throw problem;
}

void MD::start_watch() { watch_.start(*this, thermostat->is_enabled() ? thermostat->desired_temperature_value() : 0); }

void MD::finish()
{
    method_->finish();
    subject_->finish();
    execute_all(finish_commands);
}

void MD::kick(double f, Force_level h)
{
    if (waiting_ == static_cast<int>(kicks_.size()))
        settle();
    kicks_[waiting_++] = {f * time_step_, h};
}

void MD::drift(double f) { make_waiting_kicks(true, f * time_step_); }

void MD::make_waiting_kicks(bool drifts, double dt)
{
    // A failed pass leaves nothing waiting: the run stops, and a new start begins without them.
    const int count = waiting_;
    waiting_ = 0;
    subject_->kicks_then_drift(kicks_.data(), count, drifts, dt);
}

void MD::refresh_velocities() { refresh_velocities(thermostat->desired_temperature(), 90.0); }

// Views read only the atoms' positions: storing them keeps the run's records, which a full
// unlock would copy out and back again on every refresh.
void MD::refresh_view()
{
    store_held_positions();
    update(false);
}

void MD::one_step(int step, Stopwatch& since_refresh)
{
    Profiler& p = profiler();
    start_profiler_cycle(p);
    in_phase(" in step", step, [&] { method_->step(); });
    in_phase(" in thermostat", step, [&] { thermostat->apply(); });
    in_phase(" in barostat", step, [&] {
        try {
            barostat->apply();
        } catch (const Text& stopped) {
            throw "The run is stopped at step " + Text(step) + ": " + stopped;
        }
    });
    // Before the monitors: a step that went beyond any real system adds no row to their tables.
    check_step(step);
    in_phase(" in step_finished", step, [&] { execute_all(step_commands); });
    if (since_refresh.seconds() > 0.08) {
        in_phase(" in update", step, [&] { refresh_view(); });
        since_refresh.restart();
    }
    p.add_to_other();
    execute_all(p.commands);
}

void MD::cycle()
{
    Stopwatch since_refresh;
    const int n = step_count();
    int done = 0;
    lock(true);
    try {
        Step_atoms_scope step_atoms(*thermostat);
        for (; done < n && !stop_; ++done)
            one_step(done + 1, since_refresh);
    } catch (...) {
        // The positions reached so far go back to the atoms before the failure is passed on.
        try {
            lock(false);
        } catch (...) {
        }
        throw;
    }
    lock(false);
    in_phase(" in update", done, [&] { update(true); });
    // A run that blew up after the monitors' last sample must not end as a success.
    const double kinetic = subject_->K();
    if (!std::isfinite(kinetic))
        throw blown_up_message(done, "the kinetic energy", kinetic);
}

} // namespace CX
