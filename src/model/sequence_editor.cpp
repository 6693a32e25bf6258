/*
 * append_residue loads the file into the edited model itself, finds the loaded residues by their
 * index, and calls join once at a chain's end or twice for an insertion. Because join overwrites
 * the stub atoms through which caps and old bonds are reached, these are noted in Cleaners
 * beforehand. Afterwards the molecules are detected again, their residues collected and the chain
 * list rebuilt by renew, which also answers the model's structure events.
 */
#include "model/sequence_editor.h"

#include "core/user.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/cleaner.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

#include <algorithm>

namespace CX
{

namespace
{

// Measures from the stub atom in the neighbour (atom_1) to the residue's own terminal atom
// (atom_2).
double joint_bond_length(const Joint& joint) { return joint.atom_1->position().distance(joint.atom_2->position()); }

Bond& bond_between(Atom& a, Atom& b)
{
    // Receives the bond's place in a's own list, so it is valid for a.bond() only.
    int index = -1;
    CX_REQUIRE(a.bound_with(b, &index), "The joint's stub atom is not bonded to its terminal atom.");
    return a.bond(index);
}

// Joints of the same residue may use the replaced stub as their third atom; without this they
// would go on naming an atom that is no longer a neighbour.
void replace_third_atom(Residue& residue, const Atom* old_atom, Atom& new_atom)
{
    for (int i = 0; i < residue.joint_count(); ++i)
        if (residue.joint(i).atom_3 == old_atom)
            residue.joint(i).set_atom3(new_atom);
}

} // namespace

Sequence_editor::Sequence_editor(Model& model)
    : model_(&model),
      renew_command_(new Command_template_1<Sequence_editor, Model_event::Hint>(this, &Sequence_editor::renew))
{
    model.kit().events().add(renew_command_);
    // The model may already hold chains, for which no event will come.
    renew(Model_event::structure_changed);
}

Sequence_editor::~Sequence_editor()
{
    // Reaches through model_, so the model must outlive the editor.
    run_for_user([this] { model_->kit().events().add_or_remove(renew_command_, false); });
}

void Sequence_editor::renew(Model_event::Hint hint)
{
    if (hint != Model_event::structure_changed)
        return;
    chains_.clear();
    longest_chain_ = 0;
    for (int i = 0; i < model_->molecule_count(); ++i) {
        Molecule& molecule = model_->molecule(i);
        if (molecule.residue_count() > 0) {
            chains_.add(&molecule);
            longest_chain_ = std::max(longest_chain_, molecule.residue_count());
        }
    }
}

void Sequence_editor::add_file(const Text& file)
{
    model_->add_file(file, "auto detect");
    renew(Model_event::structure_changed);
}

int Sequence_editor::append_residue(int chain_index, int position, const Text& file)
{
    CX_REQUIRE(chain_count() > 0 && chain_index >= 0, "There is no chain to append to.");
    // With two chains, index 5 means chain 1; negative indices were refused above.
    Molecule& chain = chains_.at(std::min(chain_index, chain_count() - 1));
    CX_REQUIRE(position >= 0 && position < chain.residue_count(), "No residue at position " + Text(position) + ".");
    // In a chain cap, A, cap, position 2 is the end cap: it steps back to 1, so left is A and next
    // is the cap to be replaced. Position 0 is exempt, because inserting after the leading cap is
    // an ordinary insertion.
    const bool terminal = position != 0 && chain.residue(position).joint_count() == 1;
    if (terminal)
        --position;
    else if (position + 1 >= chain.residue_count()) {
        // No residue follows: nothing to insert before, so the file is not read.
        user().error("The residue " + Text(position) +
                     " ends its chain without a terminal residue; "
                     "nothing can be inserted after it.");
        return 0;
    }
    make_current();
    Residue& left = chain.residue(position);
    Residue& next = chain.residue(position + 1);
    const int before = model_->residue_count();
    model_->add_file(file, "auto detect");
    const int after = model_->residue_count();
    CX_REQUIRE(after >= before + 3, "The residue file " + file + " does not hold a cap, a residue and a cap.");
    // Loaded residues follow the existing ones: with 4 before, they are 4, 5 and 6, and the middle
    // one is 5.
    Residue& right = model_->residue(before + 1);
    if (left.joint_count() == 0) {
        user().error("No joints in left residue.");
        return 0;
    }
    if (right.joint_count() == 0) {
        user().error("No joints in right residue.");
        return 0;
    }
    Joint& jl = left.last_joint();
    Joint& jr = right.first_joint();
    Joint& jr2 = right.last_joint();
    // The longer of the two existing bonds is used: 1.3 and 1.5 give 1.5.
    const double d1 = std::max(joint_bond_length(jl), joint_bond_length(jr));
    if (terminal) {
        Cleaner caps(*model_);
        // The stubs lie in the caps to be dropped, the chain's old end cap and the file's first
        // one. The file's last cap stays as the new end.
        caps.residues.add(jl.atom_1->kit().residue());
        caps.residues.add(jr.atom_1->kit().residue());
        join(left, right, d1);
    } else {
        Joint& jn = next.first_joint();
        // Measured before the first join moves or relinks anything.
        const double d2 = std::max(joint_bond_length(jr2), joint_bond_length(jn));
        Cleaner caps(*model_);
        // For an insertion both caps of the file go, while the chain keeps its own.
        caps.residues.add(jr.atom_1->kit().residue());
        caps.residues.add(jr2.atom_1->kit().residue());
        Cleaner old_bonds(*model_);
        // In the chain this is the bond from left to next, which the new residue is to replace.
        old_bonds.bonds.add(&bond_between(*jl.atom_1, *jl.atom_2));
        old_bonds.bonds.add(&bond_between(*jr.atom_1, *jr.atom_2));
        join(left, right, d1);
        // Cuts the old bonds between the two joins, so next is no longer bonded to left when it is
        // lined up with the new residue.
        old_bonds.clean();
        join(right, next, d2);
    }
    model_->detect_molecules();
    // The new molecules need their residues before renew, which keeps only molecules that have
    // some.
    for (int i = 0; i < model_->molecule_count(); ++i)
        model_->molecule(i).collect_residues();
    renew(Model_event::structure_changed);
    release_current();
    // Two caps go in either case, so a file of three residues gives 1.
    return after - before - 2;
}

void Sequence_editor::join(Residue& left, Residue& right, double d)
{
    Joint& jl = left.last_joint();
    Joint& jr = right.first_joint();
    // Done while both joints still name their old stubs; these are replaced only after the bond is
    // made.
    jl.attach(jr, d);
    Default_builder().add_bond(*model_, *jl.atom_2, *jr.atom_2, Order(1));
    // Remembered because set_atom1 overwrites it, and the residue's other joints are searched for
    // the old atom.
    const Atom* a = jl.atom_1;
    jl.set_atom1(*jr.atom_2);
    replace_third_atom(left, a, *jr.atom_2);
    const Atom* b = jr.atom_1;
    jr.set_atom1(*jl.atom_2);
    replace_third_atom(right, b, *jl.atom_2);
}

} // namespace CX
