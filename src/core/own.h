// Explicit ownership: Own<T>, the owning pointer that transfers its object instead of
// sharing it, and the Owner/Aware/Owned links by which an object tells its owner and its
// non-owning holders that it goes away.
#pragma once

#include "core/array.h"
#include "core/dbc.h"
#include "core/type_name.h"

#include <type_traits>

namespace CX
{

template <class T>
class Own
{
public:
    Own() : object_(nullptr) {}
    // Takes ownership; a null pointer fails the initialisation check.
    explicit Own(T* object) : object_(object) { check_initialized(); }
    // Transfer: the source must hold an object and is left empty.
    Own(Own& source) : object_(source.take()) { check_initialized(); }
    Own(Own&& source) : Own(static_cast<Own&>(source)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Own(Own<U>& source) : object_(source.take())
    {
        check_initialized();
    }
    ~Own() { reset(); }

    Own& operator=(Own& source);
    Own& operator=(Own&& source) { return *this = static_cast<Own&>(source); }

    void reset()
    {
        delete object_;
        object_ = nullptr;
    }
    bool is_valid() const { return object_ != nullptr; }
    T& operator()() const
    {
        check_initialized();
        return *object_;
    }
    T* operator->() const { return &(*this)(); }
    void check_initialized() const
    {
        if (object_ == nullptr)
            CX_FLAW(type_name(typeid(Own)) + " invariant violation: not initialized.");
    }
    // Hands the object over to the caller; the source must hold one and is left empty.
    T* take()
    {
        check_initialized();
        T* object = object_;
        object_ = nullptr;
        return object;
    }

private:
    T* object_;
};

template <class T>
Own<T>& Own<T>::operator=(Own& source)
{
    if (this != &source) {
        if (object_ != nullptr && object_ == source.object_) {
            // Two janitors of one object: delete it once and leave both empty.
            reset();
            source.object_ = nullptr;
            CX_FLAW("Two different janitors holds the same object");
        }
        reset();
        object_ = source.take();
    }
    check_initialized();
    return *this;
}

// The one owner of T objects; forget makes it give the object up (and usually delete it).
template <class T>
class Owner
{
public:
    virtual ~Owner() = default;
    virtual void forget(T* object) = 0;
};

// An owner O that keeps its T in a member: a plain pointer, deleted and set to null, or an
// owning array, from which the object is removed (and deleted).
template <class O, class T>
class Owner_impl : public Owner<T>
{
public:
    Owner_impl(O& owner, T* O::*slot) : owner_(&owner), slot_(slot), list_(nullptr) {}
    Owner_impl(O& owner, Array_of_own<T> O::*list) : owner_(&owner), slot_(nullptr), list_(list) {}

    void forget(T* object) override
    {
        // Deleting the object deletes this record too: work on copies only.
        O* owner = owner_;
        if (list_ != nullptr) {
            (owner->*list_).remove(object);
            return;
        }
        T*& slot = owner->*slot_;
        delete slot;
        slot = nullptr;
    }

private:
    O* owner_;
    T* O::*slot_;
    Array_of_own<T> O::*list_;
};

// A non-owning holder of a T; forget clears its reference.
template <class T>
class Aware
{
public:
    virtual ~Aware() = default;
    virtual void forget(T* object) = 0;
};

// A holder H that refers to its T through a pointer member, set to null on forget.
template <class H, class T>
class Aware_impl : public Aware<T>
{
public:
    Aware_impl(H& holder, T* H::*slot) : holder_(&holder), slot_(slot) {}
    void forget(T*) override { holder_->*slot_ = nullptr; }

private:
    H* holder_;
    T* H::*slot_;
};

// The link record an object embeds: its owner and the holders aware of it.
template <class T>
class Owned
{
public:
    Owned() : owner_(nullptr) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { delete owner_; }

    // Replaces the owner record; the previous one is deleted.
    void set_owner(Owner<T>* owner)
    {
        delete owner_;
        owner_ = owner;
    }
    Owner<T>* owner() const { return owner_; }
    Array_of_own<Aware<T>>& aware() { return aware_; }

    // Tells every aware holder, in order, then the owner (which usually deletes the object,
    // and this record with it).
    void forget_everywhere(T* object)
    {
        for (int i = 0; i < aware_.size(); ++i)
            aware_.at(i).forget(object);
        if (owner_ != nullptr)
            owner_->forget(object);
    }

private:
    Owner<T>* owner_;
    Array_of_own<Aware<T>> aware_;
};

} // namespace CX
