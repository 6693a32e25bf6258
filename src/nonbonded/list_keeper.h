// The list policy of a run: which pair lists exist, at which skin, the atoms' positions at each
// list's last build, and when each is due. A list stays good while no atom has moved more than half
// its skin since its build: two atoms then come no closer than the cut-off unlisted. Positions are
// x, y, z of each atom in turn (Å); a caller hands them over through at(i), the List_point of atom
// i, and decides the threads of the loops over the atoms.
#pragma once

#include "core/thread_team.h"
#include "nonbonded/pair_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace CX
{

// An atom's position (Å).
struct List_point {
    double x, y, z;
};

// One list's last build: the positions then, its skin (Å) and its build count.
struct List_build {
    List_positions positions;
    double skin = 0;
    long builds = 0;

    // Keeps the positions of n atoms as the build's.
    template <class At>
    void keep_positions(int n, int threads, At at);
    // Whether an atom of n has moved more than half the skin since the build, or no build
    // of n atoms is kept: each atom's squared move against a quarter of the squared skin.
    template <class At>
    bool beyond_half_skin(int n, At at) const;
};

// The lists of a multiple-time-step run, by slot (the owner numbers them), each either built whole
// over every pair or cut from another slot's list. The largest move since a build is measured
// once for the same positions and box: several levels ask for it in one step.
class List_keeper
{
public:
    explicit List_keeper(int slots);

    Pair_records& records(int s) { return records_[s]; }
    const Pair_records& records(int s) const { return records_[s]; }
    Pair_blocks& blocks(int s) { return blocks_[s]; }
    const Pair_blocks& blocks(int s) const { return blocks_[s]; }

    // After slot s was built whole with the skin (Å): n atoms at(i) now.
    template <class At>
    void note_whole_build(int s, double skin, int n, int threads, At at);
    // After slot s was cut from slot source with the skin; by_oxygens: the cut kept its water
    // pairs by their oxygens (the interaction set's own move rule then holds while the source
    // is that build and lasts).
    template <class At>
    void note_cut(int s, int source, bool by_oxygens, double skin, int n, int threads, At at);

    // The largest move (Å) of any of n atoms since slot s's build, infinite without a build of n
    // atoms: the interaction set's own rule where it holds (rule(kept, now, move): false where the
    // set has none), else the largest distance of any atom from its place at the build. box: the
    // box's three edge vectors (9 numbers; zeros without a box).
    template <class At, class Rule>
    double largest_move(int s, const double box[9], int n, int threads, At at, Rule rule);
    // Any later move is measured again: after a build, a start or a change of the hold.
    void forget_moves() { std::fill(move_known_.begin(), move_known_.end(), false); }

    // Takes the storage of an earlier keeper's lists, emptied, and leaves the earlier's empty: the
    // first lists of a new run of the same model then need no allocation.
    void take_storage(List_keeper& earlier);

private:
    std::vector<Pair_records> records_;
    std::vector<Pair_blocks> blocks_;
    std::vector<List_build> built_;
    // Of each slot: whether it was last built whole; else its source, whether its cut kept the
    // water pairs by their oxygens, and the source's builds then.
    std::vector<char> whole_;
    std::vector<int> sources_;
    std::vector<char> by_oxygens_;
    std::vector<long> source_builds_;
    // The positions of the last measure, with its box, and the moves measured from them.
    std::vector<double> now_;
    std::array<double, 9> measured_box_{};
    std::vector<double> moves_;
    std::vector<char> move_known_;
    int threads_ = 1;

    template <class At>
    void noted_build(int s, double skin, int n, int threads, At at);
    // Takes the positions into now_ in one pass with the check whether any differs from what it
    // held, bit for bit.
    template <class At>
    bool take_now(int n, At at);
    template <class Rule>
    double move_since_build(int s, int n, Rule& rule);
    template <class Rule>
    double measured_move(int s, int n, Rule& rule);
    template <class Rule>
    bool rule_holds(int s, int n, Rule& rule);
};

template <class At>
void List_build::keep_positions(int n, int threads, At at)
{
    positions.x.resize(3 * static_cast<std::size_t>(n));
    positions.measured = -1;
    double* x = positions.x.data();
    for_each_index(n, threads, [x, &at](int i) {
        const auto p = at(i);
        x[3 * i] = p.x, x[3 * i + 1] = p.y, x[3 * i + 2] = p.z;
    });
}

template <class At>
bool List_build::beyond_half_skin(int n, At at) const
{
    const std::vector<double>& kept = positions.x;
    if (kept.size() != 3 * static_cast<std::size_t>(n))
        return true;
    const double limit = skin * skin / 4;
    for (int i = 0; i < n; ++i) {
        const auto p = at(i);
        const double dx = p.x - kept[3 * i], dy = p.y - kept[3 * i + 1], dz = p.z - kept[3 * i + 2];
        if (dx * dx + dy * dy + dz * dz > limit)
            return true;
    }
    return false;
}

template <class At>
void List_keeper::noted_build(int s, double skin, int n, int threads, At at)
{
    built_[s].keep_positions(n, threads, at);
    forget_moves();
    built_[s].skin = skin;
    ++built_[s].builds;
}

template <class At>
void List_keeper::note_whole_build(int s, double skin, int n, int threads, At at)
{
    noted_build(s, skin, n, threads, at);
    whole_[s] = true;
}

template <class At>
void List_keeper::note_cut(int s, int source, bool by_oxygens, double skin, int n, int threads, At at)
{
    by_oxygens_[s] = by_oxygens;
    sources_[s] = source;
    source_builds_[s] = built_[source].builds;
    noted_build(s, skin, n, threads, at);
    whole_[s] = false;
}

template <class At>
bool List_keeper::take_now(int n, At at)
{
    const bool resized = now_.size() != 3 * static_cast<std::size_t>(n);
    now_.resize(3 * static_cast<std::size_t>(n));
    double* x = now_.data();
    const auto take = [x, &at](bool& moved, int i) {
        const auto p = at(i);
        double* kept = x + 3 * i;
        moved |= !(kept[0] == p.x && kept[1] == p.y && kept[2] == p.z);
        kept[0] = p.x, kept[1] = p.y, kept[2] = p.z;
    };
    return fold_indices(n, threads_, resized, take, [](bool& a, bool b) { a |= b; });
}

template <class At, class Rule>
double List_keeper::largest_move(int s, const double box[9], int n, int threads, At at, Rule rule)
{
    threads_ = threads;
    const bool moved = take_now(n, at);
    if (moved || !std::equal(box, box + 9, measured_box_.begin())) {
        std::copy(box, box + 9, measured_box_.begin());
        forget_moves();
    }
    return move_since_build(s, n, rule);
}

template <class Rule>
double List_keeper::move_since_build(int s, int n, Rule& rule)
{
    if (built_[s].positions.x.size() != 3 * static_cast<std::size_t>(n))
        return std::numeric_limits<double>::infinity();
    if (!move_known_[s]) {
        moves_[s] = measured_move(s, n, rule);
        move_known_[s] = true;
    }
    return moves_[s];
}

template <class Rule>
double List_keeper::measured_move(int s, int n, Rule& rule)
{
    double move = 0;
    if (rule_holds(s, n, rule) && rule(built_[s].positions, now_, move))
        return move;
    const std::vector<double>& kept = built_[s].positions.x;
    // The largest of the squares is the same whatever the order of the threads.
    const double* now = now_.data();
    const auto farther = [now, &kept](double& farthest, int i) {
        const double dx = now[3 * i] - kept[3 * i], dy = now[3 * i + 1] - kept[3 * i + 1],
                     dz = now[3 * i + 2] - kept[3 * i + 2];
        farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    };
    return std::sqrt(fold_indices(n, threads_, 0.0, farther, keep_larger));
}

// A list cut from a source keeps its water pairs by their oxygens out to its radius r = R + skin
// and twice the largest oxygen-hydrogen distance ρ at the cut. A site pair of molecules I and J
// within R now has its oxygens at the cut no farther apart than R and each site's distance from
// its oxygen's place at the cut: R + 2 (ρ + move) <= r + 2ρ while move <= skin / 2. The molecule
// pair is in the source, and so in the cut, while the source is the one cut from and holds every
// pair within its cut-off (its own move within half its skin); else each atom's move holds.
template <class Rule>
bool List_keeper::rule_holds(int s, int n, Rule& rule)
{
    if (whole_[s])
        return true;
    const int from = sources_[s];
    return by_oxygens_[s] && built_[from].builds == source_builds_[s] &&
           move_since_build(from, n, rule) <= built_[from].skin / 2;
}

} // namespace CX
