// The flat per-atom and per-bond records on which the force-field terms work:
// the atoms' positions (Å), charges (e), types and five force parts
// (kcal/(mol·Å)) copied before an evaluation and written back after it.
#pragma once

#include "core/dbc.h"
#include "core/triple.h"
#include "model/force_slot.h"

#include <cstdint>
#include <vector>

namespace CX
{

class Atom;
class Atom_kit;
class Bond;
class Bond_group;
class Model;
class Molecule;

struct Atom_record {
    // Neighbour marks of the non-bonded terms: bonded, two bonds away, three
    // bonds away.
    static constexpr std::uint32_t neighbour_12 = 2;
    static constexpr std::uint32_t neighbour_13 = 4;
    static constexpr std::uint32_t neighbour_14 = 8;
    static constexpr std::uint32_t neighbour_marks = neighbour_12 | neighbour_13 | neighbour_14;
    // The atom keeps every listed pair whatever its distance (its kit's keep_pairs when cached):
    // the cuts of the lists read it from the record rather than through the atom.
    static constexpr std::uint32_t keeps_pairs = 16;

    Triple position() const { return {x, y, z}; }
    // Adds to force part k (a Force_slot). Inline: the bonded terms call it for every atom of every
    // inner step.
    void add_force(int k, const Triple& f) { part(k) += f; }
    Triple& part(int k) { return const_cast<Triple&>(static_cast<const Atom_record&>(*this).part(k)); }
    const Triple& part(int k) const
    {
        switch (k) {
        case stretch_slot:
            return force_1;
        case bend_slot:
            return force_2;
        case torsion_slot:
            return force_3;
        case improper_slot:
            return force_4;
        case pair_slot:
            return force_5;
        }
        no_part(k);
    }

    double x = 0, y = 0, z = 0;
    // The parts alone: the total is their sum, made where the forces go back to the atoms, so
    // that no evaluation keeps a second sum per atom up to date.
    Triple force_5;
    Triple force_1;
    Triple force_2;
    Triple force_3;
    Triple force_4;
    double charge = 0;
    // 1, or 0 while the atom is marked as a bonded neighbour of the atom being
    // evaluated.
    double factor = 1.0;
    std::int32_t type = 0;
    std::uint32_t flags = 0;
    Atom* atom = nullptr;
    std::int32_t index = -1;
    Molecule* molecule = nullptr;
    std::int32_t molecule_number = -1;
    std::int32_t part_number = 0;

private:
    [[noreturn]] static void no_part(int k);
};

struct Bond_record {
    Atom_record* first = nullptr;
    Atom_record* second = nullptr;
    int reserved = 0;
    Bond* bond = nullptr;
    int index = 0;
};

// The atom records of a model, one per atom in model order and three distant
// sentinels.
class Atom_group_cache : public DbC
{
public:
    explicit Atom_group_cache(Model* model) : model_(model) {}
    ~Atom_group_cache() override = default;

    // Rebuilds the records from the atoms and links every atom's kit to its
    // record.
    virtual void cache();
    // Writes the record positions back to the atoms (without notifying).
    virtual void store_positions();
    // Gives each atom the records' five force parts and, as its total force,
    // their sum.
    virtual void flush_forces();
    // Empties the records and unlinks the atoms from them.
    virtual void discard();
    // store_positions, flush_forces and discard in one pass over the atoms: a run gives its
    // records back this way several times a second.
    virtual void store_and_discard();

    std::vector<Atom_record> records;
    // A holder keeps the records between evaluations.
    bool held = false;

protected:
    // The threads of the loops that build, store and discard the records of count atoms or
    // bonds: a run refreshes its views this way several times a second, so a set with threads of
    // its own gives them; 1 here.
    virtual int record_threads(int) const { return 1; }

    Model* model_;
};

// Adds one record per bond of the model's bond group, pointing at its atoms'
// records.
class Bond_group_cache : public Atom_group_cache
{
public:
    Bond_group_cache(Bond_group* bond_group, Model* model) : Atom_group_cache(model), bond_group_(bond_group) {}

    // Needs current atom records.
    void cache_bonds();
    void discard() override;
    void store_and_discard() override;

    std::vector<Bond_record> bond_records;

protected:
    Bond_group* bond_group_;

private:
    // Empties the bond records and unlinks the bonds from them.
    void discard_bonds();
};

// Every force part of the records [first, last) to zero.
void zero_record_forces(Atom_record* records, int first, int last);

// The record that the last cache linked to the atom; null when the atom has
// none.
Atom_record* record_of(const Atom& atom);
Atom_record* record_of(const Atom_kit& kit);

} // namespace CX
