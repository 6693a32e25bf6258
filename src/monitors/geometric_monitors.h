// Monitors of one internal coordinate of a model: the distance of two atoms (Å), the valence
// angle of three and the torsion angle of four (degrees). Each names its table file and title
// by a label of the atoms' numbers in the model and, when the first two atoms have fine types,
// the fine-type names.
#pragma once

#include "model/atom_group.h"
#include "model/measure.h"
#include "monitors/collect_scalar.h"

namespace CX
{

class Model;

// The label of atoms numbered in their model: "3-7", or "3-7 CT HC" with fine types.
Text atom_label(Model& model, const std::vector<Atom*>& atoms);

class Collect_distance : public Collect_scalar
{
public:
    // The labelled form: table "mon_Dist_<label>.xls", title "Distance <label>".
    Collect_distance(Model& model, Atom& a, Atom& b, const Text& name);
    // The distance of the group's first two atoms, without title or table file.
    Collect_distance(Atom_group& group, const Text& name);
    // The plain form on the target's first two atoms.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_distance"; }
    Text title() const override { return title_; }
    double value() override;

private:
    Arbitrary_atom_group atoms_;
    Text title_;
};

class Collect_angle : public Collect_scalar
{
public:
    // Table "mon_Angle_<label>.xls", title "Angle <label>"; a2 is the vertex.
    Collect_angle(Model& model, Atom& a1, Atom& a2, Atom& a3, const Text& name);
    // The same atoms by number in the target model; null when it has too few atoms.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_angle"; }
    Text title() const override { return title_; }
    double value() override;

private:
    Arbitrary_atom_group atoms_;
    Valent_angle angle_;
    Text title_;
};

class Collect_torsion : public Collect_scalar
{
public:
    // Table "mon_Tors_<label>.xls", title "Tors <label>"; the torsion about a2-a3.
    Collect_torsion(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4, const Text& name);
    // The same atoms by number in the target model; null when it has too few atoms.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_torsion"; }
    Text title() const override { return title_; }
    double value() override;

private:
    Arbitrary_atom_group atoms_;
    Torsion_angle torsion_;
    Text title_;
};

// The builders' maker of geometric monitors: the kind's monitor over the atoms, in the model's kit.
Monitor* attach_geometric_monitor(Model& model, const Text& kind, const std::vector<Atom*>& atoms);

} // namespace CX
