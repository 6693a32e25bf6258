#include "simulation/md_method.h"

#include "core/user.h"
#include "simulation/md.h"

namespace CX
{

MD_method::~MD_method()
{
    owner_ = nullptr;
    step_counter = 0;
}

const char* MD_method::description() const { return md_method_entry(class_name()).info.description; }

const char* MD_method::short_name() const { return md_method_entry(class_name()).info.short_name; }

void MD_method::start()
{
    Busy busy(owner_);
    step_counter = 0;
    start_scheme();
}

void MD_method::step()
{
    Busy busy(owner_);
    step_scheme();
}

void MD_method::finish()
{
    Busy busy(owner_);
    finish_scheme();
}

int MD_method::steps() const { return owner_->steps; }

int MD_method::degrees_of_freedom() { return static_cast<int>(owner_->degrees_of_freedom()); }

double MD_method::compute_H() { return H_ = owner_->H(); }
double MD_method::compute_K() { return K_ = owner_->K(); }
double MD_method::compute_U() { return U_ = owner_->U(); }

void MD_method::kick(double f, Hint h) { owner_->kick(f, h); }
void MD_method::drift(double f) { owner_->drift(f); }
void MD_method::F(Hint h) { owner_->F(h); }
void MD_method::F(Hint h, double R, double switching) { owner_->F(h, R, switching); }
void MD_method::list(Hint h, double skin) { owner_->list(h, skin); }
void MD_method::list(Hint h, double R, double skin) { owner_->list(h, R, skin); }
void MD_method::zero_virial() { owner_->zero_virial(); }
void MD_method::zero_forces() { owner_->zero_forces(); }
void MD_method::effective_forces(Hint h) { owner_->effective_forces(h); }

MD_method::Busy::Busy(MD* run) : run_(run)
{
    CX_REQUIRE(run_, "The integrator is not attached to a run.");
    try {
        if (!run_->is_locked()) {
            run_->lock(true);
            locked_ = true;
        }
    } catch (...) {
        user().fatal_error("Lock::Lock");
        throw;
    }
}

MD_method::Busy::~Busy()
{
    if (!locked_)
        return;
    try {
        run_->lock(false);
    } catch (...) {
        try {
            user().fatal_error("Lock::~Lock");
        } catch (...) {
        }
    }
}

} // namespace CX
