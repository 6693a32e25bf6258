/*
 * Reduces a model to one 64-bit number by feeding atoms, bonds, groups and kit data in a fixed
 * order into a running hash. Each helper continues from the state the one before it left, so
 * reordering the calls or the fields changes every digest. Digests are therefore comparable just
 * between runs of the same sequence.
 */
#include "model/content_digest.h"

#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

#include <cstring>
#include <unordered_map>

namespace CX
{

namespace
{

// FNV-1a over the bytes of each value in turn.
class Digest
{
public:
    // Hashes the object's memory as it stands, so the type and its width count: an int 1 and a
    // double 1 differ, as do 0.0 and -0.0. Values passed here should be trivially copyable and
    // free of padding.
    template <class T>
    void add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes)
            hash_ = (hash_ ^ byte) * 1099511628211ull;
    }
    void add(const Text& text)
    {
        // The length goes first to keep neighbouring texts apart: "ab" then "c" would otherwise
        // hash like "a" then "bc".
        add(text.size());
        for (int i = 0; i < text.size(); ++i)
            add(text[i]);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

void add_atoms(Digest& digest, const Model& model)
{
    digest.add(model.atom_count());
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        const Atom_kit& kit = atom.kit();
        digest.add(atom.element());
        digest.add(atom.x()), digest.add(atom.y()), digest.add(atom.z());
        digest.add(atom.own_charge());
        digest.add(kit.mm_type_index()), digest.add(kit.fine_type_index());
        digest.add(kit.is_frozen()), digest.add(kit.part()), digest.add(kit.Qint());
        digest.add(kit.velocity().x()), digest.add(kit.velocity().y()), digest.add(kit.velocity().z());
    }
}

void add_bonds(Digest& digest, const Model& model)
{
    // Bonds are recorded by the positions of their atoms in the model, as addresses differ from
    // one load to the next. The map avoids a search through all atoms for each bond end.
    std::unordered_map<const Atom*, int> index;
    for (int i = 0; i < model.atom_count(); ++i)
        index.emplace(&model.atom(i), i);
    digest.add(model.bond_count());
    for (int i = 0; i < model.bond_count(); ++i) {
        const Bond& bond = model.bond(i);
        // The order of the ends counts: a bond from 0 to 1 and one from 1 to 0 give different
        // digests.
        digest.add(index[&bond.atom(0)]), digest.add(index[&bond.atom(1)]);
        digest.add(bond.order().value());
    }
}

void add_groups(Digest& digest, const Model& model)
{
    digest.add(model.residue_count());
    for (int i = 0; i < model.residue_count(); ++i) {
        digest.add(model.residue(i).name());
        digest.add(model.residue(i).atom_count());
    }
    digest.add(model.molecule_count());
    for (int i = 0; i < model.molecule_count(); ++i) {
        digest.add(model.molecule(i).name());
        digest.add(model.molecule(i).atom_count());
    }
}

void add_kit(Digest& digest, const Model_kit& kit)
{
    digest.add(kit.alias()), digest.add(kit.short_alias()), digest.add(kit.comment_line());
    const Boundary_conditions& conditions = kit.boundary_conditions();
    digest.add(conditions.type());
    // This is the box in force for the boundary conditions, which may be one of their own instead
    // of the kit's.
    const Box& box = conditions.box();
    digest.add(box.a_length()), digest.add(box.b_length()), digest.add(box.c_length());
}

} // namespace

std::uint64_t content_digest(const Model& model)
{
    Digest digest;
    add_atoms(digest, model);
    add_bonds(digest, model);
    add_groups(digest, model);
    add_kit(digest, model.kit());
    return digest.value();
}

} // namespace CX
