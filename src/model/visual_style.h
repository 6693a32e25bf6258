// How an atom or a bond is drawn in one view: a small value of one of five kinds, optionally
// with a colour of its own, that gives the radius of an atom's sphere and the colours of an
// atom and of the two halves of a bond from the table of view atom types (view_atom_types.h).
// Radii in ångström, colour components from 0 to 1.
#pragma once

namespace CX
{

class Atom;
class Bond;

class Visual_style
{
public:
    enum Kind : int { cpk = 0, stick = 1, ball_and_stick = 2, wire_frame = 3, cpk_wire_frame = 4 };

    // No own colour; the colour (0, 0, 0, 1).
    explicit Visual_style(int kind) : kind_(kind) {}
    int kind() const { return kind_; }

    void set_color(float red, float green, float blue, float alpha, bool own_color);
    bool has_own_color() const { return own_color_; }

    // CPK: the element's radius r; Stick 0.3; Ball and Stick r / 3.5; Wire Frame 0; CPK Wire
    // Frame r / 15. Flaw for an unknown kind or an element without a view atom type.
    float radius(const Atom& atom) const;
    // The own colour, else the element's.
    void color(const Atom& atom, float* red, float* green, float* blue, float* alpha) const;
    // The halves toward the first and the second atom. A colour that the kind leaves unset
    // keeps what the caller passed in; components above 1 are passed on.
    void color(const Bond& bond, float* red_1, float* green_1, float* blue_1, float* alpha_1, float* red_2,
               float* green_2, float* blue_2, float* alpha_2) const;
    // The first half of color for the bond.
    void single_bond_color(const Bond& bond, float* red, float* green, float* blue, float* alpha) const;

private:
    int kind_;
    bool own_color_ = false;
    float red_ = 0, green_ = 0, blue_ = 0, alpha_ = 1;
};

} // namespace CX
