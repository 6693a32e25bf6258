/*
 * Decides how large an atom is drawn and which colours atoms and bonds get, from the style's kind
 * and the view atom type table. An own colour set through set_color goes before everything else.
 * Otherwise atoms take their element's table colour, while bonds are coloured by dummy order first
 * and then by kind. Bond colours come as two sets, one per atom's half, but some kinds fill only
 * part of them, so callers must know which outputs were written.
 */
#include "model/visual_style.h"

#include "core/hsv.h"
#include "model/atom.h"
#include "model/bond.h"
#include "model/view_atom_types.h"

namespace CX
{

namespace
{

const Element hydrogen("H");
const Element carbon("C");
const Element sulphur("S");
const Order dummy("Dummy");

struct Color {
    float red, green, blue;
};

// An element without a row in the table ends in the table's Flaw, so every size or colour that
// comes through here needs the symbol to be listed.
const View_atom_type& type_of(const Atom& atom)
{
    return View_atom_type_manager::instance().type(atom.element().symbol());
}

Color element_color(const Atom& atom)
{
    const View_atom_type& type = type_of(atom);
    return {type.red / 255.0f, type.green / 255.0f, type.blue / 255.0f};
}

// The colour of one atom's half in the CPK wire frame: the element's hue, saturated and
// bright (carbon dark), hydrogen grey.
Color cpk_wire_frame_color(const Atom& atom)
{
    const View_atom_type& type = type_of(atom);
    double hue, saturation, value;
    RGB_to_HSV(type.red, type.green, type.blue, &hue, &saturation, &value);
    // Only the hue of the table colour survives; its saturation and value are replaced. Value runs
    // to 255 here, so carbon's 80 limits its brightest component to 80 / 255, about 0.31, while
    // other elements reach 1.
    const bool is_carbon = atom.element() == carbon;
    double red, green, blue;
    HSV_to_RGB(hue, is_carbon ? 1 : 0.9, is_carbon ? 80 : 255, &red, &green, &blue);
    if (atom.element() == hydrogen)
        return {100 / 255.0f, 100 / 255.0f, 100 / 255.0f};
    return {static_cast<float>(red / 255), static_cast<float>(green / 255), static_cast<float>(blue / 255)};
}

// Ball-and-stick colours by bond order, from Aromatic (0) to Octuple (8).
constexpr Color order_colors[] = {{0.5f, 0.8f, 0.99f}, {0.58f, 0.6f, 0.5f}, {0.7f, 0.6f, 0.3f},
                                  {0.9f, 0.5f, 0.9f},  {0.6f, 0.5f, 0.4f},  {0.4f, 0.5f, 0.5f},
                                  {0.5f, 0.5f, 0.2f},  {0.5f, 0.99f, 0.5f}, {0.2f, 0.1f, 0.05f}};

Color ball_and_stick_color(const Order& order)
{
    const int value = order.value();
    // The range test keeps the index inside the nine entries; an order value outside 0 to 8 gives
    // black.
    return value >= 0 && value <= 8 ? order_colors[value] : Color{0, 0, 0};
}

// Dark enough, once the line brightens them by 1.7, to stand out on the views' light background.
Color wire_frame_color(const Bond& bond)
{
    // Sulphur is tested before the backbone, so a backbone bond that touches sulphur still gets
    // the sulphur colour. Brightened by 1.7, its red of 0.45 becomes 0.765, which stays below 1.
    if (bond.atom(0).element() == sulphur || bond.atom(1).element() == sulphur)
        return {0.45f, 0.38f, 0};
    if (bond.is_backbone())
        return {0, 0.35f, 0.35f};
    return {0.2f, 0.22f, 0.22f};
}

void put(const Color& color, float* red, float* green, float* blue)
{
    *red = color.red;
    *green = color.green;
    *blue = color.blue;
}

} // namespace

// The colour is stored even when own_color is false, but then the colour methods ignore it and use
// the built-in rules.
void Visual_style::set_color(float red, float green, float blue, float alpha, bool own_color)
{
    red_ = red;
    green_ = green;
    blue_ = blue;
    alpha_ = alpha;
    own_color_ = own_color;
}

float Visual_style::radius(const Atom& atom) const
{
    // Looked up before the switch, so even the kinds with a fixed radius need the element in the
    // table. A table radius of 1.7 gives 1.7 for cpk, about 0.49 for ball_and_stick and about 0.11
    // for cpk_wire_frame.
    const auto r = static_cast<float>(type_of(atom).radius);
    switch (kind_) {
    case cpk:
        return r;
    case stick:
        return 0.3f;
    case ball_and_stick:
        return r / 3.5f;
    case wire_frame:
        return 0;
    case cpk_wire_frame:
        return r / 15;
    default:
        CX_FLAW("Unknown visual style    @ Visual_style::radius");
    }
}

void Visual_style::color(const Atom& atom, float* red, float* green, float* blue, float* alpha) const
{
    if (own_color_) {
        put({red_, green_, blue_}, red, green, blue);
        *alpha = alpha_;
        return;
    }
    put(element_color(atom), red, green, blue);
    *alpha = 1;
}

void Visual_style::color(const Bond& bond, float* red_1, float* green_1, float* blue_1, float* alpha_1, float* red_2,
                         float* green_2, float* blue_2, float* alpha_2) const
{
    if (own_color_) {
        put({red_, green_, blue_}, red_1, green_1, blue_1);
        put({red_, green_, blue_}, red_2, green_2, blue_2);
        *alpha_1 = *alpha_2 = alpha_;
        return;
    }
    *alpha_1 = *alpha_2 = 1;
    // Tested ahead of the kind, so a dummy bond looks the same in every style, and both halves are
    // filled even for cpk and ball_and_stick.
    if (bond.order() == dummy) {
        put({0.8f, 0.7f, 0.5f}, red_1, green_1, blue_1);
        put({0.8f, 0.7f, 0.5f}, red_2, green_2, blue_2);
        return;
    }
    switch (kind_) {
    case cpk:
        // Only the two alphas have been set at this point; the six colour outputs keep whatever
        // the caller put in them.
        return;
    case stick:
        put(element_color(bond.atom(0)), red_1, green_1, blue_1);
        put(element_color(bond.atom(1)), red_2, green_2, blue_2);
        return;
    case ball_and_stick:
        // The bond has one colour for its whole length, so only the first set is written and the
        // second keeps the caller's values.
        put(ball_and_stick_color(bond.order()), red_1, green_1, blue_1);
        return;
    case wire_frame:
        put(wire_frame_color(bond), red_1, green_1, blue_1);
        put(wire_frame_color(bond), red_2, green_2, blue_2);
        return;
    case cpk_wire_frame:
        put(cpk_wire_frame_color(bond.atom(0)), red_1, green_1, blue_1);
        put(cpk_wire_frame_color(bond.atom(1)), red_2, green_2, blue_2);
        return;
    default:
        CX_FLAW("Unknown visual style    @ Visual_style::color");
    }
}

void Visual_style::single_bond_color(const Bond& bond, float* red, float* green, float* blue, float* alpha) const
{
    // These receive the second half's colour, which is dropped: for a stick bond the result is the
    // colour of atom(0) alone. For cpk, red, green and blue stay as the caller left them unless
    // the bond is a dummy or has an own colour.
    float red_2 = 0, green_2 = 0, blue_2 = 0, alpha_2 = 1;
    color(bond, red, green, blue, alpha, &red_2, &green_2, &blue_2, &alpha_2);
}

} // namespace CX
