/*
 * Copies the model's atoms and the bonds of a bond group into arrays of records, and writes
 * positions and forces back from them. While the cache lives, the kit of each cached atom or bond
 * points at its record, so the arrays must not be resized behind these links. The atoms are cached
 * before the bonds, because a bond record takes its atoms' records from those links. Positions and
 * forces can be written back with the cache kept, or together with its removal; a plain discard
 * drops them unwritten.
 */
#include "nonbonded/group_cache.h"

#include "core/thread_team.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "nonbonded/pair_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace CX
{

namespace
{

Triple triple(const Vector_3D& v) { return {v.x(), v.y(), v.z()}; }

Vector_3D_impl vector(const Triple& t) { return Vector_3D_impl(t.x, t.y, t.z); }

// The kit numbers the force parts from 0 and the record from 1, so parts[4] becomes force_5. The
// parts start from the kit's present values, not from zero. An atom without a molecule gets the
// molecule number -1.
Atom_record record_of_atom(Atom& atom, int index, const Atom_settings& settings)
{
    Atom_kit& kit = atom.kit();
    const std::array<Vector_3D_impl, 5>& parts = kit.force_parts();
    Atom_record r;
    r.x = atom.x();
    r.y = atom.y();
    r.z = atom.z();
    r.force_5 = triple(parts[4]);
    r.force_1 = triple(parts[0]);
    r.force_2 = triple(parts[1]);
    r.force_3 = triple(parts[2]);
    r.force_4 = triple(parts[3]);
    r.charge = atom.charge(settings);
    r.type = kit.mm_type_index();
    r.flags = (kit.flags() & Atom_kit::keep_pairs) ? Atom_record::keeps_pairs : 0;
    r.atom = &atom;
    r.index = index;
    r.molecule = kit.molecule();
    r.molecule_number = kit.molecule() ? kit.molecule()->number() : -1;
    r.part_number = kit.part();
    return r;
}

// The kit's total force, the sum of the record's parts in the order p2, p1, p3, p4, p5, and its
// five parts.
void flush_record_forces(const Atom_record& r, Atom_kit& kit)
{
    // Rounding makes a floating-point sum depend on its order, so another order could change the
    // last digits of the total force.
    kit.set_force(vector(r.force_2 + r.force_1 + r.force_3 + r.force_4 + r.force_5));
    std::array<Vector_3D_impl, 5>& parts = kit.force_parts();
    for (int k = 1; k <= 5; ++k)
        parts[k - 1] = vector(r.part(k));
}

// Far from every real atom, so that a pair with it lies beyond any cut-off.
Atom_record sentinel()
{
    Atom_record r;
    // The x coordinate is enough: an atom at x = 50 is at least 123456739 away, whatever its y and
    // z.
    r.x = 123456789.0;
    r.factor = 0;
    r.atom = &Atom::none();
    return r;
}

// The force parts lie together in a record: a step clears them several times, in two wide
// stores a record where the processor has them.
constexpr std::size_t parts_begin = offsetof(Atom_record, force_5);
constexpr std::size_t parts_size = offsetof(Atom_record, force_4) + sizeof(Triple) - parts_begin;
// The clearing overwrites the whole span, so a field added between the parts would be wiped with
// them; the larger span then stops the build.
static_assert(parts_size == 5 * sizeof(Triple) && offsetof(Atom_record, force_1) > parts_begin &&
              offsetof(Atom_record, force_2) > parts_begin && offsetof(Atom_record, force_3) > parts_begin);

// Inlined by force, so that the loop is compiled anew with the instruction set of each caller. The
// range excludes last.
[[gnu::always_inline]] inline void zero_parts(Atom_record* records, int first, int last)
{
    for (int i = first; i < last; ++i)
        std::memset(reinterpret_cast<char*>(&records[i]) + parts_begin, 0, parts_size);
}

// May run only on a processor with AVX-512, so it is reached through the choice in
// zero_record_forces.
__attribute__((target("avx512f"))) void zero_parts_avx512(Atom_record* records, int first, int last)
{
    zero_parts(records, first, last);
}

void zero_parts_plain(Atom_record* records, int first, int last) { zero_parts(records, first, last); }

} // namespace

void zero_record_forces(Atom_record* records, int first, int last)
{
    (avx512_lanes_allowed() ? zero_parts_avx512 : zero_parts_plain)(records, first, last);
}

void Atom_record::no_part(int k) { CX_FLAW("No force part " + Text(k) + "."); }

Atom_record* record_of(const Atom& atom) { return record_of(atom.kit()); }

// Null after a discard, which clears the link that cache() set.
Atom_record* record_of(const Atom_kit& kit) { return static_cast<Atom_record*>(kit.cache_record()); }

// Each loop touches its own atom's or bond's record and kit alone.
void Atom_group_cache::cache()
{
    const int n = model_->atom_count(), team = record_threads(n);
    records.clear();
    // Sized once before the loop, because the kits keep the addresses of the elements. Clearing
    // first makes every record start from its defaults.
    records.resize(n + 3);
    const Atom_settings& settings = model_->kit().atom_settings;
    for_each_index(n, team, [&](int i) {
        Atom& atom = model_->atom(i);
        records[i] = record_of_atom(atom, i, settings);
        atom.kit().set_cache_record(&records[i]);
    });
    // With 10 atoms the placeholders are records 10, 11 and 12; no kit is linked to them.
    for (int i = 0; i < 3; ++i)
        records[n + i] = sentinel();
}

void Atom_group_cache::store_positions()
{
    // A filled cache has at least its three placeholders, even for a model without atoms, so empty
    // means not cached.
    if (records.empty())
        return;
    // The model must still have the atoms it had when cached, in the same order, since records are
    // matched by index.
    const int n = model_->atom_count(), team = record_threads(n);
    for_each_index(n, team, [&](int i) { model_->atom(i).set_position_raw(records[i].x, records[i].y, records[i].z); });
}

void Atom_group_cache::flush_forces()
{
    if (records.empty())
        return;
    const int n = model_->atom_count(), team = record_threads(n);
    for_each_index(n, team, [&](int i) { flush_record_forces(records[i], model_->atom(i).kit()); });
}

// Unlinks the atoms too, so that no one reaches a record that no longer exists.
void Atom_group_cache::discard()
{
    if (records.empty())
        return;
    // The atom count may have changed since caching, and the placeholders do not count: 103
    // records stand for 100 atoms, so with 105 atoms now only the first 100 are visited.
    const int n = std::min(model_->atom_count(), static_cast<int>(records.size()) - 3), team = record_threads(n);
    for_each_index(n, team, [&](int i) { model_->atom(i).kit().set_cache_record(nullptr); });
    records.clear();
}

// Writes back and unlinks each atom in one pass, where separate calls would walk the atoms three
// times.
void Atom_group_cache::store_and_discard()
{
    if (records.empty())
        return;
    const int n = std::min(model_->atom_count(), static_cast<int>(records.size()) - 3), team = record_threads(n);
    for_each_index(n, team, [&](int i) {
        Atom& atom = model_->atom(i);
        const Atom_record& r = records[i];
        atom.set_position_raw(r.x, r.y, r.z);
        Atom_kit& kit = atom.kit();
        flush_record_forces(r, kit);
        kit.set_cache_record(nullptr);
    });
    records.clear();
}

void Bond_group_cache::cache_bonds()
{
    bond_records.clear();
    if (!bond_group_)
        return;
    const int n = bond_group_->bond_count(), team = record_threads(n);
    bond_records.resize(n);
    for_each_index(n, team, [&](int i) {
        Bond& bond = bond_group_->bond(i);
        // These are pointers into the atom records, so after the atoms are cached anew the bonds
        // must be cached again too.
        bond_records[i] = {record_of(bond.atom(0)), record_of(bond.atom(1)), 0, &bond, i};
        bond.kit().set_cache_record(&bond_records[i]);
    });
}

void Bond_group_cache::discard()
{
    // The bond records point at atom records, so they go first.
    discard_bonds();
    Atom_group_cache::discard();
}

void Bond_group_cache::store_and_discard()
{
    discard_bonds();
    Atom_group_cache::store_and_discard();
}

void Bond_group_cache::discard_bonds()
{
    if (bond_group_) {
        // After a first discard there are no bond records, so a second one visits no bond.
        const int n = std::min(bond_group_->bond_count(), static_cast<int>(bond_records.size())),
                  team = record_threads(n);
        for_each_index(n, team, [&](int i) { bond_group_->bond(i).kit().set_cache_record(nullptr); });
    }
    bond_records.clear();
}

} // namespace CX
