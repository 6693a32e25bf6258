/*
 * Drives an integrator's scheme on the MD run it is attached to and passes the scheme's requests
 * on to that run. Starting, stepping and finishing each hold the run's lock around the scheme's
 * part and close with settle. Requests for lists also leave a record per force level, from which
 * the integrator judges when lists are nearly used up and which ones to ask for again. Attachment
 * must come first, as both the lock and the forwarding require an owner.
 */
#include "simulation/md_method.h"

#include "core/logger.h"
#include "simulation/md.h"

#include <algorithm>
#include <iterator>

namespace CX
{

MD_method::~MD_method()
{
    owner_ = nullptr;
    step_counter = 0;
}

MD& MD_method::run() const
{
    CX_REQUIRE(owner_, "The integrator is not attached to a run.");
    return *owner_;
}

const char* MD_method::description() const { return md_method_entry(class_name()).info.description; }

const char* MD_method::short_name() const { return md_method_entry(class_name()).info.short_name; }

void MD_method::start()
{
    // Destroyed last, so settle still works under the lock, and a scheme that throws gives the
    // lock back too.
    Busy busy(owner_);
    step_counter = 0;
    // Cleared before the scheme starts, since it may already build lists. The old skins can stay:
    // they are read only for levels marked as listed.
    std::fill(std::begin(listed_), std::end(listed_), false);
    std::fill(std::begin(rebuild_asked_), std::end(rebuild_asked_), false);
    start_scheme();
    settle();
}

void MD_method::step()
{
    Busy busy(owner_);
    step_scheme();
    settle();
}

void MD_method::finish()
{
    Busy busy(owner_);
    finish_scheme();
    settle();
}

int MD_method::steps() const { return run().steps; }

int MD_method::degrees_of_freedom() { return static_cast<int>(run().degrees_of_freedom()); }

double MD_method::compute_H() { return H_ = run().H(); }
double MD_method::compute_K() { return K_ = run().K(); }
double MD_method::compute_U() { return U_ = run().U(); }

void MD_method::kick(double f, Force_level h) { run().kick(f, h); }
void MD_method::drift(double f) { run().drift(f); }
void MD_method::F(Force_level h) { run().F(h); }
void MD_method::F(Force_level h, double R, double switching) { run().F(h, R, switching); }
void MD_method::F_switched_then_long(Force_level h, double R, double switching, Force_level outer)
{
    run().F_switched_then_long(h, R, switching, outer);
}
void MD_method::inner_bonded_forces(bool last_of_step)
{
    // Inner steps before the last leave the virial out. The last one zeroes it first, so the
    // bonded part is counted for one inner step, not summed over them.
    if (!last_of_step) {
        run().F_without_virial(bonded_level);
        return;
    }
    zero_virial();
    F(bonded_level);
}
void MD_method::list(Force_level h, double skin)
{
    // The run goes first: if it throws, the record still describes the previous list.
    run().list(h, skin);
    note_list(h, skin);
}

void MD_method::list(Force_level h, double R, double skin)
{
    run().list(h, R, skin);
    note_list(h, skin);
}

void MD_method::note_list(Force_level h, double skin)
{
    // A level outside the arrays is listed by the run but not recorded.
    if (h < 0 || h >= force_level_count)
        return;
    listed_[h] = true;
    listed_skin_[h] = skin;
    // A new list answers a pending request to rebuild.
    rebuild_asked_[h] = false;
}

bool MD_method::lists_nearly_due(double fraction)
{
    // Half the skin is the limit because two atoms may approach each other, each using up its
    // half. With skin 2 and fraction 0.8 the answer is true once a move exceeds 0.8.
    for (int h = 0; h < force_level_count; ++h)
        if (listed_[h] && largest_move(force_level(h)) > fraction * listed_skin_[h] / 2)
            return true;
    return false;
}

void MD_method::rebuild_lists_at_next_check()
{
    // Copying the flags asks only for levels that have a list; the others get no request.
    for (int h = 0; h < force_level_count; ++h)
        rebuild_asked_[h] = listed_[h];
}
double MD_method::largest_move(Force_level h) { return run().largest_move(h); }
void MD_method::zero_virial() { run().zero_virial(); }
void MD_method::zero_forces() { run().zero_forces(); }
void MD_method::effective_forces(Force_level h) { run().effective_forces(h); }
void MD_method::settle() { run().end_step(); }

MD_method::Busy::Busy(MD* run) : run_(run)
{
    CX_REQUIRE(run_, "The integrator is not attached to a run.");
    try {
        // A lock already held, as during MD::cycle, is left to its holder: locked_ stays false and
        // the destructor does nothing.
        if (!run_->is_locked()) {
            run_->lock(true);
            locked_ = true;
        }
    } catch (...) {
        log_failure_place("Lock::Lock");
        throw;
    }
}

MD_method::Busy::~Busy()
{
    if (!locked_)
        return;
    // A failure is logged and goes no further, because an exception leaving a destructor would end
    // the program.
    try {
        run_->lock(false);
    } catch (...) {
        log_failure_place("Lock::~Lock");
    }
}

} // namespace CX
