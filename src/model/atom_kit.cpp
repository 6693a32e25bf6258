/*
 * Carries out the atom record's state changes and hands out its side records. Picking and
 * selecting store a flag and then pass through renew_colors, so the bonds' drawings follow their
 * atoms. A force-field type lives as a table index with its text beside it. Observer lists,
 * dynamics state and the HyperChem record are allocated by the first mutable access, while a PDB
 * record has to be set before it is read.
 */
#include "model/atom_kit.h"

#include "model/atom_impl.h"
#include "model/atom_types.h"
#include "model/bond.h"

namespace CX
{

// atom_ is declared before visual_atoms_, so it is already set when the composite receives this
// unfinished kit.
Atom_kit::Atom_kit(Atom_impl& atom) : atom_(&atom), visual_atoms_(*this) {}

void Atom_kit::renew_colors()
{
    visual_atoms_.renew_color();
    for (int i = 0; i < atom_->bound_count(); ++i)
        atom_->bond(i).kit().visual_bonds().renew_view();
}

void Atom_kit::pick(bool on)
{
    picked_ = on;
    renew_colors();
}

void Atom_kit::select(bool on)
{
    selected_ = on;
    renew_colors();
}

void Atom_kit::set_frozen(bool on)
{
    frozen_ = on;
    visual_atoms_.renew_color();
}

// An unknown name such as "NQ" has index 0 and still counts as a type; blank text does not.
bool Atom_kit::has_mm_type() const { return mm_type_index_ != 0 || !mm_type_text_.is_blank(); }

Text Atom_kit::mm_type() const
{
    if (mm_type_index_ != 0)
        return mm_type_names().name(mm_type_index_);
    return mm_type_text_;
}

void Atom_kit::set_mm_type(const char* name)
{
    // The text is stored even for a name the table knows, but mm_type reads it only while the
    // index is 0.
    mm_type_index_ = mm_type_names().index(name);
    mm_type_text_ = name ? name : "";
}

void Atom_kit::clear_mm_type()
{
    mm_type_index_ = 0;
    mm_type_text_.clear();
}

const char* Atom_kit::fine_type() const { return fine_type_names().name(fine_type_index_); }

void Atom_kit::set_fine_type(const char* name) { fine_type_index_ = fine_type_names().index(name); }

Vector_3D_impl& Atom_kit::force_part(int k)
{
    CX_REQUIRE(stretch_slot <= k && k <= pair_slot, "Force parts are numbered 1 to 5.");
    // Slots count from 1 and the array from 0: part 2 is force_parts[1].
    return dynamics().force_parts[k - 1];
}

std::array<Vector_3D_impl, 3>& Atom_kit::thermostat_chain(int array)
{
    CX_REQUIRE(array == 0 || array == 1, "The thermostat chain has arrays 0 and 1.");
    return dynamics().thermostat_chain[array];
}

Atom_kit::Observers& Atom_kit::observers()
{
    if (!observers_)
        observers_ = std::make_unique<Observers>();
    return *observers_;
}

Atom_kit::Dynamics_state& Atom_kit::dynamics()
{
    if (!dynamics_)
        dynamics_ = std::make_unique<Dynamics_state>();
    return *dynamics_;
}

const Pdb_attributes& Atom_kit::pdb() const
{
    CX_REQUIRE(pdb_ != nullptr, "The atom has no PDB attributes.");
    return *pdb_;
}

Pdb_attributes& Atom_kit::pdb()
{
    CX_REQUIRE(pdb_ != nullptr, "The atom has no PDB attributes.");
    return *pdb_;
}

Hyperchem_attributes& Atom_kit::hyperchem()
{
    if (!hyperchem_)
        hyperchem_ = std::make_unique<Hyperchem_attributes>(atom_);
    return *hyperchem_;
}

const Hyperchem_attributes& Atom_kit::hyperchem() const
{
    // A const kit cannot create the record, so ask has_hyperchem_attributes first.
    CX_REQUIRE(hyperchem_ != nullptr, "The atom has no HyperChem attributes.");
    return *hyperchem_;
}

Atom_numerator::Atom_numerator(Atom_group& group) : group_(&group)
{
    for (int i = 0; i < group.atom_count(); ++i)
        group.atom(i).kit().set_number(i);
}

} // namespace CX
