// Lock<T>: the scope guard that marks an interaction set or a simulation busy while it
// computes. A busy mark, not a thread lock: it never blocks. Guards nest; only the guard that
// took the hold releases it.
#pragma once

#include "core/user.h"

namespace CX
{

// Tells the user of a failure inside a guard without letting the report itself throw.
void report_lock_failure(const char* where) noexcept;

template <class T>
class Lock
{
public:
    explicit Lock(T* object) : object_(object)
    {
        try {
            if (!object_->is_locked()) {
                object_->lock(true);
                did_lock_ = true;
            }
        } catch (...) {
            report_lock_failure("Lock::Lock");
            throw;
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    // A release that fails is reported, never thrown out of the destructor.
    virtual ~Lock()
    {
        if (!did_lock_)
            return;
        try {
            object_->lock(false);
        } catch (...) {
            report_lock_failure("Lock::~Lock");
        }
    }

    bool did_lock() const { return did_lock_; }

private:
    T* object_;
    bool did_lock_ = false;
};

} // namespace CX
