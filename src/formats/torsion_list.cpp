/*
 * Keeps the torsions in three parallel vectors and walks those of one residue with a cursor. start
 * chooses the residue, and next and current serve while is_valid holds. Only add and clear change
 * the vectors, so they stay equally long.
 */
#include "formats/torsion_list.h"

namespace CX
{

void Torsion_list::clear()
{
    names_.clear();
    angles_.clear();
    residue_ids_.clear();
    conformations_.clear();
    cursor_ = 0;
}

void Torsion_list::add(const Text& name, double angle, const Text& residue_id)
{
    const Text id = residue_id.size() == 0 ? Text("-") : residue_id;
    names_.push_back(name);
    angles_.push_back(angle);
    residue_ids_.push_back(id);
    conformations_.insert(id);
}

void Torsion_list::start(int k)
{
    // IDs are compared as text: start(0) looks for "1", and entries stored under "-" match no
    // number.
    current_residue_ = Text(k + 1);
    seek(0);
}

void Torsion_list::next()
{
    if (is_valid())
        seek(cursor_ + 1);
}

void Torsion_list::current(Text& name, double& angle) const
{
    CX_REQUIRE(is_valid(), "The torsion list's cursor stands on no entry.");
    name = names_[cursor_];
    angle = angles_[cursor_];
}

void Torsion_list::seek(int i)
{
    cursor_ = i;
    while (cursor_ < size() && residue_ids_[cursor_] != current_residue_)
        ++cursor_;
}

} // namespace CX
