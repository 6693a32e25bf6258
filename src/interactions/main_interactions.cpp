// The solvation interaction set: life cycle, lists, the Born set-up and the dispatch between the
// processor, generalized-Born and GPU paths.
#include "interactions/main_interactions.h"

#include "core/profiler.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "interactions/force_field_parts.h"
#include "interactions/lock.h"
#include "model/atom.h"
#include "model/element.h"
#include "nonbonded/water/switched_water.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace CX
{

namespace
{

// σ/Rmin = 2^(−1/6): the intrinsic radius from the force field's van der Waals radius.
constexpr double sigma_of_minimum = 0.8908987181403393;

int atomic_number(const Element& element)
{
    for (int Z = 0; Z < Element::row_count; ++Z)
        if (element == Z)
            return Z;
    return 0;
}

Common_interactions* solvation_interactions(Model* model) { return new Solvation_interactions(model); }

// Whether no two of the positions lie the cut-off (Å) or farther apart.
bool within_cutoff(std::span<const Site> positions, double cutoff)
{
    if (positions.empty())
        return true;
    Site low = positions[0], high = positions[0];
    for (const Site& x : positions)
        for (int c = 0; c < 3; ++c)
            low[c] = std::min(low[c], x[c]), high[c] = std::max(high[c], x[c]);
    return std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]) < cutoff;
}

// Whether records o to o + 2 are a three-site water: an oxygen of type OW, then two of type HW. A
// water oxygen whose next two records are not its hydrogens is an ordinary atom.
bool water_at(const std::vector<Atom_record>& records, int o, int OW, int HW)
{
    return records[o].type == OW && records[o + 1].type == HW && records[o + 2].type == HW;
}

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

void use_solvation_interactions() { set_main_interaction_factory(solvation_interactions); }

Solvation_interactions::Solvation_interactions(Model* model) : List_interactions(model) {}

Solvation_interactions::~Solvation_interactions() = default;

bool Solvation_interactions::generalized_Born_active()
{
    const Solvation_settings& s = solvation_settings();
    return s.solvation_on && !s.Sheffield_model;
}

bool Solvation_interactions::method_excludes_neighbours()
{
    const int method = solvation_settings().Born_radii_method;
    return method == 0 || method == 4;
}

void Solvation_interactions::start()
{
    // The device is chosen once per run: switching it mid-run would leave buffers missing or
    // behind.
    if (start_depth == 0)
        gpu_.begin_run();
    List_interactions::start();
    if (start_depth != 1)
        return;
    Lock<Solvation_interactions> hold(this);
    prepare_solvation();
    if (gpu_.in_use())
        gpu_.allocate_atoms_and_forces(atom_count(), static_cast<int>(records.size()));
}

void Solvation_interactions::finish()
{
    List_interactions::finish();
    if (start_depth == 0)
        gpu_.end_run();
}

void Solvation_interactions::make_list(Pair_blocks& destination, double skin)
{
    if (!pair_list_settings().use_atom_pair_lists)
        return;
    ++water_list_builds_;
    List_interactions::make_list(destination, skin);
    Records_scope scope(*this, records.empty());
    if (holds_all_pairs(destination))
        every_water_pair();
    else
        separate_water_pairs(destination);
    auto kept =
        std::find_if(list_waters_.begin(), list_waters_.end(), [&](const auto& w) { return w.list == &destination; });
    if (kept == list_waters_.end()) {
        list_waters_.push_back({&destination, water_blocks, {}});
    } else {
        copy_water_blocks(water_blocks, kept->blocks, spare_water_blocks_, record_threads(atom_count()));
        kept->near.forget();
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

bool Solvation_interactions::Walked_water::matches(const std::vector<Site>& x, const std::vector<double>& q,
                                                   const std::vector<int>& parts, long builds,
                                                   const Water_parameters& p) const
{
    return valid && builds == list_builds && p == parameters && x == positions && q == charges && parts == part_numbers;
}

void Solvation_interactions::Walked_water::keep(const std::vector<Site>& x, const std::vector<double>& q,
                                                const std::vector<int>& parts, long builds, const Water_parameters& p)
{
    positions = x;
    charges = q;
    part_numbers = parts;
    list_builds = builds;
    parameters = p;
    valid = true;
}

bool Solvation_interactions::water_molecules(std::vector<int>& oxygen_of)
{
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = types.water_oxygen(), HW = types.water_hydrogen();
    const int n = atom_count(), team = record_threads(n);
    // Two molecules found never share a record, so the threads write apart.
    oxygen_of.assign(n, -1);
    if (OW == 0)
        return false;
    const auto find = [&](bool& any, int o) {
        if (water_at(records, o, OW, HW)) {
            oxygen_of[o] = oxygen_of[o + 1] = oxygen_of[o + 2] = o;
            any = true;
        }
    };
    return fold_indices(n - 2, team, false, find, [](bool& any, bool found) { any = any || found; });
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
    const double Rc = use_force_field_cutoff ? ff.Rm : cutoff;
    setup.radius = std::min(R, Rc);
    setup.box = box_edges(setup.edge);
    setup.last = static_cast<int>(records.size()) - 1;
    setup.threads = pair_threads();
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
    if (!pair_list_settings().use_atom_pair_lists)
        return;
    Record_waters& kept = record_waters_entry(destination);
    kept.by_oxygens = false;
    kept.near.forget();
    const Water_blocks& waters = waters_of(source);
    // Under a switch that reaches 0 at R the water pairs are walked a molecule pair to a lane; the
    // plain cut-off counts only the site pairs listed.
    Switch_group group;
    const bool by_molecules = !waters.empty() && switch_group_of(switch_method, group) && group != Switch_group::cutoff;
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
    if (!pair_list_settings().use_atom_pair_lists)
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

void Solvation_interactions::add_switching_force(double R, double w, Pair_records& records_list)
{
    List_interactions::add_switching_force(R, w, records_list);
    Record_waters& entry = record_waters_entry(records_list);
    const Water_blocks& waters = entry.blocks;
    Switch_group group;
    if (!pair_list_settings().use_atom_pair_lists || waters.empty() || !switch_group_of(switch_method, group))
        return;
    profiler().add_to_other();
    Records_scope scope(*this);
    Switched_water_setup setup = switched_water_setup(group, R, w);
    gather_water_sites(false, &setup);
    add_switched_water_forces(setup, positions_, charges_, waters, forces_, &entry.near);
    add_site_forces();
    scope.flush();
    profiler().lap_add_switching_force();
}

Switched_water_setup Solvation_interactions::switched_water_setup(Switch_group group, double R, double w)
{
    Switched_water_setup setup;
    setup.group = group;
    setup.kernel = kernel_setup();
    setup.R = R, setup.w = w;
    const Water_couples_setup couples = water_couples_setup(R);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const int hydrogens = (a > 0) + (b > 0);
            const Van_der_Waals_pair& p = hydrogens == 0 ? couples.OO : hydrogens == 1 ? couples.OH : couples.HH;
            setup.A[a][b] = static_cast<float>(p.A), setup.B[a][b] = static_cast<float>(p.B);
        }
    return setup;
}

// Each level's forces reach the records in the order of the two calls: the records' own switched
// forces, then the water pairs'; after between, the records' own long-range forces, then the water
// pairs'.
void Solvation_interactions::add_switching_then_long_force(double R, double w, Pair_records& records_list,
                                                           Pair_blocks& blocks, Function_ref<void()> between)
{
    const Water_blocks& waters = waters_of(blocks);
    Switch_group group;
    const bool water_walks = pair_list_settings().use_atom_pair_lists && !records.empty() &&
                             !generalized_Born_active() && !gpu_.in_use() && !waters.empty() &&
                             !record_waters_of(records_list).empty() && switch_group_of(switch_method, group);
    const Switched_water_setup setup = water_walks ? switched_water_setup(group, R, w) : Switched_water_setup{};
    // The single walk gives forces alone: while energies are asked the water pairs walk apart.
    if (!water_walks || walked_.asked || !switched_fits_water_walk(setup, water_parameters())) {
        List_interactions::add_switching_then_long_force(R, w, records_list, blocks, between);
        return;
    }
    profiler().add_to_other();
    Water_virial virial;
    walk_water_forces(waters, &setup, virial);
    profiler().lap_add_switching_force();
    // The records' own forces of each level scatter with the water pairs' in one pass, each
    // record's own first, as two passes would add them.
    with_kernel_scatter(inner_forces_, [&] { List_interactions::add_switching_force(R, w, records_list); });
    between();
    with_kernel_scatter(forces_, [&] { List_interactions::add_long_force(blocks); });
    add_to_virial(virial.total, virial.x, virial.y, virial.z);
    profiler().add_to_full_nonbonded_force();
}

void Solvation_interactions::with_kernel_scatter(const std::vector<Site>& forces, Function_ref<void()> kernels)
{
    struct Also {
        Solvation_interactions& set;
        Also(Solvation_interactions& s, const std::vector<Site>& forces) : set(s)
        {
            set.scatter_also = &forces, set.scattered_also = false;
        }
        ~Also() { set.scatter_also = nullptr; }
        Also(const Also&) = delete;
        Also& operator=(const Also&) = delete;
    } also(*this, forces);
    kernels();
    if (!scattered_also)
        add_site_forces(forces);
}

void Solvation_interactions::make_pair_table()
{
    List_interactions::make_pair_table();
    if (gpu_.in_use())
        gpu_.set_pair_table(pair_table);
}

void Solvation_interactions::prepare_solvation()
{
    step_count = 0;
    Records_scope scope(*this, records.empty());
    Force_field& ff = force_field();
    const Solvation_settings& settings = solvation_settings();
    const int n = atom_count();
    Born_topology t;
    std::vector<int> types(n);
    std::vector<const Atom*> atoms(n);
    for (int i = 0; i < n; ++i) {
        const Atom_record& r = records[i];
        const Atom& atom = *r.atom;
        atoms[i] = &atom;
        types[i] = r.type;
        t.elements.push_back(atomic_number(atom.element()));
        t.charges.push_back(r.charge);
        double radius;
        if (r.type != 0 || !ad_hoc_parameters)
            radius = t.elements.back() == 1 ? settings.R_H : ff.type_Van_der_Waals[r.type].R * sigma_of_minimum;
        else
            radius = Force_field::generic_radius(Force_field::generic_class(atom)) * sigma_of_minimum;
        t.intrinsic_radii.push_back(radius);
        t.bound.emplace_back();
        for (int k = 0; k < atom.bound_count(); ++k)
            t.bound.back().push_back(record_of(atom.bound(k))->index);
    }
    Force_field* field = &ff;
    t.equilibrium_bond_length = [field, types](int i, int j) {
        double K, r0;
        field->bond_parameters(types[i], types[j], K, r0);
        return r0;
    };
    t.equilibrium_angle = [field, types](int i, int j, int k) {
        double K, theta0;
        field->angle_parameters(types[i], types[j], types[k], K, theta0);
        return theta0;
    };
    // Under generic parameters the bonds that cut the free volumes are as long as the sums of the
    // covalent radii.
    if (ad_hoc_parameters)
        t.free_volume_bond_length = [atoms](int i, int j) {
            auto radius = [](const Element& e) {
                return e.covalent_radius() != 0 ? e.covalent_radius() : e.van_der_Waals_radius();
            };
            return radius(atoms[i]->element()) + radius(atoms[j]->element()) - 0.01;
        };
    else
        t.free_volume_bond_length = t.equilibrium_bond_length;
    t.type_name = [types](int i) { return Text(Micro_object_type::instance().name(types[i])); };
    generalized_Born_.prepare(std::move(t));
}

std::span<const Site> Solvation_interactions::gather_positions()
{
    const int n = atom_count(), team = record_threads(n);
    positions_.resize(n);
    forces_.resize(n);
    for_each_index(n, team, [this](int i) {
        positions_[i] = {records[i].x, records[i].y, records[i].z};
        forces_[i] = {0, 0, 0};
    });
    return positions_;
}

namespace
{

// The largest squared oxygen-hydrogen distance of a run of waters, at the nearest image and
// without images, and their charges where all have the same.
struct Water_sites {
    double reach2 = 0, unimaged2 = 0;
    bool any = false, same_charges = true;
    double charges[3] = {0, 0, 0};

    // One water: its oxygen-hydrogen distances (squared) and charges.
    static Water_sites molecule(double reach2, double unimaged2, const double (&q)[3])
    {
        Water_sites w{.reach2 = reach2, .unimaged2 = unimaged2, .any = true};
        std::copy(q, q + 3, w.charges);
        return w;
    }

    // Takes in the waters of a later run.
    void add(const Water_sites& other)
    {
        if (!other.any)
            return;
        if (!any) {
            *this = other;
            return;
        }
        reach2 = std::max(reach2, other.reach2), unimaged2 = std::max(unimaged2, other.unimaged2);
        same_charges = same_charges && other.same_charges && std::equal(charges, charges + 3, other.charges);
    }
};

} // namespace

// The walks read the records' positions and charges apart from their forces, and the inner walk
// the waters' reach and shared charges: one pass over the records takes them all, rather than a
// pass and a parallel region for each. The reach is that of water_reach: the same molecules, the
// same distances.
void Solvation_interactions::gather_water_sites(bool with_parts, Switched_water_setup* inner, bool inner_forces)
{
    const int n = atom_count(), team = record_threads(n);
    positions_.resize(n);
    forces_.resize(n);
    if (inner_forces)
        inner_forces_.resize(n);
    charges_.resize(n);
    if (with_parts)
        part_numbers_.resize(n);
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = inner ? types.water_oxygen() : 0, HW = types.water_hydrogen();
    List_geometry g, open;
    g.box = box_edges(g.edge);
    const auto gather = [&](Water_sites& waters, int i) {
        const Atom_record& r = records[i];
        positions_[i] = {r.x, r.y, r.z};
        forces_[i] = {0, 0, 0};
        if (inner_forces)
            inner_forces_[i] = {0, 0, 0};
        charges_[i] = r.charge;
        if (with_parts)
            part_numbers_[i] = r.part_number;
        if (OW != 0 && i < n - 2 && water_at(records, i, OW, HW)) {
            const Atom_record &h1 = records[i + 1], &h2 = records[i + 2];
            waters.add(Water_sites::molecule(std::max(squared_separation(h1, r, g), squared_separation(h2, r, g)),
                                             std::max(squared_separation(h1, r, open), squared_separation(h2, r, open)),
                                             {r.charge, h1.charge, h2.charge}));
        }
    };
    const Water_sites waters =
        fold_indices(n, team, Water_sites{}, gather, [](Water_sites& all, const Water_sites& run) { all.add(run); });
    if (!inner)
        return;
    inner->reach = std::sqrt(waters.reach2), inner->unimaged_reach = std::sqrt(waters.unimaged2);
    inner->same_charges = waters.any && waters.same_charges;
    std::copy(waters.charges, waters.charges + 3, inner->charges);
}

std::span<const Site> Solvation_interactions::gather_Born_positions()
{
    // The Born atoms follow the records: an evaluation without a start, or after atoms were added
    // or removed, makes them anew.
    if (generalized_Born_.atom_count() != atom_count())
        prepare_solvation();
    // The Born sums and the polar pair terms end at the force field's non-bonded cut-off, as the
    // pair terms do; there are no periodic images of the solvent continuum.
    generalized_Born_.set_cutoff(force_field().Rm);
    generalized_Born_.set_threads(record_threads(atom_count()));
    return gather_positions();
}

void Solvation_interactions::add_site_forces(const std::vector<Site>& forces)
{
    const int n = static_cast<int>(forces.size()), team = record_threads(n);
    for_each_index(n, team, [this, &forces](int i) {
        records[i].add_force(pair_slot, {forces[i][0], forces[i][1], forces[i][2]});
    });
}

void Solvation_interactions::add_continuum_forces()
{
    add_site_forces();
    // The continuum has no periodic images: the virial of its forces is the sum of x·F over the
    // sites, each axis apart.
    double W[3] = {0, 0, 0};
    for (std::size_t i = 0; i < forces_.size(); ++i)
        for (int c = 0; c < 3; ++c)
            W[c] += positions_[i][c] * forces_[i][c];
    add_to_virial(W[0] + W[1] + W[2], W[0], W[1], W[2]);
}

void Solvation_interactions::Born_radii() { generalized_Born_.Born_radii(gather_Born_positions()); }

void Solvation_interactions::Born_radii_forces()
{
    const std::span<const Site> x = gather_Born_positions();
    // The device's kernel is that of method 1 with N = 4 over all pairs; the other methods, and
    // sums cut short by the cut-off, stay here.
    if (gpu_.in_use() && Gpu_solvation::computes_Born_radii_forces(solvation_settings()) &&
        within_cutoff(x, generalized_Born_.cutoff()))
        gpu_.add_Born_radii_forces(generalized_Born_, x, forces_);
    else
        generalized_Born_.Born_radii_forces(x, forces_);
    add_continuum_forces();
}

void Solvation_interactions::generalized_Born_step()
{
    const std::span<const Site> x = gather_Born_positions();
    if (step_count++ % std::max(1, solvation_settings().Born_radii_period) == 0) {
        generalized_Born_.Born_radii(x);
        generalized_Born_.nonpolar_radius_derivatives();
    }
    generalized_Born_.generalized_Born_pair_forces(x, forces_);
    add_continuum_forces();
    Born_radii_forces();
}

void Solvation_interactions::calc_nonbonded_energy()
{
    List_interactions::calc_nonbonded_energy();
    add_water_energies(waters_of(own_list));
    if (!generalized_Born_active())
        return;
    Born_radii();
    const double nonpolar = generalized_Born_.nonpolar_energy();
    const double polar = generalized_Born_.generalized_Born_energy(positions_);
    solvation_1 += nonpolar;
    solvation_2 += polar;
    E += nonpolar + polar;
}

void Solvation_interactions::calc_nonbonded_force()
{
    if (gpu_.in_use()) {
        add_pair_forces(own_list);
        return;
    }
    // The water pairs' energy counts whether or not the generalized-Born model is on, and so do
    // their forces.
    if (generalized_Born_active()) {
        generalized_Born_step();
        profiler().add_to_full_nonbonded_force();
    }
    List_interactions::calc_nonbonded_force();
    add_water_forces(waters_of(own_list));
}

void Solvation_interactions::add_long_force(Pair_blocks& blocks)
{
    on_records([&] { add_pair_forces(blocks); });
}

void Solvation_interactions::add_pair_forces(Pair_blocks& blocks)
{
    profiler().add_to_other();
    if (generalized_Born_active()) {
        generalized_Born_step();
        profiler().lap_add_long_force();
        List_interactions::add_long_force(blocks);
        add_water_forces(waters_of(blocks));
    } else if (gpu_.in_use()) {
        add_GPU_nonbonded_forces();
    } else {
        List_interactions::add_long_force(blocks);
        add_water_forces(waters_of(blocks));
    }
}

Water_parameters Solvation_interactions::water_parameters()
{
    const Force_field& ff = force_field();
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = types.water_oxygen(), HW = types.water_hydrogen();
    Water_parameters p;
    p.A_OO = ff.pair_table[OW][OW].A, p.B_OO = ff.pair_table[OW][OW].B;
    p.A_OH = ff.pair_table[OW][HW].A, p.B_OH = ff.pair_table[OW][HW].B;
    p.A_HH = ff.pair_table[HW][HW].A, p.B_HH = ff.pair_table[HW][HW].B;
    p.Coulomb_factor = 332.05382 / ff.dielectric;
    p.cutoff = ff.Rm;
    p.Rm_to_0 = Rm_to_0;
    p.lambda_q = lambda_q, p.lambda_6 = lambda_6, p.lambda_12 = lambda_12;
    p.box = box_edges(p.edge);
    return p;
}

// The energies of the last force walk serve while the positions, the water blocks and the
// parameters are those it saw: while a run asks an energy after the forces of each step, it costs
// no second walk.
void Solvation_interactions::water_water_energy() { add_water_energies(water_blocks); }

void Solvation_interactions::water_water_forces() { add_water_forces(water_blocks); }

const Water_blocks& Solvation_interactions::waters_of(const Pair_blocks& list) const
{
    for (const List_waters& waters : list_waters_)
        if (waters.list == &list)
            return waters.blocks;
    return water_blocks;
}

Near_waters* Solvation_interactions::near_waters_of(const Water_blocks& blocks)
{
    for (List_waters& waters : list_waters_)
        if (&waters.blocks == &blocks)
            return &waters.near;
    return nullptr;
}

void Solvation_interactions::add_water_energies(const Water_blocks& blocks)
{
    if (!pair_list_settings().use_atom_pair_lists || blocks.empty())
        return;
    walked_.asked = true;
    gather_water_sites(true);
    const Water_parameters parameters = water_parameters();
    const std::vector<double>& q = charges_;
    const std::vector<int>& parts = part_numbers_;
    Water_energy W;
    if (walked_.matches(positions_, q, parts, water_list_builds_, parameters))
        W = walked_.energy;
    else
        water_water_terms(positions_, q, parts, blocks, parameters, &W, {}, nullptr,
                          pair_list_settings().widest_kernel_lanes, pair_threads(), near_waters_of(blocks));
    Van_der_Waals += W.van_der_Waals;
    electrostatic += W.electrostatic;
    E += W.van_der_Waals + W.electrostatic;
    intermolecular_1 += W.intermolecular_van_der_Waals;
    intermolecular_2 += W.intermolecular_electrostatic;
}

void Solvation_interactions::add_GPU_nonbonded_forces()
{
    if (!pair_list_settings().use_atom_pair_lists)
        return;
    gather_water_sites(true);
    const std::vector<double>& q = charges_;
    const std::vector<int>& parts = part_numbers_;
    gpu_.add_nonbonded_forces(water_parameters(), positions_, q, parts, forces_);
    add_site_forces();
    const Water_virial virial = gpu_.pair_virial();
    add_to_virial(virial.total, virial.x, virial.y, virial.z);
}

void Solvation_interactions::add_water_forces(const Water_blocks& blocks)
{
    profiler().add_to_other();
    if (!pair_list_settings().use_atom_pair_lists || blocks.empty())
        return;
    Water_virial virial;
    walk_water_forces(blocks, nullptr, virial);
    add_site_forces();
    add_to_virial(virial.total, virial.x, virial.y, virial.z);
    profiler().add_to_full_nonbonded_force();
}

void Solvation_interactions::walk_water_forces(const Water_blocks& blocks, const Switched_water_setup* inner,
                                               Water_virial& virial)
{
    gather_water_sites(true, nullptr, inner != nullptr);
    const Water_parameters parameters = water_parameters();
    const std::vector<double>& q = charges_;
    const std::vector<int>& parts = part_numbers_;
    // The energies come along only while energies are asked between force walks: a run that never
    // asks for them does not pay for their terms at every step.
    const bool with_energies = walked_.asked;
    walked_.asked = false;
    walked_.energy = {};
    walked_.valid = false;
    Water_energy* energy = with_energies ? &walked_.energy : nullptr;
    if (inner) {
        const bool walked =
            !with_energies &&
            water_terms_with_switched(positions_, q, parts, blocks, parameters, forces_, &virial, *inner, inner_forces_,
                                      pair_list_settings().widest_kernel_lanes, pair_threads(), near_waters_of(blocks));
        CX_REQUIRE(walked, "The water pairs cannot give the inner level's forces alongside.");
    } else {
        water_water_terms(positions_, q, parts, blocks, parameters, energy, forces_, &virial,
                          pair_list_settings().widest_kernel_lanes, pair_threads(), near_waters_of(blocks));
    }
    if (with_energies)
        walked_.keep(positions_, q, parts, water_list_builds_, parameters);
}

} // namespace CX
