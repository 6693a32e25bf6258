/*
 * Writes running numbers into molecules and residues, and can put the former ones back.
 * Numbering_kept copies the values when it is built and restores them in its destructor, so the
 * numbering has to happen within its scope. It holds references, so the three groups must outlive
 * it.
 */
#include "model/numerators.h"

#include "model/atom.h"
#include "model/molecule.h"
#include "model/residue.h"

namespace CX
{

Molecular_numerator::Molecular_numerator(Molecular_group& group)
{
    for (int i = 0; i < group.molecule_count(); ++i) {
        group.molecule(i).set_name(Text(i));
        group.molecule(i).set_number(i);
    }
}

Residue_numerator::Residue_numerator(Residue_group& group)
{
    // Residues count from 1, while molecules count from 0.
    for (int i = 0; i < group.residue_count(); ++i)
        group.residue(i).set_local_id(Text(i + 1));
}

Numbering_kept::Numbering_kept(Atom_group& atoms, Residue_group& residues, Molecular_group& molecules)
    : atoms_(atoms), residues_(residues), molecules_(molecules)
{
    for (int i = 0; i < atoms.atom_count(); ++i)
        comments_.push_back(atoms.atom(i).comment());
    for (int i = 0; i < residues.residue_count(); ++i)
        local_ids_.push_back(residues.residue(i).local_id());
    for (int i = 0; i < molecules.molecule_count(); ++i) {
        names_.push_back(molecules.molecule(i).name());
        numbers_.push_back(molecules.molecule(i).number());
    }
}

Numbering_kept::~Numbering_kept()
{
    // Values go back by index, not by identity, so the order must not change in between. With 3
    // saved and 5 present, the last two keep what they have; with fewer present, the surplus is
    // ignored.
    for (int i = 0; i < atoms_.atom_count() && i < int(comments_.size()); ++i)
        atoms_.atom(i).set_comment(comments_[std::size_t(i)]);
    for (int i = 0; i < residues_.residue_count() && i < int(local_ids_.size()); ++i)
        residues_.residue(i).set_local_id(local_ids_[std::size_t(i)]);
    for (int i = 0; i < molecules_.molecule_count() && i < int(names_.size()); ++i) {
        molecules_.molecule(i).set_name(names_[std::size_t(i)]);
        molecules_.molecule(i).set_number(numbers_[std::size_t(i)]);
    }
}

} // namespace CX
