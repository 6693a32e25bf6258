/*
 * Counts which atoms and bonds of a model lack parameters of their own, and turns the counts into
 * one user warning. The constructor does all the counting in one pass over the atoms and one over
 * the bonds; the text methods only format the stored counts and return an empty text when there is
 * nothing to say. report_force_field_coverage builds a coverage, joins its two texts and warns
 * only if something is left.
 */
#include "forcefield/force_field_coverage.h"

#include "core/user.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/format_attributes.h"
#include "model/model.h"
#include "model/model_kit.h"

namespace CX
{

namespace
{

// How many untyped atoms the text names.
constexpr std::size_t named_atoms = 5;

// "CA of THR A 1" from the PDB record, else "C (atom 12)".
Text atom_name(Atom& atom, int index)
{
    if (atom.kit().has_pdb_attributes()) {
        const Pdb_attributes& pdb = atom.kit().pdb();
        return pdb.name() + " of " + residue_place(pdb);
    }
    return Text(atom.element().symbol()) + " (atom " + Text(index + 1) + ")";
}

} // namespace

Force_field_coverage::Force_field_coverage(Model& model) : atoms_(model.atom_count())
{
    Force_field& ff = model.kit().force_field();
    // The wildcard's R serves as the marker: a typed atom whose type holds exactly this R is
    // counted as ad hoc.
    const double generic_R = ff.type_Van_der_Waals[Micro_object_type::wildcard].R;
    for (int i = 0; i < atoms_; ++i) {
        Atom& atom = model.atom(i);
        const int type = atom.kit().mm_type_index();
        if (type == 0) {
            if (++untyped_ <= int(named_atoms))
                first_untyped_.push_back(atom_name(atom, i));
        } else if (ff.type_Van_der_Waals[type].R == generic_R) {
            ++ad_hoc_atoms_;
        }
    }
    for (int i = 0; i < model.bond_count(); ++i) {
        Bond& bond = model.bond(i);
        const int a = bond.atom(0).kit().mm_type_index(), b = bond.atom(1).kit().mm_type_index();
        // A bond to an untyped atom is left out here, since that atom is already counted as
        // untyped.
        ad_hoc_bonds_ += a != 0 && b != 0 && ff.bond_table[a][b].K == 0;
    }
}

long long Force_field_coverage::ad_hoc_pairs() const
{
    const long long a = ad_hoc_atoms_, others = atoms_ - ad_hoc_atoms_;
    // Pairs with one ad hoc atom plus pairs of two, each counted once: 2 such atoms among 5 give 2
    // * 3 + 1 = 7.
    return a * others + a * (a - 1) / 2;
}

Text Force_field_coverage::untyped_text() const
{
    if (untyped_ == 0)
        return "";
    Text text = Text(untyped_) + " of " + Text(atoms_) + " atoms have no force-field type (first: ";
    for (std::size_t i = 0; i < first_untyped_.size(); ++i)
        text += (i > 0 ? ", " : "") + first_untyped_[i];
    // Five untyped atoms are all named and the list closes; a sixth brings the dots.
    return text + (untyped_ > int(named_atoms) ? ", ...)" : ")");
}

Text Force_field_coverage::ad_hoc_text() const
{
    if (ad_hoc_atoms_ == 0 && ad_hoc_bonds_ == 0)
        return "";
    return "The generic parameters stand in for " + Text(ad_hoc_atoms_) + " atoms (" + Text(long(ad_hoc_pairs())) +
           " atom pairs) and " + Text(ad_hoc_bonds_) + " bonds.";
}

void report_force_field_coverage(Model& model, const Text& operation, const Text& verb)
{
    if (!model.kit().has_parts())
        return;
    const Force_field_coverage coverage(model);
    Text text = coverage.untyped_text();
    if (text.size() > 0)
        text = operation + " " + verb + " with untyped atoms: " + text + ".";
    const Text ad_hoc = coverage.ad_hoc_text();
    if (ad_hoc.size() > 0)
        text += (text.size() > 0 ? "\n" : "") + operation + ": " + ad_hoc;
    if (text.size() > 0)
        user().warning(text);
}

} // namespace CX
