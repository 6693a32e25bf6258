// Water-oxygen blocks, their site pairs, and Born blocks.
#include "nonbonded/water/solvation_lists.h"

#include "core/thread_team.h"
#include "core/user.h"
#include "nonbonded/list_runs.h"
#include "nonbonded/pair_list_builder.h"
#include "nonbonded/water/switched_water.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <span>

namespace CX
{

Born_block::Born_block(int atom) : atom(atom)
{
    for (Pair_entry& e : entries)
        e = {atom, 0.0f, 0.0f};
}

void Water_block_writer::add(int partner)
{
    if (count_ % capacity == 0)
        blocks_.push_back({oxygen_, std::vector<int>(capacity, -1)});
    blocks_.back().partners[count_ % capacity] = partner;
    ++count_;
}

void make_Born_blocks(const std::vector<Atom_record>& records, int count, double radius, int last,
                      Born_block_list& blocks)
{
    blocks.clear();
    const double limit = radius * radius;
    for (int i = 0; i < count; ++i) {
        user().clock();
        const Atom_record& a = records[i];
        int listed = 0;
        for (int j = i + 1; j < count; ++j) {
            const Atom_record& b = records[j];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            if (dx * dx + dy * dy + dz * dz + 1e-6 > limit)
                continue;
            if (listed % Born_block::capacity == 0)
                blocks.emplace_back(i);
            blocks.back().entries[listed % Born_block::capacity] = {j, 0.0f, 0.0f};
            ++listed;
        }
        if (listed % Born_block::capacity != 0)
            for (int k = listed % Born_block::capacity; k < Born_block::capacity; ++k)
                blocks.back().entries[k] = {last, 0.0f, 0.0f};
    }
}

namespace
{

// What the expansion of every block reads: the sites' positions one after another (most partners
// of a block are read only to be dropped by their oxygens' distance, and a whole record per partner
// would mostly miss the cache), the image geometry and the distances that decide.
class Couple_expansion
{
public:
    Couple_expansion(const Water_blocks& blocks, const std::vector<Atom_record>& records,
                     const Water_couples_setup& setup)
        : setup_(setup), x_(records.size()), keeps_(records.size())
    {
        const int threads = std::max(1, setup.threads);
        const long n = static_cast<long>(records.size());
        for_each_index(n, threads, [&](long i) {
            x_[i] = {records[i].x, records[i].y, records[i].z};
            keeps_[i] = (records[i].flags & Atom_record::keeps_pairs) != 0;
        });
        for (int c = 0; c < 3; ++c)
            inverse_[c] = setup.box ? 1 / setup.edge[c] : 0.0, edge_[c] = setup.box ? setup.edge[c] : 0.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                const int hydrogens = (a > 0) + (b > 0);
                const Van_der_Waals_pair& p = hydrogens == 0 ? setup.OO : hydrogens == 1 ? setup.OH : setup.HH;
                A_[a][b] = static_cast<float>(p.A), B_[a][b] = static_cast<float>(p.B);
            }
        // No site of a molecule lies farther than reach from its oxygen: two molecules whose
        // oxygens are more than the radius and twice the reach apart have no site pair within the
        // radius. The reach of all waters bounds that of the blocks' molecules, measured alike.
        const double reach =
            setup.all_waters_reach > 0 ? setup.all_waters_reach : std::sqrt(largest_reach(blocks, threads));
        const double apart = setup.radius + 2 * reach + 1e-6;
        apart2_ = apart * apart;
        limit_ = setup.radius * setup.radius;
        // While that distance stays below half of every box edge, a site pair within the radius
        // lies at the image of its oxygens' nearest one; else each pair takes its own nearest image.
        oxygen_image_ = !setup.box || 2 * apart < std::min({setup.edge[0], setup.edge[1], setup.edge[2]});
    }

    // The site pairs of one block, partner by partner: the pairs of each site of the block's
    // molecule with the partner's three sites, two to a record.
    void expand(const Water_block& block, Pair_records& destination) const
    {
        const std::size_t size = block.partners.size();
        for (std::size_t first = 0; first < size; first += capacity)
            expand(block.atom, {block.partners.data() + first, std::min(capacity, size - first)}, destination);
    }

    // The partners of blocks [first, last) (all of one oxygen) near enough for a site pair within
    // the radius, or all of them when a site of the oxygen's molecule keeps its pairs, appended to
    // kept; sifted in lanes.
    void keep_near(const Water_block* first, const Water_block* last, std::vector<int>& kept) const
    {
        const int o = first->atom;
        const bool keeps_any = keeps(o) || keeps(o + 1) || keeps(o + 2);
        for (const Water_block* block = first; block != last; ++block) {
            const std::vector<int>& partners = block->partners;
            if (keeps_any) {
                std::copy_if(partners.begin(), partners.end(), std::back_inserter(kept), [](int p) { return p >= 0; });
                continue;
            }
            const std::size_t before = kept.size();
            kept.resize(before + partners.size() + lane_room);
            const int count = near_(x_.data(), o, partners.data(), static_cast<int>(partners.size()), apart2_, edge_,
                                    inverse_, kept.data() + before);
            kept.resize(before + count);
        }
    }

private:
    static constexpr std::size_t capacity = Water_block_writer::capacity;
    // The room a sift in lanes needs beyond the partners it reads.
    static constexpr std::size_t lane_room = 8;

    // A partner near enough for a site pair within the radius, with its image shift.
    struct Near {
        int oxygen;
        double k[3];
    };

    bool keeps(int site) const { return keeps_[site]; }

    // The near ones of up to capacity partners of oxygen o; returns their count.
    int near_partners(int o, std::span<const int> partners, Near* near) const
    {
        const bool keeps_any = keeps(o) || keeps(o + 1) || keeps(o + 2);
        int count = 0;
        for (int partner : partners) {
            if (partner < 0)
                continue;
            Near& m = near[count];
            m.oxygen = partner;
            nearest_shift(o, partner, m.k);
            double d[3];
            if (keeps_any || shifted(o, partner, m.k, d) <= apart2_)
                ++count;
        }
        return count;
    }

    // The site pairs of up to capacity partners of oxygen o.
    void expand(int o, std::span<const int> partners, Pair_records& destination) const
    {
        const bool keep[3] = {keeps(o), keeps(o + 1), keeps(o + 2)};
        Near near[capacity];
        const int count = near_partners(o, partners, near);
        for (int m = 0; m < count; ++m) {
            const int partner = near[m].oxygen;
            // The nine distances first, then which pairs stay, without a branch per pair.
            double r2[3][3];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    double d[3];
                    r2[a][b] =
                        oxygen_image_ ? shifted(o + a, partner + b, near[m].k, d) : separation(o + a, partner + b);
                }
            for (int a = 0; a < 3; ++a) {
                int listed[3], n = 0;
                for (int b = 0; b < 3; ++b) {
                    listed[n] = b;
                    n += keep[a] || r2[a][b] + 1e-6 <= limit_;
                }
                write_pairs(o, a, partner, listed, n, destination);
            }
        }
    }

    // The pairs of site a of the molecule at o with the sites listed[0 .. n) of the partner
    // molecule, two to a record; an odd last pair leaves the second slot empty, pointing at the
    // last record.
    void write_pairs(int o, int a, int partner, const int listed[3], int n, Pair_records& destination) const
    {
        for (int k = 0; k < n; k += 2) {
            Pair_record& r = destination.emplace_back(o + a);
            const int b1 = listed[k];
            r.partner_1 = partner + b1, r.A1 = A_[a][b1], r.B1 = B_[a][b1];
            if (k + 1 < n) {
                const int b2 = listed[k + 1];
                r.partner_2 = partner + b2, r.A2 = A_[a][b2], r.B2 = B_[a][b2];
            } else {
                r.partner_2 = setup_.last;
            }
        }
    }

    // The separation a − b with the image shift of k box edges along each axis.
    double shifted(int a, int b, const double k[3], double d[3]) const
    {
        for (int c = 0; c < 3; ++c)
            d[c] = x_[a][c] - x_[b][c] - k[c] * setup_.edge[c];
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    // The nearest image's shift of a − b, in box edges along each axis. Most oxygen pairs of a
    // list lie within half an edge of each other along an axis, where the shift is 0; only the
    // others take the rounding.
    void nearest_shift(int a, int b, double k[3]) const
    {
        for (int c = 0; c < 3; ++c) {
            const double s = (x_[a][c] - x_[b][c]) * inverse_[c];
            k[c] = std::abs(s) < 0.5 ? 0.0 : std::trunc(s > 0 ? s + 0.5 : s - 0.5);
        }
    }
    double separation(int a, int b) const
    {
        double d[3] = {x_[a][0] - x_[b][0], x_[a][1] - x_[b][1], x_[a][2] - x_[b][2]};
        if (setup_.box)
            for (int c = 0; c < 3; ++c)
                d[c] = nearest_image(d[c], setup_.edge[c]);
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    // The largest squared oxygen-hydrogen distance of the molecules that the blocks name.
    double largest_reach(const Water_blocks& blocks, int threads) const
    {
        // Each thread marks the molecules it has measured.
        struct Reach {
            double reach2;
            std::vector<char> seen;
        };
        const auto measure = [this, &blocks](Reach& r, long b) {
            auto reach_of = [&](int o) {
                if (r.seen[o])
                    return;
                r.seen[o] = 1;
                for (int h : {o + 1, o + 2})
                    r.reach2 = std::max(r.reach2, separation(o, h));
            };
            reach_of(blocks[b].atom);
            for (int partner : blocks[b].partners)
                if (partner >= 0)
                    reach_of(partner);
        };
        const auto join = [](Reach& all, const Reach& r) { keep_larger(all.reach2, r.reach2); };
        return fold_indices(static_cast<long>(blocks.size()), threads, Reach{0, std::vector<char>(x_.size(), 0)},
                            measure, join)
            .reach2;
    }

    const Water_couples_setup& setup_;
    std::vector<Site> x_;
    std::vector<char> keeps_;
    // The box edges and their inverses (0 without a box).
    double edge_[3], inverse_[3];
    // The coefficients of site a of a molecule with site b of another (0 the oxygen).
    float A_[3][3], B_[3][3];
    double apart2_ = 0, limit_ = 0;
    bool oxygen_image_ = true;
    const Near_water_sift near_ = near_water_sift_of(setup_.widest_lanes);
};

} // namespace

void append_water_couples(const Water_blocks& blocks, const std::vector<Atom_record>& records,
                          const Water_couples_setup& setup, Pair_records& destination)
{
    const Couple_expansion expansion(blocks, records, setup);
    const int threads = std::max(1, setup.threads);
    fill_in_runs(destination, static_cast<long>(blocks.size()), threads, [&](long first, long last, Pair_records& to) {
        for (long b = first; b < last; ++b) {
            // Only the thread that started the work may call the interface.
            if (threads == 1 && b % 64 == 0)
                user().clock();
            expansion.expand(blocks[b], to);
        }
    });
}

void keep_near_water_pairs(const Water_blocks& blocks, const std::vector<Atom_record>& records,
                           const Water_couples_setup& setup, Water_blocks& destination)
{
    const Couple_expansion expansion(blocks, records, setup);
    std::vector<std::size_t> starts;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (b == 0 || blocks[b].atom != blocks[b - 1].atom)
            starts.push_back(b);
    const long oxygens = static_cast<long>(starts.size());
    starts.push_back(blocks.size());
    // A block for each oxygen, written over the destination's blocks and the memory of their
    // partners: a list narrowed again and again allocates nothing once it has grown. Each oxygen's
    // block depends on its own blocks alone, so the result is the same on any number of threads.
    destination.resize(oxygens);
    const int threads = std::max(1, setup.threads);
    std::vector<std::exception_ptr> failures(threads);
    for_each_index_as_free(oxygens, threads, 64, [&](long k, int t) {
        try {
            Water_block& to = destination[k];
            to.atom = blocks[starts[k]].atom;
            to.partners.clear();
            expansion.keep_near(&blocks[starts[k]], &blocks[starts[k + 1]], to.partners);
        } catch (...) {
            if (!failures[t])
                failures[t] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    // The oxygens left without partners go, the others keep their order; swaps keep the memory.
    std::size_t kept = 0;
    for (Water_block& block : destination)
        if (!block.partners.empty())
            std::swap(destination[kept++], block);
    destination.resize(kept);
}

} // namespace CX
