/*
 * Keeps a process-wide table of torsion types and turns parts of molecules until named dihedrals
 * have given values. A named torsion goes from its type to four names, from the names to four
 * atoms by up to three ways of lookup, and then to one rotation about the middle bond. The list
 * class stores names, angles and keys in parallel vectors and walks the entries of one key with a
 * cursor, which has to be placed by start before a walk. Applying a list runs its entries in
 * order, so a later entry for the same dihedral overrides an earlier one.
 */
#include "forcefield/torsion_list.h"

#include "core/user.h"
#include "forcefield/fine_type.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/joint.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

#include <array>
#include <functional>
#include <map>

namespace CX
{

namespace
{

using Names = std::array<Text, 4>;

std::map<Text, Names>& torsion_types()
{
    // Built on first use, so types can be added from static initialisers of other source files.
    static std::map<Text, Names> types;
    return types;
}

// The name an atom is known by in one search; empty when it has none.
using Key = std::function<Text(const Atom&)>;

Text fine_type_key(const Atom& atom) { return atom.kit().has_fine_type() ? Text(atom.kit().fine_type()) : Text(); }

// Goes through the fine type to its entry in the "Name" convention, so an atom without a fine type
// has no name here either.
Text name_key(const Atom& atom)
{
    if (!atom.kit().has_fine_type())
        return Text();
    const char* name = Fine_type::name_in(atom.kit().fine_type(), "Name", nullptr);
    return name != nullptr ? Text(name) : Text();
}

// The result ends in a space because the message in find_one appends "and " or "have" directly.
Text described(const Atom& atom)
{
    return Text(atom.element().symbol()) + " " + (atom.has_comment() ? atom.comment() + " " : Text());
}

// The caller treats the two failures differently: missing lets it try the next way of lookup,
// while ambiguous has already been reported and ends the search.
enum class Search { found, missing, ambiguous };

// Puts into found the one atom whose key is name; two such atoms are reported to the user.
template <class Candidates>
Search find_one(Candidates candidates, const Key& key, const Text& name, const char* kind, Atom*& found)
{
    found = nullptr;
    // Atoms without a key yield an empty text, so an empty name would match all of them.
    if (name.size() == 0)
        return Search::missing;
    Search result = Search::missing;
    candidates([&](Atom& atom) {
        // The visiting loop cannot be stopped from here, so after a duplicate the remaining atoms
        // are passed over; this keeps it to one message per search.
        if (result == Search::ambiguous || key(atom) != name)
            return;
        // On a duplicate, found still points to the first match, so callers must look at the
        // result before using it. The message names the later atom first.
        if (found != nullptr) {
            user().error("Atoms " + described(atom) + "and " + described(*found) + "have the same " + kind + " '" +
                         name + "'.");
            result = Search::ambiguous;
            return;
        }
        found = &atom;
        result = Search::found;
    });
    return result;
}

// The middle atoms inside the group, then each outer atom among the bonded atoms of its
// middle atom; found holds the four atoms when the whole search succeeds.
Search find_four(Atom_group& group, const Names& names, const Key& key, const char* kind, std::array<Atom*, 4>& found)
{
    auto in_group = [&group](const std::function<void(Atom&)>& visit) {
        for (int i = 0; i < group.atom_count(); ++i)
            visit(group.atom(i));
    };
    // Leaves out the other middle atom, which is bonded to the centre too but cannot be its outer
    // atom.
    auto bonded_to = [](Atom& centre, const Atom* other) {
        return [&centre, other](const std::function<void(Atom&)>& visit) {
            for (int i = 0; i < centre.bound_count(); ++i)
                if (&centre.bound(i) != other)
                    visit(centre.bound(i));
        };
    };
    // The middle atoms come first because the outer searches start from them.
    for (int k : {1, 2}) {
        const Search search = find_one(in_group, key, names[k], kind, found[k]);
        if (search != Search::found)
            return search;
    }
    // Name 0 is sought around atom 1 and name 3 around atom 2. Outer atoms may therefore lie
    // outside the group, as in a torsion that reaches into the neighbouring residue, and equal
    // names elsewhere in the group do no harm.
    for (const auto& [k, middle, other] : {std::tuple{0, 1, 2}, std::tuple{3, 2, 1}}) {
        const Search search = find_one(bonded_to(*found[middle], found[other]), key, names[k], kind, found[k]);
        if (search != Search::found)
            return search;
    }
    return Search::found;
}

} // namespace

void add_torsion_type(const Text& type, const Text& n1, const Text& n2, const Text& n3, const Text& n4)
{
    torsion_types()[type] = Names{n1, n2, n3, n4};
}

void torsion_type(const Text& type, Text& n1, Text& n2, Text& n3, Text& n4)
{
    const Names& names = torsion_types()[type];
    n1 = names[0];
    n2 = names[1];
    n3 = names[2];
    n4 = names[3];
}

Residue& residue_by_local_id(Model& model, const Text& id)
{
    for (int i = 0; i < model.residue_count(); ++i)
        if (model.residue(i).local_id() == id)
            return model.residue(i);
    user().error("Model does not have residue with local_ID '" + id + "'.");
    return Residue::none();
}

void set_named_torsion(Atom_group& group, const Text& type, double value)
{
    Names names;
    torsion_type(type, names[0], names[1], names[2], names[3]);
    std::array<Atom*, 4> found{};
    // Each pass looks up all four atoms by one key, so fine types and names are never mixed within
    // a torsion.
    for (const auto& [key, kind] : {std::pair<Key, const char*>{fine_type_key, "Fine type"}, {name_key, "name"}}) {
        const Search search = find_four(group, names, key, kind, found);
        if (search == Search::ambiguous)
            return;
        if (search == Search::found) {
            set_torsion(*found[0], *found[1], *found[2], *found[3], value);
            return;
        }
    }
    // By the atoms' comments: the first atom of each name, without checks.
    found = {};
    // One atom may fill several places if the type repeats a name; a place once filled is kept, so
    // the first atom in group order wins.
    for (int i = 0; i < group.atom_count(); ++i) {
        Atom& atom = group.atom(i);
        if (atom.has_comment())
            for (int k = 0; k < 4; ++k)
                if (found[k] == nullptr && atom.comment() == names[k])
                    found[k] = &atom;
    }
    // Only the first name without an atom is reported, and nothing has been turned by then.
    for (int k = 0; k < 4; ++k)
        if (found[k] == nullptr) {
            user().error("Atom '" + names[k] + "' was not found.");
            return;
        }
    set_torsion(*found[0], *found[1], *found[2], *found[3], value);
}

void set_torsion(Atom& a1, Atom& a2, Atom& a3, Atom& a4, double value)
{
    // The turn is relative: with a dihedral of 90° and a target of 60° the side turns by -30°. The
    // difference is not reduced to one turn, as whole turns lead to the same positions.
    const double change = value - Dihedral_angle(a1.position(), a2.position(), a3.position(), a4.position()).value();
    Vector_3D_impl axis;
    a3.position().difference(a2.position(), axis);
    Branch side(a3, a2);
    if (a2.bound_count() > 1 && side.is_cyclic) {
        user().error("Can not rotate around the cyclic bond '" + a2.comment() + "'-'" + a3.comment() + "'.");
        return;
    }
    // A copy of a2's position, fixed before any atom is turned.
    const Point_3D_impl centre(a2.position());
    for (int i = 0; i < side.atom_count(); ++i)
        side.atom(i).rotate(axis, centre, change, false);
}

void rotate_joint(Molecule& chain, int index, double value)
{
    // The first residue has no predecessor and so no joint to turn; the entry is passed over
    // silently.
    if (index == 0)
        return;
    // The four atoms span two residues: for index 2, the first comes from the last joint of
    // residue 1 and the other three from the first joint of residue 2.
    Joint& previous = chain.residue(index - 1).last_joint();
    Joint& current = chain.residue(index).first_joint();
    set_torsion(*previous.atom_3, *current.atom_1, *current.atom_2, *current.atom_3, value);
}

void Torsion_list::clear()
{
    // The three vectors share one index and must be emptied and filled together.
    names_.clear();
    values_.clear();
    keys_.clear();
    key_set_.clear();
    cursor_ = 0;
}

void Torsion_list::add(const Text& name, double value, const Text& key)
{
    names_.push_back(name);
    values_.push_back(value);
    keys_.push_back(key.size() == 0 ? Text("-") : key);
    key_set_.insert(key);
}

void Torsion_list::start(int n)
{
    // Keys count conformations from 1, so start(0) selects the entries with key "1".
    current_key_ = Text(n + 1);
    seek(0);
}

void Torsion_list::next()
{
    if (is_valid())
        seek(cursor_ + 1);
}

void Torsion_list::current(Text& name, double& value) const
{
    CX_REQUIRE(is_valid(), "The torsion list's cursor stands on no entry.");
    name = names_[cursor_];
    value = values_[cursor_];
}

void Torsion_list::seek(int i)
{
    // With keys 1, 2, 1 and "-", start(0) stops at entry 0, next at entry 2, and the following
    // next at 4, the size, which ends the walk.
    cursor_ = i;
    while (cursor_ < size() && keys_[cursor_] != current_key_)
        ++cursor_;
}

void Torsion_list::apply(Model& model)
{
    for (int i = 0; i < size(); ++i) {
        // For an unknown residue the group is the placeholder without atoms, so the user gets a
        // second message about an atom not found and the loop goes on.
        Atom_group& group = keys_[i] == "-" ? static_cast<Atom_group&>(model)
                                            : static_cast<Atom_group&>(residue_by_local_id(model, keys_[i]));
        set_named_torsion(group, names_[i], values_[i]);
    }
}

void Torsion_list::apply_to_residue(Molecule& chain, int index, int n)
{
    Residue& residue = chain.residue(index);
    Text name;
    double value = 0;
    // Uses the list's own cursor, so a walk the caller has under way is lost.
    for (start(n); is_valid(); next()) {
        current(name, value);
        if (name == "Joint")
            rotate_joint(chain, index, value);
        else
            set_named_torsion(residue, name, value);
    }
}

} // namespace CX
