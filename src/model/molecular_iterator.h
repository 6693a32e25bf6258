// Walks of the bond graph from a start atom, depth first and breadth first. Walks mark the
// atoms they queue with the visited bit of the atom kit and never clear it: their users clear
// the bit (clear_visited) before and after walking.
#pragma once

#include <deque>

#include "core/dbc.h"
#include "model/atom.h"
#include "model/atom_group.h"

namespace CX
{

bool is_visited(const Atom& atom);
void set_visited(Atom& atom, bool visited);
// Clears the visited bit of every atom of the group.
void clear_visited(Atom_group& atoms);

class Molecular_iterator : public DbC
{
public:
    virtual const Atom& current() const = 0;
    virtual Atom& current() = 0;
    virtual void next() = 0;
    virtual bool is_valid() const = 0;
};

// Depth first: the queue is a stack, so the next atom is the last-bound unmarked neighbour of
// the atom just left.
class Molecular_depth_iterator : public Molecular_iterator
{
public:
    explicit Molecular_depth_iterator(Atom& start);
    const Atom& current() const override { return *queue_.back(); }
    Atom& current() override { return *queue_.back(); }
    void next() override;
    bool is_valid() const override { return !queue_.empty(); }

private:
    std::deque<Atom*> queue_;
};

// Breadth first: the start, then its neighbours in bound order, then theirs.
class Molecular_width_iterator : public Molecular_iterator
{
public:
    explicit Molecular_width_iterator(Atom& start);
    const Atom& current() const override { return *queue_.front(); }
    Atom& current() override { return *queue_.front(); }
    void next() override;
    bool is_valid() const override { return !queue_.empty(); }

protected:
    // Marks the atom and queues it, unless it is marked already.
    void enqueue(Atom& atom);

    std::deque<Atom*> queue_;
};

// Breadth first from one atom without ever passing a barred atom (one side of a bond).
class Branch_iterator : public Molecular_width_iterator
{
public:
    Branch_iterator(Atom& start, Atom& barred);
};

} // namespace CX
