// The atom of the molecular model: element, position (Å), partial charge (e), identity, its
// bonded neighbours and the embedded per-atom record (Atom_kit).
#pragma once

#include "core/array.h"
#include "core/dbc.h"
#include "core/slot_pool.h"
#include "model/atom.h"
#include "model/atom_kit.h"

namespace CX
{

class Atom_impl : public Atom, public DbC
{
public:
    // The prototype atom: element "Unknown".
    Atom_impl();
    // Takes a new identity from the registered ID prototype.
    explicit Atom_impl(const Element& element);
    Atom_impl(const Atom_impl&) = delete;
    Atom_impl& operator=(const Atom_impl&) = delete;
    // Made by the hundred thousand: from a pool of slots rather than one by one from the heap.
    static void* operator new(std::size_t size) { return pooled_new<Atom_impl>(size); }
    static void operator delete(void* object, std::size_t size) noexcept { pooled_delete<Atom_impl>(object, size); }

    // The bound atoms and the bonds stay parallel.
    bool invariant() const override;

    const Atom_kit& kit() const override { return kit_; }
    Atom_kit& kit() override { return kit_; }
    const ID& id() const override { return id_(); }
    bool has_comment() const override { return comment_.size() > 0; }
    const Text& comment() const override { return comment_; }
    void set_comment(const Text& comment) override;
    bool is_backbone() const override;
    double charge(const Atom_settings& settings) const override;
    double own_charge() const override { return charge_; }
    void set_charge(double charge) override;
    Element element() const override { return element_; }
    void set_element(Element element) override;
    Atom_impl* clone(const Element& element) const override;
    Atom_impl* clone() const override { return clone(element_); }
    double x() const override { return position_.x(); }
    double y() const override { return position_.y(); }
    double z() const override { return position_.z(); }
    void set_x(double x) override;
    void set_y(double y) override;
    void set_z(double z) override;
    const Atom& bound(int i) const override { return bound_.at(i); }
    Atom& bound(int i) override { return bound_.at(i); }
    const Bond& bond(int i) const override { return bonds_.at(i); }
    Bond& bond(int i) override { return bonds_.at(i); }
    int bound_count() const override { return bound_.size(); }
    bool bound_with(const Atom& atom, int* index) const override;
    bool not_bound_with(const Atom& atom) const override { return !bound_with(atom, nullptr); }

    double mass(const Atom_settings& settings) const override;
    double own_mass() const override;
    const Point_3D& position() const override { return position_; }
    void set_position(const Point_3D& p, bool silent) override;
    void set_position_raw(double x, double y, double z) override;
    void shift(const Vector_3D& v, bool silent) override;
    void rotate(const Vector_3D& axis, const Point_3D& centre, double angle, bool silent) override;
    void moved() override;

    void add_bond(Bond& bond) override { bonds_.add(&bond); }
    void add_bound_atom(Atom& atom) override { bound_.add(&atom); }
    void remove_bond(Bond& bond) override;
    void remove_bound_atom(Atom& atom) override;
    void clear() override;

    // Turns the position vector by angle (radians) about a unit axis through the origin; an axis
    // that is not of unit length leaves the position unchanged.
    void rotate_position(const Vector_3D& axis, double angle);

private:
    // Moves the drawings of the atom and of its bonds.
    void renew_view();
    // Renews the view and runs the move commands unless silent.
    void notify_move(bool silent);

    Atom_kit kit_;
    double charge_ = 0;
    Own<ID> id_;
    Text comment_;
    Point_3D_impl position_;
    Element element_;
    Array_of_ref<Atom> bound_;
    Array_of_ref<Bond> bonds_;
};

} // namespace CX
