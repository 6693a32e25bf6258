// The geometry tool: measures and sets a distance, valence angle or dihedral angle of the
// project's current model between up to four points (atoms, molecular mass centres or fixed
// positions), and makes monitors and distance restraints for the atoms it measures.
// Positions in ångström; the units keep the last measure in metres and radians.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "core/unit.h"
#include "model/point_3d.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace CX
{

class Atom;
class Atom_group;
class Model;

class Measure_geometry
{
public:
    virtual ~Measure_geometry() = default;
    // Drops the last point and puts in front an inactive point on the atom before the first.
    virtual void shift_back() = 0;
    // Drops the first point and appends an inactive point on the atom after the last.
    virtual void shift_forward() = 0;
    // Point i (0 to 3) takes part in the measure: set active, on an atom or molecule the model
    // has, and not on the same atom or molecule as another active point.
    virtual bool is_active(int i) = 0;
    virtual void set_active(int i, bool on) = 0;
    virtual int active_count() = 0;
    virtual const Text& point_type(int i) const = 0;
    virtual void set_atom(int i, int atom) = 0;
    virtual void set_mass_centre(int i, int molecule) = 0;
    virtual void set_space_position(int i, const Point_3D& position) = 0;
    virtual void position(int i, Point_3D& out) const = 0;
    // Moves an active point's atom, molecule (by its mass centre) or position to the target.
    virtual void move_point(int i, const Point_3D& target) = 0;
    virtual int point_index(int i) const = 0;
    virtual void set_point_index(int i, int index) = 0;
    // Replaces out with the seven-line report of the current measure and stores its values.
    virtual void report(Text& out) = 0;
    // Appends "C-C-O   (CT-CT-OH)": the point labels and type labels of the active points.
    virtual void title(Text& out) = 0;
    // "No parameters", "Distance", "Angle" or "Dihedral angle".
    virtual const Text& measure_name() = 0;
    // The unit of the current measure; Flaw with fewer than two active points.
    virtual Unit& current_unit() = 0;
    // Why no change of the measure can be made now (the part that would move carries the fixed
    // point too, the points lie in a line, the last point is a position in space), or empty.
    virtual Text why_fixed() = 0;
    // Makes the measure x, in the current unit's current_unit, by moving part of the model.
    // Where no change can be made, throws the Text of why_fixed and moves nothing.
    virtual void set_value(double x) = 0;
    virtual void set_value(const Unit& wanted) = 0;
    virtual void change_by(double delta) = 0;
    virtual void change_by(const Unit& delta) = 0;
    virtual Length_unit& length_unit() = 0;
    virtual Angle_unit& angle_unit() = 0;
    virtual Angle_unit& dihedral_unit() = 0;
    // A distance, angle or torsion monitor of the active atoms, in the current model or in
    // every model of the project with as many atoms.
    virtual void make_monitor(bool for_all_models) = 0;
    virtual bool is_atom_pair() = 0;
    // A restraint between the first two active atoms: target length in Å, force constant in
    // kcal/(mol·Å²).
    virtual void add_distance_restraint(double length, double force_constant) = 0;
};

class Measure_geometry_impl : public Measure_geometry, public DbC
{
public:
    // Points on atoms 0 to 3, the first two active.
    Measure_geometry_impl();
    bool invariant() const override { return points_.size() == 4; }

    // 0 "Atom", 1 "Mass center", 2 "Space position"; Flaw "Out of range." otherwise.
    static const Text& point_type_name(int type);

    void shift_back() override;
    void shift_forward() override;
    bool is_active(int i) override;
    void set_active(int i, bool on) override { point(i).active = on; }
    int active_count() override;
    const Text& point_type(int i) const override { return point(i).type; }
    void set_atom(int i, int atom) override;
    void set_mass_centre(int i, int molecule) override;
    void set_space_position(int i, const Point_3D& position) override;
    void position(int i, Point_3D& out) const override;
    void move_point(int i, const Point_3D& target) override;
    int point_index(int i) const override { return point(i).index; }
    void set_point_index(int i, int index) override { point(i).index = index; }
    void report(Text& out) override;
    void title(Text& out) override;
    const Text& measure_name() override;
    Unit& current_unit() override;
    Text why_fixed() override;
    void set_value(double x) override;
    void set_value(const Unit& wanted) override;
    void change_by(double delta) override;
    void change_by(const Unit& delta) override;
    Length_unit& length_unit() override { return length_; }
    Angle_unit& angle_unit() override { return angle_; }
    Angle_unit& dihedral_unit() override { return dihedral_; }
    void make_monitor(bool for_all_models) override;
    bool is_atom_pair() override;
    void add_distance_restraint(double length, double force_constant) override;

    // The element symbol of an atom point, "mc" or "sp"; Flaw "Unknown type." otherwise.
    Text point_label(int i);
    // The force-field type of an atom point, "x" for the others.
    Text point_type_label(int i);

private:
    struct Point {
        int index;
        Point_3D_impl position;
        Text type;
        bool active;
    };

    Point& point(int i);
    const Point& point(int i) const;
    Model& model() const;
    Point atom_point(int atom, bool active) const;
    // The records of the active points, in record order.
    std::deque<Point*> active_points();
    void refresh_positions();
    // The labels of the active points, the gap, and their type labels in parentheses.
    Text labels(const char* gap);
    bool is_atom(const Point& p) const;
    Atom& atom_of(const Point& p) const;
    // "O 2", "the mass centre of molecule 1" or "the position (1 2 0)".
    Text point_name(const Point& p) const;

    // What a change of the measure moves: the atoms of a part, shifted along a unit direction
    // (distances) or turned about an axis through a centre (angles), or why nothing can move.
    struct Motion {
        std::vector<Atom*> atoms;
        Text part;
        Vector_3D_impl direction;
        Point_3D_impl centre;
        bool turns = false;
        Text refusal;
    };
    Motion motion();
    // The motion moves the point's atom, or any (wholly: every) atom of its molecule.
    bool carries(const Motion& m, const Point& p, bool wholly) const;
    void distance_motion(Motion& m, Atom_group& group);
    void angle_motion(Motion& m, Atom_group& group);
    void dihedral_motion(Motion& m, Atom_group& group);
    // The change is in ångström (2 points) or radians (3, 4 points).
    void apply_change(double change);
    // The atoms whose monitor the active points name, now selected.
    std::deque<Atom*> select_monitored_atoms();

    std::deque<Point> points_;
    Length_unit length_;
    Angle_unit angle_;
    Angle_unit dihedral_;
    Vector_3D_impl last_shift_;
};

} // namespace CX
