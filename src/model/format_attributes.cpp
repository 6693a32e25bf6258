#include "model/format_attributes.h"

#include "model/atom_impl.h"
#include "model/bond.h"

namespace CX
{

Hyperchem_attributes::Hyperchem_attributes(const Hyperchem_attributes& other, Atom_impl* owner)
    : owner_(owner), number_(other.number_), name_(other.name_), type_(other.type_), flags_(other.flags_)
{
}

bool Hyperchem_attributes::invariant() const { return name_.size() > 0 && type_.size() > 0 && flags_.size() > 0; }

Order Hyperchem_attributes::bond_order(int i) const { return owner_->bond(i).order(); }

} // namespace CX
