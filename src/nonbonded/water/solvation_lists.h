// The lists of the main interaction set besides the pair blocks: water-oxygen blocks, their
// expansion into site pairs or narrowing to a smaller radius, and the Born blocks (every pair
// within a plain distance, for the Born radii on the GPU).
#pragma once

#include "forcefield/combining_rules.h"
#include "nonbonded/group_cache.h"
#include "nonbonded/pair_list.h"
#include "nonbonded/water/water_pairs.h"

#include <vector>

namespace CX
{

// One atom's partners within the Born list radius, their two numbers 0 (room for the device's
// use); a new block's slots all point at the atom itself, unused slots at the last record.
struct Born_block {
    static constexpr int capacity = 64;
    explicit Born_block(int atom);

    int atom;
    Pair_entry entries[capacity];
};

using Water_blocks = std::vector<Water_block>;
using Born_block_list = std::vector<Born_block>;

// One oxygen's water partners, 32 to a block; the places after the last partner hold -1.
class Water_block_writer
{
public:
    Water_block_writer(Water_blocks& blocks, int oxygen) : blocks_(blocks), oxygen_(oxygen) {}
    static constexpr int capacity = 32;
    void add(int partner);

private:
    Water_blocks& blocks_;
    int oxygen_;
    int count_ = 0;
};

// The pairs (i, j > i) of the first `count` records within the radius by plain distance
// (|d|² + 1e-6 ≤ radius²), 64 to a block; padding slots point at record `last`.
void make_Born_blocks(const std::vector<Atom_record>& records, int count, double radius, int last,
                      Born_block_list& blocks);

// What the expansion of water blocks into site pairs needs.
struct Water_couples_setup {
    Van_der_Waals_pair OO, OH, HH; // A/r¹² − B/r⁶ of the site types
    double radius = 0;             // Å; site pairs farther apart are dropped
    bool box = false;              // a rectangular periodic box, edges in Å
    double edge[3] = {0, 0, 0};
    int last = 0; // the record that empty slots point at
    // Å; where above 0, the largest oxygen-hydrogen distance over every water of the records (at
    // the nearest image), of which the blocks name some: the narrowing to molecule pairs takes it
    // rather than measuring the blocks' molecules again, and a bound over all waters holds for its
    // result. At 0 the narrowing measures the blocks' molecules.
    double all_waters_reach = 0;
    // Threads of the expansion; the records are the same on any number.
    int threads = 1;
    // The most lanes of the sift of near molecule pairs (as Kernel_setup::widest_lanes); the pairs
    // kept are the same on any number.
    int widest_lanes = 8;
};

// For each molecule pair of the blocks, the site pairs of each of the three sites of the first
// molecule in records of two: a record per two pairs, a site's odd last pair completed by an
// empty slot. A site whose record keeps its pairs (Atom_record::keeps_pairs) keeps all nine.
void append_water_couples(const Water_blocks& blocks, const std::vector<Atom_record>& records,
                          const Water_couples_setup& setup, Pair_records& destination);

// The molecule pairs of the blocks whose oxygens lie within the radius and twice the largest
// oxygen-hydrogen distance (those that can have a site pair within the radius), or all of an
// oxygen whose molecule has a site that keeps its pairs: one block for each oxygen with such
// partners, holding all of them (no −1 places), in the oxygens' order. They are written over
// destination (not the blocks read) and the memory of its blocks. The blocks of an oxygen must
// follow one another; the coefficients of the setup are not read.
void keep_near_water_pairs(const Water_blocks& blocks, const std::vector<Atom_record>& records,
                           const Water_couples_setup& setup, Water_blocks& destination);

} // namespace CX
