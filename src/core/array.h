// The system's collections: Array (a standard vector), the indexed-list interface
// Array_of<T>, and its forms that refer to (Array_of_ref), own (Array_of_own) or hold by
// value (Array_of_obj) their elements.
#pragma once

#include "core/dbc.h"

#include <algorithm>
#include <vector>

namespace CX
{

template <class T>
class Array : public std::vector<T>
{
public:
    using std::vector<T>::vector;
};

template <class T>
class Array_of
{
public:
    virtual ~Array_of() = default;
    virtual int size() const = 0;
    virtual const T& at(int i) const = 0;
    virtual T& at(int i) = 0;
};

// Shared machinery of the forms that keep pointers.
template <class T>
class Array_of_pointers : public Array_of<T>
{
public:
    int size() const override { return static_cast<int>(items_.size()); }
    const T& at(int i) const override { return *items_[checked(i)]; }
    T& at(int i) override { return *items_[checked(i)]; }
    const T& first() const { return at(0); }
    T& first() { return at(0); }
    const T& last() const { return at(size() - 1); }
    T& last() { return at(size() - 1); }
    virtual void add(T* item) { items_.push_back(item); }

protected:
    Array_of_pointers() = default;
    Array_of_pointers(const Array_of_pointers&) = default;
    int checked(int i) const
    {
        CX_REQUIRE(i >= 0 && i < size(), "Out of range.");
        return i;
    }
    // Index of the first element that is the given object (compared by address), or -1.
    int index_of(const T* item) const
    {
        const auto found = std::find(items_.begin(), items_.end(), item);
        return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
    }

    std::vector<T*> items_;
};

// Refers to objects owned elsewhere.
template <class T>
class Array_of_ref : public Array_of_pointers<T>
{
public:
    // Drops the first element that is the given object; the object itself stays.
    void remove(T* item)
    {
        const int i = this->index_of(item);
        if (i < 0)
            CX_FLAW("No such reference.");
        this->items_.erase(this->items_.begin() + i);
    }
    void clear() { this->items_.clear(); }
};

// Owns its objects and deletes them.
template <class T>
class Array_of_own : public Array_of_pointers<T>
{
    using Base = Array_of_pointers<T>;

public:
    Array_of_own() = default;
    Array_of_own(const Array_of_own&) = delete;
    Array_of_own& operator=(const Array_of_own&) = delete;
    ~Array_of_own() override { clear(); }

    // Takes ownership of the object.
    void add(T* item) override { Base::add(item); }

    // Moves every object of the other list to the end of this one, in order.
    void take_all(Array_of_own& other)
    {
        this->items_.insert(this->items_.end(), other.items_.begin(), other.items_.end());
        other.items_.clear();
    }

    void clear()
    {
        for (T* item : this->items_)
            delete item;
        this->items_.clear();
    }

    // Empties the list without deleting anything: the objects now belong to someone else.
    void release_all() { this->items_.clear(); }

    // Deletes the first element that is the given object and closes the gap.
    void remove(T* item) { delete release(item); }

    // Gives the first element that is the given object back to the caller, not deleted.
    T* release(T* item)
    {
        const int i = this->index_of(item);
        if (i < 0)
            CX_FLAW("No such reference.");
        this->items_.erase(this->items_.begin() + i);
        return item;
    }

    // Tells every erased element to die and drops it, keeping the order of the others.
    void remove_erased()
    {
        for (T*& item : this->items_)
            if (item->is_erased()) {
                item->die();
                item = nullptr;
            }
        std::erase(this->items_, nullptr);
    }

    void add_or_remove(T* item, bool add_it)
    {
        if (add_it)
            add(item);
        else
            remove(item);
    }
};

// Holds its elements by value.
template <class T>
class Array_of_obj : public Array_of<T>
{
public:
    int size() const override { return static_cast<int>(items_.size()); }
    const T& at(int i) const override { return items_.at(i); }
    T& at(int i) override { return items_.at(i); }
    const T& first() const { return at(0); }
    T& first() { return at(0); }
    const T& last() const { return at(size() - 1); }
    T& last() { return at(size() - 1); }
    void add(const T& item) { items_.push_back(item); }

private:
    std::vector<T> items_;
};

} // namespace CX
