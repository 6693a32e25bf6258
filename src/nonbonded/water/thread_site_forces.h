// The forces of a water walk split in shares over threads: an array of sites for each share, kept
// between walks by the thread that starts them, and added to the sites in share order.
#pragma once

#include "core/thread_team.h"
#include "nonbonded/pair_list.h"
#include "nonbonded/site.h"
#include "nonbonded/water/water_pairs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace CX
{

class Thread_site_forces
{
public:
    // Sites in a chunk. A share's blocks write to less than half of a large box's sites, so each
    // array is zeroed and summed only in the chunks its share writes.
    static constexpr std::size_t chunk = 64;
    // By chunk of sites, whether a share writes there.
    using Written = std::vector<char>;

    // The chunks a walk of blocks [begin, end) writes: the sites of their molecules and partners
    // (molecules past the sites, which the walks refuse, none).
    static Written written_by(const Water_block* blocks, long begin, long end, std::size_t sites)
    {
        Written written((sites + chunk - 1) / chunk, 0);
        const auto mark = [&](int o) {
            if (o >= 0 && static_cast<std::size_t>(o) + 3 <= sites)
                written[o / chunk] = written[(o + 2) / chunk] = 1;
        };
        for (long b = begin; b < end; ++b) {
            mark(blocks[b].atom);
            for (int partner : blocks[b].partners)
                mark(partner);
        }
        return written;
    }

    // The arrays of the calling thread's walks: a fresh array every walk cleared new pages, about as
    // long as the walk itself on large boxes. Sized, for as many arrays, before the threads start.
    static Thread_site_forces& of_this_thread(int arrays)
    {
        thread_local Thread_site_forces own;
        if (static_cast<int>(own.arrays_.size()) < arrays)
            own.arrays_.resize(arrays);
        return own;
    }

    // Array t for the given sites, zeroed in the chunks written (the rest is never written, not
    // even when the array grows); called by the task of its share.
    Site* zeroed(int t, std::size_t sites, const Written& written)
    {
        Array& array = arrays_[t];
        array.resize(sites);
        // Each run of chunks written at once: a store of zeros the width of the processor's lines.
        for (auto run = std::find(written.begin(), written.end(), 1); run != written.end();) {
            const auto end = std::find(run, written.end(), 0);
            const std::size_t from = (run - written.begin()) * chunk;
            std::memset(array.data() + from, 0,
                        (std::min(sites, (end - written.begin()) * chunk) - from) * sizeof(Site));
            run = std::find(end, written.end(), 1);
        }
        return array.data();
    }

    // Adds arrays first .. first + shares, written as written[0 .. shares) say, to forces, each
    // site's in share order so that a thread count repeats its sums, on up to `threads` threads.
    // (A walk with two outputs takes arrays 0 .. shares for one and shares .. 2 shares for the
    // other.) With oxygen_of, the arrays hold molecules laid out elsewhere: site s of laid-out
    // molecule m adds to forces[oxygen_of[m] + s].
    void add_to(Site* forces, std::size_t sites, int shares, int threads, const std::vector<Written>& written,
                int first = 0, const int* oxygen_of = nullptr) const
    {
        const long chunks = static_cast<long>((sites + chunk - 1) / chunk);
        const auto place = [oxygen_of](std::size_t a) { return oxygen_of ? oxygen_of[a / 3] + a % 3 : a; };
        for_each_index(chunks, threads, [&](long c) {
            // The chunk's sums are made in a row of their own: the sites in place may lie apart.
            const std::size_t begin = c * chunk, count = std::min(sites, begin + chunk) - begin;
            // The sites in place and the arrays were written by other processors: all their lines
            // are asked for at once, rather than each in turn as the sum reaches it.
            for (std::size_t a = 0; a < count; ++a)
                __builtin_prefetch(forces[place(begin + a)].data(), 1);
            for (int u = 0; u < shares; ++u)
                if (written[u][c]) {
                    const char* added = reinterpret_cast<const char*>(arrays_[first + u][begin].data());
                    for (std::size_t b = 0; b < count * sizeof(Site); b += 64)
                        __builtin_prefetch(added + b);
                }
            double sum[3 * chunk];
            for (std::size_t a = 0; a < count; ++a)
                std::copy_n(forces[place(begin + a)].data(), 3, sum + 3 * a);
            for (int u = 0; u < shares; ++u)
                if (written[u][c]) {
                    const double* added = arrays_[first + u][begin].data();
                    for (std::size_t k = 0; k < 3 * count; ++k)
                        sum[k] += added[k];
                }
            for (std::size_t a = 0; a < count; ++a)
                std::copy_n(sum + 3 * a, 3, forces[place(begin + a)].data());
        });
    }

private:
    using Array = std::vector<Site, Unwritten_growth<Site>>;
    std::vector<Array> arrays_;
};

} // namespace CX
