// The water pair terms in packed lanes: the choice of the widest walk the processor allows, and the
// two-lane walk every x86-64 processor runs.
#include "nonbonded/water/water_lanes.h"

#include "core/dbc.h"
#include "core/thread_team.h"
#include "nonbonded/water/near_waters_kept.h"
#include "nonbonded/water/switched_water.h"
#include "nonbonded/water/thread_site_forces.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace CX
{

namespace Water_lanes
{

void Molecules::add(const Molecules& other)
{
    if (!other.any)
        return;
    if (!any) {
        *this = other;
        return;
    }
    reach = std::max(reach, other.reach), moved = std::max(moved, other.moved);
    moved_since_classed = std::max(moved_since_classed, other.moved_since_classed);
    same_charges = same_charges && other.same_charges && std::equal(charges, charges + 3, other.charges);
    one_part = one_part && other.one_part && part == other.part;
}

Walk Molecules::apply_to(Walk walk) const
{
    walk.reach = reach;
    walk.molecule_charges = same_charges ? charges : nullptr;
    walk.one_part = one_part;
    return walk;
}

} // namespace Water_lanes

namespace
{

// The square of how far an oxygen has moved: an oxygen that is, or was, not a number has moved
// beyond any margin.
double moved_squared(const Site& now, const Site& then)
{
    const double dx = now[0] - then[0], dy = now[1] - then[1], dz = now[2] - then[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    return d2 == d2 ? d2 : HUGE_VAL;
}

} // namespace

void Near_waters::Kept::prepare(const Water_block* blocks_now, long block_count_now, std::size_t sites_now,
                                const Water_parameters& terms, int shares_now, int threads, double margin_now,
                                double class_margin_now)
{
    if (valid && blocks == blocks_now && block_count == block_count_now && sites == sites_now && parameters == terms &&
        shares == shares_now && share_threads == threads && margin == margin_now && class_margin == class_margin_now)
        return;
    valid = false, classed_valid = false;
    blocks = blocks_now, block_count = block_count_now, sites = sites_now, parameters = terms;
    shares = shares_now, share_threads = threads, margin = margin_now, class_margin = class_margin_now;
    pieces.resize(shares);
    runs.resize(shares);
    written.assign(shares, {});
    partners_before = Water_lanes::partners_before(blocks, block_count);
    // Each thread marks the oxygens of its share of the blocks in a row of its own, without a
    // branch (mark 0 takes the places after the last partner, -1, and the last mark those beyond
    // the sites, which the walks refuse): on one thread the marking held the team up at every new
    // list.
    std::vector<std::vector<char>> marked(shares);
    const auto mark_of = [this](int o) { return std::min(static_cast<std::size_t>(o + 1), sites + 1); };
    in_shares(shares, threads, [&](int t, int size) {
        std::vector<char>& own = marked[t];
        own.assign(sites + 2, 0);
        const auto [first, end] = share(block_count, t, size);
        for (long b = first; b < end; ++b) {
            own[mark_of(blocks[b].atom)] = 1;
            for (int partner : blocks[b].partners)
                own[mark_of(partner)] = 1;
        }
    });
    // The marked oxygens in order, found on the team as well.
    const auto add_marked = [&marked](std::vector<int>& found, std::size_t o) {
        if (std::any_of(marked.begin(), marked.end(), [o](const std::vector<char>& row) { return row[o + 1]; }))
            found.push_back(static_cast<int>(o));
    };
    named = fold_indices(sites, threads, std::vector<int>{}, add_marked,
                         [](std::vector<int>& all, const std::vector<int>& later) {
                             all.insert(all.end(), later.begin(), later.end());
                         });
    sifted_at.resize(named.size()), classed_at.resize(named.size());
}

Molecules Near_waters::Kept::measure(const Walk& walk, int t) const
{
    const auto [begin, end] = share(static_cast<long>(named.size()), t, shares);
    Molecules m;
    double reach2 = 0;
    for (long i = begin; i < end; ++i) {
        const int o = named[i];
        const Site* x = walk.x + o;
        for (int s = 1; s < 3; ++s) {
            const double dx = x[s][0] - x[0][0], dy = x[s][1] - x[0][1], dz = x[s][2] - x[0][2];
            // A site that is not a number is inside no cut-off, so it bounds nothing: std::max
            // keeps the reach then.
            reach2 = std::max(reach2, dx * dx + dy * dy + dz * dz);
        }
        const double* q = walk.q + o;
        if (!m.any)
            std::copy(q, q + 3, m.charges), m.part = walk.parts[o], m.any = true;
        m.same_charges = m.same_charges && std::equal(q, q + 3, m.charges);
        m.one_part = m.one_part && walk.parts[o] == m.part;
    }
    m.reach = std::sqrt(reach2);
    m.moved = largest_move(walk.x, sifted_at, t);
    m.moved_since_classed = largest_move(walk.x, classed_at, t);
    return m;
}

double Near_waters::Kept::largest_move(const Site* x, const std::vector<Site>& at, int t) const
{
    const auto [begin, end] = share(static_cast<long>(named.size()), t, shares);
    double moved2 = 0;
    for (long i = begin; i < end; ++i)
        moved2 = std::max(moved2, moved_squared(x[named[i]], at[i]));
    return std::sqrt(moved2);
}

void Near_waters::Kept::mark(std::vector<Site>& at, const Site* x, int t) const
{
    const auto [begin, end] = share(static_cast<long>(named.size()), t, shares);
    for (long i = begin; i < end; ++i)
        at[i] = x[named[i]];
}

bool Near_waters::Kept::classes_stale(const Molecules& all) const
{
    const double m = all.moved_since_classed;
    return !classed_valid || !(all.reach + m <= class_reach + class_margin / 2 - slack) ||
           !(m <= class_margin / 2 - slack);
}

void Near_waters::Kept::walk_share(Walk_function chosen, Walk own, const Molecules& all, bool sift, bool classify,
                                   int t)
{
    own = all.apply_to(own);
    Near_piece& piece = pieces[t];
    if (sift) {
        Walk sifting = own;
        sifting.sift_into = &piece;
        sifting.margin = margin;
        chosen(sifting);
        mark(sifted_at, own.x, t);
    }
    own.near = &piece;
    if (classify) {
        own.classes_into = &piece;
        own.class_margin = class_margin;
        mark(classed_at, own.x, t);
    }
    chosen(own);
}

void Near_waters::Kept::sifted(double reach_now)
{
    reach = reach_now;
    valid = true;
    ++sifts;
}

void Near_waters::Kept::classed(const Molecules& all)
{
    class_reach = all.reach;
    classed_valid = true;
    ++classings;
}

Near_waters::Near_waters() : kept_(std::make_unique<Kept>()) {}
Near_waters::~Near_waters() = default;
Near_waters::Near_waters(const Near_waters&) : Near_waters() {}
Near_waters& Near_waters::operator=(const Near_waters& other)
{
    if (this != &other)
        forget();
    return *this;
}
void Near_waters::forget()
{
    kept_->forget_pieces();
    kept_->order.forget();
}
long Near_waters::sifts() const { return kept_->sifts; }
long Near_waters::classings() const { return kept_->classings; }

namespace
{

using Kept = Near_waters::Kept;

// The walk over the blocks on several threads in shares (walk_shares), each over a run of whole
// blocks with forces, energies and virial of its own, summed afterwards in share order. The
// shares of the molecules are measured first, and all walk with the bound of all.
void walk_on_threads(Walk_function chosen, const Walk& walk, std::size_t sites, int threads, Kept& kept, double margin,
                     double class_margin, const int* oxygen_of)
{
    // An inner level's forces take a second array for each share.
    const int shares = walk_shares(walk.block_count, threads);
    Thread_site_forces& thread_forces = Thread_site_forces::of_this_thread(walk.inner ? 2 * shares : shares);
    std::vector<Water_energy> share_energies(shares);
    std::vector<Water_virial> share_virials(shares);
    std::vector<Molecules> share_molecules(shares);
    kept.prepare(walk.blocks, walk.block_count, sites, *walk.p, shares, threads, margin, class_margin);
    in_shares(shares, threads, [&](int t, int) { share_molecules[t] = kept.measure(walk, t); });
    Molecules all;
    for (const Molecules& m : share_molecules)
        all.add(m);
    // The kept reach changes only after the walk.
    const bool stale = kept.stale(all.reach, all.moved), reclass = stale || kept.classes_stale(all);
    in_shares(shares, threads, [&](int t, int) {
        const auto [begin, end] = kept.block_share(t);
        Walk own = walk;
        own.blocks = walk.blocks + begin;
        own.block_count = end - begin;
        own.clock = false;
        own.energy = walk.energy ? &share_energies[t] : nullptr;
        if (walk.forces) {
            own.forces = thread_forces.zeroed(t, sites, kept.written_by(t));
            own.virial = &share_virials[t];
        }
        if (walk.inner)
            own.inner_forces = thread_forces.zeroed(shares + t, sites, kept.written_by(t));
        kept.walk_share(chosen, own, all, stale, reclass, t);
    });
    if (walk.forces)
        thread_forces.add_to(walk.forces, sites, shares, threads, kept.written, 0, oxygen_of);
    if (walk.inner)
        thread_forces.add_to(walk.inner_forces, sites, shares, threads, kept.written, shares, oxygen_of);
    if (reclass) {
        if (stale)
            kept.sifted(all.reach);
        kept.classed(all);
    }
    for (int t = 0; t < shares; ++t) {
        if (walk.energy) {
            const Water_energy& e = share_energies[t];
            walk.energy->van_der_Waals += e.van_der_Waals, walk.energy->electrostatic += e.electrostatic;
            walk.energy->intermolecular_van_der_Waals += e.intermolecular_van_der_Waals;
            walk.energy->intermolecular_electrostatic += e.intermolecular_electrostatic;
        }
        if (walk.forces) {
            const Water_virial& v = share_virials[t];
            walk.virial->total += v.total, walk.virial->x += v.x, walk.virial->y += v.y, walk.virial->z += v.z;
        }
    }
}

// The same on the calling thread.
void walk_here(Walk_function chosen, const Walk& walk, std::size_t sites, Kept& kept, double margin,
               double class_margin)
{
    kept.prepare(walk.blocks, walk.block_count, sites, *walk.p, 1, 1, margin, class_margin);
    const Molecules all = kept.measure(walk, 0);
    const bool sift = kept.stale(all.reach, all.moved), classify = sift || kept.classes_stale(all);
    kept.walk_share(chosen, walk, all, sift, classify, 0);
    if (sift)
        kept.sifted(all.reach);
    if (classify)
        kept.classed(all);
}

// Whether a walk of these blocks takes the team's threads.
bool on_threads(int threads, std::size_t blocks) { return threads > 1 && blocks > 1; }

// What one walk reads, where it adds and how its pairs are kept, in one place or another. With
// oxygen_of, on threads, the molecules read are laid out elsewhere and the forces go to the sites
// in place (Thread_site_forces::add_to).
struct Walk_sites {
    const Site* x;
    const double* q;
    const int* parts;
    std::size_t sites;
    const std::vector<Water_block>& blocks;
    Site* forces;
    Site* inner_forces;
    const int* oxygen_of = nullptr;
};

void walk_sites(const Walk_sites& at, const Water_parameters& parameters, Water_energy* energy, Water_virial* virial,
                int widest_lanes, int threads, Kept& kept, bool keeps, const Inner_switched* inner, Switch_group group)
{
    // The molecules' bound, shared charges and part come with their measure, on each thread.
    const Walk walk{.x = at.x,
                    .q = at.q,
                    .parts = at.parts,
                    .blocks = at.blocks.data(),
                    .block_count = static_cast<long>(at.blocks.size()),
                    .p = &parameters,
                    .energy = energy,
                    .forces = at.forces,
                    .virial = virial,
                    .reach = 0,
                    .molecule_charges = nullptr,
                    .one_part = false,
                    .clock = true,
                    .inner = group == Switch_group::cutoff ? nullptr : inner,
                    .inner_forces = group == Switch_group::cutoff ? nullptr : at.inner_forces};
    const bool with_forces = at.forces != nullptr;
    Walk_function chosen = nullptr;
    if (widest_lanes >= 8)
        chosen = eight_lane_walk(parameters.box, energy, with_forces, group);
    if (!chosen && widest_lanes >= 4)
        chosen = four_lane_walk(parameters.box, energy, with_forces, group);
    if (!chosen)
        chosen = water_walk_of<v2d>(parameters.box, energy, with_forces, group);
    const double margin = keeps ? Near_waters::margin : 0, class_margin = keeps ? Near_waters::class_margin : 0;
    if (on_threads(threads, at.blocks.size()))
        walk_on_threads(chosen, walk, at.sites, threads, kept, margin, class_margin, at.oxygen_of);
    else
        walk_here(chosen, walk, at.sites, kept, margin, class_margin);
}

// The walk of water_water_terms; with inner (forces alone, in a box: water_terms_with_switched),
// the inner level's switched forces of that switch group alongside.
void walk_water_terms(std::span<const Site> positions, const std::vector<double>& charges,
                      const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                      const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                      Water_virial* virial, int widest_lanes, int threads, Near_waters* near,
                      const Inner_switched* inner, Switch_group group, Site* inner_forces)
{
    const bool with_forces = !forces.empty();
    CX_REQUIRE(!with_forces || virial, "The water pair forces need a virial to add to.");
    if (!energy && !with_forces)
        return;
    if (!with_forces || !inner)
        group = Switch_group::cutoff;
    Site* const forces_at = with_forces ? forces.data() : nullptr;
    Site* const inner_at = group == Switch_group::cutoff ? nullptr : inner_forces;
    // Without a place to keep them, the near pairs are those of this walk alone, with no margin, in
    // memory the calling thread keeps for such walks: fresh memory cleared new pages every walk.
    thread_local Near_waters scratch;
    if (!near)
        scratch.forget();
    Kept& kept = near ? near->kept() : scratch.kept();
    // Kept pairs walk their molecules in the order the list names them: on large boxes the
    // positions and forces in place outgrow a core's cache. Each site's forces add in the same
    // order either way.
    Water_walk_order& order = kept.order;
    if (near && order.lay_out(blocks, positions.size(), threads))
        kept.forget_pieces();
    if (!near || !order.usable()) {
        walk_sites({positions.data(), charges.data(), parts.data(), positions.size(), blocks, forces_at, inner_at},
                   parameters, energy, virial, widest_lanes, threads, kept, near, inner, group);
        return;
    }
    // On threads the shares' sums go straight to the sites in place.
    if (on_threads(threads, order.blocks().size())) {
        order.gather(positions.data(), charges.data(), parts.data(), nullptr, nullptr, threads);
        walk_sites({order.x.data(), order.q.data(), order.parts.data(), order.sites(), order.blocks(), forces_at,
                    inner_at, order.oxygens().data()},
                   parameters, energy, virial, widest_lanes, threads, kept, near, inner, group);
        return;
    }
    order.gather(positions.data(), charges.data(), parts.data(), forces_at, inner_at, threads);
    walk_sites({order.x.data(), order.q.data(), order.parts.data(), order.sites(), order.blocks(),
                forces_at ? order.forces.data() : nullptr, inner_at ? order.inner_forces.data() : nullptr},
               parameters, energy, virial, widest_lanes, threads, kept, near, inner, group);
    order.put_back(forces_at, inner_at, threads);
}

} // namespace

void water_water_terms(std::span<const Site> positions, const std::vector<double>& charges,
                       const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                       const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                       Water_virial* virial, int widest_lanes, int threads, Near_waters* near)
{
    walk_water_terms(positions, charges, parts, blocks, parameters, energy, forces, virial, widest_lanes, threads, near,
                     nullptr, Switch_group::cutoff, nullptr);
}

bool switched_fits_water_walk(const Switched_water_setup& inner, const Water_parameters& parameters)
{
    const Kernel_setup& k = inner.kernel;
    const int mode = k.box ? k.image_mode : 0;
    // The cut-offs as each walk takes them: that of the pair kernels, and that of the water walk.
    const double Rc = k.effective_cutoff(), water_Rc = parameters.box
                                                           ? std::min({parameters.cutoff, parameters.edge[0] / 2,
                                                                       parameters.edge[1] / 2, parameters.edge[2] / 2})
                                                           : parameters.cutoff;
    const bool nearest_image = takes_nearest_image(mode);
    return inner.group != Switch_group::cutoff && k.box && parameters.box && nearest_image &&
           inner.R * inner.R * (1 + 1e-8) < Rc * Rc && inner.R * (1 + 1e-8) < water_Rc;
}

bool water_terms_with_switched(std::span<const Site> positions, const std::vector<double>& charges,
                               const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                               const Water_parameters& parameters, std::span<Site> forces, Water_virial* virial,
                               const Switched_water_setup& inner, std::span<Site> inner_forces, int widest_lanes,
                               int threads, Near_waters* near)
{
    if (!switched_fits_water_walk(inner, parameters) || forces.empty() || inner_forces.size() < forces.size())
        return false;
    const Pair_lanes::Constants constants = constants_of(inner.kernel, inner.R, inner.w);
    Inner_switched switched{.constants = constants, .A = {}, .B = {}, .R = inner.R};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            switched.A[a][b] = inner.A[a][b], switched.B[a][b] = inner.B[a][b];
    walk_water_terms(positions, charges, parts, blocks, parameters, nullptr, forces, virial, widest_lanes, threads,
                     near, &switched, inner.group, inner_forces.data());
    return true;
}

} // namespace CX
