#include "nonbonded/near_pairs.h"

#include "core/thread_team.h"
#include "nonbonded/pair_list_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace CX
{

namespace
{

// Blocks a thread sifts at a time: their slot numbers stay in its cache.
constexpr long blocks_per_sift = 64;

// Below these, one thread does the work in less time than waking the team takes.
constexpr long blocks_for_threads = 1024;
constexpr int atoms_for_threads = 4096;

bool same_geometry(const Kernel_setup& a, const Kernel_setup& b)
{
    return a.effective_cutoff() == b.effective_cutoff() && a.box == b.box &&
           (!a.box || (a.image_mode == b.image_mode && a.image_offset == b.image_offset &&
                       std::equal(a.edge, a.edge + 3, b.edge)));
}

} // namespace

const Pair_blocks& Near_pairs::of(const Pair_blocks& list, long builds, const Kernel_setup& setup,
                                  const Kernel_atoms& atoms)
{
    if (setup.box && !takes_nearest_image(setup.image_mode))
        return list;
    if (holds(list, builds, setup, atoms))
        return blocks_;
    valid_ = false;
    if (!sift(list, setup, atoms))
        return list;
    valid_ = true;
    list_ = &list, data_ = list.data(), size_ = list.size(), builds_ = builds, setup_ = setup;
    places_ = atoms.atoms;
    ++sifts_;
    return blocks_;
}

bool Near_pairs::holds(const Pair_blocks& list, long builds, const Kernel_setup& setup, const Kernel_atoms& atoms) const
{
    if (!valid_ || &list != list_ || list.data() != data_ || list.size() != size_ || builds != builds_ ||
        atoms.atoms.size() != places_.size() || !same_geometry(setup, setup_))
        return false;
    // A pair beyond the cut-off and the margin at the sift stays beyond the cut-off while neither
    // atom has moved half the margin; the slack covers the rounding of the distances.
    const double allowed = (margin - 1e-6) / 2;
    return largest_move(setup, atoms) <= allowed;
}

// The farthest (Å) an atom has come from its place at the sift, at the nearest image.
double Near_pairs::largest_move(const Kernel_setup& setup, const Kernel_atoms& atoms) const
{
    List_geometry g;
    g.box = setup.box;
    std::copy(setup.edge, setup.edge + 3, g.edge);
    const int count = atoms.count();
    const int threads = count >= atoms_for_threads ? std::max(1, setup.threads) : 1;
    const auto farther = [&](double& move2, int i) {
        move2 = std::max(move2, squared_separation(atoms.atoms[i], places_[i], g));
    };
    return std::sqrt(fold_indices(count, threads, 0.0, farther, keep_larger));
}

bool Near_pairs::sift(const Pair_blocks& list, const Kernel_setup& setup, const Kernel_atoms& atoms)
{
    blocks_.clear();
    const long count = static_cast<long>(list.size());
    const int threads = count >= blocks_for_threads ? std::max(1, setup.threads) : 1;
    scratch_.resize(threads);
    if (threads == 1)
        return sift_run(list, 0, count, setup, atoms, scratch_[0], blocks_);
    // Pieces begin where a centre's run begins, so that each centre's pairs are packed as one
    // thread packs them.
    const int pieces = loop_tasks(count, threads);
    std::vector<long> starts(pieces + 1);
    for (int p = 0; p <= pieces; ++p)
        starts[p] = static_cast<long>(centre_run_start(list, static_cast<std::size_t>(count * p / pieces)));
    pieces_.resize(pieces);
    std::vector<char> named(pieces, 0);
    run_tasks(pieces, threads, [&](int p, int slot) {
        pieces_[p].clear();
        named[p] = sift_run(list, starts[p], starts[p + 1], setup, atoms, scratch_[slot], pieces_[p]);
    });
    if (std::find(named.begin(), named.end(), 0) != named.end())
        return false;
    append_blocks(blocks_, pieces_, threads);
    return true;
}

bool Near_pairs::sift_run(const Pair_blocks& list, long first, long last, const Kernel_setup& setup,
                          const Kernel_atoms& atoms, Scratch& scratch, Pair_blocks& out) const
{
    scratch.kept.resize(blocks_per_sift * sift_places);
    scratch.counts.resize(blocks_per_sift);
    const double reach = setup.effective_cutoff() + margin;
    std::optional<Block_writer> writer;
    int centre = -1;
    bool named = true;
    for (long from = first; from < last; from += blocks_per_sift) {
        const long to = std::min(last, from + blocks_per_sift);
        named = sift_pairs(setup, atoms, list, from, to, reach, scratch.kept.data(), scratch.counts.data()) && named;
        for (long n = from; n < to; ++n) {
            const Pair_block& block = list[n];
            const int* slots = scratch.kept.data() + (n - from) * sift_places;
            const int kept = scratch.counts[n - from];
            if (kept > 0 && block.atom != centre)
                centre = block.atom, writer.emplace(out, centre);
            for (int k = 0; k < kept; ++k) {
                const Pair_entry& e = block.entries[slots[k]];
                writer->add(e.partner, e.A, e.B);
            }
        }
    }
    return named;
}

} // namespace CX
