// Test support: drawings of atoms and bonds that only remember whether they are shown, one per
// view as the 3-D view's would be.
#pragma once

#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/visual.h"
#include "model/visual_style.h"

namespace CX
{

// Stands in for a real atom drawing: show and set_type leave a trace in the public fields, and the
// other setters and renewals do nothing. A test can thus read back what the model asked for
// without a 3-D view.
class Shown_atom : public Visual_atom
{
public:
    explicit Shown_atom(Atom_kit& kit) : kit_(&kit) {}
    const Atom_kit& kit() const override { return *kit_; }
    Atom_kit& kit() override { return *kit_; }
    void show(bool on) override { shown = on; }
    // The clone takes over neither the flag nor the style: it starts as shown, with style_kind -1,
    // even when this drawing is hidden.
    Visual_atom* clone(Atom_kit& kit) const override { return new Shown_atom(kit); }
    void set_color(int, int, int) override {}
    void set_level_of_details(int) override {}
    void renew_color() override {}
    void renew_position() override {}
    void update() override {}
    void renew() override {}
    void set_type(const Visual_style& style) override { style_kind = style.kind(); }

    bool shown = true;
    // Stays -1 until set_type is called; only the kind is kept, not the style object.
    int style_kind = -1;

private:
    // Not owned; the kit has to outlive the drawing's use of it.
    Atom_kit* kit_;
};

// The bond's counterpart of Shown_atom, with the same defaults and the same fresh state after
// clone.
class Shown_bond : public Visual_bond
{
public:
    explicit Shown_bond(Bond_kit& kit) : kit_(&kit) {}
    Visual_bond* clone(Bond_kit& kit) const override { return new Shown_bond(kit); }
    const Bond_kit& kit() const override { return *kit_; }
    Bond_kit& kit() override { return *kit_; }
    void show(bool on) override { shown = on; }
    void renew_view() override {}
    void renew_position() override {}
    void update() override {}
    void renew() override {}
    void set_color(int, int, int) override {}
    void set_type(const Visual_style& style) override { style_kind = style.kind(); }

    bool shown = true;
    int style_kind = -1;

private:
    Bond_kit* kit_;
};

// Whether the drawing of the view is shown.
inline bool is_shown(Atom_kit& kit, int view = 0)
{
    // The cast is to a reference, so a drawing of another class throws std::bad_cast instead of
    // giving a wrong answer. The view must have a drawing in the composite.
    return dynamic_cast<Shown_atom&>(kit.visual_atoms().part(view)).shown;
}
inline bool is_shown(Bond_kit& kit, int view = 0)
{
    return dynamic_cast<Shown_bond&>(kit.visual_bonds().part(view)).shown;
}

} // namespace CX
