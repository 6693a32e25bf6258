// Loops over the atoms of an MD step (kicks, drifts, force copies, thermostat sums) on the threads
// the run's pair-list walks take, so that the whole step scales with the force walk. Sums add the
// threads' partial sums in a fixed order: a run repeats exactly at a given thread count.
#pragma once

#include "core/thread_team.h"
#include "model/atom_kit.h"

#include <algorithm>
#include <vector>

namespace CX
{

class Model;

// Asks for the velocity of kits[i + 24], and for the frozen mark beside it, which may lie on the next
// cache line: the kits lie far apart in memory, and a loop over them would otherwise wait for each
// in turn.
inline void ask_for_kit_ahead(Atom_kit* const* kits, int i, int n)
{
    constexpr int ahead = 24;
    if (i + ahead < n) {
        const Vector_3D_impl* later = &kits[i + ahead]->velocity();
        __builtin_prefetch(later, 1);
        __builtin_prefetch(later + 1, 1);
    }
}

// The threads of the model's pair-list walks (1 without a pair-list main interaction).
int step_threads(Model& model);

// The threads of a loop over n atoms: all of the walks' threads, or the calling thread alone for
// fewer than a thousand atoms, below which handing out tasks costs about what it saves. Inside a
// task of the team (the replicas of replica exchange, in parallel or in series) the loops stay on
// the calling thread, so that a replica's step is the same either way.
inline int atom_loop_threads(int n, int threads)
{
    constexpr int least_atoms = 1024;
    if (in_team_task() || n < least_atoms)
        return 1;
    return std::max(1, threads);
}

// f(i) for i in [0, n), each i once, on up to threads threads. One thread runs the loop itself,
// where the caller's optimizer reaches its body.
template <class F>
void for_atoms(int n, int threads, F f)
{
    for_each_index(n, atom_loop_threads(n, threads), f);
}

// The sum of term(i, sums) over i in [0, n) for sums of `count` numbers (term adds into
// sums[0 .. count - 1]): each share of the loop sums its atoms in order, then the shares' sums are
// added in order.
template <class F>
void sum_atoms(int n, int threads, int count, double* sums, F term)
{
    const int team = atom_loop_threads(n, threads);
    std::fill(sums, sums + count, 0.0);
    if (team == 1) {
        for (int i = 0; i < n; ++i)
            term(i, sums);
        return;
    }
    const int shares = loop_shares(n, team);
    std::vector<double> partial(static_cast<std::size_t>(shares) * count, 0.0);
    for_each_share(n, team, [&](int first, int last, int s) {
        double* mine = partial.data() + static_cast<std::size_t>(s) * count;
        for (int i = first; i < last; ++i)
            term(i, mine);
    });
    for (int s = 0; s < shares; ++s)
        for (int c = 0; c < count; ++c)
            sums[c] += partial[static_cast<std::size_t>(s) * count + c];
}

} // namespace CX
