// Builds pair-block lists of all atom pairs within a radius in time linear in the atom count:
// atoms are sorted into cells of at least a half (a third, a quarter in boxes only a little over
// two radii wide) of the radius, and each pair is found once from a half stencil of neighbour
// cells. Where a periodic box is too narrow for that stencil along an axis (a radius of about
// four ninths of its edge, up to half the edge and beyond), the neighbour cells along that axis
// are all its cells, each met once, and every pair takes its own nearest image. Small systems
// are scanned pair by pair instead.
#pragma once

#include "core/thread_team.h"
#include "nonbonded/pair_kernels.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <vector>

namespace CX
{

struct List_geometry {
    // A rectangular periodic box (edges in Å), pairs at their nearest image.
    bool box = false;
    double edge[3] = {0, 0, 0};
    // Pairs with |d|² + 1e-6 ≤ radius² (Å) are listed.
    double radius = 0;
};

class Staged_block_writer;

class Pair_list_builder
{
public:
    // The partner of the unfilled slots of an atom's last block when none is given: the atom.
    static constexpr int own_atom = -1;

    // Appends to blocks every pair within the radius that accept(i, j, A, B, thread) takes, once,
    // under one of its two atoms; accept gives the coefficients. Blocks of one atom follow each
    // other; the unused slots of an atom's last block are {padding, -1, 0}, with padding the atom
    // itself for own_atom. With a scan the centre is the lower index and partners come in
    // ascending order. Accept is called on threads 0 to threads − 1 at once, the calls of one
    // centre in a row on one thread, and must not throw when threads is above 1; the list is the
    // same whatever the thread count. The atoms whose flag in left_out is set (one per atom) are
    // neither centres nor partners: the list is that of the others, in the same order. Where
    // centres is given (a flag per atom), only the pairs with a flagged atom are listed, each
    // under a flagged atom (of two, the one met first): the other atoms are met only as partners,
    // so a few centres among many atoms cost a search of theirs alone. Where followers is given
    // (a count per atom), each atom the search finds as a partner brings the followers[j] atoms
    // right after it, offered to accept next without a test of their distance: the hydrogens of a
    // water come with the oxygen found. Followers belong in left_out, or they come twice.
    template <class Accept>
    void build(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept&& accept,
               Pair_blocks& blocks, int padding = own_atom, int threads = 1,
               const std::vector<char>* left_out = nullptr, const std::vector<char>* centres = nullptr,
               const std::vector<char>* followers = nullptr);

    // Whether the last build used cells (true) or the pair-by-pair scan.
    bool used_cells() const { return use_cells_; }
    // Whether the last build's cells took each pair's own nearest image, the box being too narrow
    // for the stencil.
    bool used_small_box() const { return use_cells_ && small_box_; }
    // Off: the distance tests run one pair at a time even on a processor with four-lane
    // arithmetic; on (the default) they use the lanes where there are. Both find the same pairs.
    void use_wide_lanes(bool on);

private:
    // The stencil reaches this many cells each way at most: cells of a fraction of the radius as
    // small as its inverse.
    static constexpr int most_reach = 4;
    // A row of the half stencil: the neighbour cells at offsets first_x to reach along x and
    // (y, z) along the other axes, which lie next to each other in the sorted order (but for
    // wraps across the box). Base is the row's cell at x index 0, shift its image shift along y
    // and z (Å).
    struct Stencil_row {
        int y, z;
        int first_x;
        int base;
        double shift_y, shift_z;
    };

    // What one thread of a build works with: its stencil rows, the gaps of its current atom, the
    // candidates found and a block being filled.
    struct Walker {
        std::vector<Stencil_row> stencil;
        double gap[3][2 * most_reach + 1];
        std::vector<int> found;
        Pair_block staging{-1};
    };

    // Sets the stencil's reach and whether the box is too narrow for any, from the extent of the
    // cells' grid (Å) along each axis.
    void choose_reach(const double extent[3], const List_geometry& geometry);
    // Sorts the atoms not left out into cells; false when the pair scan is to be used.
    bool sort_into_cells(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry,
                         const std::vector<char>* left_out);
    // The rows of neighbour cells of one cell in the half stencil, or in the whole one (the own
    // cell's row included) where only some atoms are centres.
    void half_stencil(int cell, const List_geometry& geometry, std::vector<Stencil_row>& stencil) const;
    // Sets the walker's candidates to the sorted slots of the later atoms of cell (own cell) and
    // of its stencil's cells that lie within the radius of the atom at slot a; returns their
    // count. With the whole stencil: every other atom within the radius.
    int candidates(Walker& walker, int cell, int a) const;
    // Drops from the walker's candidates of the centre at slot a those of centres met earlier,
    // whose pairs with it those centres listed, and a itself; returns their new count.
    int new_partners(Walker& walker, int a, int found) const;
    // The same where some axis of the box has fewer cells than the stencil is wide: the slots
    // after a (all slots, where only some atoms are centres) in the distinct cells around cell
    // whose atoms lie within the radius at their nearest image.
    int candidates_in_small_box(Walker& walker, int cell, int a) const;
    // The squared least distance (Å²) along each axis from the atom at slot a of cell to the
    // cells at offsets −reach to reach, in the walker's gap[axis][offset + reach_].
    void gaps(Walker& walker, int cell, int a) const;
    void prepare_walkers(int threads, int atom_count);

    // Splits the sorted slots into `shares` runs of about equal work: run s is
    // [shares_[s], shares_[s + 1]). In a box too narrow for the stencil an atom meets every later
    // slot, so the work of a slot falls with its place; elsewhere every slot meets about as many.
    void share_slots(int shares);
    // Room for the blocks of the atoms at slots first_slot to end_slot − 1 where a narrow box
    // makes them many (none elsewhere): a list grown block by block in doubled memory wrote fresh
    // pages of twice its size, and moved it, at each first build.
    std::size_t likely_blocks(int first_slot, int end_slot) const;

    // Offers the pair of centre i and the partner j found to accept, then those of i and j's
    // followers; writes those taken.
    template <class Accept>
    void offer(Accept& accept, int i, int j, int thread, Staged_block_writer& writer) const;
    // Lists the partners of the atoms at sorted slots first_slot to end_slot − 1, in slot order.
    template <class Accept>
    void walk_slots(int thread, int first_slot, int end_slot, const List_geometry& geometry, Accept& accept,
                    Pair_blocks& blocks, int padding);
    template <class Accept>
    void scan(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept& accept, Pair_blocks& blocks,
              int padding, const std::vector<char>* left_out, const std::vector<char>* centres);

    bool use_cells_ = false;
    // Whether an axis of the box has fewer cells than the stencil is wide.
    bool small_box_ = false;
    // Where only some atoms are centres, a flag per sorted slot; empty where every atom is one.
    std::vector<char> centre_;
    // The build's followers of each atom, or null.
    const char* followers_ = nullptr;
    // The stencil's reach in cells each way: cells are at least radius / reach_ wide.
    int reach_ = 2;
    bool wide_ = true;
    // Whether the cells fill a periodic box, and its edge along x (Å).
    bool box_ = false;
    double box_edge_x_ = 0;
    double box_edge_[3] = {0, 0, 0};
    double limit_ = 0;
    int cells_[3] = {1, 1, 1};
    double low_[3] = {0, 0, 0};
    double cell_edge_[3] = {0, 0, 0};
    std::vector<int> cell_start_;
    std::vector<int> next_;
    std::vector<int> order_;
    std::vector<int> cell_of_;
    // Positions sorted by cell, with three spare zeros at the end for reads four at a time.
    std::vector<double> x_, y_, z_;
    std::vector<Walker> walkers_;
    std::vector<int> shares_;
    // The blocks of each share, kept between builds.
    std::vector<Pair_blocks> share_blocks_;
};

// One centre's partners written to its blocks, each block filled in a staging copy and written
// to the list once, complete: a list walked by several threads never holds a half-built block.
class Staged_block_writer
{
public:
    Staged_block_writer(Pair_blocks& blocks, Pair_block& staging, int atom, int padding)
        : blocks_(blocks), staging_(staging), padding_(padding == Pair_list_builder::own_atom ? atom : padding)
    {
        staging_.atom = atom;
    }
    void add(int partner, float A, float B)
    {
        staging_.entries[count_] = {partner, A, B};
        if (++count_ == Pair_block::capacity) {
            blocks_.push_back(staging_);
            count_ = 0;
        }
    }
    // Pads and writes the last block, when it holds an entry.
    void finish()
    {
        if (count_ == 0)
            return;
        for (int k = count_; k < Pair_block::capacity; ++k)
            staging_.entries[k] = {padding_, -1.0f, 0.0f};
        blocks_.push_back(staging_);
        count_ = 0;
    }

private:
    Pair_blocks& blocks_;
    Pair_block& staging_;
    int padding_;
    int count_ = 0;
};

// Appends the parts to blocks in order, copying them on up to `threads` threads.
void append_blocks(Pair_blocks& blocks, const std::vector<Pair_blocks>& parts, int threads);

// The first block from n on that begins a centre's run of blocks, or the list's end: where a list
// may be cut into pieces of whole centres.
std::size_t centre_run_start(const Pair_blocks& blocks, std::size_t n);

// One atom's partners appended as entries, 32 to a block.
class Block_writer
{
public:
    Block_writer(Pair_blocks& blocks, int atom) : blocks_(blocks), atom_(atom) {}
    void add(int partner, float A, float B)
    {
        if (count_ % Pair_block::capacity == 0)
            blocks_.emplace_back(atom_);
        blocks_.back().entries[count_ % Pair_block::capacity] = {partner, A, B};
        ++count_;
    }

private:
    Pair_blocks& blocks_;
    int atom_;
    int count_ = 0;
};

// The nearest-image displacement of one axis: halves round away from zero.
inline double nearest_image(double d, double L)
{
    const double s = d / L;
    return d - std::trunc(s > 0 ? s + 0.5 : s - 0.5) * L;
}

// The squared length (Å²) of a displacement at its nearest image. A component within a quarter
// of the edge is its own nearest image, and only its square counts: it skips the division.
inline double squared_image_length(double dx, double dy, double dz, const List_geometry& g)
{
    if (g.box) {
        auto image = [](double d, double L) { return std::abs(d) < 0.25 * L ? d : nearest_image(d, L); };
        dx = image(dx, g.edge[0]);
        dy = image(dy, g.edge[1]);
        dz = image(dz, g.edge[2]);
    }
    return dx * dx + dy * dy + dz * dz;
}

// The squared distance (Å²) of two points (records, kernel atoms) at their nearest image.
template <class Point>
double squared_separation(const Point& a, const Point& b, const List_geometry& g)
{
    return squared_image_length(a.x - b.x, a.y - b.y, a.z - b.z, g);
}

// The slots k of entries [0, count) whose coefficient A is not negative and whose partner lies
// within the limit (Å²: |d|² + 1e-6 ≤ limit at the nearest image, as squared_separation measures)
// of the centre, or every such slot where keep_all, in ascending order in kept; returns their
// count. Every partner must name a place. Wide: four entries at a time where the processor has
// the lanes, with the same result; the cuts of a list test each of its entries again and again.
int entries_within(const Kernel_atom* places, const Kernel_atom& centre, const Pair_entry* entries, int count,
                   const List_geometry& geometry, double limit, bool keep_all, int* kept, bool wide = true);

template <class Accept>
void Pair_list_builder::build(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept&& accept,
                              Pair_blocks& blocks, int padding, int threads, const std::vector<char>* left_out,
                              const std::vector<char>* centres, const std::vector<char>* followers)
{
    followers_ = followers ? followers->data() : nullptr;
    use_cells_ = sort_into_cells(atoms, geometry, left_out);
    if (!use_cells_) {
        scan(atoms, geometry, accept, blocks, padding, left_out, centres);
        return;
    }
    centre_.clear();
    if (centres)
        for (int i : order_ | std::views::take(cell_start_.back()))
            centre_.push_back((*centres)[i]);
    limit_ = geometry.radius * geometry.radius;
    const int slot_count = cell_start_.back();
    threads = std::clamp(threads, 1, std::max(1, slot_count));
    prepare_walkers(threads, static_cast<int>(atoms.size()));
    if (threads == 1) {
        blocks.reserve(blocks.size() + likely_blocks(0, slot_count));
        walk_slots(0, 0, slot_count, geometry, accept, blocks, padding);
        return;
    }
    // The sorted slots are cut into a few runs of about equal work for each thread, which the
    // threads take as they come free, so a thread held up elsewhere delays no other; each run
    // writes to blocks of its own, appended to the list in order. A centre's blocks do not depend
    // on the run it lies in: the list is the same on any thread count.
    const int shares = std::min(slot_count, 4 * threads);
    share_slots(shares);
    share_blocks_.resize(shares);
    run_tasks(shares, threads, [&](int s, int thread) {
        Pair_blocks& own = share_blocks_[s];
        own.clear();
        own.reserve(likely_blocks(shares_[s], shares_[s + 1]));
        walk_slots(thread, shares_[s], shares_[s + 1], geometry, accept, own, padding);
    });
    append_blocks(blocks, share_blocks_, threads);
}

template <class Accept>
[[gnu::always_inline]] inline void Pair_list_builder::offer(Accept& accept, int i, int j, int thread,
                                                            Staged_block_writer& writer) const
{
    const int last = j + (followers_ ? followers_[j] : 0);
    for (int k = j; k <= last; ++k) {
        float A, B;
        if (accept(i, k, A, B, thread))
            writer.add(k, A, B);
    }
}

template <class Accept>
void Pair_list_builder::walk_slots(int thread, int first_slot, int end_slot, const List_geometry& geometry,
                                   Accept& accept, Pair_blocks& blocks, int padding)
{
    if (first_slot >= end_slot)
        return;
    Walker& walker = walkers_[thread];
    // The cell that holds the first slot: the last whose atoms start at or before it.
    const auto after = std::upper_bound(cell_start_.begin(), cell_start_.end(), first_slot);
    int cell = static_cast<int>(after - cell_start_.begin()) - 1;
    for (; cell_start_[cell] < end_slot; ++cell) {
        const int last = std::min(cell_start_[cell + 1], end_slot);
        const int first = std::max(cell_start_[cell], first_slot);
        if (first >= last)
            continue;
        if (!small_box_)
            half_stencil(cell, geometry, walker.stencil);
        for (int a = first; a < last; ++a) {
            if (!centre_.empty() && !centre_[a])
                continue;
            int found = small_box_ ? candidates_in_small_box(walker, cell, a) : candidates(walker, cell, a);
            if (!centre_.empty())
                found = new_partners(walker, a, found);
            const int i = order_[a];
            const int* order = order_.data();
            const int* found_slots = walker.found.data();
            Staged_block_writer writer(blocks, walker.staging, i, padding);
            for (int k = 0; k < found; ++k)
                offer(accept, i, order[found_slots[k]], thread, writer);
            writer.finish();
        }
    }
}

template <class Accept>
void Pair_list_builder::scan(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept& accept,
                             Pair_blocks& blocks, int padding, const std::vector<char>* left_out,
                             const std::vector<char>* centres)
{
    prepare_walkers(1, 0);
    const int n = static_cast<int>(atoms.size());
    const double limit = geometry.radius * geometry.radius;
    auto taking_part = [left_out](int i) { return !left_out || !(*left_out)[i]; };
    auto centre = [centres](int i) { return !centres || (*centres)[i]; };
    for (int i = 0; i < n; ++i) {
        if (!taking_part(i) || !centre(i))
            continue;
        Staged_block_writer writer(blocks, walkers_[0].staging, i, padding);
        for (int j = centres ? 0 : i + 1; j < n; ++j) {
            if (!taking_part(j) || j == i || (centre(j) && j < i))
                continue;
            double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
            if (geometry.box)
                for (int c = 0; c < 3; ++c)
                    d[c] = nearest_image(d[c], geometry.edge[c]);
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 1e-6 > limit)
                continue;
            offer(accept, i, j, 0, writer);
        }
        writer.finish();
    }
}

} // namespace CX
