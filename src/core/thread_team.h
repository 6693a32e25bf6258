// Loops and team bodies on OpenMP threads that one thread runs by itself, outside the runtime:
// the runtime ends every region, even a region of one thread or one under if (false), by waking
// waiting threads with a system call, some twenty-five times a step of a run on one thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <omp.h>
#include <utility>
#include <vector>

namespace CX
{

// Thread t's share [first, end) of n items among size threads: runs of consecutive items in
// thread order, of sizes that differ by at most one.
template <class Index>
std::pair<Index, Index> share_of(Index n, int t, int size)
{
    const auto at = [n, size](int u) { return static_cast<Index>(static_cast<long long>(n) * u / size); };
    return {at(t), at(t + 1)};
}

// The first failure of a team: an exception that left a region would end the program, so each
// thread's work runs guarded, and the failure passes on once the region has ended. Once a
// thread failed, the work that starts later is skipped (it may need what failed); a region
// with barriers guards each phase between them, so that every thread still reaches them.
class Team_failure
{
public:
    template <class Work>
    void guard(Work&& work) noexcept
    {
        if (happened_.load(std::memory_order_relaxed))
            return;
        try {
            work();
        } catch (...) {
            if (!happened_.exchange(true))
                first_ = std::current_exception();
        }
    }
    bool happened() const { return happened_.load(std::memory_order_relaxed); }
    // Passes the first failure on; to be called by one thread after the region.
    void rethrow() const
    {
        if (first_)
            std::rethrow_exception(first_);
    }

private:
    std::atomic<bool> happened_{false};
    std::exception_ptr first_;
};

// body(t, size) on each thread t of a team of up to `threads` threads (size those the runtime
// gives); one thread calls body(0, 1) itself. A failure passes on after the region.
template <class Body>
void in_team(int threads, Body&& body)
{
    if (threads <= 1) {
        body(0, 1);
        return;
    }
    Team_failure failure;
#pragma omp parallel num_threads(threads)
    failure.guard([&] { body(omp_get_thread_num(), omp_get_num_threads()); });
    failure.rethrow();
}

// f(i) for i in [0, n), each once, in static runs on up to `threads` threads.
template <class Index, class F>
void for_each_index(Index n, int threads, F&& f)
{
    if (threads <= 1) {
        // A copy that never reaches the runtime: what the body holds by value then stays in
        // registers while the body stores through pointers.
        auto alone = f;
        for (Index i = 0; i < n; ++i)
            alone(i);
        return;
    }
    in_team(threads, [&](int t, int size) {
        const auto [first, end] = share_of(n, t, size);
        for (Index i = first; i < end; ++i)
            f(i);
    });
}

// f(i, t) for i in [0, n), each once, on up to `threads` threads, t the thread that takes i:
// threads take the next `chunk` items as they come free, which evens out items of unequal cost.
template <class Index, class F>
void for_each_index_as_free(Index n, int threads, int chunk, F&& f)
{
    if (threads <= 1) {
        for (Index i = 0; i < n; ++i)
            f(i, 0);
        return;
    }
    Team_failure failure;
#pragma omp parallel for num_threads(threads) schedule(dynamic, chunk)
    for (Index i = 0; i < n; ++i)
        failure.guard([&] { f(i, omp_get_thread_num()); });
    failure.rethrow();
}

// fold(value, i) for i in [0, n) on up to `threads` threads: each thread folds its share, in
// order, into a value of its own that starts as `start`, and join(result, value) then takes the
// threads' values into `start` in thread order, so that a thread count repeats its result. One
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
    std::vector<Value> values(threads, Value{start});
    int team = 1;
    in_team(threads, [&](int t, int size) {
        if (t == 0)
            team = size;
        T& mine = values[t].value;
        const auto [first, end] = share_of(n, t, size);
        for (Index i = first; i < end; ++i)
            fold(mine, i);
    });
    for (int t = 0; t < team; ++t)
        join(start, values[t].value);
    return start;
}

// The join of a largest value.
inline void keep_larger(double& largest, double value) { largest = std::max(largest, value); }

} // namespace CX
