// The pair-list interaction's lists: the builds from the records, the lists that hold every pair
// unstored, the move rule of lists built by the waters' oxygens, and the cuts of existing lists.
#include "interactions/list_interactions.h"

#include "core/dbc.h"
#include "core/profiler.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "interactions/lock.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "nonbonded/list_runs.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <ranges>

namespace CX
{

namespace
{

// Whether two records or kernel atoms lie within the limit (a squared radius, Å²) at their
// nearest image, as the list builder measures.
template <class Point>
bool within(const Point& a, const Point& b, const List_geometry& g, double limit)
{
    return squared_separation(a, b, g) + 1e-6 <= limit;
}

// One atom's partners appended two to a record.
class Record_writer
{
public:
    Record_writer(Pair_records& records, int atom) : records_(records), atom_(atom) {}
    void add(int partner, float A, float B)
    {
        if (count_ % 2 == 0) {
            records_.emplace_back(atom_);
            records_.back().partner_1 = partner, records_.back().A1 = A, records_.back().B1 = B;
        } else {
            records_.back().partner_2 = partner, records_.back().A2 = A, records_.back().B2 = B;
        }
        ++count_;
    }

private:
    Pair_records& records_;
    int atom_;
    int count_ = 0;
};

void require_index(int index, int count)
{
    CX_REQUIRE(index >= 0 && index < count,
               "A pair list names atom record " + Text(index) + " of " + Text(count) + "; rebuild the list.");
}

} // namespace

void append_pair_block(Pair_blocks& blocks, int atom)
{
    blocks.emplace_back(atom);
    blocks.back().clear();
    blocks.back().atom = atom;
}

// ---- the pair-list build ----

void List_interactions::make_list(Pair_blocks& destination, double skin)
{
    profiler().add_to_other();
    waters_only_ = by_oxygens_ = false;
    if (!list_settings.use_atom_pair_lists)
        return;
    if (&destination == &own_list)
        ++own_list_builds_;
    note_list_build(destination);
    Records_scope scope(*this);
    // The interaction's own limit bounds the cut-off, never the skin: a list without its skin
    // would miss the pairs that come within the cut-off before the next rebuild.
    build_list(destination, std::min(pair_cutoff(), list_radius_limit()) + skin, true);
    profiler().lap(profiler().make_list);
}

// The atoms within three bonds of each atom, whose pairs the neighbour walk handles, found in the
// bond table rather than through the atoms. They and the exclusions depend on the bonds and the
// frozen marks alone: a list rebuilt as the atoms move finds them again only where those changed.
void List_interactions::find_near_atoms(int n, int last)
{
    const auto frozen = [this](int i) { return build_atoms_[i].frozen; };
    if (near_for_.last == last && near_for_.bonded_start == bonded_start_ && near_for_.bonded == bonded_ &&
        std::ranges::equal(near_for_.frozen, std::views::iota(0, n) | std::views::transform(frozen)))
        return;
    exclusion_list.clear();
    near_start_.assign(n + 1, 0);
    near_.clear();
    for (int i = 0; i < n; ++i) {
        const int first = static_cast<int>(near_.size());
        auto add_near = [&](int k) {
            if (k != i && std::find(near_.begin() + first, near_.end(), k) == near_.end())
                near_.push_back(k);
        };
        for (int p = bonded_start_[i]; p < bonded_start_[i + 1]; ++p) {
            const int s = bonded_[p];
            add_near(s);
            for (int q = bonded_start_[s]; q < bonded_start_[s + 1]; ++q) {
                const int t = bonded_[q];
                add_near(t);
                for (int u = bonded_start_[t]; u < bonded_start_[t + 1]; ++u)
                    add_near(bonded_[u]);
            }
        }
        std::sort(near_.begin() + first, near_.end());
        near_start_[i + 1] = static_cast<int>(near_.size());
        for (int m = first; m < near_start_[i + 1]; ++m)
            if (near_[m] > i && !(build_atoms_[i].frozen && build_atoms_[near_[m]].frozen))
                exclusion_list.push_back({i, near_[m], -1.0, 0.0});
        for (int s = n; s <= last; ++s)
            exclusion_list.push_back({i, s, -1.0, 0.0});
    }
    near_for_ = {last, bonded_start_, bonded_, {}};
    near_for_.frozen.resize(n);
    for (int i = 0; i < n; ++i)
        near_for_.frozen[i] = frozen(i);
}

void List_interactions::build_list(Pair_blocks& destination, double listed, bool whole)
{
    destination.clear();
    std::erase(all_pairs_lists_, &destination);
    Force_field& ff = force_field();
    List_geometry geometry;
    geometry.box = box_edges(geometry.edge);
    geometry.radius = listed;

    const int n = atom_count();
    const int last = static_cast<int>(records.size()) - 1;
    const double r_star = ff.type_Van_der_Waals[Micro_object_type::wildcard].R;
    const double c2 = ff.I_second * ff.I_second;
    // Without induction every correction is zero, and the build reads no charges.
    const bool inducing = ff.I != 0;
    list_atoms_.resize(n);
    build_atoms_.resize(n);
    induction_.resize(inducing ? n : 0);
    bonded_start_.assign(n + 1, 0);
    // Each atom's own data and bond count on the team, then its bonded atoms' records in place:
    // on one thread this held every other thread at each build.
    const int team = loop_threads(n);
    const auto own_data = [&](int& untyped, int i) {
        const Atom_record& r = records[i];
        const Atom& atom = *r.atom;
        if (!ff.ad_hoc_parameters && r.type == 0 && untyped < 0)
            untyped = i;
        build_atoms_[i] = {r.type, atom.kit().is_frozen()};
        const int bound = atom.bound_count();
        if (inducing) {
            double R = ff.type_Van_der_Waals[r.type].R;
            if (ff.ad_hoc_parameters && R == r_star) {
                double epsilon;
                Force_field::generic_Van_der_Waals(Force_field::generic_class(atom), R, epsilon);
            }
            const Element element = atom.element();
            const bool polarisable = element != 7 && element != 8 && (element != 1 || r.charge * r.charge < c2);
            induction_[i] = {polarisable ? ff.I * R * R * R : 0.0, bound < 4 ? r.charge * r.charge : 0.0};
        }
        list_atoms_[i] = {r.x, r.y, r.z, r.charge};
        bonded_start_[i + 1] = bound;
    };
    const int untyped = fold_indices(n, team, -1, own_data, [](int& first, int later) {
        if (first < 0)
            first = later;
    });
    user().clock();
    std::partial_sum(bonded_start_.begin(), bonded_start_.end(), bonded_start_.begin());
    bonded_.resize(bonded_start_[n]);
    for_each_index(n, team, [this](int i) {
        const Atom& atom = *records[i].atom;
        for (int p = bonded_start_[i]; p < bonded_start_[i + 1]; ++p)
            bonded_[p] = record_of(atom.bound(p - bonded_start_[i]))->index;
    });
    find_near_atoms(n, last);
    if (untyped >= 0)
        user().warning("Undefined atom type.");

    // The builder asks about one centre's partners in a row, on one thread: the centre's near
    // atoms are marked with its index once, in the thread's own marks, and each partner is
    // looked up rather than searched for. A pair without parameters is noted, and reported once
    // after the build.
    const int threads = pair_threads();
    near_mark_.assign(static_cast<std::size_t>(threads) * n, -1);
    build_threads_.assign(threads, Build_thread{});
    // The lookup runs for every candidate pair: it reads plain pointers taken here, which the
    // writes of the list cannot change.
    const Build_atom* atoms = build_atoms_.data();
    const Induction* induction = induction_.data();
    const int* near = near_.data();
    const int* near_start = near_start_.data();
    int* marks = near_mark_.data();
    Build_thread* build_threads = build_threads_.data();
    const Van_der_Waals_pair* pairs = ff.pair_table[0];
    constexpr int side = Type_table<Van_der_Waals_pair>::side;
    const bool ad_hoc = ff.ad_hoc_parameters;
    // Of two water molecules evaluated as one pair, only the oxygens are listed: the other eight
    // site pairs would be written, then dropped.
    const int* water = water_molecules(water_oxygen_) ? water_oxygen_.data() : nullptr;
    // A site pair within the list radius has its oxygens within that radius and the two
    // molecules' reaches: the build goes out that far. An atom of no water and a water's site are
    // kept while the atom lies within the radius and one reach of the water's oxygen, so that
    // waters and the other atoms may move by the rules of list_move; two such atoms, while they
    // lie within the radius.
    by_oxygens_ = water != nullptr;
    const double reach = water ? largest_water_reach(list_atoms_, water_oxygen_, geometry, loop_threads(n)) : 0;
    geometry.radius = listed + 2 * reach;
    const double listed_limit = listed * listed, water_limit = (listed + reach) * (listed + reach);
    if (whole && !keep_stored_ && spans_atoms(listed))
        return hold_all_pairs(destination, water);
    const Kernel_atom* where = list_atoms_.data();
    auto accept = [=, this](int i, int j, float& A, float& B, int t) {
        if (water && water[i] >= 0 && water[j] >= 0) {
            if (!whole || water[i] != i || water[j] != j)
                return false;
        } else if (water) {
            // An oxygen counts as a water's site: it may move from its place by the reach too.
            const bool mixed = water[i] >= 0 || water[j] >= 0;
            const int a = water[i] >= 0 ? water[i] : i, b = water[j] >= 0 ? water[j] : j;
            if (!within(where[a], where[b], geometry, mixed ? water_limit : listed_limit))
                return false;
        }
        const Build_atom a = atoms[i];
        const Build_atom b = atoms[j];
        if (a.frozen && b.frozen)
            return false;
        Build_thread& thread = build_threads[t];
        int* mark = marks + static_cast<std::size_t>(t) * n;
        if (i != thread.marked) {
            for (int m = near_start[i]; m < near_start[i + 1]; ++m)
                mark[near[m]] = i;
            thread.marked = i;
        }
        if (mark[j] == i)
            return false;
        double pA = 0, pB = 0;
        if (a.type != 0 && b.type != 0) {
            const Van_der_Waals_pair& p = pairs[a.type * side + b.type];
            pA = p.A, pB = p.B;
        } else if (ad_hoc) {
            Force_field::generic_Van_der_Waals_pair(*records[i].atom, *records[j].atom, pA, pB);
        } else if (thread.missing_i < 0) {
            thread.missing_i = i, thread.missing_j = j;
        }
        if (inducing)
            pB += induction[j].charge_share * induction[i].polarisability +
                  induction[i].charge_share * induction[j].polarisability;
        A = static_cast<float>(pA);
        B = static_cast<float>(pB);
        return true;
    };
    // The hydrogens take part in no listed pair of two waters: the search for those pairs leaves
    // them out rather than meeting eight site pairs for each oxygen pair it lists. The pairs of
    // the other atoms are searched from them alone: they meet the waters' oxygens within the
    // radius and one reach, which bring their hydrogens (the pairs accept keeps by the oxygen's
    // distance), and every other atom within the radius.
    const bool waters_only = water && std::all_of(water, water + n, [](int oxygen) { return oxygen >= 0; });
    waters_only_ = waters_only;
    left_out_.resize(water ? n : 0);
    for (int i = 0; water && i < n; ++i)
        left_out_[i] = water[i] != i;
    // Unfilled slots point at the distant last sentinel.
    builder_.build(list_atoms_, geometry, accept, destination, last, threads, water ? &left_out_ : nullptr);
    if (water && !waters_only) {
        centres_.resize(n);
        for (int i = 0; i < n; ++i)
            centres_[i] = water[i] < 0;
        if (hydrogens_follow_oxygens(water, n)) {
            List_geometry near = geometry;
            near.radius = listed + reach;
            builder_.build(list_atoms_, near, accept, destination, last, threads, &followed_, &centres_, &followers_);
        } else {
            builder_.build(list_atoms_, geometry, accept, destination, last, threads, nullptr, &centres_);
        }
    }
    for (const Build_thread& thread : build_threads_)
        if (thread.missing_i >= 0) {
            user().warning(Text("No van der Waals parameters for types '") +
                           Micro_object_type::instance().name(build_atoms_[thread.missing_j].type) + "' and '" +
                           Micro_object_type::instance().name(build_atoms_[thread.missing_i].type) + "'.");
            break;
        }
}

void List_interactions::build_stored_whole_list(Pair_blocks& destination, double listed)
{
    Flag_scope stored(keep_stored_, true);
    build_list(destination, listed, true);
}

bool List_interactions::hydrogens_follow_oxygens(const int* water, int n)
{
    followers_.assign(n, 0);
    followed_.assign(n, 0);
    for (int i = 0; i < n; ++i)
        if (water[i] >= 0 && water[i] != i) {
            const int oxygen = water[i];
            if (oxygen > i || i - oxygen != followers_[oxygen] + 1 || followers_[oxygen] == 127)
                return false;
            ++followers_[oxygen];
            followed_[i] = 1;
        }
    return true;
}

bool List_interactions::holds_all_pairs(const Pair_blocks& list) const
{
    return std::find(all_pairs_lists_.begin(), all_pairs_lists_.end(), &list) != all_pairs_lists_.end();
}

// Generic parameters of untyped atoms come pair by pair, and an atom that keeps all its pairs in
// cut lists needs them stored: such models keep stored lists. In a box the pairs are walked where
// stored lists would not fit (list_memory), chosen at the first build after a start and kept.
bool List_interactions::spans_atoms(double radius)
{
    const int n = atom_count();
    double edge[3];
    const bool box = box_edges(edge);
    if (n < 2 || !may_walk_all_pairs() || (box ? !walks_box_pairs(edge, radius) : n < all_pairs_walk_from))
        return false;
    double low[3] = {records[0].x, records[0].y, records[0].z}, high[3] = {low[0], low[1], low[2]};
    for (int i = 0; i < n; ++i) {
        const Atom_record& r = records[i];
        if ((force_field().ad_hoc_parameters && r.type == 0) || (r.flags & Atom_record::keeps_pairs))
            return false;
        const double x[3] = {r.x, r.y, r.z};
        for (int c = 0; c < 3; ++c)
            low[c] = std::min(low[c], x[c]), high[c] = std::max(high[c], x[c]);
    }
    if (box)
        return true;
    const double d[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    // As the build's test of a pair: no pair lies farther apart than the box around the atoms.
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 1e-6 <= radius * radius;
}

bool List_interactions::walks_box_pairs(const double edge[3], double radius)
{
    return takes_nearest_image(minimum_image_method) && box_walk_.walks(atom_count(), edge, radius, box_list_room);
}

void List_interactions::hold_all_pairs(Pair_blocks& destination, const int* water)
{
    // The memory of a list stored before goes back.
    Pair_blocks().swap(destination);
    all_pairs_lists_.push_back(&destination);
    const Force_field& ff = force_field();
    const int n = atom_count();
    All_pairs_topology& t = all_pairs_;
    constexpr int side = Type_table<Van_der_Waals_pair>::side;
    std::vector<int> number(side, -1), types;
    t.type.resize(n);
    for (int i = 0; i < n; ++i) {
        const int type = build_atoms_[i].type;
        if (number[type] < 0) {
            number[type] = static_cast<int>(types.size());
            types.push_back(type);
        }
        t.type[i] = number[type];
    }
    const int count = static_cast<int>(types.size());
    t.types = count;
    t.A.assign(static_cast<std::size_t>(count) * count, 0.0);
    t.B.assign(t.A.size(), 0.0);
    t.B_unrounded.assign(t.A.size(), 0.0);
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            if (types[a] == 0 || types[b] == 0)
                continue;
            const Van_der_Waals_pair& p = ff.pair_table[types[a]][types[b]];
            const std::size_t k = static_cast<std::size_t>(a) * count + b;
            t.A[k] = static_cast<float>(p.A), t.B[k] = static_cast<float>(p.B), t.B_unrounded[k] = p.B;
        }
    t.induction = !induction_.empty();
    t.polarisability.resize(t.induction ? n : 0);
    t.share.resize(t.induction ? n : 0);
    for (int i = 0; t.induction && i < n; ++i)
        t.polarisability[i] = induction_[i].polarisability, t.share[i] = induction_[i].charge_share;
    t.left_out_start.assign(n + 1, 0);
    t.left_out.clear();
    t.marks.resize(n);
    for (int i = 0; i < n; ++i) {
        for (int m = near_start_[i]; m < near_start_[i + 1]; ++m)
            if (near_[m] > i)
                t.left_out.push_back(near_[m]);
        t.left_out_start[i + 1] = static_cast<int>(t.left_out.size());
        t.marks[i] = (build_atoms_[i].frozen ? 1 : 0) | (water && water[i] >= 0 ? 2 : 0);
    }
    if (ff.ad_hoc_parameters || number[0] < 0)
        return;
    const int untyped = static_cast<int>(std::find(t.type.begin(), t.type.end(), number[0]) - t.type.begin());
    user().warning(Text("No van der Waals parameters for types '") +
                   Micro_object_type::instance().name(build_atoms_[untyped == 0 ? 1 : 0].type) + "' and '" +
                   Micro_object_type::instance().name(0) + "'.");
}

const Pair_blocks& List_interactions::stored_pairs(const Pair_blocks& list, double R)
{
    if (!holds_all_pairs(list))
        return list;
    build_list(cut_source_, std::min(R, list_radius_limit()), false);
    return cut_source_;
}

// Held near pairs hold every pair now within the cut-off. An atom that keeps all its pairs needs
// the whole list.
const Pair_blocks& List_interactions::cut_source(const Pair_blocks& list, double R)
{
    const long builds = builds_of(list);
    if (builds < 0 || !near_pairs_.sifted(list))
        return stored_pairs(list, R);
    const Kernel_setup setup = kernel_setup();
    const auto keeps = [](const Atom_record& r) { return (r.flags & Atom_record::keeps_pairs) != 0; };
    if (std::min(R, list_radius_limit()) > setup.effective_cutoff() ||
        std::any_of(records.begin(), records.end(), keeps))
        return list;
    gather_kernel_atoms();
    return near_pairs_.of(list, builds, setup, kernel_atoms_);
}

bool List_interactions::water_molecules(std::vector<int>&) { return false; }

// A site pair within the cut-off R now has its oxygens at the build no farther apart than R and
// each site's distance from its oxygen's place at the build, which exceeds the build's largest
// oxygen-hydrogen distance ρ by at most the move m: R + 2 (ρ + m), within the list radius plus
// 2ρ while m stays within half the skin. An atom of no water and a water's site within R now:
// the atom lay within R + m + ρ + m of the oxygen at the build, as listed. Two atoms of no water:
// within R + 2m. The oxygens, not the faster hydrogens, set the waters' pace.
bool List_interactions::list_move(List_positions& kept, const std::vector<double>& now, double& move)
{
    const int n = static_cast<int>(water_oxygen_.size());
    if (!by_oxygens_ || kept.x.size() != 3 * water_oxygen_.size() || now.size() != 3 * water_oxygen_.size())
        return false;
    List_geometry g;
    g.box = box_edges(g.edge);
    const double* k = kept.x.data();
    const double* p = now.data();
    const int* oxygen_of = water_oxygen_.data();
    // The largest of the squares is the same whatever the order of the threads.
    const auto from_oxygen_at_build = [&](const double* x, double& farthest2, int i) {
        const double* oxygen = k + 3 * static_cast<std::size_t>(oxygen_of[i]);
        const double* site = x + 3 * static_cast<std::size_t>(i);
        farthest2 =
            std::max(farthest2, squared_image_length(site[0] - oxygen[0], site[1] - oxygen[1], site[2] - oxygen[2], g));
    };
    // The build's distance holds until the next build: measured once for the steps between.
    if (kept.measured < 0) {
        const auto hydrogen = [&](double& farthest2, int i) {
            if (oxygen_of[i] >= 0 && oxygen_of[i] != i)
                from_oxygen_at_build(k, farthest2, i);
        };
        kept.measured = std::sqrt(fold_indices(n, loop_threads(n), 0.0, hydrogen, keep_larger));
    }
    const auto site = [&](double& farthest2, int i) {
        if (oxygen_of[i] >= 0)
            from_oxygen_at_build(p, farthest2, i);
    };
    const auto own = [&](double& farthest2, int i) {
        if (oxygen_of[i] < 0)
            farthest2 = std::max(farthest2, squared_image_length(p[3 * i] - k[3 * i], p[3 * i + 1] - k[3 * i + 1],
                                                                 p[3 * i + 2] - k[3 * i + 2], g));
    };
    const double solute = waters_only_ ? 0 : std::sqrt(fold_indices(n, loop_threads(n), 0.0, own, keep_larger));
    // The margin covers the rounding of the build's distance tests by the oxygens; the other atoms'
    // moves count as the largest move of any atom does where no rule holds.
    move = std::max(std::sqrt(fold_indices(n, loop_threads(n), 0.0, site, keep_larger)) - kept.measured + 1e-6, solute);
    return true;
}

// ---- filters of existing lists ----

void List_interactions::make_sublist(Pair_blocks& destination, double R, const Pair_blocks& source)
{
    profiler().add_to_other();
    if (!list_settings.use_atom_pair_lists)
        return;
    Records_scope scope(*this);
    destination.clear();
    std::erase(all_pairs_lists_, &destination);
    note_list_build(destination);
    filter<Block_writer>(cut_source(source, R), R, destination);
    profiler().lap_make_list_2();
}

void List_interactions::make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source)
{
    profiler().add_to_other();
    if (!list_settings.use_atom_pair_lists)
        return;
    Records_scope scope(*this);
    destination.clear();
    filter<Record_writer>(cut_source(source, R), R, destination);
    profiler().lap_make_list_2();
}

// Walks each source block up to its first partner −1 and hands every non-empty entry within R
// (or of an atom whose pairs are all kept) to a writer made for the block. On the kernels' threads
// the list comes out the same as on one.
template <class Writer, class List>
void List_interactions::filter(const Pair_blocks& source, double R, List& destination)
{
    List_geometry g;
    g.box = box_edges(g.edge);
    const double radius = std::min(R, list_radius_limit());
    const double limit = radius * radius;
    const int count = static_cast<int>(records.size());
    const int threads = pair_threads();
    // The partners' places are read from a compact copy: a whole record per partner would mostly
    // miss the cache. Made on the team, as the copy's misses held every other thread waiting.
    cut_positions_.resize(count);
    for_each_index(count, threads, [this](int i) {
        cut_positions_[i] = {records[i].x, records[i].y, records[i].z, 0};
    });
    const Kernel_atom* place = cut_positions_.data();
    // The first block that names a record beyond the records, and that record: reported once the
    // threads are done, as only the calling thread may report.
    long bad_block = -1;
    int bad_index = 0;
    std::mutex bad_mutex;
    auto named = [&](long b, int index) {
        if (index >= 0 && index < count)
            return true;
        const std::lock_guard<std::mutex> lock(bad_mutex);
        if (bad_block < 0 || b < bad_block)
            bad_block = b, bad_index = index;
        return false;
    };
    fill_in_runs(destination, static_cast<long>(source.size()), threads, [&](long first, long last, List& to) {
        for (long b = first; b < last; ++b) {
            // In the window each clock reads the time: one every 64 blocks keeps it alive for less.
            if (threads == 1 && b % 64 == 0)
                user().clock();
            const Pair_block& block = source[b];
            if (!named(b, block.atom))
                return;
            const bool keep_all = block.atom < atom_count() && (records[block.atom].flags & Atom_record::keeps_pairs);
            int entries = 0;
            for (; entries < Pair_block::capacity && block.entries[entries].partner != -1; ++entries)
                if (!named(b, block.entries[entries].partner))
                    return;
            int kept[Pair_block::capacity];
            const int found =
                entries_within(place, place[block.atom], block.entries, entries, g, limit, keep_all, kept);
            Writer writer(to, block.atom);
            for (int k = 0; k < found; ++k) {
                const Pair_entry& e = block.entries[kept[k]];
                writer.add(e.partner, e.A, e.B);
            }
        }
    });
    if (bad_block >= 0)
        require_index(bad_index, count);
}

void List_interactions::make_list(Pair_records& destination, double R, const Pair_records& source)
{
    profiler().add_to_other();
    if (!list_settings.use_atom_pair_lists)
        return;
    Records_scope scope(*this);
    destination.clear();
    List_geometry g;
    g.box = box_edges(g.edge);
    const double radius = std::min(R, list_radius_limit());
    const double limit = radius * radius;
    const int count = static_cast<int>(records.size());
    for (const Pair_record& r : source) {
        for (int index : {r.atom, r.partner_1, r.partner_2})
            require_index(index, count);
        Record_writer writer(destination, r.atom);
        const Atom_record& centre = records[r.atom];
        if (r.A1 >= 0 && within(centre, records[r.partner_1], g, limit))
            writer.add(r.partner_1, r.A1, r.B1);
        if (r.A2 >= 0 && within(centre, records[r.partner_2], g, limit))
            writer.add(r.partner_2, r.A2, r.B2);
    }
    profiler().lap_make_list_2();
}

} // namespace CX
