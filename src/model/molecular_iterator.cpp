/*
 * Walks the bond graph with a queue of atoms whose front or back is the current one. Stepping
 * removes that atom and queues its unmarked neighbours, so the walk ends when the queue is empty.
 */
#include "model/molecular_iterator.h"

#include "model/atom_kit.h"

namespace CX
{

bool is_visited(const Atom& atom) { return (atom.kit().flags() & Atom_kit::visited) != 0; }

void set_visited(Atom& atom, bool visited)
{
    const std::uint32_t flags = atom.kit().flags();
    atom.kit().set_flags(visited ? flags | Atom_kit::visited : flags & ~Atom_kit::visited);
}

void clear_visited(Atom_group& atoms)
{
    for (int i = 0; i < atoms.atom_count(); ++i)
        set_visited(atoms.atom(i), false);
}

Molecular_depth_iterator::Molecular_depth_iterator(Atom& start)
{
    set_visited(start, true);
    queue_.push_back(&start);
}

// Needs a valid iterator. With bonds 1-2, 2-3, 2-4, leaving atom 2 pushes 3 and then 4, so 4 comes
// next and 3 waits.
void Molecular_depth_iterator::next()
{
    Atom& left = *queue_.back();
    queue_.pop_back();
    for (int i = 0; i < left.bound_count(); ++i) {
        Atom& neighbour = left.bound(i);
        if (is_visited(neighbour))
            continue;
        set_visited(neighbour, true);
        queue_.push_back(&neighbour);
    }
}

Molecular_width_iterator::Molecular_width_iterator(Atom& start)
{
    set_visited(start, true);
    queue_.push_back(&start);
}

void Molecular_width_iterator::enqueue(Atom& atom)
{
    if (is_visited(atom))
        return;
    // Marking on queueing, not on visiting, keeps a ring atom reached from two sides from being
    // queued twice.
    set_visited(atom, true);
    queue_.push_back(&atom);
}

void Molecular_width_iterator::next()
{
    Atom& left = *queue_.front();
    queue_.pop_front();
    for (int i = 0; i < left.bound_count(); ++i)
        enqueue(left.bound(i));
}

Branch_iterator::Branch_iterator(Atom& start, Atom& barred) : Molecular_width_iterator(start)
{
    // This must precede the first step, which would otherwise queue the barred atom as a neighbour
    // of the start.
    set_visited(barred, true);
}

} // namespace CX
