// Whether the pairs of a periodic model are stored in lists or walked without being stored: the
// one place that chooses, for the interaction sets that build the lists and for the run that
// checks its memory before it starts. Bytes, Å.
#pragma once

namespace CX
{

// A stored list holds about this much per pair of atoms within its radius, all lists of a run
// counted (boxes of water of 5,184 and 27,783 atoms bear it out); a run that walks its pairs
// about this much per atom, the model and the program counted (a box of 107,811 atoms bears it
// out).
constexpr double stored_bytes_per_pair = 12;
constexpr double walked_bytes_per_atom = 6144;

struct List_memory {
    // What the stored lists and the walk would take, and whether the pairs are walked.
    double stored = 0;
    double walked = 0;
    bool walk = false;
};

// The lists of `atoms` atoms in a rectangular periodic box with the edges, each atom with the
// others within the radius (the cut-off and the list's skin), against room, the memory the
// process can still take: stored lists take at most half of it, leaving the rest to the run;
// beyond that the pairs are walked, in memory linear in the atoms and time in their square.
List_memory list_memory(double atoms, const double edge[3], double radius, double room);

// The choice between stored lists and walked pairs in a box, made at the first build after a start
// (forget) and kept until the next, so that the lists of a run keep their form; the user is told
// when the pairs turn to be walked.
class Box_walk_choice
{
public:
    void forget() { walk_ = -1; }
    // Whether the pairs of the atoms in the box with the edges are walked, for lists out to the
    // radius (Å), against room as list_memory's; below 0, the memory the process can still take.
    bool walks(int atoms, const double edge[3], double radius, double room);

private:
    // −1 before the choice.
    int walk_ = -1;
    // Whether the last choice was to walk, as the user was told.
    bool told_ = false;
};

} // namespace CX
