// The drawings of atoms and bonds as the model sees them: one drawing per 3-D view, gathered in a
// composite that every atom and bond kit embeds. The 3-D view implements the drawings and the
// drawing style (Visual_style); without a view the composites are empty.
#pragma once

#include "core/array.h"
#include "core/dbc.h"

namespace CX
{

class Atom_kit;
class Bond_kit;
class Visual_style;

class Visual_atom : public DbC
{
public:
    virtual const Atom_kit& kit() const = 0;
    virtual Atom_kit& kit() = 0;
    // Puts the drawing into its view or takes it out.
    virtual void show(bool on) = 0;
    // A drawing of the same kind for another atom.
    virtual Visual_atom* clone(Atom_kit& kit) const = 0;
    // An own colour, components 0 to 255.
    virtual void set_color(int red, int green, int blue) = 0;
    virtual void set_level_of_details(int level) = 0;
    virtual void renew_color() = 0;
    virtual void renew_position() = 0;
    virtual void update() = 0;
    virtual void renew() = 0;
    virtual void set_type(const Visual_style& style) = 0;
};

class Visual_bond : public DbC
{
public:
    virtual Visual_bond* clone(Bond_kit& kit) const = 0;
    virtual const Bond_kit& kit() const = 0;
    virtual Bond_kit& kit() = 0;
    virtual void show(bool on) = 0;
    // Colours of the shown drawing, with highlights.
    virtual void renew_view() = 0;
    virtual void renew_position() = 0;
    virtual void update() = 0;
    virtual void renew() = 0;
    virtual void set_color(int red, int green, int blue) = 0;
    virtual void set_type(const Visual_style& style) = 0;
};

// Forwards every call to the drawings of one atom, one per view in view order.
class Visual_atom_composite : public Visual_atom
{
public:
    explicit Visual_atom_composite(Atom_kit& kit) : kit_(&kit) {}

    const Atom_kit& kit() const override { return *kit_; }
    Atom_kit& kit() override { return *kit_; }
    void show(bool on) override;
    Visual_atom_composite* clone(Atom_kit& kit) const override;
    void set_color(int red, int green, int blue) override;
    void set_level_of_details(int level) override;
    void renew_color() override;
    void renew_position() override;
    void update() override;
    void renew() override;
    void set_type(const Visual_style& style) override;

    // Takes ownership.
    void add(Visual_atom* part) { parts_.add(part); }
    bool is_empty() const { return parts_.size() == 0; }
    // Drawing i belongs to view i.
    int part_count() const { return parts_.size(); }
    Visual_atom& part(int i) { return parts_.at(i); }
    const Visual_atom& part(int i) const { return parts_.at(i); }
    // Appends to the other composite a clone of each drawing, made for its kit.
    void clone_parts_into(Visual_atom_composite& other) const;

private:
    Atom_kit* kit_;
    Array_of_own<Visual_atom> parts_;
};

// Forwards every call to the drawings of one bond, one per view in view order.
class Visual_bond_composite : public Visual_bond
{
public:
    explicit Visual_bond_composite(Bond_kit& kit) : kit_(&kit) {}

    Visual_bond_composite* clone(Bond_kit& kit) const override;
    const Bond_kit& kit() const override { return *kit_; }
    Bond_kit& kit() override { return *kit_; }
    void show(bool on) override;
    void renew_view() override;
    void renew_position() override;
    void update() override;
    // Colours, positions and a repaint, each forwarded.
    void renew() override;
    void set_color(int red, int green, int blue) override;
    void set_type(const Visual_style& style) override;

    // Takes ownership.
    void add(Visual_bond* part) { parts_.add(part); }
    bool is_empty() const { return parts_.size() == 0; }
    // Drawing i belongs to view i.
    int part_count() const { return parts_.size(); }
    Visual_bond& part(int i) { return parts_.at(i); }
    const Visual_bond& part(int i) const { return parts_.at(i); }
    // Appends to the other composite a clone of each drawing, made for its kit.
    void clone_parts_into(Visual_bond_composite& other) const;

private:
    Bond_kit* kit_;
    Array_of_own<Visual_bond> parts_;
};

} // namespace CX
