// A digest of what a model file keeps of a model (atoms, their types, charges and flags, bonds,
// residues, molecules, box and names), so that a model can tell whether it changed since it was
// loaded or saved however the change was made.
#pragma once

#include <cstdint>

namespace CX
{

class Model;

// Equal digests for models that a file would hold alike; a change of any position, charge,
// type, bond, residue, molecule, box edge or name gives another (but for a 2^-64 chance).
std::uint64_t content_digest(const Model& model);

} // namespace CX
