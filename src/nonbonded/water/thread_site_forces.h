// The forces of a water walk split over threads: an array of sites for each thread, kept between
// walks by the thread that starts them, and added to the sites in thread order.
#pragma once

#include "core/thread_team.h"
#include "nonbonded/site.h"

#include <cstddef>
#include <vector>

namespace CX
{

class Thread_site_forces
{
public:
    // The arrays of the calling thread's walks: a fresh array every walk cleared new pages, about as
    // long as the walk itself on large boxes. Sized before the threads start.
    static Thread_site_forces& of_this_thread(int threads)
    {
        thread_local Thread_site_forces own;
        if (static_cast<int>(own.arrays_.size()) < threads)
            own.arrays_.resize(threads);
        return own;
    }

    // Share t's array, zeroed for the given sites; called by the task of share t.
    Site* zeroed(int t, std::size_t sites)
    {
        arrays_[t].assign(sites, Site{0, 0, 0});
        return arrays_[t].data();
    }

    // Adds the arrays first .. first + team of a walk's shares to forces, each site's in share order
    // so that a thread count repeats its sums, on the team's threads. (A walk with two outputs
    // takes arrays 0 .. team for one and team .. 2 team for the other.)
    void add_to(Site* forces, std::size_t sites, int team, int first = 0) const
    {
        for_each_index(static_cast<long>(sites), team, [&](long a) {
            for (int u = first; u < first + team; ++u)
                for (int c = 0; c < 3; ++c)
                    forces[a][c] += arrays_[u][a][c];
        });
    }

private:
    std::vector<std::vector<Site>> arrays_;
};

} // namespace CX
