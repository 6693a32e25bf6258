// Named torsions: a process-wide registry of torsion types (a type name standing for four atom
// names, looked up as fine types, as fine types' "Name" names or as atom comments), and the
// torsion list of a native file: entries (type or "Joint", angle in radians, key), the key
// being a residue's local ID ("-": the whole model) or a conformation number, applied to a
// model or to one residue of a chain.
#pragma once

#include "core/dbc.h"
#include "core/text.h"

#include <set>
#include <vector>

namespace CX
{

class Atom;
class Atom_group;
class Model;
class Molecule;
class Residue;

// The entry of type becomes the four names, replacing an earlier one.
void add_torsion_type(const Text& type, const Text& n1, const Text& n2, const Text& n3, const Text& n4);
// Copies the four names out; a type not defined yet is entered with four empty names.
void torsion_type(const Text& type, Text& n1, Text& n2, Text& n3, Text& n4);

// The first residue of the model whose local ID is id; otherwise the user is told and the
// placeholder residue, which has no atoms, is returned.
Residue& residue_by_local_id(Model& model, const Text& id);
// Finds the four atoms of the type in the group (by fine type, then by the fine types' "Name"
// names, then by atom comments) and sets their dihedral; problems go to the user.
void set_named_torsion(Atom_group& group, const Text& type, double value);
// Sets the dihedral a1-a2-a3-a4 to value (radians) by turning a3's side of the bond a2-a3;
// a bond in a ring is refused with a message to the user.
void set_torsion(Atom& a1, Atom& a2, Atom& a3, Atom& a4, double value);
// Sets the torsion across the joint between residue index − 1 and residue index of the chain.
void rotate_joint(Molecule& chain, int index, double value);

class Torsion_list : public DbC
{
public:
    void clear();
    // An empty key is stored as "-".
    void add(const Text& name, double value, const Text& key);
    int size() const { return int(names_.size()); }
    const Text& name(int i) const { return names_.at(i); }
    // Radians.
    double angle(int i) const { return values_.at(i); }
    // A residue's local ID, a conformation number or "-".
    const Text& residue_id(int i) const { return keys_.at(i); }

    // The number of distinct keys.
    int conformation_count() const { return int(key_set_.size()); }
    // Conformation n (from 0) is the entries of key n + 1; the cursor goes to its first.
    void start(int n);
    void next();
    bool is_valid() const { return cursor_ < size(); }
    void current(Text& name, double& value) const;

    // Every entry, in order, to the residue its key names or, for "-", to the whole model.
    void apply(Model& model);
    // Conformation n to residue index of the chain; "Joint" entries turn the joint before it.
    void apply_to_residue(Molecule& chain, int index, int n);

private:
    // From entry i on, the first entry of the current key, or the end.
    void seek(int i);

    std::vector<Text> names_;
    std::vector<double> values_;
    std::vector<Text> keys_;
    std::set<Text> key_set_;
    Text current_key_;
    int cursor_ = 0;
};

} // namespace CX
