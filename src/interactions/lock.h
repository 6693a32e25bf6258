// Lock<T>: the scope guard that marks an interaction set or a simulation busy while it
// computes. A busy mark, not a thread lock: it never blocks. Guards nest; only the guard that
// took the hold releases it. Flag_scope: a flag of a set held for a scope.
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

// Sets a flag for the life of the scope and restores it, also when the scope is left by an
// exception.
class Flag_scope
{
public:
    Flag_scope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    Flag_scope(const Flag_scope&) = delete;
    Flag_scope& operator=(const Flag_scope&) = delete;
    ~Flag_scope() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

} // namespace CX
