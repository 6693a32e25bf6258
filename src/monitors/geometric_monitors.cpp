/*
 * Measures a distance, an angle or a torsion and names the monitor after its atoms. The labelled
 * constructors collect their atoms in atoms_, the group handed to the base class, and build title
 * and table name from one label. Distances are read from the first two atoms of the current group,
 * while angles and torsions come from measure objects built on the atoms themselves. Copying
 * follows from this: a distance copy simply takes the target group, but the other two must first
 * find the matching atoms by number.
 */
#include "monitors/geometric_monitors.h"

#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <numbers>
#include <typeinfo>

namespace CX
{

namespace
{
constexpr double degrees_per_radian = 180 / std::numbers::pi;

// The atoms at the numbers the given atoms have, in the target model; empty when the model has
// too few atoms.
std::vector<Atom*> same_atoms_in(Atom_group* target, const Atom_group& atoms)
{
    Model& model = dynamic_cast<Model&>(*target);
    std::vector<Atom*> found;
    for (int i = 0; i < atoms.atom_count(); ++i) {
        const int number = atoms.atom(i).kit().number();
        // Numbers count from 0, so a torsion over 0-1-2-3 finds no match in a model of three
        // atoms: 3 >= 3 drops the whole list, never just a part of it.
        if (number < 0 || number >= model.atom_count())
            return {};
        found.push_back(&model.atom(number));
    }
    return found;
}
} // namespace

// Needs at least two atoms, because the first two alone decide whether fine types are appended.
// Atoms 1, 2 and 5 with only the second untyped give "1-2-5".
Text atom_label(Model& model, const std::vector<Atom*>& atoms)
{
    Atom_numerator numbered(model);
    Text label;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        label += (i > 0 ? Text("-") : Text()) + atoms[i]->kit().number();
    if (atoms[0]->kit().has_fine_type() && atoms[1]->kit().has_fine_type())
        for (Atom* atom : atoms)
            label += Text(" ") + atom->kit().fine_type();
    return label;
}

Collect_distance::Collect_distance(Model& model, Atom& a, Atom& b, const Text& name) : Collect_scalar(&atoms_, name)
{
    // The base class is constructed before atoms_, so the group can only be filled here in the
    // body.
    atoms_.add(a);
    atoms_.add(b);
    const Text label = atom_label(model, {&a, &b});
    title_ = "Distance " + label;
    set_output_file("mon_Dist_" + label + ".xls");
}

// Samples the caller's group directly and leaves atoms_ empty; the group must outlive the monitor.
Collect_distance::Collect_distance(Atom_group& group, const Text& name) : Collect_scalar(&group, name) {}

// The atom pair is not carried over: a copy of a monitor on atoms 0 and 3 measures atoms 0 and 1
// of the target.
Monitor* Collect_distance::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_distance(*target, name);
}

double Collect_distance::value()
{
    // Checked at each sample, since the plain form accepts a group of any size.
    CX_REQUIRE(group()->atom_count() >= 2, "A distance monitor needs two atoms.");
    return group()->atom(0).position().distance(group()->atom(1).position());
}

Collect_angle::Collect_angle(Model& model, Atom& a1, Atom& a2, Atom& a3, const Text& name)
    : Collect_scalar(&atoms_, name), angle_(a1, a2, a3)
{
    // The order must match that of angle_, because create() rebuilds the angle from atoms_ by
    // position.
    for (Atom* atom : {&a1, &a2, &a3})
        atoms_.add(*atom);
    const Text label = atom_label(model, {&a1, &a2, &a3});
    title_ = "Angle " + label;
    set_output_file("mon_Angle_" + label + ".xls");
}

Monitor* Collect_angle::create(Atom_group* target, const Text&, const Text& name)
{
    const std::vector<Atom*> atoms = same_atoms_in(target, atoms_);
    // atoms_ holds three atoms here, so an empty list can only mean that a number was out of
    // range.
    if (atoms.empty())
        return nullptr;
    return new Collect_angle(dynamic_cast<Model&>(*target), *atoms[0], *atoms[1], *atoms[2], name);
}

double Collect_angle::value() { return angle_.value() * degrees_per_radian; }

Collect_torsion::Collect_torsion(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4, const Text& name)
    : Collect_scalar(&atoms_, name), torsion_(a1, a2, a3, a4)
{
    for (Atom* atom : {&a1, &a2, &a3, &a4})
        atoms_.add(*atom);
    const Text label = atom_label(model, {&a1, &a2, &a3, &a4});
    title_ = "Tors " + label;
    set_output_file("mon_Tors_" + label + ".xls");
}

Monitor* Collect_torsion::create(Atom_group* target, const Text&, const Text& name)
{
    const std::vector<Atom*> atoms = same_atoms_in(target, atoms_);
    if (atoms.empty())
        return nullptr;
    return new Collect_torsion(dynamic_cast<Model&>(*target), *atoms[0], *atoms[1], *atoms[2], *atoms[3], name);
}

// The scaling keeps the sign of the torsion.
double Collect_torsion::value() { return torsion_.value() * degrees_per_radian; }

} // namespace CX
