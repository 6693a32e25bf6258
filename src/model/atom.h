// The atom interfaces: Atom with its two facets, Material_point (mass and position, in amu and
// ångström) and Atom_bond_manager (the parallel lists of bound atoms and bonds).
#pragma once

#include "core/id.h"
#include "core/own.h"
#include "core/text.h"
#include "model/element.h"
#include "model/living.h"
#include "model/point_3d.h"

namespace CX
{

class Atom;
class Atom_kit;
struct Atom_settings;
class Bond;

class Material_point
{
public:
    virtual ~Material_point() = default;
    // Own mass, raised to the settings' minimum mass while it is on.
    virtual double mass(const Atom_settings& settings) const = 0;
    // The kit's mass override when not 0, else the element's mass.
    virtual double own_mass() const = 0;
    virtual const Point_3D& position() const = 0;
    // Unless silent, the views renew and the move commands run.
    virtual void set_position(const Point_3D& p, bool silent) = 0;
    virtual void set_position_raw(double x, double y, double z) = 0;
    virtual void shift(const Vector_3D& v, bool silent) = 0;
    // Right-handed rotation by angle (radians) about the axis through the centre.
    virtual void rotate(const Vector_3D& axis, const Point_3D& centre, double angle, bool silent) = 0;
    // Renews the views and runs the move commands.
    virtual void moved() = 0;
};

// Bonds keep the two lists parallel: bond i joins this atom and bound atom i.
class Atom_bond_manager
{
public:
    virtual ~Atom_bond_manager() = default;
    virtual void add_bond(Bond& bond) = 0;
    virtual void add_bound_atom(Atom& atom) = 0;
    // Flaw "No such reference." when absent.
    virtual void remove_bond(Bond& bond) = 0;
    virtual void remove_bound_atom(Atom& atom) = 0;
    virtual void clear() = 0;
};

class Atom : public Living_frame, public Material_point, public Atom_bond_manager
{
public:
    virtual const Atom_kit& kit() const = 0;
    virtual Atom_kit& kit() = 0;
    virtual const ID& id() const = 0;
    virtual bool has_comment() const = 0;
    virtual const Text& comment() const = 0;
    // "-" stores an empty comment.
    virtual void set_comment(const Text& comment) = 0;
    virtual bool is_backbone() const = 0;
    // Partial charge in elementary charges: Q − (1 − charge_reduction_factor)·Qint by the
    // settings of the atom's model.
    virtual double charge(const Atom_settings& settings) const = 0;
    // Q, the charge the native file stores.
    virtual double own_charge() const = 0;
    virtual void set_charge(double charge) = 0;
    virtual Element element() const = 0;
    // Drops the format records, renews the drawings and runs the element commands.
    virtual void set_element(Element element) = 0;
    // A new atom of the element with this atom's charge, position and attributes.
    virtual Atom* clone(const Element& element) const = 0;
    virtual Atom* clone() const = 0;
    virtual double x() const = 0;
    virtual double y() const = 0;
    virtual double z() const = 0;
    virtual void set_x(double x) = 0;
    virtual void set_y(double y) = 0;
    virtual void set_z(double z) = 0;
    virtual const Atom& bound(int i) const = 0;
    virtual Atom& bound(int i) = 0;
    virtual const Bond& bond(int i) const = 0;
    virtual Bond& bond(int i) = 0;
    virtual int bound_count() const = 0;
    // Writes the neighbour's position in the list into index when it is bound and index is set.
    virtual bool bound_with(const Atom& atom, int* index) const = 0;
    virtual bool not_bound_with(const Atom& atom) const = 0;
    // Tells every aware holder and then the owner that this atom goes away.
    virtual void forget_everywhere();

    Owned<Atom>& links() { return links_; }

    // The shared placeholder atom (element "Unknown", no owner) of caches and pair lists.
    static Atom& none();

private:
    Owned<Atom> links_;
};

} // namespace CX
