// The process's team of threads and the loops, team bodies and folds that run on it. Work is cut
// into tasks before it starts, in a way that depends on the thread count asked alone; each of the
// calling thread and the team's threads then takes the tasks of a range of its own, the same from
// work to work, and then what the others left. A thread that another program keeps from running
// takes no task and is not waited for, and no more threads take tasks than other programs leave
// processors for, so work seldom waits on a processor that is busy elsewhere; and a run repeats
// exactly at a given thread count, however many threads took part.
#pragma once

#include "core/function_ref.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace CX
{

// The threads the loops of a run take: the machine's cores, or the count in OMP_NUM_THREADS where
// that is set, until set_team_threads sets another.
int team_threads();
// At least 1; the team follows at its next work.
void set_team_threads(int threads);
// Where team_threads comes from: "the machine's cores", "OMP_NUM_THREADS" or "set in the program".
const char* team_threads_source();

// Whether the calling thread runs a task of the team: work it starts then runs on it alone, in
// the same tasks.
bool in_team_task();

// task(k, slot) for k in [0, n), each once, by the calling thread and up to threads - 1 of the
// team's threads, fewer while other work keeps the machine's processors busy; slot (below threads)
// tells the threads that run tasks at the same time apart. Returns once every task has run. Inside
// a task, or for threads < 2, the calling thread runs them all in order, in slot 0. The first
// exception of a task is thrown once every task has run.
void run_tasks(int n, int threads, Function_ref<void(int, int)> task);

// Thread t's share [first, end) of n items among size threads: runs of consecutive items in
// thread order, of sizes that differ by at most one.
template <class Index>
std::pair<Index, Index> share_of(Index n, int t, int size)
{
    const auto at = [n, size](int u) { return static_cast<Index>(static_cast<long long>(n) * u / size); };
    return {at(t), at(t + 1)};
}

// body(t, threads) for each t in [0, threads), each a task of its own; one thread calls
// body(0, 1) itself.
template <class Body>
void in_team(int threads, Body&& body)
{
    if (threads <= 1) {
        body(0, 1);
        return;
    }
    run_tasks(threads, threads, [&](int t, int) { body(t, threads); });
}

// body(s, shares) for each s in [0, shares), each a task of its own, on up to `threads` threads.
template <class Body>
void in_shares(int shares, int threads, Body&& body)
{
    run_tasks(shares, threads, [&](int s, int) { body(s, shares); });
}

// The tasks a loop of n items is cut into on `threads` threads: a few per thread, so that the
// threads that run take the share of one that does not.
template <class Index>
int loop_tasks(Index n, int threads)
{
    return static_cast<int>(std::min<long long>(n, 4LL * threads));
}

// The shares a loop of n items is cut into on `threads` threads: the loop's tasks, or one share
// for one thread.
template <class Index>
int loop_shares(Index n, int threads)
{
    return threads <= 1 ? 1 : std::max(1, loop_tasks(n, threads));
}

// Where share u of `shares` starts, as the fraction above / below of the whole. Where each of
// `threads` threads has k shares of its own, it cuts its equal run into shares in the ratio
// k : k - 1 : ... : 1, so that the shares other threads take from it when it runs late (the last
// ones) are its smallest; else the shares are equal.
inline std::pair<long long, long long> share_start(int u, int shares, int threads)
{
    if (threads < 1 || shares % threads != 0)
        return {u, shares};
    const long long k = shares / threads, run = k * (k + 1) / 2, t = u / k, j = u % k;
    return {t * run + j * k - j * (j - 1) / 2, threads * run};
}

// Share s [first, end) of n items among `shares` shares on `threads` threads, as share_start cuts
// them: runs of consecutive items in share order.
template <class Index>
std::pair<Index, Index> loop_share(Index n, int s, int shares, int threads)
{
    const auto at = [&](int u) {
        const auto [above, below] = share_start(u, shares, threads);
        return static_cast<Index>(static_cast<long long>(n) * above / below);
    };
    return {at(s), at(s + 1)};
}

// body(first, end, s) for each share s of [0, n) among loop_shares(n, threads), each a task of its
// own: runs of consecutive items in share order (loop_share). One thread calls body(0, n, 0)
// itself.
template <class Index, class Body>
void for_each_share(Index n, int threads, Body&& body)
{
    const int shares = loop_shares(n, threads);
    if (shares == 1) {
        body(Index{0}, n, 0);
        return;
    }
    run_tasks(shares, threads, [&](int s, int) {
        const auto [first, end] = loop_share(n, s, shares, threads);
        body(first, end, s);
    });
}

// f(i) for i in [0, n), each once, on up to `threads` threads.
template <class Index, class F>
void for_each_index(Index n, int threads, F&& f)
{
    if (threads <= 1) {
        // A copy that never reaches the team: what the body holds by value then stays in registers
        // while the body stores through pointers.
        auto alone = f;
        for (Index i = 0; i < n; ++i)
            alone(i);
        return;
    }
    for_each_share(n, threads, [&](Index first, Index end, int) {
        for (Index i = first; i < end; ++i)
            f(i);
    });
}

// f(i, t) for i in [0, n), each once, on up to `threads` threads, t (below threads) the slot of the
// thread that takes i: threads take the next `chunk` items as they come free, which evens out items
// of unequal cost.
template <class Index, class F>
void for_each_index_as_free(Index n, int threads, int chunk, F&& f)
{
    if (threads <= 1) {
        for (Index i = 0; i < n; ++i)
            f(i, 0);
        return;
    }
    const Index chunks = (n + chunk - 1) / chunk;
    run_tasks(static_cast<int>(chunks), threads, [&](int k, int slot) {
        const Index end = std::min<Index>(n, static_cast<Index>(k + 1) * chunk);
        for (Index i = static_cast<Index>(k) * chunk; i < end; ++i)
            f(i, slot);
    });
}

// fold(value, i) for i in [0, n) on up to `threads` threads: each share of the loop folds, in
// order, into a value of its own that starts as `start`, and join(result, value) then takes the
// shares' values into `start` in share order, so that a thread count repeats its result. One
// thread folds every item into `start` itself. A join of `start` must change nothing (0 for a
// sum, the least value for a largest).
template <class T, class Index, class Fold, class Join>
T fold_indices(Index n, int threads, T start, Fold&& fold, Join&& join)
{
    if (threads <= 1) {
        for (Index i = 0; i < n; ++i)
            fold(start, i);
        return start;
    }
    // Apart in memory, and never packed bits as a vector of bool would be.
    struct alignas(64) Value {
        T value;
    };
    std::vector<Value> values(loop_shares(n, threads), Value{start});
    for_each_share(n, threads, [&](Index first, Index end, int s) {
        T& mine = values[s].value;
        for (Index i = first; i < end; ++i)
            fold(mine, i);
    });
    for (const Value& v : values)
        join(start, v.value);
    return start;
}

// The join of a largest value.
inline void keep_larger(double& largest, double value) { largest = std::max(largest, value); }

} // namespace CX
