// The torsion settings of one native file: named torsions with their angles (radians) and the
// local IDs of the residues they belong to ("-": the whole model), walked conformation by
// conformation, a conformation being the entries of one residue ID.
#pragma once

#include "core/dbc.h"
#include "core/text.h"

#include <set>
#include <vector>

namespace CX
{

class Torsion_list : public DbC
{
public:
    void clear();
    // An empty residue ID is stored as "-".
    void add(const Text& name, double angle, const Text& residue_id);
    int size() const { return int(names_.size()); }
    const Text& name(int i) const { return names_.at(i); }
    double angle(int i) const { return angles_.at(i); }
    const Text& residue_id(int i) const { return residue_ids_.at(i); }

    // The number of distinct residue IDs.
    int conformation_count() const { return int(conformations_.size()); }
    // Conformation k (from 0) is the entries of residue ID k + 1; the cursor goes to its first.
    void start(int k);
    void next();
    bool is_valid() const { return cursor_ < size(); }
    void current(Text& name, double& angle) const;

private:
    // From position i on, the first entry of the current residue, or the end.
    void seek(int i);

    std::vector<Text> names_;
    std::vector<double> angles_;
    std::vector<Text> residue_ids_;
    std::set<Text> conformations_;
    Text current_residue_;
    int cursor_ = 0;
};

} // namespace CX
