// The pairs of a pair-block list near enough to count for the long-range force while the atoms stay
// near their places: those within the cut-off and a margin at the last sift, kept until two atoms
// could have closed that margin. A list built with a skin holds several times the pairs within the
// cut-off; the force walk then reads these alone.
#pragma once

#include "nonbonded/pair_kernels.h"

#include <cstddef>
#include <vector>

namespace CX
{

class Near_pairs
{
public:
    // How far beyond the cut-off (Å) a sift keeps pairs; its blocks hold until an atom has moved
    // half of it.
    static constexpr double margin = 1.5;

    // The near pairs of list, as built the builds-th time, for the atoms and setup: the blocks of
    // the last sift while they hold, else those of a new sift on the setup's threads. The list
    // itself where no sift can stand for it: periodic images that are not the nearest, or an index
    // outside the atoms (which the list's own walk then reports). The blocks of a sift are the same
    // on any number of threads.
    const Pair_blocks& of(const Pair_blocks& list, long builds, const Kernel_setup& setup, const Kernel_atoms& atoms);
    // Whether the last sift, still standing for its list as it was then, was of this list.
    bool sifted(const Pair_blocks& list) const { return valid_ && list_ == &list; }
    // The sifts made so far.
    long sifts() const { return sifts_; }

private:
    // Where one thread's sift keeps the slot numbers and counts of a run of blocks.
    struct Scratch {
        std::vector<int> kept, counts;
    };
    bool holds(const Pair_blocks& list, long builds, const Kernel_setup& setup, const Kernel_atoms& atoms) const;
    double largest_move(const Kernel_setup& setup, const Kernel_atoms& atoms) const;
    bool sift(const Pair_blocks& list, const Kernel_setup& setup, const Kernel_atoms& atoms);
    // Appends the near pairs of blocks [first, last) to out, those of consecutive blocks of one
    // centre packed into its blocks; false where a block names an atom outside the atoms.
    bool sift_run(const Pair_blocks& list, long first, long last, const Kernel_setup& setup, const Kernel_atoms& atoms,
                  Scratch& scratch, Pair_blocks& out) const;

    // What the last sift read, and what it kept.
    bool valid_ = false;
    const Pair_blocks* list_ = nullptr;
    const Pair_block* data_ = nullptr;
    std::size_t size_ = 0;
    long builds_ = -1;
    Kernel_setup setup_;
    std::vector<Kernel_atom> places_;
    Pair_blocks blocks_;
    long sifts_ = 0;
    // Each piece's blocks and each thread's scratch of a threaded sift, kept between sifts.
    std::vector<Pair_blocks> pieces_;
    std::vector<Scratch> scratch_;
};

} // namespace CX
