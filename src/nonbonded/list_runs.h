// Filling a list from numbered items on several threads: runs of consecutive items, each into a
// list of its own, joined in the items' order, so that the list is the same on any number of threads.
#pragma once

#include "core/thread_team.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace CX
{

// fill(first, last, list) appends what items [first, last) give to list. On one thread it appends
// to destination directly; on more, an exception of a run is thrown again once all runs are done
// (the first in the items' order), and destination is then left as it was.
template <class List, class Fill>
void fill_in_runs(List& destination, long count, int threads, Fill fill)
{
    if (threads <= 1 || count < 2) {
        fill(0L, count, destination);
        return;
    }
    // Several runs to a thread even out runs of unequal cost.
    const long runs = std::min<long>(count, 8L * threads);
    std::vector<List> parts(runs);
    std::vector<std::exception_ptr> failures(runs);
    run_tasks(static_cast<int>(runs), threads, [&](int r, int) {
        try {
            fill(r * count / runs, (r + 1) * count / runs, parts[r]);
        } catch (...) {
            failures[r] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    std::size_t total = destination.size();
    for (const List& part : parts)
        total += part.size();
    destination.reserve(total);
    for (const List& part : parts)
        destination.insert(destination.end(), part.begin(), part.end());
}

} // namespace CX
