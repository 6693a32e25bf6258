// What the force field covers of a model: the atoms without a force-field type, and the atoms
// and bonds for which the generic ("ad hoc") parameters stand in. Runs, minimisations and
// energies say so before they start, so that no energy stands on parameters nobody chose.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

class Model;

class Force_field_coverage
{
public:
    // Reads the model's atoms and bonds against its force field.
    explicit Force_field_coverage(Model& model);

    int atoms() const { return atoms_; }
    int untyped() const { return untyped_; }
    // Typed atoms whose type has no van der Waals parameters.
    int ad_hoc_atoms() const { return ad_hoc_atoms_; }
    // Atom pairs in which such an atom takes part.
    long long ad_hoc_pairs() const;
    // Bonds between types without stretching parameters.
    int ad_hoc_bonds() const { return ad_hoc_bonds_; }

    // "12 of 327 atoms have no force-field type (first: N THR 1, CA THR 1, ...)", or empty.
    Text untyped_text() const;
    // "The generic parameters stand in for 3 atoms (1950 atom pairs) and 2 bonds.", or empty.
    Text ad_hoc_text() const;

private:
    int atoms_ = 0;
    int untyped_ = 0;
    std::vector<Text> first_untyped_;
    int ad_hoc_atoms_ = 0;
    int ad_hoc_bonds_ = 0;
};

// Warns the user once, before the operation ("The minimisation", "The run") starts (or as an
// energy is computed, with the verb "is computed"), of untyped atoms and generic parameters;
// silent when the force field covers the model.
void report_force_field_coverage(Model& model, const Text& operation, const Text& verb = "starts");

} // namespace CX
