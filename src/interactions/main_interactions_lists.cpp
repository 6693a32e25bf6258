// The solvation interaction set's pair lists: its own list with the water pairs taken apart, the
// record lists cut from blocks and records, and the water molecule pairs kept beside each list.
#include "interactions/main_interactions.h"

#include "core/profiler.h"
#include "core/thread_team.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "nonbonded/water/switched_water.h"

#include <algorithm>

namespace CX
{

namespace
{

// One more block at the end of blocks, with the memory of a spare block when there is one.
Water_block& grow_water_blocks(Water_blocks& blocks, Water_blocks& spare)
{
    if (spare.empty())
        return blocks.emplace_back();
    blocks.push_back(std::move(spare.back()));
    spare.pop_back();
    return blocks.back();
}

// Cuts blocks back to count, the blocks cut off becoming spares.
void cut_water_blocks(Water_blocks& blocks, std::size_t count, Water_blocks& spare)
{
    for (std::size_t k = count; k < blocks.size(); ++k)
        spare.push_back(std::move(blocks[k]));
    blocks.resize(std::min(count, blocks.size()));
}

// One oxygen's water partners written as Water_block_writer writes them, over the blocks from
// `used` on and their memory, then over spare blocks: the blocks of a list rebuilt again and again
// are not allocated anew each time. The caller cuts the blocks back to `used` when all are written.
class Reused_water_block_writer
{
public:
    Reused_water_block_writer(Water_blocks& blocks, std::size_t& used, Water_blocks& spare, int oxygen)
        : blocks_(blocks), used_(used), spare_(spare), oxygen_(oxygen)
    {
    }
    void add(int partner)
    {
        constexpr int capacity = Water_block_writer::capacity;
        if (count_ % capacity == 0) {
            Water_block& block = used_ < blocks_.size() ? blocks_[used_] : grow_water_blocks(blocks_, spare_);
            ++used_;
            block.atom = oxygen_;
            block.partners.assign(capacity, -1);
        }
        blocks_[used_ - 1].partners[count_ % capacity] = partner;
        ++count_;
    }

private:
    Water_blocks& blocks_;
    std::size_t& used_;
    Water_blocks& spare_;
    int oxygen_;
    int count_ = 0;
};

// A copy of the blocks into the memory of `to` and of the spare blocks, on up to `threads` threads.
void copy_water_blocks(const Water_blocks& from, Water_blocks& to, Water_blocks& spare, int threads)
{
    while (to.size() < from.size())
        grow_water_blocks(to, spare);
    cut_water_blocks(to, from.size(), spare);
    for_each_index(from.size(), threads, [&](std::size_t k) {
        to[k].atom = from[k].atom;
        to[k].partners = from[k].partners;
    });
}

} // namespace

void Solvation_interactions::make_list(Pair_blocks& destination, double skin)
{
    if (!list_settings.use_atom_pair_lists)
        return;
    ++water_list_builds_;
    List_interactions::make_list(destination, skin);
    Records_scope scope(*this, records.empty());
    double edge[3];
    const bool walked = holds_all_pairs(destination) && box_edges(edge);
    if (walked)
        name_every_water();
    else if (holds_all_pairs(destination))
        every_water_pair();
    else
        separate_water_pairs(destination);
    auto kept =
        std::find_if(list_waters_.begin(), list_waters_.end(), [&](const auto& w) { return w.list == &destination; });
    if (kept == list_waters_.end()) {
        list_waters_.push_back({&destination, water_blocks, {}, walked});
    } else {
        copy_water_blocks(water_blocks, kept->blocks, spare_water_blocks_, record_threads(atom_count()));
        kept->near.forget();
        kept->every_pair = walked;
    }
    if (!gpu_.in_use())
        return;
    if (!gpu_.all_with_all)
        gpu_.upload_lists(destination, water_blocks, atom_count(), static_cast<int>(records.size()));
    // Only the device reads the Born blocks; the processor sums the radii over all pairs.
    make_Born_blocks(records, atom_count(), Born_list_radius, static_cast<int>(records.size()) - 1, Born_blocks);
}

void Solvation_interactions::own_list_dropped()
{
    std::erase_if(list_waters_, [this](const List_waters& kept) { return kept.list == &own_list; });
}

// The list is cut into pieces of whole runs of a centre's blocks, separated on the team's threads.
// Each piece writes the pairs it keeps over its own blocks from their front, never ahead of the
// entry being read, and its water blocks over those of its last build; the kept pairs then close
// up in piece order and the water blocks are swapped into the list's in piece order, so that the
// result is the same on any thread count and the memory stays from build to build.
void Solvation_interactions::separate_water_pairs(Pair_blocks& blocks)
{
    std::vector<int>& molecule = water_oxygen_of_;
    if (!water_molecules(molecule)) {
        cut_water_blocks(water_blocks, 0, spare_water_blocks_);
        return;
    }
    const std::size_t n = blocks.size();
    const int threads = record_threads(static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
    const int pieces = threads > 1 ? 4 * threads : 1;
    water_pieces_.resize(pieces);
    std::vector<std::size_t> start(pieces + 1, n);
    for (int p = 0; p < pieces; ++p)
        start[p] = centre_run_start(blocks, std::max(p > 0 ? start[p - 1] : 0, n * p / pieces));
    const int last = static_cast<int>(records.size()) - 1;
    for_each_index(pieces, threads, [&](int p) {
        Water_piece& piece = water_pieces_[p];
        piece.used = 0;
        piece.kept = separate_piece(blocks, start[p], start[p + 1], molecule, last, piece);
    });
    std::size_t kept = 0, water_count = 0;
    for (int p = 0; p < pieces; ++p) {
        Water_piece& piece = water_pieces_[p];
        kept = static_cast<std::size_t>(std::move(blocks.begin() + static_cast<std::ptrdiff_t>(start[p]),
                                                  blocks.begin() + static_cast<std::ptrdiff_t>(piece.kept),
                                                  blocks.begin() + static_cast<std::ptrdiff_t>(kept)) -
                                        blocks.begin());
        for (std::size_t k = 0; k < piece.used; ++k, ++water_count) {
            Water_block& to = water_count < water_blocks.size() ? water_blocks[water_count]
                                                                : grow_water_blocks(water_blocks, spare_water_blocks_);
            std::swap(to, piece.blocks[k]);
        }
    }
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(kept), blocks.end());
    cut_water_blocks(water_blocks, water_count, spare_water_blocks_);
}

// Separates blocks [begin, end): the pairs with an atom of no water are written over the blocks
// from begin on, the pairs of two water oxygens go to the piece's water blocks. Returns the end of
// the blocks kept.
std::size_t Solvation_interactions::separate_piece(Pair_blocks& blocks, std::size_t begin, std::size_t end,
                                                   const std::vector<int>& molecule, int last, Water_piece& piece)
{
    constexpr int capacity = Pair_block::capacity;
    std::size_t kept = begin;
    for (std::size_t b = begin; b < end;) {
        const int atom = blocks[b].atom;
        Reused_water_block_writer waters(piece.blocks, piece.used, piece.spare, atom);
        int listed = 0;
        for (; b < end && blocks[b].atom == atom; ++b)
            for (int k = 0; k < capacity; ++k) {
                const Pair_entry e = blocks[b].entries[k];
                if (e.A < 0)
                    continue;
                if (molecule[atom] < 0 || molecule[e.partner] < 0) {
                    Pair_block& to = blocks[kept + listed / capacity];
                    to.atom = atom;
                    to.entries[listed % capacity] = e;
                    ++listed;
                } else if (molecule[atom] == atom && molecule[e.partner] == e.partner) {
                    waters.add(e.partner);
                }
            }
        kept += static_cast<std::size_t>(listed / capacity);
        if (listed % capacity != 0) {
            for (int k = listed % capacity; k < capacity; ++k)
                blocks[kept].entries[k] = {last, -1.0f, 0.0f};
            ++kept;
        }
    }
    return kept;
}

void Solvation_interactions::name_every_water()
{
    cut_water_blocks(water_blocks, 0, spare_water_blocks_);
    every_water_.clear();
    std::vector<int>& molecule = water_oxygen_of_;
    if (water_molecules(molecule))
        for (int i = 0; i < atom_count(); ++i)
            if (molecule[i] == i)
                every_water_.push_back({i, {}});
}

void Solvation_interactions::every_water_pair()
{
    std::vector<int>& molecule = water_oxygen_of_;
    std::size_t water_count = 0;
    if (water_molecules(molecule)) {
        std::vector<int> oxygens;
        for (int i = 0; i < atom_count(); ++i)
            if (molecule[i] == i)
                oxygens.push_back(i);
        for (std::size_t a = 0; a + 1 < oxygens.size(); ++a) {
            Reused_water_block_writer waters(water_blocks, water_count, spare_water_blocks_, oxygens[a]);
            for (std::size_t b = a + 1; b < oxygens.size(); ++b)
                waters.add(oxygens[b]);
        }
    }
    cut_water_blocks(water_blocks, water_count, spare_water_blocks_);
}

Water_couples_setup Solvation_interactions::water_couples_setup(double R)
{
    const Force_field& ff = force_field();
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = types.water_oxygen(), HW = types.water_hydrogen();
    Water_couples_setup setup;
    setup.OO = ff.pair_table[OW][OW], setup.OH = ff.pair_table[OW][HW], setup.HH = ff.pair_table[HW][HW];
    const double Rc = listing_radius();
    setup.radius = std::min(R, Rc);
    setup.box = box_edges(setup.edge);
    setup.last = static_cast<int>(records.size()) - 1;
    setup.threads = pair_threads();
    setup.widest_lanes = list_settings.widest_kernel_lanes;
    return setup;
}

Solvation_interactions::Record_waters& Solvation_interactions::record_waters_entry(const Pair_records& list)
{
    for (Record_waters& entry : record_waters_)
        if (entry.list == &list)
            return entry;
    return record_waters_.emplace_back(Record_waters{&list, {}, false, {}});
}

const Water_blocks& Solvation_interactions::water_pairs_of(const Pair_records& list) const
{
    static const Water_blocks none;
    for (const Record_waters& entry : record_waters_)
        if (entry.list == &list)
            return entry.blocks;
    return none;
}

bool Solvation_interactions::water_pairs_by_oxygens(const Pair_records& list)
{
    return record_waters_entry(list).by_oxygens;
}

void Solvation_interactions::make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source)
{
    profiler().add_to_other();
    List_interactions::make_list_from_blocks(destination, R, source);
    if (!list_settings.use_atom_pair_lists)
        return;
    Record_waters& kept = record_waters_entry(destination);
    kept.by_oxygens = false;
    kept.near.forget();
    const Water_blocks& waters = cut_waters_of(source, R);
    // Under a switch that reaches 0 at R the water pairs are walked a molecule pair to a lane; the
    // plain cut-off counts only the site pairs listed.
    Switch_group group;
    const bool by_molecules = !waters.empty() && switch_group_of(switch_kind(), group) && group != Switch_group::cutoff;
    // The molecule pairs are written over the entry's blocks, which keep their memory.
    if (!by_molecules)
        kept.blocks.clear();
    if (waters.empty())
        return;
    Records_scope scope(*this, records.empty());
    if (by_molecules)
        keep_near_waters(waters, R, destination);
    else
        append_water_couples(waters, records, water_couples_setup(R), destination);
    profiler().lap_make_list_2();
}

void Solvation_interactions::make_list(Pair_records& destination, double R, const Pair_records& source)
{
    List_interactions::make_list(destination, R, source);
    if (!list_settings.use_atom_pair_lists)
        return;
    // Both entries are made before either is held: a new entry may move the others.
    record_waters_entry(source);
    record_waters_entry(destination);
    const Water_blocks& waters = record_waters_of(source);
    Record_waters& kept = record_waters_entry(destination);
    kept.by_oxygens = false;
    kept.near.forget();
    // Otherwise the molecule pairs are written over the blocks, which keep their memory.
    if (waters.empty()) {
        kept.blocks.clear();
        return;
    }
    Records_scope scope(*this, records.empty());
    keep_near_waters(waters, R, destination);
}

// The water pairs of a list whose pairs are walked are listed for the cut alone, out to its radius.
const Water_blocks& Solvation_interactions::cut_waters_of(const Pair_blocks& source, double R)
{
    const Water_blocks& waters = waters_of(source);
    if (&waters != &every_water_ || waters.empty())
        return waters;
    Records_scope scope(*this, records.empty());
    build_stored_whole_list(water_cut_source_, std::min(R, list_radius_limit()));
    separate_water_pairs(water_cut_source_);
    return water_blocks;
}

// The bound over all waters, not only those the blocks name, lets the rule for the moves of a list
// (list_move) take the same distance without knowing which molecules a list names.
void Solvation_interactions::keep_near_waters(const Water_blocks& waters, double R, const Pair_records& destination)
{
    Water_couples_setup setup = water_couples_setup(R);
    setup.all_waters_reach = water_reach();
    Record_waters& kept = record_waters_entry(destination);
    keep_near_water_pairs(waters, records, setup, kept.blocks);
    // A radius cut back to the cut-off keeps too few pairs for the moves the radius allows; the
    // cut keeps the pairs of a water and another atom by their own distance, which the waters'
    // rule does not cover.
    kept.by_oxygens = setup.radius == R &&
                      std::all_of(water_oxygen_of_.begin(), water_oxygen_of_.end(), [](int o) { return o >= 0; });
}

double Solvation_interactions::water_reach()
{
    water_molecules(water_oxygen_of_);
    List_geometry g;
    g.box = box_edges(g.edge);
    return largest_water_reach(records, water_oxygen_of_, g, record_threads(atom_count()));
}

} // namespace CX
