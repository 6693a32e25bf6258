/*
 * Holds the objects that surround a model and makes many of them late: the box, the builders and
 * the atom group appear in their accessors, the force field and simulators in make_parts. The
 * rigid body and the parts are checked on access instead, since a kit may lack them. Whether the
 * model changed is worked out on demand by comparing content digests, so no setter has to flag a
 * change.
 */
#include "model/model_kit.h"

#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/add_builder.h"
#include "model/atom_kit.h"
#include "model/cleaner.h"
#include "model/content_digest.h"
#include "model/crystal_builder.h"
#include "model/model.h"
#include "model/sequence_editor.h"

namespace CX
{

Model_kit::Model_kit(Model* model)
    : file_name_("New.cxm"), model_(model), views_(*model), selection_(*model), boundary_conditions_(*this),
      rigid_body_(new Rigid_body_impl)
{
}

Model_kit::Model_kit(Prototype, Model* model)
    : model_(model), views_(*model), selection_(*model), boundary_conditions_(*this)
{
}

// Defined here because the header only forward-declares the builders, and deleting them through
// their Own members needs the complete types.
Model_kit::~Model_kit() = default;

void Model_kit::make_parts()
{
    Kit_parts_factory* factory = kit_parts_factory();
    if (factory == nullptr)
        return;
    // parts_ is set only after new_parts returns, so a factory that calls kit.parts() while
    // building meets the Flaw. Without a factory current_simulator stays null.
    parts_ = Own<Kit_parts>(factory->new_parts(*this));
    current_simulator = &parts_().md_simulator();
}

Kit_parts& Model_kit::parts()
{
    CX_REQUIRE(parts_.is_valid(), "The model has no force field, interactions, simulators or file front.");
    return parts_();
}

bool Model_kit::changed_since_saved() const
{
    // With no digest yet only atoms count: an empty model that was given just an alias still reads
    // as unchanged.
    return saved_digest_ ? content_digest(*model_) != *saved_digest_ : model_->atom_count() > 0;
}

void Model_kit::mark_saved() { saved_digest_ = content_digest(*model_); }

Box_impl& Model_kit::box()
{
    if (!box_.is_valid())
        box_ = Own<Box_impl>(new Box_impl);
    return box_();
}

Crystal_builder& Model_kit::crystal_builder()
{
    if (!crystal_builder_.is_valid())
        crystal_builder_ = Own<Crystal_builder>(prototype<Crystal_builder>().new_for(*model_));
    return crystal_builder_();
}

Sequence_editor& Model_kit::sequence_editor()
{
    if (!sequence_editor_.is_valid())
        sequence_editor_ = Own<Sequence_editor>(new Sequence_editor(*model_));
    return sequence_editor_();
}

Add_builder& Model_kit::add_builder()
{
    if (!add_builder_.is_valid())
        add_builder_ = Own<Add_builder>(prototype<Add_builder>().new_for(*model_));
    return add_builder_();
}

Rigid_body& Model_kit::rigid_body()
{
    CX_REQUIRE(rigid_body_.is_valid(), "The model has no rigid body.");
    return rigid_body_();
}

Arbitrary_atom_group& Model_kit::arbitrary_atom_group()
{
    if (!arbitrary_atom_group_.is_valid())
        arbitrary_atom_group_ = Own<Arbitrary_atom_group>(new Arbitrary_atom_group);
    return arbitrary_atom_group_();
}

void Model_kit::strip(bool quiet)
{
    // The loops only collect, so indices stay valid while they run; the erasing is left to the
    // cleaner as it goes out of scope. An atom without an mm type is skipped before its type is
    // read.
    Cleaner cleaner(*model_);
    for (int i = 0; i < model_->atom_count(); ++i) {
        Atom& atom = model_->atom(i);
        if (atom.kit().has_mm_type() && atom.kit().mm_type() == Text("0"))
            cleaner.atoms.add(&atom);
    }
    for (int i = 0; i < model_->bond_count(); ++i) {
        Bond& bond = model_->bond(i);
        if (bond.order() == Order(11))
            cleaner.bonds.add(&bond);
    }
    if (cleaner.is_empty() && !quiet)
        user().info("There is nothing to strip.");
}

void strip_and_tell(Model& model)
{
    const int atoms = model.atom_count();
    const int bonds = model.bond_count();
    model.kit().strip(true);
    // The numbers are differences in the model's counts, so a bond that goes along with its erased
    // atom is included: from 4 atoms and 1 bond to 3 and 0 gives 1 and 1.
    const int atoms_gone = atoms - model.atom_count();
    const int bonds_gone = bonds - model.bond_count();
    if (atoms_gone > 0 || bonds_gone > 0)
        user().info("Stripped " + Text(atoms_gone) + " dummy atoms and " + Text(bonds_gone) + " dummy bonds.");
}

} // namespace CX
