/*
 * Keeps an atom's own state and passes its changes on. Setters store the new value first, then
 * renew the drawings where these depend on it, and last run the kit's commands if the kit has
 * observers, so that commands read the finished state. Moves that can be silent end in
 * notify_move, which leads to moved; mass, charge and the backbone test combine the atom's fields
 * with its kit.
 */
#include "model/atom_impl.h"

#include "core/command.h"
#include "core/id.h"
#include "core/prototype_repository.h"
#include "core/tolerances.h"
#include "model/atom_settings.h"
#include "model/atom_types.h"
#include "model/bond.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace CX
{

void Atom::forget_everywhere() { links_.forget_everywhere(this); }

Atom& Atom::none()
{
    // Built on the first call, so the ID prototype that the constructor clones must be registered
    // by then.
    static Atom_impl placeholder;
    return placeholder;
}

Atom_impl::Atom_impl() : Atom_impl(Element()) {}

Atom_impl::Atom_impl(const Element& element) : kit_(*this), id_(prototype<ID>().clone()), element_(element) {}

bool Atom_impl::invariant() const { return bound_.size() == bonds_.size(); }

void Atom_impl::set_comment(const Text& comment) { comment_ = comment == "-" ? Text() : comment; }

namespace
{

bool is_one_of(const char* name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (Text(name) == candidate)
            return true;
    return false;
}

bool is_backbone_name(const Text& name) { return is_one_of(name.c_str(), {"CA", "C", "N"}); }

// The answer of the fine type's names, or -1 when they leave the question open.
int backbone_by_fine_type(const Atom_kit& kit)
{
    if (!kit.has_fine_type())
        return -1;
    const char* readable = fine_type_names().name_in(kit.fine_type_index(), "Name");
    if (readable == nullptr)
        return -1;
    // Terminal cap groups.
    if (is_one_of(kit.fine_type(), {"CH3_Ac", "CO__Ac", "O___Ac", "NH__NHMe", "HN__NHMe", "CH3_NHMe"}))
        return 0;
    if (is_one_of(readable, {"C_alpha", "C_amide", "N_amide", "P"}))
        return 1;
    // A primed name counts unless it contains "H_": "C5'" gives 1, while "H_5'" stays open and
    // gives -1.
    const std::string_view name(readable);
    if (name.find('\'') != name.npos && name.find("H_") == name.npos)
        return 1;
    return -1;
}

} // namespace

bool Atom_impl::is_backbone() const
{
    // A fine type that answers, yes or no, is final. Otherwise a match in either format record is
    // enough, so a PDB name that fails still leaves the HyperChem name to be tried.
    const int by_fine_type = backbone_by_fine_type(kit_);
    if (by_fine_type >= 0)
        return by_fine_type == 1;
    if (kit_.has_pdb_attributes() && is_backbone_name(kit_.pdb().name()))
        return true;
    return kit_.has_hyperchem_attributes() && is_backbone_name(kit_.hyperchem().name());
}

double Atom_impl::charge(const Atom_settings& settings) const
{
    // With Q 0.5, Qint 0.2 and a factor of 0.75 this gives 0.5 − 0.25·0.2 = 0.45; a factor of 1
    // leaves Q as it is.
    return charge_ - (1 - settings.charge_reduction_factor) * kit_.Qint();
}

void Atom_impl::set_charge(double charge)
{
    charge_ = charge;
    if (kit_.has_observers())
        execute_all(kit_.charge_commands());
}

void Atom_impl::set_element(Element element)
{
    element_ = element;
    // The records' atom names belong to the former element. A mass override in the kit is kept,
    // and own_mass goes on preferring it to the new element's mass.
    kit_.set_pdb_attributes(nullptr);
    kit_.set_hyperchem_attributes(nullptr);
    kit_.visual_atoms().renew();
    kit_.visual_atoms().renew_color();
    if (kit_.has_observers())
        execute_all(kit_.element_commands());
}

Atom_impl* Atom_impl::clone(const Element& element) const
{
    // The unique_ptr frees a half-filled copy if a later step throws; the caller owns the released
    // atom. The copy has its own new ID, and neither bonds nor comment are carried over.
    auto copy = std::make_unique<Atom_impl>(element);
    copy->set_charge(charge_);
    copy->set_x(x());
    copy->set_y(y());
    copy->set_z(z());
    Atom_kit& kit = copy->kit();
    kit.set_number(kit_.number());
    kit.set_mm_type_index(kit_.mm_type_index());
    kit.set_flags(kit_.flags());
    kit.set_fine_type_index(kit_.fine_type_index());
    kit.set_mass(kit_.mass());
    kit.set_Qint(kit_.Qint());
    kit.set_frozen(kit_.is_frozen());
    if (kit_.has_pdb_attributes())
        kit.set_pdb_attributes(new Pdb_attributes(kit_.pdb()));
    if (kit_.has_hyperchem_attributes())
        kit.set_hyperchem_attributes(new Hyperchem_attributes(kit_.hyperchem(), copy.get()));
    kit_.visual_atoms().clone_parts_into(kit.visual_atoms());
    return copy.release();
}

// Each coordinate setter notifies by itself, so setting x, y and z in turn shows observers the
// positions in between; set_position notifies once.
void Atom_impl::set_x(double x)
{
    position_.set_x(x);
    moved();
}

void Atom_impl::set_y(double y)
{
    position_.set_y(y);
    moved();
}

void Atom_impl::set_z(double z)
{
    position_.set_z(z);
    moved();
}

bool Atom_impl::bound_with(const Atom& atom, int* index) const
{
    for (int i = 0; i < bound_.size(); ++i)
        if (&bound_.at(i) == &atom) {
            if (index != nullptr)
                *index = i;
            return true;
        }
    return false;
}

double Atom_impl::mass(const Atom_settings& settings) const
{
    const double own = own_mass();
    // With a minimum of 4, an own mass of 1 becomes 4 and one of 12 stays 12.
    return settings.minimum_mass_on && own < settings.minimum_mass ? settings.minimum_mass : own;
}

double Atom_impl::own_mass() const { return kit_.mass() != 0 ? kit_.mass() : element_.mass(); }

void Atom_impl::set_position(const Point_3D& p, bool silent)
{
    position_ = Point_3D_impl(p);
    notify_move(silent);
}

// Sends no notice at all; call moved afterwards if drawings or observers must follow.
void Atom_impl::set_position_raw(double x, double y, double z) { position_ = Point_3D_impl(x, y, z); }

void Atom_impl::shift(const Vector_3D& v, bool silent)
{
    position_ += v;
    notify_move(silent);
}

void Atom_impl::rotate(const Vector_3D& axis, const Point_3D& centre, double angle, bool silent)
{
    // rotate_position ignores an axis that is not of unit length, hence the normalised copy. The
    // centre is moved to the origin for the turn and back again before the single notice.
    Vector_3D_impl unit(axis);
    unit.normalize();
    const Vector_3D_impl to_centre(centre.x(), centre.y(), centre.z());
    position_ -= to_centre;
    rotate_position(unit, angle);
    position_ += to_centre;
    notify_move(silent);
}

void Atom_impl::rotate_position(const Vector_3D& axis, double angle)
{
    const double squared = axis.squared_length();
    // Written as a negated range test so that a squared length that is not a number is refused
    // too.
    if (!(1 - sqrt_tolerance_double < squared && squared < 1 + sqrt_tolerance_double))
        return;
    // Rodrigues: r' = (r·k)k + cos(angle)(r − (r·k)k) + sin(angle)(k × r).
    const Vector_3D_impl k(axis);
    const Vector_3D_impl r(position_.x(), position_.y(), position_.z());
    const double along = r.scalar_product(k);
    // Only the part of r across the axis turns. For k = (0, 0, 1), r = (1, 0, 2) and a quarter
    // turn, along is 2, across (1, 0, 0) and turned (0, 1, 0), giving (0, 1, 2).
    Vector_3D_impl across(r);
    across.add_scaled(-along, k);
    Vector_3D_impl turned;
    k.vector_product_to(r, turned);
    Vector_3D_impl result(k);
    result *= along;
    result.add_scaled(std::cos(angle), across);
    result.add_scaled(std::sin(angle), turned);
    position_.zero();
    position_ += result;
}

void Atom_impl::moved()
{
    renew_view();
    if (kit_.has_observers())
        execute_all(kit_.move_commands());
}

void Atom_impl::renew_view()
{
    kit_.visual_atoms().renew_position();
    // A bond's drawing depends on both its ends, so it must follow when either atom moves.
    for (int i = 0; i < bonds_.size(); ++i)
        bonds_.at(i).kit().visual_bonds().renew();
}

void Atom_impl::notify_move(bool silent)
{
    if (!silent)
        moved();
}

// Takes out the bond only; pair it with remove_bound_atom for the same neighbour, or the lists
// lose their parallel order and the invariant fails.
void Atom_impl::remove_bond(Bond& bond) { bonds_.remove(&bond); }

void Atom_impl::remove_bound_atom(Atom& atom) { bound_.remove(&atom); }

// Empties this atom's lists only: its former neighbours go on listing it until they are changed
// themselves.
void Atom_impl::clear()
{
    bound_.clear();
    bonds_.clear();
}

} // namespace CX
