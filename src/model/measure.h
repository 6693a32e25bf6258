// Measures: function objects that compute one number afresh from live points or atoms on every
// call (distance in Å; valence and dihedral angles in radians), and the mass centre of an atom
// group (amu, Å, internal velocity units).
#pragma once

#include "core/array.h"
#include "core/dbc.h"
#include "model/atom_settings.h"
#include "model/point_3d.h"

namespace CX
{

class Atom;
class Atom_group;
class Bond;

class Measure
{
};
class Calculation
{
};

class Function : public Measure, public Calculation
{
public:
    virtual double value() = 0;

protected:
    ~Function() = default;
};

// The distance between two points, which the measure neither owns nor copies.
class Length : public Function
{
public:
    Length(const Point_3D& p1, const Point_3D& p2) : p1_(p1), p2_(p2) {}
    double value() override;
    virtual double squared_value();

private:
    const Point_3D& p1_;
    const Point_3D& p2_;
};

class Bond_length : public Length, public DbC
{
public:
    // The bond's atoms 0 and 1.
    explicit Bond_length(Bond& bond);
    Bond_length(Atom& a1, Atom& a2);
    const Atom& atom(int i) const { return atoms_.at(i); }

private:
    Array_of_ref<Atom> atoms_;
};

// The angle p1-vertex-p3, 0 to pi; 0 when the vertex coincides with a neighbour.
class Angle : public Function
{
public:
    Angle(const Point_3D& p1, const Point_3D& vertex, const Point_3D& p3) : p1_(p1), p2_(vertex), p3_(p3) {}
    double value() override;

private:
    const Point_3D& p1_;
    const Point_3D& p2_;
    const Point_3D& p3_;
};

class Valent_angle : public Angle, public DbC
{
public:
    Valent_angle(Atom& a1, Atom& vertex, Atom& a3);
    const Atom& atom(int i) const { return atoms_.at(i); }

private:
    Array_of_ref<Atom> atoms_;
};

// The angle of three atoms from their coordinates, without the coincidence test (coincident
// atoms give pi/2).
double valent_angle(const Atom& a1, const Atom& vertex, const Atom& a3);

// The dihedral angle about p2-p3, in (−pi, pi]: 0 cis, pi trans, positive when, looking from
// p2 to p3, the near bond p1-p2 turns clockwise onto the far bond p3-p4; 0 when three of the
// points lie in a line.
class Dihedral_angle : public Function
{
public:
    Dihedral_angle(const Point_3D& p1, const Point_3D& p2, const Point_3D& p3, const Point_3D& p4)
        : p1_(p1), p2_(p2), p3_(p3), p4_(p4)
    {
    }
    double value() override;

private:
    const Point_3D& p1_;
    const Point_3D& p2_;
    const Point_3D& p3_;
    const Point_3D& p4_;
};

class Torsion_angle : public Dihedral_angle, public DbC
{
public:
    Torsion_angle(Atom& a1, Atom& a2, Atom& a3, Atom& a4);
    const Atom& atom(int i) const { return atoms_.at(i); }

private:
    Array_of_ref<Atom> atoms_;
};

// The mass-weighted centre of an atom group (a model, a molecule, a selection), the masses by the
// settings of the group's model.
class Mass_centre
{
public:
    Mass_centre(Atom_group& group, const Atom_settings& settings) : group_(group), settings_(settings) {}
    // centre = Σ m·r / M; total mass M when asked; velocity = Σ m·v over the atoms that are not
    // frozen, divided by M, when asked.
    void compute(Point_3D& centre, double* total_mass, Vector_3D* velocity) const;
    // Shifts every atom (with notification) so that the centre lands on the target.
    void move_to(const Point_3D& target);

private:
    Atom_group& group_;
    Atom_settings settings_;
};

// Base of switchable terms: enabled from construction until destruction.
class Disabling
{
public:
    Disabling() = default;
    virtual bool is_enabled() const { return enabled_; }
    virtual void set_enabled(bool on) { enabled_ = on; }
    virtual ~Disabling() { enabled_ = false; }

private:
    bool enabled_ = true;
};

} // namespace CX
