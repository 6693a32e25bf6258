#include "nonbonded/pair_list_builder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CX_FOUR_LANE_SEARCH 1
#endif

namespace CX
{

namespace
{

// The distance test of one candidate, as the scan makes it.
inline bool within_limit(double dx, double dy, double dz, double limit)
{
    return dx * dx + dy * dy + dz * dz + 1e-6 <= limit;
}

// Appends to kept the slots begin to end − 1 whose atoms lie within the limit of (sx, sy, sz), in
// ascending order; returns the new count. Every slot is written and kept by advancing the count:
// no branch on a test that goes either way.
int search_one_by_one(const double* x, const double* y, const double* z, int begin, int end, double sx, double sy,
                      double sz, double limit, int* kept, int found)
{
    for (int b = begin; b < end; ++b) {
        kept[found] = b;
        found += within_limit(sx - x[b], sy - y[b], sz - z[b], limit);
    }
    return found;
}

#ifdef CX_FOUR_LANE_SEARCH
// For each four-bit mask, the lanes of its set bits packed to the front.
struct Lane_table {
    alignas(16) int lanes[16][4];
    constexpr Lane_table() : lanes{}
    {
        for (int mask = 0; mask < 16; ++mask) {
            int k = 0;
            for (int lane = 0; lane < 4; ++lane)
                if (mask & (1 << lane))
                    lanes[mask][k++] = lane;
        }
    }
};
constexpr Lane_table lane_table;

// Appends to kept the slots b + j of the lanes j whose r2 is within bound, those from end on left
// out; returns the new count. Writes up to three slots past it.
__attribute__((target("avx2,popcnt"))) inline int keep_within(__m256d r2, __m256d bound, int b, int end, int* kept,
                                                              int found)
{
    int mask = _mm256_movemask_pd(_mm256_cmp_pd(r2, bound, _CMP_LE_OQ));
    if (end - b < 4)
        mask &= (1 << (end - b)) - 1;
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(lane_table.lanes[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + found), _mm_add_epi32(lanes, _mm_set1_epi32(b)));
    return found + _mm_popcnt_u32(static_cast<unsigned>(mask));
}

// The same search four candidates at a time; the arithmetic of each lane is that of the scalar
// test (no fused multiply-add), so both find the same pairs. Reads up to three slots past end
// and writes up to three past the count.
__attribute__((target("avx2,popcnt"))) int search_four_lanes(const double* x, const double* y, const double* z,
                                                             int begin, int end, double sx, double sy, double sz,
                                                             double limit, int* kept, int found)
{
    const __m256d px = _mm256_set1_pd(sx), py = _mm256_set1_pd(sy), pz = _mm256_set1_pd(sz);
    const __m256d softening = _mm256_set1_pd(1e-6), bound = _mm256_set1_pd(limit);
    for (int b = begin; b < end; b += 4) {
        const __m256d dx = _mm256_sub_pd(px, _mm256_loadu_pd(x + b));
        const __m256d dy = _mm256_sub_pd(py, _mm256_loadu_pd(y + b));
        const __m256d dz = _mm256_sub_pd(pz, _mm256_loadu_pd(z + b));
        const __m256d r2 = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)),
            softening);
        found = keep_within(r2, bound, b, end, kept, found);
    }
    return found;
}

// The same search where each pair takes its own nearest image in a box of the given edges, as
// search_with_images does it lane by lane.
__attribute__((target("avx2,popcnt"))) int search_four_lanes_with_images(const double* x, const double* y,
                                                                         const double* z, int begin, int end, double sx,
                                                                         double sy, double sz, double limit,
                                                                         const double edge[3], int* kept, int found)
{
    const __m256d p[3] = {_mm256_set1_pd(sx), _mm256_set1_pd(sy), _mm256_set1_pd(sz)};
    const double* from[3] = {x, y, z};
    __m256d L[3], half[3], low[3];
    for (int c = 0; c < 3; ++c)
        L[c] = _mm256_set1_pd(edge[c]), half[c] = _mm256_set1_pd(0.5 * edge[c]),
        low[c] = _mm256_set1_pd(-0.5 * edge[c]);
    const __m256d softening = _mm256_set1_pd(1e-6), bound = _mm256_set1_pd(limit);
    for (int b = begin; b < end; b += 4) {
        __m256d r2 = _mm256_setzero_pd();
        for (int c = 0; c < 3; ++c) {
            __m256d d = _mm256_sub_pd(p[c], _mm256_loadu_pd(from[c] + b));
            // d − L·(d > L/2) + L·(d < −L/2), the products L or 0.
            const __m256d above = _mm256_and_pd(_mm256_cmp_pd(d, half[c], _CMP_GT_OQ), L[c]);
            const __m256d below = _mm256_and_pd(_mm256_cmp_pd(d, low[c], _CMP_LT_OQ), L[c]);
            d = _mm256_add_pd(_mm256_sub_pd(d, above), below);
            r2 = c == 0 ? _mm256_mul_pd(d, d) : _mm256_add_pd(r2, _mm256_mul_pd(d, d));
        }
        found = keep_within(_mm256_add_pd(r2, softening), bound, b, end, kept, found);
    }
    return found;
}

// Of four separations along an axis, their nearest images as nearest_image takes them where
// squared_image_length does: the same operations lane by lane, no fused multiply-add.
__attribute__((target("avx2"))) inline __m256d image_lanes(__m256d d, double L)
{
    const __m256d edge = _mm256_set1_pd(L), half = _mm256_set1_pd(0.5);
    const __m256d s = _mm256_div_pd(d, edge);
    const __m256d rounded = _mm256_blendv_pd(_mm256_sub_pd(s, half), _mm256_add_pd(s, half),
                                             _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_GT_OQ));
    const __m256d shifts = _mm256_round_pd(rounded, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d image = _mm256_sub_pd(d, _mm256_mul_pd(shifts, edge));
    const __m256d length = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d);
    return _mm256_blendv_pd(image, d, _mm256_cmp_pd(length, _mm256_set1_pd(0.25 * L), _CMP_LT_OQ));
}

// entries_within four entries at a time: each partner's place is one load of four lanes, turned
// into lanes of x, y and z.
__attribute__((target("avx2,bmi"))) int entries_within_four_lanes(const Kernel_atom* places, const Kernel_atom& centre,
                                                                  const Pair_entry* entries, int count,
                                                                  const List_geometry& g, double limit, bool keep_all,
                                                                  int* kept)
{
    const __m256d cx = _mm256_set1_pd(centre.x), cy = _mm256_set1_pd(centre.y), cz = _mm256_set1_pd(centre.z);
    const __m256d softening = _mm256_set1_pd(1e-6), bound = _mm256_set1_pd(limit);
    int found = 0;
    for (int k = 0; k < count; k += 4) {
        const int lanes = std::min(4, count - k);
        __m256d p[4];
        unsigned taken = 0;
        for (int j = 0; j < 4; ++j) {
            const Pair_entry& e = entries[k + std::min(j, lanes - 1)];
            p[j] = _mm256_loadu_pd(&places[e.partner].x);
            taken |= static_cast<unsigned>(j < lanes && e.A >= 0) << j;
        }
        // Rows x y z q of the four places to lanes of x, of y and of z.
        const __m256d xz01 = _mm256_unpacklo_pd(p[0], p[1]), xz23 = _mm256_unpacklo_pd(p[2], p[3]);
        const __m256d yq01 = _mm256_unpackhi_pd(p[0], p[1]), yq23 = _mm256_unpackhi_pd(p[2], p[3]);
        __m256d dx = _mm256_sub_pd(cx, _mm256_permute2f128_pd(xz01, xz23, 0x20));
        __m256d dy = _mm256_sub_pd(cy, _mm256_permute2f128_pd(yq01, yq23, 0x20));
        __m256d dz = _mm256_sub_pd(cz, _mm256_permute2f128_pd(xz01, xz23, 0x31));
        if (g.box)
            dx = image_lanes(dx, g.edge[0]), dy = image_lanes(dy, g.edge[1]), dz = image_lanes(dz, g.edge[2]);
        const __m256d r2 = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)),
            softening);
        if (!keep_all)
            taken &= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(r2, bound, _CMP_LE_OQ)));
        for (; taken != 0; taken &= taken - 1)
            kept[found++] = k + static_cast<int>(_tzcnt_u32(taken));
    }
    return found;
}

#else

// Elsewhere the searches go one pair at a time.
constexpr std::nullptr_t search_four_lanes = nullptr, search_four_lanes_with_images = nullptr,
                         entries_within_four_lanes = nullptr;

#endif

using Search = int (*)(const double*, const double*, const double*, int, int, double, double, double, double, int*,
                       int);
using Search_with_images = int (*)(const double*, const double*, const double*, int, int, double, double, double,
                                   double, const double*, int*, int);

// The nearest-image search one pair at a time. Both atoms lie in the box, so a separation is at
// most an edge from its nearest image; at exactly half an edge either image has the same length.
int search_with_images(const double* x, const double* y, const double* z, int begin, int end, double sx, double sy,
                       double sz, double limit, const double edge[3], int* kept, int found)
{
    auto image = [](double d, double L) { return d - L * (d > 0.5 * L) + L * (d < -0.5 * L); };
    for (int b = begin; b < end; ++b) {
        kept[found] = b;
        found += within_limit(image(sx - x[b], edge[0]), image(sy - y[b], edge[1]), image(sz - z[b], edge[2]), limit);
    }
    return found;
}

int entries_within_one_by_one(const Kernel_atom* places, const Kernel_atom& centre, const Pair_entry* entries,
                              int count, const List_geometry& g, double limit, bool keep_all, int* kept)
{
    int found = 0;
    for (int k = 0; k < count; ++k) {
        kept[found] = k;
        found += entries[k].A >= 0 &&
                 (keep_all || squared_separation(centre, places[entries[k].partner], g) + 1e-6 <= limit);
    }
    return found;
}

using Entries_within = int (*)(const Kernel_atom*, const Kernel_atom&, const Pair_entry*, int, const List_geometry&,
                               double, bool, int*);

// The four-lane form of a search when the processor has it, else the one-by-one form.
template <class Search_function>
Search_function widest_search([[maybe_unused]] Search_function four_lanes, Search_function one_by_one)
{
#ifdef CX_FOUR_LANE_SEARCH
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
        return four_lanes;
#endif
    return one_by_one;
}

// Beyond this many cells the grid costs more than it saves.
constexpr long most_cells = 1L << 22;
// Below this many atoms the pair scan is as fast.
constexpr int fewest_atoms = 200;

} // namespace

int entries_within(const Kernel_atom* places, const Kernel_atom& centre, const Pair_entry* entries, int count,
                   const List_geometry& geometry, double limit, bool keep_all, int* kept, bool wide)
{
    static const Entries_within widest =
        widest_search<Entries_within>(entries_within_four_lanes, entries_within_one_by_one);
    return (wide ? widest : entries_within_one_by_one)(places, centre, entries, count, geometry, limit, keep_all, kept);
}

bool Pair_list_builder::sort_into_cells(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry,
                                        const std::vector<char>* left_out)
{
    // The choice depends on all atoms, those left out too: leaving atoms out changes no order.
    const int n = static_cast<int>(atoms.size());
    if (n < fewest_atoms || geometry.radius <= 0)
        return false;
    double low[3], extent[3];
    for (int c = 0; c < 3; ++c) {
        if (geometry.box) {
            low[c] = 0;
            extent[c] = geometry.edge[c];
        } else {
            double lo = 1e300, hi = -1e300;
            for (const Kernel_atom& a : atoms) {
                const double v = c == 0 ? a.x : (c == 1 ? a.y : a.z);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            low[c] = lo;
            extent[c] = hi - lo;
        }
    }
    choose_reach(extent, geometry);
    long total = 1;
    for (int c = 0; c < 3; ++c) {
        const double cells = std::floor(extent[c] / (geometry.radius / reach_));
        cells_[c] = static_cast<int>(std::clamp(cells, 1.0, static_cast<double>(most_cells)));
        total *= cells_[c];
        if (total > most_cells)
            return false;
    }
    for (int c = 0; c < 3; ++c) {
        low_[c] = low[c];
        cell_edge_[c] = extent[c] / cells_[c];
    }
    box_ = geometry.box;
    box_edge_x_ = geometry.edge[0];
    std::copy(geometry.edge, geometry.edge + 3, box_edge_);
    cell_start_.assign(total + 1, 0);
    std::vector<int>& cell_of = cell_of_;
    cell_of.resize(n);
    x_.assign(n + 3, 0.0), y_.assign(n + 3, 0.0), z_.assign(n + 3, 0.0);
    order_.resize(n);
    for (int i = 0; i < n; ++i) {
        if (left_out && (*left_out)[i]) {
            cell_of[i] = -1;
            continue;
        }
        const double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        int index[3];
        for (int c = 0; c < 3; ++c) {
            double u = extent[c] > 0 ? (p[c] - low[c]) / extent[c] : 0;
            if (geometry.box)
                u -= std::floor(u);
            index[c] = std::clamp(static_cast<int>(u * cells_[c]), 0, cells_[c] - 1);
        }
        cell_of[i] = (index[2] * cells_[1] + index[1]) * cells_[0] + index[0];
        ++cell_start_[cell_of[i] + 1];
    }
    for (long c = 0; c < total; ++c)
        cell_start_[c + 1] += cell_start_[c];
    next_.assign(cell_start_.begin(), cell_start_.end() - 1);
    for (int i = 0; i < n; ++i) {
        if (cell_of[i] < 0)
            continue;
        const int slot = next_[cell_of[i]]++;
        order_[slot] = i;
        double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        if (geometry.box)
            for (int c = 0; c < 3; ++c)
                p[c] -= std::floor(p[c] / extent[c]) * extent[c];
        x_[slot] = p[0], y_[slot] = p[1], z_[slot] = p[2];
    }
    return true;
}

// A stencil of reach cells each way meets every image within the radius once, and only the
// nearest, where a box holds at least 2·reach + 1 cells of radius / reach along each axis. Cells
// of half the radius search the least volume around each atom; a box only a little over two
// radii wide takes thinner cells and a wider stencil, and the pairs of narrower boxes take their
// images one by one.
void Pair_list_builder::choose_reach(const double extent[3], const List_geometry& geometry)
{
    small_box_ = false;
    reach_ = 2;
    if (!geometry.box)
        return;
    for (int reach = 2; reach <= most_reach; ++reach) {
        bool fits = true;
        for (int c = 0; c < 3; ++c)
            fits = fits && std::floor(extent[c] / (geometry.radius / reach)) >= 2 * reach + 1;
        if (fits) {
            reach_ = reach;
            return;
        }
    }
    small_box_ = true;
}

void Pair_list_builder::use_wide_lanes(bool on) { wide_ = on; }

std::size_t Pair_list_builder::likely_blocks(int first_slot, int end_slot) const
{
    if (!small_box_ || first_slot >= end_slot)
        return 0;
    // At most every later atom is a partner; about the share of the box within the radius is.
    const long slot_count = cell_start_.back();
    constexpr long capacity = Pair_block::capacity;
    double most = 0, pairs = 0;
    for (long a = first_slot; a < end_slot; ++a) {
        const long later = slot_count - 1 - a;
        most += static_cast<double>((later + capacity - 1) / capacity);
        pairs += static_cast<double>(later);
    }
    const double sphere = 4.0 / 3.0 * std::numbers::pi * limit_ * std::sqrt(limit_);
    const double share = std::min(1.0, sphere / (box_edge_[0] * box_edge_[1] * box_edge_[2]));
    const double likely = 1.5 * share * pairs / capacity + (end_slot - first_slot);
    return static_cast<std::size_t>(std::min(most, likely));
}

void Pair_list_builder::share_slots(int shares)
{
    const long slot_count = cell_start_.back();
    auto work = [&](long slot) {
        if (!centre_.empty())
            return centre_[slot] ? 1.0 : 0.0;
        return small_box_ ? static_cast<double>(slot_count - slot) : 1.0;
    };
    double total = 0;
    for (long a = 0; a < slot_count; ++a)
        total += work(a);
    shares_.assign(shares + 1, static_cast<int>(slot_count));
    shares_[0] = 0;
    double done = 0;
    int s = 1;
    for (long a = 0; a < slot_count && s < shares; ++a) {
        done += work(a);
        while (s < shares && done >= total * s / shares)
            shares_[s++] = static_cast<int>(a + 1);
    }
}

void append_blocks(Pair_blocks& blocks, const std::vector<Pair_blocks>& parts, int threads)
{
    const int count = static_cast<int>(parts.size());
    std::vector<std::size_t> at(count + 1, blocks.size());
    for (int p = 0; p < count; ++p)
        at[p + 1] = at[p] + parts[p].size();
    const std::size_t total = at[count];
    // A list rebuilt again and again keeps its memory: room to spare spares it a new allocation,
    // and fresh pages, each time it comes out a little longer than before.
    if (total > blocks.capacity())
        blocks.reserve(total + total / 8);
    // The new blocks are left unwritten until their part's copy.
    blocks.resize(total);
    for_each_index(count, threads, [&](int p) {
        std::copy(parts[p].begin(), parts[p].end(), blocks.begin() + static_cast<std::ptrdiff_t>(at[p]));
    });
}

std::size_t centre_run_start(const Pair_blocks& blocks, std::size_t n)
{
    while (n > 0 && n < blocks.size() && blocks[n].atom == blocks[n - 1].atom)
        ++n;
    return n;
}

void Pair_list_builder::prepare_walkers(int threads, int atom_count)
{
    if (static_cast<int>(walkers_.size()) < threads)
        walkers_.resize(threads);
    // One slot per atom and four to spare: a search writes candidates before it decides.
    for (int t = 0; t < threads; ++t)
        if (static_cast<int>(walkers_[t].found.size()) < atom_count + 4)
            walkers_[t].found.resize(atom_count + 4);
}

// An atom's candidates in a stencil row lie in the cells whose gap to the atom is within the
// radius: a run of x offsets around 0, since the gap grows with the distance in cells. The run is
// searched as one range of slots, split where it wraps across the box.
int Pair_list_builder::candidates(Walker& walker, int cell, int a) const
{
    static const Search widest = widest_search<Search>(search_four_lanes, search_one_by_one);
    const Search search = wide_ ? widest : search_one_by_one;
    // The margin keeps rounding of the gaps from skipping a cell that holds a partner.
    const double skip_beyond = limit_ * (1 + 1e-9);
    gaps(walker, cell, a);
    const double xi = x_[a], yi = y_[a], zi = z_[a];
    const double* x = x_.data();
    const double* y = y_.data();
    const double* z = z_.data();
    int* kept = walker.found.data();
    // The whole stencil's own row holds the own cell.
    int found = centre_.empty() ? search(x, y, z, a + 1, cell_start_[cell + 1], xi, yi, zi, limit_, kept, 0) : 0;
    const int at_x = cell % cells_[0];
    const double* gap_x = walker.gap[0] + reach_;
    for (const Stencil_row& row : walker.stencil) {
        const double row_gap = walker.gap[1][row.y + reach_] + walker.gap[2][row.z + reach_];
        if (row_gap > skip_beyond)
            continue;
        int low = row.first_x, high = reach_;
        while (low <= high && gap_x[low] + row_gap > skip_beyond)
            ++low;
        while (high >= low && gap_x[high] + row_gap > skip_beyond)
            --high;
        int from = box_ ? at_x + low : std::max(at_x + low, 0);
        const int to = box_ ? at_x + high : std::min(at_x + high, cells_[0] - 1);
        while (from <= to) {
            const int wraps = from < 0 ? -1 : (from >= cells_[0] ? 1 : 0);
            const int last = wraps < 0 ? std::min(to, -1) : (wraps == 0 ? std::min(to, cells_[0] - 1) : to);
            const int first_cell = row.base + from - wraps * cells_[0];
            const int last_cell = row.base + last - wraps * cells_[0];
            found = search(x, y, z, cell_start_[first_cell], cell_start_[last_cell + 1], xi - wraps * box_edge_x_,
                           yi - row.shift_y, zi - row.shift_z, limit_, kept, found);
            from = last + 1;
        }
    }
    return found;
}

int Pair_list_builder::candidates_in_small_box(Walker& walker, int cell, int a) const
{
    const int at[3] = {cell % cells_[0], (cell / cells_[0]) % cells_[1], cell / (cells_[0] * cells_[1])};
    // Along each axis the distinct cells within reach: all of them where there are few.
    // The squared gap from the atom to each such cell, the least over the cell's images: no atom
    // of the cell lies nearer along that axis.
    int around[3][2 * most_reach + 1], count[3];
    const double p[3] = {x_[a], y_[a], z_[a]};
    for (int c = 0; c < 3; ++c) {
        const int n = cells_[c];
        const double edge = cell_edge_[c], L = box_edge_[c];
        count[c] = std::min(n, 2 * reach_ + 1);
        for (int k = 0; k < count[c]; ++k) {
            around[c][k] = n < 2 * reach_ + 1 ? k : ((at[c] + k - reach_) % n + n) % n;
            const double low = around[c][k] * edge;
            double gap = L;
            for (double shift : {-L, 0.0, L})
                gap = std::min(gap, std::max({0.0, low + shift - p[c], p[c] - (low + edge + shift)}));
            walker.gap[c][k] = gap * gap;
        }
    }
    // The margin keeps rounding of the gaps from skipping a cell that holds a partner.
    const double skip_beyond = limit_ * (1 + 1e-9);
    static const Search_with_images widest =
        widest_search<Search_with_images>(search_four_lanes_with_images, search_with_images);
    const Search_with_images search = wide_ ? widest : search_with_images;
    int* kept = walker.found.data();
    int found = 0;
    for (int kz = 0; kz < count[2]; ++kz)
        for (int ky = 0; ky < count[1]; ++ky)
            for (int kx = 0; kx < count[0]; ++kx) {
                const int other = (around[2][kz] * cells_[1] + around[1][ky]) * cells_[0] + around[0][kx];
                // Each pair once, under its atom of the lower slot (or its centre).
                const bool whole = !centre_.empty();
                if ((other < cell && !whole) || walker.gap[0][kx] + walker.gap[1][ky] + walker.gap[2][kz] > skip_beyond)
                    continue;
                found = search(x_.data(), y_.data(), z_.data(),
                               whole ? cell_start_[other] : std::max(cell_start_[other], a + 1), cell_start_[other + 1],
                               p[0], p[1], p[2], limit_, box_edge_, kept, found);
            }
    return found;
}

int Pair_list_builder::new_partners(Walker& walker, int a, int found) const
{
    int* slots = walker.found.data();
    const char* centre = centre_.data();
    int kept = 0;
    for (int k = 0; k < found; ++k) {
        const int b = slots[k];
        slots[kept] = b;
        kept += b != a && !(centre[b] && b < a);
    }
    return kept;
}

// Cells of at least radius / reach, a stencil reach cells wide each way: every pair within the
// radius lies in neighbouring cells of the stencil. An atom's gap to the cell at offset k > 0 is
// k·edge − u, to k < 0 it is u − (k + 1)·edge, with u its place in its own cell; taken at 0 when
// negative (an atom clamped into an edge cell), it never exceeds the distance to any atom there.
void Pair_list_builder::gaps(Walker& walker, int cell, int a) const
{
    const int at[3] = {cell % cells_[0], (cell / cells_[0]) % cells_[1], cell / (cells_[0] * cells_[1])};
    const double p[3] = {x_[a], y_[a], z_[a]};
    for (int c = 0; c < 3; ++c) {
        const double edge = cell_edge_[c];
        const double u = p[c] - low_[c] - at[c] * edge;
        for (int k = -reach_; k <= reach_; ++k) {
            const double gap = k > 0 ? k * edge - u : (k < 0 ? u - (k + 1) * edge : 0.0);
            walker.gap[c][k + reach_] = gap > 0 ? gap * gap : 0.0;
        }
    }
}

void Pair_list_builder::half_stencil(int cell, const List_geometry& geometry, std::vector<Stencil_row>& stencil) const
{
    stencil.clear();
    const bool whole = !centre_.empty();
    const int at_y = (cell / cells_[0]) % cells_[1], at_z = cell / (cells_[0] * cells_[1]);
    for (int oz = whole ? -reach_ : 0; oz <= reach_; ++oz)
        for (int oy = (oz > 0 || whole ? -reach_ : 0); oy <= reach_; ++oy) {
            Stencil_row row{oy, oz, oz > 0 || oy > 0 || whole ? -reach_ : 1, 0, 0, 0};
            int index[2] = {at_y + oy, at_z + oz};
            double* shift[2] = {&row.shift_y, &row.shift_z};
            bool inside = true;
            for (int c = 0; c < 2; ++c) {
                const int count = cells_[c + 1];
                if (index[c] >= 0 && index[c] < count)
                    continue;
                if (!geometry.box) {
                    inside = false;
                    break;
                }
                const int wraps = index[c] < 0 ? -1 : 1;
                index[c] -= wraps * count;
                *shift[c] = wraps * geometry.edge[c + 1];
            }
            if (!inside)
                continue;
            row.base = (index[1] * cells_[1] + index[0]) * cells_[0];
            stencil.push_back(row);
        }
}

} // namespace CX
