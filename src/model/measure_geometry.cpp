/*
 * Measures and changes the distance, angle or dihedral given by the active ones among four points,
 * each an atom, a molecule's mass centre or a place in space. The number of active points chooses
 * the measure. Points hold an index into the current model and a copied position, so
 * refresh_positions must run before a measurement; report does this and fills the units. Setting a
 * value runs report for the present one and passes the difference through change_by to
 * apply_change, where motion plans which atoms move, or why none can, before a single atom is
 * touched.
 */
#include "model/measure_geometry.h"

#include "core/prototype_repository.h"
#include "core/tolerances.h"
#include "core/user.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/project.h"

namespace CX
{

namespace
{

// A point's kind is told by comparing its type text with these names, so a point must carry one of
// these exact strings.
const Text& atom_type = Measure_geometry_impl::point_type_name(0);
const Text& mass_centre_type = Measure_geometry_impl::point_type_name(1);
const Text& space_type = Measure_geometry_impl::point_type_name(2);

// Lengths go through metres on their way to a unit: 1.5 Å is kept as 1.5e-10 m and reported as
// about 2.8346 bohr.
constexpr double metres_per_angstrom = 1e-10;
constexpr double bohr_per_metre = 18897259877.218678;
constexpr double degrees_per_radian = 57.29577951308232;

Text joined(const std::deque<Text>& parts)
{
    Text text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? Text() : Text("-")) + parts[i];
    return text;
}

} // namespace

// The points start on atoms 0 to 3 with the first two active, even if the model has fewer atoms:
// is_active rules out an index that does not exist. The starting shift lets coinciding points be
// parted along x before any change has been made.
Measure_geometry_impl::Measure_geometry_impl() : last_shift_(1, 0, 0)
{
    for (int i = 0; i < 4; ++i)
        points_.push_back(Point{i, Point_3D_impl(), atom_type, i < 2});
    angle_.current_unit = Angle_unit::name(Angle_unit::deg);
    dihedral_.current_unit = Angle_unit::name(Angle_unit::deg);
}

const Text& Measure_geometry_impl::point_type_name(int type)
{
    static const Text names[] = {"Atom", "Mass center", "Space position"};
    CX_REQUIRE(type >= 0 && type < 3, "Out of range.");
    return names[type];
}

Measure_geometry_impl::Point& Measure_geometry_impl::point(int i)
{
    CX_REQUIRE(i >= 0 && i < 4, "Out of range.");
    return points_[i];
}

const Measure_geometry_impl::Point& Measure_geometry_impl::point(int i) const
{
    CX_REQUIRE(i >= 0 && i < 4, "Out of range.");
    return points_[i];
}

// Looked up on each call, so after a change of current model the same indices refer to the new
// model's atoms and molecules.
Model& Measure_geometry_impl::model() const { return prototype<Project>().current_model(); }

// An index outside the model keeps the default position; is_active then leaves the point out.
Measure_geometry_impl::Point Measure_geometry_impl::atom_point(int atom, bool active) const
{
    Point p{atom, Point_3D_impl(), atom_type, active};
    if (atom >= 0 && atom < model().atom_count())
        p.position = Point_3D_impl(model().atom(atom).position());
    return p;
}

// Moves the window one atom down: points on atoms 3 4 5 6 become 2 3 4 5. The new first point is
// inactive and its index stops at 0, while the points that stay keep their type and flag.
void Measure_geometry_impl::shift_back()
{
    points_.pop_back();
    points_.push_front(atom_point(std::max(points_.front().index - 1, 0), false));
}

// The mirror of shift_back, stopping at the last atom: in a model of 10 atoms, 6 7 8 9 becomes 7 8
// 9 9. An empty model gives index 0, which is_active rejects.
void Measure_geometry_impl::shift_forward()
{
    points_.pop_front();
    const int last = std::max(model().atom_count() - 1, 0);
    points_.push_back(atom_point(std::min(points_.back().index + 1, last), false));
}

// More than the flag: the index must exist in the current model and no other flagged point may
// share it. The test reads the other points' raw flags, so of two points on atom 5 both are off,
// not just the later one.
bool Measure_geometry_impl::is_active(int i)
{
    const Point& p = point(i);
    if (!p.active)
        return false;
    if (p.type == atom_type) {
        if (p.index < 0 || p.index >= model().atom_count())
            return false;
    } else if (p.type == mass_centre_type) {
        if (p.index < 0 || p.index >= model().molecule_count())
            return false;
    } else if (p.type == space_type) {
        // Positions in space share the index −1, so they must return before the test for
        // duplicates.
        return true;
    } else {
        CX_FLAW("Unknown point type.");
    }
    // Two points on one atom, or on one molecule's centre, switch each other off.
    for (const Point& other : points_)
        if (&other != &p && other.active && other.type == p.type && other.index == p.index)
            return false;
    return true;
}

int Measure_geometry_impl::active_count()
{
    int count = 0;
    for (int i = 0; i < 4; ++i)
        count += is_active(i) ? 1 : 0;
    return count;
}

// Keeps the order of the window, which decides the vertex and the axis of a measure. The pointers
// lead into points_ and must not be used after a window shift drops their point.
std::deque<Measure_geometry_impl::Point*> Measure_geometry_impl::active_points()
{
    std::deque<Point*> active;
    for (int i = 0; i < 4; ++i)
        if (is_active(i))
            active.push_back(&points_[i]);
    return active;
}

void Measure_geometry_impl::set_atom(int i, int atom) { point(i) = atom_point(atom, true); }

void Measure_geometry_impl::set_mass_centre(int i, int molecule)
{
    Point& p = point(i);
    p.index = molecule;
    p.type = mass_centre_type;
    p.active = true;
    // The fields above must be set first, because is_active reads them. A missing or doubly used
    // molecule keeps the old stored position.
    if (is_active(i))
        Mass_centre(model().molecule(molecule), model().kit().atom_settings).compute(p.position, nullptr, nullptr);
}

void Measure_geometry_impl::set_space_position(int i, const Point_3D& position)
{
    point(i) = Point{-1, Point_3D_impl(position.x(), position.y(), position.z()), space_type, true};
}

// Gives the stored copy, which may lag behind the atoms until refresh_positions runs.
void Measure_geometry_impl::position(int i, Point_3D& out) const
{
    const Point& p = point(i);
    out.set_x(p.position.x());
    out.set_y(p.position.y());
    out.set_z(p.position.z());
}

// Moves one atom alone, or a whole molecule rigidly when the point is its mass centre. For a
// position in space only the stored copy changes. An inactive point is left as it is.
void Measure_geometry_impl::move_point(int i, const Point_3D& target)
{
    if (!is_active(i))
        return;
    Point& p = point(i);
    if (p.type == atom_type)
        model().atom(p.index).set_position(target, false);
    else if (p.type == mass_centre_type)
        Mass_centre(model().molecule(p.index), model().kit().atom_settings).move_to(target);
    p.position = Point_3D_impl(target.x(), target.y(), target.z());
}

void Measure_geometry_impl::refresh_positions()
{
    for (Point* p : active_points())
        if (p->type == atom_type)
            p->position = Point_3D_impl(model().atom(p->index).position());
        else if (p->type == mass_centre_type)
            Mass_centre(model().molecule(p->index), model().kit().atom_settings).compute(p->position, nullptr, nullptr);
}

bool Measure_geometry_impl::is_atom(const Point& p) const { return p.type == atom_type; }

Atom& Measure_geometry_impl::atom_of(const Point& p) const { return model().atom(p.index); }

// The index is not checked here, so the point must be active, as it is in labels and
// add_distance_restraint.
Text Measure_geometry_impl::point_label(int i)
{
    const Point& p = point(i);
    if (p.type == atom_type)
        return model().atom(p.index).element().symbol();
    if (p.type == mass_centre_type)
        return "mc";
    if (p.type == space_type)
        return "sp";
    CX_FLAW("Unknown type.");
}

Text Measure_geometry_impl::point_type_label(int i)
{
    const Point& p = point(i);
    if (p.type == atom_type)
        return model().atom(p.index).kit().mm_type();
    if (p.type == mass_centre_type || p.type == space_type)
        return "x";
    CX_FLAW("Unknown type.");
}

Text Measure_geometry_impl::labels(const char* gap)
{
    std::deque<Text> points, types;
    for (int i = 0; i < 4; ++i)
        if (is_active(i)) {
            points.push_back(point_label(i));
            types.push_back(point_type_label(i));
        }
    return joined(points) + gap + "(" + joined(types) + ")";
}

void Measure_geometry_impl::title(Text& out) { out += labels("   "); }

// Besides the text, this fills length_, angle_ and dihedral_, and set_value calls it for that
// effect alone. With four active points it gives all three measures: the length of the last two,
// the angle of the last three and the dihedral. Without active points the text is empty and the
// units stay as they were.
void Measure_geometry_impl::report(Text& out)
{
    out = Text();
    refresh_positions();
    std::deque<Point*> p = active_points();
    const std::size_t n = p.size();
    if (n == 0)
        return;
    Text heads, units_1, values_1, units_2, values_2;
    if (n == 4) {
        Point_3D_impl second(p[1]->position);
        // With the first point bonded to the third, the second stands in for the improper's
        // out-of-plane reference.
        const bool improper = is_atom(*p[0]) && is_atom(*p[2]) && atom_of(*p[0]).bound_with(atom_of(*p[2]), nullptr);
        // Shifting the second point by third minus first makes the axis of the dihedral run
        // parallel to the line from second to first. With first (0,0,0), second (1,0,0) and third
        // (0,1,0) it moves to (1,1,0), and the axis to the third is (−1,0,0). dihedral_motion
        // turns about this same axis.
        if (improper) {
            Vector_3D_impl d;
            p[2]->position.difference(p[0]->position, d);
            second += d;
            out += "imp ";
        }
        dihedral_.set(Dihedral_angle(p[0]->position, second, p[2]->position, p[3]->position).value(), "rad");
    }
    if (n >= 3)
        angle_.set(Angle(p[n - 3]->position, p[n - 2]->position, p[n - 1]->position).value(), "rad");
    if (n >= 2) {
        const double metres = p[n - 2]->position.distance(p[n - 1]->position) * metres_per_angstrom;
        length_.set(metres, "m");
        // Headings and unit labels are eight characters wide, which keeps their columns in line.
        heads += "length  ";
        units_1 += "   A    ";
        values_1 += Text(metres / metres_per_angstrom) + " ";
        units_2 += " bohr   ";
        values_2 += Text(metres * bohr_per_metre) + " ";
    }
    if (n >= 3) {
        const double radians = angle_.value("rad");
        heads += " angle  ";
        units_1 += "  rad   ";
        values_1 += Text(radians) + " ";
        units_2 += "  deg   ";
        values_2 += Text(radians * degrees_per_radian) + " ";
    }
    if (n == 4) {
        const double radians = dihedral_.value("rad");
        heads += "dihedral";
        units_1 += "  rad   ";
        values_1 += Text(radians);
        units_2 += "  deg   ";
        values_2 += Text(radians * degrees_per_radian);
    }
    out += labels("    ") + "\n" + heads + "\n" + units_1 + "\n" + values_1 + "\n\n" + units_2 + "\n" + values_2 + "\n";
}

const Text& Measure_geometry_impl::measure_name()
{
    static const Text names[] = {"No parameters", "No parameters", "Distance", "Angle", "Dihedral angle"};
    return names[active_count()];
}

// Callers check for at least two active points first. The reference is to the member itself, so a
// change to its unit lasts.
Unit& Measure_geometry_impl::current_unit()
{
    switch (active_count()) {
    case 2:
        return length_;
    case 3:
        return angle_;
    case 4:
        return dihedral_;
    default:
        CX_FLAW("Active points out of range.");
    }
}

void Measure_geometry_impl::set_value(double x)
{
    if (active_count() < 2)
        return;
    // The text is dropped; the call brings the unit up to the present value. An angle of 109.5
    // degrees set to 120 then gives a change of 10.5.
    Text ignored;
    report(ignored);
    Unit& unit = current_unit();
    change_by(x - unit.value(unit.current_unit));
}

void Measure_geometry_impl::set_value(const Unit& wanted)
{
    if (active_count() < 2)
        return;
    Text ignored;
    report(ignored);
    Unit& unit = current_unit();
    // Adopts the wanted unit first, so that both values are read in the same unit and the
    // difference is valid in it.
    unit.current_unit = wanted.current_unit;
    const double difference = wanted.value(wanted.current_unit) - unit.value(unit.current_unit);
    Own<Unit> change(wanted.clone());
    change().set(difference, wanted.current_unit);
    change_by(change());
}

void Measure_geometry_impl::change_by(double delta)
{
    const int n = active_count();
    if (n < 2)
        return;
    Unit& unit = current_unit();
    // The measure's own unit serves as converter and holds the delta until the report after a move
    // fills it again. A delta of 5e-11 m becomes 0.5 Å, one of 90 degrees about 1.5708 rad.
    unit.set(delta, unit.current_unit);
    apply_change(n == 2 ? unit.value("m") / metres_per_angstrom : unit.value("rad"));
}

// The delta must be a length for two points and an angle for three or four. The measure's current
// unit stays as it is.
void Measure_geometry_impl::change_by(const Unit& delta)
{
    const int n = active_count();
    if (n < 2)
        return;
    apply_change(n == 2 ? delta.value("m") / metres_per_angstrom : delta.value("rad"));
}

Text Measure_geometry_impl::point_name(const Point& p) const
{
    if (p.type == atom_type)
        return Text(atom_of(p).element().symbol()) + " " + Text(p.index);
    if (p.type == mass_centre_type)
        return "the mass centre of molecule " + Text(p.index);
    return "the position (" + Text(p.position.x()) + " " + Text(p.position.y()) + " " + Text(p.position.z()) + ")";
}

// A trial run of motion that moves nothing: an empty text means that the measure can change. The
// count is tested first because motion needs a last point.
Text Measure_geometry_impl::why_fixed()
{
    if (active_count() < 2)
        return "A measure needs two, three or four points.";
    return motion().refusal;
}

Measure_geometry_impl::Motion Measure_geometry_impl::motion()
{
    refresh_positions();
    const std::deque<Point*> p = active_points();
    const Point& last = *p.back();
    Motion m;
    if (last.type == space_type) {
        m.refusal = "The last point is a position in space, and a change moves only atoms: make it an atom or a "
                    "mass centre.";
        return m;
    }
    if (last.type != atom_type && last.type != mass_centre_type)
        CX_FLAW(last.type + " - unknown type.");
    // The default is the whole molecule of the last point; the three functions below may narrow it
    // to a branch and then rename the part for the messages.
    Atom_group& group = last.type == atom_type ? Molecule::of(atom_of(last)) : model().molecule(last.index);
    m.part = last.type == atom_type ? "the molecule of " + point_name(last) : "molecule " + Text(last.index);
    if (p.size() == 2)
        distance_motion(m, group);
    else if (p.size() == 3)
        angle_motion(m, group);
    else
        dihedral_motion(m, group);
    if (m.refusal.size() > 0)
        return m;
    // carries finds atoms by binary search, which needs this order.
    std::sort(m.atoms.begin(), m.atoms.end());
    // The first point stays where it is and the last goes with the part: a part that carries
    // both along, or neither, keeps the measure.
    const Point& fixed = *p.front();
    const Text change =
        "The " + measure_name().lower() + " cannot change: " + (m.turns ? "turning " : "shifting ") + m.part;
    // For the first point a single moving atom is enough to refuse, while the last point must move
    // entirely. A mass centre moved by only some of its atoms would not follow the change exactly.
    if (m.atoms.empty())
        m.refusal = "The " + measure_name().lower() + " cannot change: " + m.part + " has no atoms to move.";
    else if (carries(m, fixed, false))
        m.refusal = change + " moves " + point_name(fixed) + " as well. Choose points bonded to each other or in " +
                    "different molecules.";
    else if (!carries(m, last, true))
        m.refusal = change + " leaves " + point_name(last) + " in place.";
    return m;
}

// With wholly false, tells whether any atom of the point moves; with wholly true, whether all do.
// The loop stops at the first atom that settles it: if two of a molecule's three atoms move, the
// answers are true and false. A position in space is never carried.
bool Measure_geometry_impl::carries(const Motion& m, const Point& p, bool wholly) const
{
    const auto moves = [&m](const Atom& atom) {
        return std::binary_search(m.atoms.begin(), m.atoms.end(), const_cast<Atom*>(&atom));
    };
    if (p.type == atom_type)
        return moves(atom_of(p));
    if (p.type != mass_centre_type)
        return false;
    const Atom_group& molecule = model().molecule(p.index);
    for (int i = 0; i < molecule.atom_count(); ++i)
        if (moves(molecule.atom(i)) != wholly)
            return !wholly;
    return wholly;
}

namespace
{

void take_atoms(Atom_group& group, std::vector<Atom*>& atoms)
{
    for (int i = 0; i < group.atom_count(); ++i)
        atoms.push_back(&group.atom(i));
}

// The limit applies to the squared length, not to the length.
bool is_null(const Vector_3D& v) { return v.squared_length() < fourth_root_tolerance_double; }

} // namespace

void Measure_geometry_impl::distance_motion(Motion& m, Atom_group& group)
{
    const std::deque<Point*> p = active_points();
    p[1]->position.difference(p[0]->position, m.direction);
    // The last shift keeps its sign. If a change of −1.5 along x brought the points together, the
    // direction is now (−1,0,0), and a change of +1 carries the second point on to the far side.
    if (is_null(m.direction))
        m.direction = last_shift_;
    // Coincident points with no earlier direction give nothing to move along: a normalised
    // null vector would put NaN into every coordinate.
    if (is_null(m.direction)) {
        m.refusal = "The two points coincide and no earlier change gives a direction.";
        return;
    }
    // apply_change multiplies this vector by the change in Å, so it must have unit length.
    m.direction.normalize();
    // Between bonded atoms only the side beyond the bond moves, since the whole molecule would
    // take the first atom along. Should the branch contain the first atom too, motion refuses the
    // change.
    if (is_atom(*p[0]) && is_atom(*p[1]) && atom_of(*p[0]).bound_with(atom_of(*p[1]), nullptr)) {
        Branch branch(atom_of(*p[1]), atom_of(*p[0]));
        m.part = "the branch of " + point_name(*p[1]) + " away from " + point_name(*p[0]);
        take_atoms(branch, m.atoms);
    } else {
        take_atoms(group, m.atoms);
    }
}

void Measure_geometry_impl::angle_motion(Motion& m, Atom_group& group)
{
    const std::deque<Point*> p = active_points();
    Vector_3D_impl u, v;
    p[0]->position.difference(p[1]->position, u);
    p[2]->position.difference(p[1]->position, v);
    // The axis stands on the plane of the angle and passes through the vertex: arms (1,0,0) and
    // (0,1,0) give (0,0,1). Swapping the arms would reverse the turn.
    u.vector_product_to(v, m.direction);
    m.centre = p[1]->position;
    m.turns = true;
    if (is_null(m.direction)) {
        m.refusal = "The three points lie on one line: there is no plane to open the angle in.";
        return;
    }
    if (is_atom(*p[1]) && is_atom(*p[2])) {
        Atom& second = atom_of(*p[1]);
        Atom& third = atom_of(*p[2]);
        // Comes before the bond test: when the first atom belongs to another molecule, the third
        // atom's molecule can turn as one piece instead of bending at the second atom.
        if (is_atom(*p[0]) && &Molecule::of(atom_of(*p[0])) != &Molecule::of(third)) {
            m.part = "the molecule of " + point_name(*p[2]);
            take_atoms(Molecule::of(third), m.atoms);
            return;
        }
        if (second.bound_with(third, nullptr)) {
            Branch branch(third, second);
            m.part = "the branch of " + point_name(*p[2]) + " away from " + point_name(*p[1]);
            take_atoms(branch, m.atoms);
            return;
        }
    }
    take_atoms(group, m.atoms);
}

void Measure_geometry_impl::dihedral_motion(Motion& m, Atom_group& group)
{
    const std::deque<Point*> p = active_points();
    m.turns = true;
    Vector_3D_impl first, last, first_normal, last_normal;
    p[0]->position.difference(p[1]->position, first);
    p[3]->position.difference(p[2]->position, last);
    // The improper case, with the first point bonded to the third. The axis is the line from
    // second to first, drawn through the third point, to match the dihedral that report measures.
    if (is_atom(*p[0]) && is_atom(*p[2]) && is_atom(*p[3]) && atom_of(*p[0]).bound_with(atom_of(*p[2]), nullptr)) {
        m.direction = first;
        m.centre = p[2]->position;
        if (is_null(first)) {
            m.refusal = "The first two points coincide: the improper angle has no axis to turn about.";
            return;
        }
        Branch branch(atom_of(*p[3]), atom_of(*p[2]));
        m.part = "the branch of " + point_name(*p[3]) + " away from " + point_name(*p[2]);
        take_atoms(branch, m.atoms);
        return;
    }
    p[2]->position.difference(p[1]->position, m.direction);
    m.centre = p[1]->position;
    // Each normal vanishes when its outer point lies on the axis, and both do when the two middle
    // points coincide.
    first.vector_product_to(m.direction, first_normal);
    last.vector_product_to(m.direction, last_normal);
    if (is_null(first_normal) || is_null(last_normal)) {
        m.refusal = "Three of the points lie on one line: the dihedral angle has no planes to turn.";
        return;
    }
    // Turning everything beyond the central bond keeps the third atom's other neighbours in step
    // with the fourth point, so the angles around that atom do not change.
    if (is_atom(*p[1]) && is_atom(*p[2]) && atom_of(*p[1]).bound_with(atom_of(*p[2]), nullptr)) {
        Branch branch(atom_of(*p[2]), atom_of(*p[1]));
        m.part = "the branch of " + point_name(*p[2]) + " away from " + point_name(*p[1]);
        take_atoms(branch, m.atoms);
        return;
    }
    take_atoms(group, m.atoms);
}

// The change is in Å for a distance and in radians for an angle. The plan is complete before the
// first atom moves, so a refusal, thrown as a Text, leaves the model as it was.
void Measure_geometry_impl::apply_change(double change)
{
    const Motion m = motion();
    // A change of nothing is no change refused.
    if (m.refusal.size() > 0 && change != 0)
        throw m.refusal + " Nothing was moved.";
    if (m.refusal.size() > 0)
        return;
    if (m.turns) {
        for (Atom* atom : m.atoms)
            atom->rotate(m.direction, m.centre, change, false);
    } else {
        Vector_3D_impl s(m.direction);
        s *= change;
        // Kept for distance_motion, which needs a direction when the points coincide.
        last_shift_ = s;
        for (Atom* atom : m.atoms)
            atom->shift(s, false);
    }
    // Brings the stored positions and the units up to date with the moved atoms.
    Text ignored;
    report(ignored);
}

// Replaces the user's selection with the active points, in window order.
std::deque<Atom*> Measure_geometry_impl::select_monitored_atoms()
{
    std::deque<Atom*> atoms;
    Selection& selection = model().kit().selection();
    selection.clear();
    for (Point* p : active_points()) {
        atoms.push_back(&model().atom(p->index));
        selection.select(*atoms.back(), true);
    }
    return atoms;
}

void Measure_geometry_impl::make_monitor(bool for_all_models)
{
    static const char* const kinds[] = {"distance", "angle", "torsion"};
    // The selection changes even when too few points are active for a monitor.
    const std::deque<Atom*> atoms = select_monitored_atoms();
    const int n = int(atoms.size());
    if (n < 2)
        return;
    auto make = [n](Model& model, const std::deque<Atom*>& a) {
        Default_builder builder;
        if (n == 2)
            builder.make_distance_monitor(model, *a[0], *a[1]);
        else if (n == 3)
            builder.make_angle_monitor(model, *a[0], *a[1], *a[2]);
        else
            builder.make_torsion_monitor(model, *a[0], *a[1], *a[2], *a[3]);
    };
    Model& current = model();
    if (!for_all_models) {
        make(current, atoms);
        return;
    }
    // The loop uses the numbers of the current model's atoms as indices into the other models, so
    // atoms correspond by their order alone.
    Atom_numerator numbers(current);
    Project& project = prototype<Project>();
    for (int m = 0; m < project.model_count(); ++m) {
        Model& other = project.model(m);
        // An equal atom count is the only test of a match; a model that fails it is reported and
        // the loop goes on with the next.
        if (other.atom_count() != current.atom_count()) {
            user().error(Text("Can not make the same ") + kinds[n - 2] + " monitor for the model " + Text(m));
            continue;
        }
        std::deque<Atom*> same;
        for (Atom* atom : atoms)
            same.push_back(&other.atom(atom->kit().number()));
        make(other, same);
    }
}

bool Measure_geometry_impl::is_atom_pair()
{
    const std::deque<Point*> p = active_points();
    return p.size() == 2 && is_atom(*p[0]) && is_atom(*p[1]);
}

void Measure_geometry_impl::add_distance_restraint(double length, double force_constant)
{
    // Slot numbers rather than pointers, because point_label takes a slot. With more than two
    // active points the first two are used, and a label reads like "C 5 - O 7".
    std::deque<int> first_two;
    for (int i = 0; i < 4 && first_two.size() < 2; ++i)
        if (is_active(i))
            first_two.push_back(i);
    CX_REQUIRE(first_two.size() == 2, "A distance restraint needs two active points.");
    const Point& p0 = point(first_two[0]);
    const Point& p1 = point(first_two[1]);
    const Text label =
        point_label(first_two[0]) + " " + Text(p0.index) + " - " + point_label(first_two[1]) + " " + Text(p1.index);
    Atom& a1 = atom_of(p0);
    Atom& a2 = atom_of(p1);
    Selection& selection = model().kit().selection();
    // Adds to the selection without clearing it, unlike select_monitored_atoms.
    selection.select(a1, true);
    selection.select(a2, true);
    Default_builder().add_distance_restraint(model(), a1, a2, label, length, force_constant);
}

} // namespace CX
