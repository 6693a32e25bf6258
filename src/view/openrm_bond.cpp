/*
 * Draws one bond with four nodes made together, one for each style other than cpk, of which at
 * most one, current_, is under the view's object node. set_up gives all four their widths, radii
 * and plain colours from the bond's order and atoms; set_type picks the node for the style, and
 * place and paint then fill in its ends and its highlighted colour. Since set_up overwrites
 * colours, paint has to come after it. Drawing work is skipped for a prototype, which has no
 * nodes, and for a bond without exactly two atoms.
 */
#include "view/openrm_bond.h"

#include "model/atom.h"
#include "model/bond.h"
#include "view/openrm_atom.h"

namespace CX
{

namespace
{

const Element hydrogen("H");
const Order dummy("Dummy");

struct Halves {
    Rgba first, second;
};

// The style writes one colour for each half of the bond; the nodes with a single colour use only
// the first.
Halves bond_colors(const Visual_style& style, const Bond& bond, Halves c = {})
{
    style.color(bond, &c.first.red, &c.first.green, &c.first.blue, &c.first.alpha, &c.second.red, &c.second.green,
                &c.second.blue, &c.second.alpha);
    return c;
}

// Alpha is kept and nothing is clamped here: 0.5 brightened by 3 gives 1.5.
Rgba brightened(Rgba c, float factor)
{
    c.red *= factor;
    c.green *= factor;
    c.blue *= factor;
    return c;
}

// A node with the primitive of the kind and number of vertices, pointing back to the drawing.
void make_bond_node(std::optional<Scene_node>& made, Primitive::Kind kind, int vertex_count, OpenRM_bond* drawing)
{
    Scene_node* node = &made.emplace("Bond");
    Primitive& primitive = node->primitive_to_change();
    primitive.kind = kind;
    primitive.vertex_count = vertex_count;
    // Only cylinders need radii and a tessellation; set_up later replaces the radii by 0.1 for a
    // dummy bond.
    if (kind == Primitive::cylinders) {
        primitive.radii = {0.3f, 0.3f};
        primitive.model_flag = 32;
    }
    node->set_client_data(drawing);
}

// The wire-frame line's width in pixels by bond order: Single 2 (1 to hydrogen), Double 4,
// Triple 5, then one more per order up to 8; Aromatic 2, Dummy 1; others 1.
int wire_frame_width(int order, bool to_hydrogen)
{
    // Hydrogen matters for order 1 alone. Order 4 gives 4 + 2 = 6 and order 5 gives 7, while 6 to
    // 8 all stay at 8.
    switch (order) {
    case 0:
        return 2;
    case 1:
        return to_hydrogen ? 1 : 2;
    case 2:
        return 4;
    case 3:
    case 4:
    case 5:
        return order + 2;
    case 6:
    case 7:
    case 8:
        return 8;
    default:
        return 1;
    }
}

} // namespace

OpenRM_bond::OpenRM_bond(Bond_kit* kit, std::shared_ptr<Scene_node> parent, QWidget* widget)
    : kit_(kit), parent_(std::move(parent)), widget_(widget)
{
}

OpenRM_bond::~OpenRM_bond()
{
    // The wire-frame node stands for all four here and in the other tests, as drawing_of makes
    // them together.
    if (!wireframe_node_)
        return;
    // The nodes leave the object node as they die.
    wireframe_node_.reset();
    wireframe_CPK_node_.reset();
    stick_node_.reset();
    ball_and_stick_node_.reset();
    update();
}

OpenRM_bond* OpenRM_bond::clone(Bond_kit& kit) const { return drawing_of(kit, parent_, widget_, true); }

OpenRM_bond* OpenRM_bond::copy_in(std::shared_ptr<Scene_node> parent, QWidget* widget) const
{
    if (wireframe_node_)
        return drawing_of(*kit_, std::move(parent), widget, shown_);
    // A prototype has no nodes to copy, so its style is all that is handed over.
    auto* prototype = new OpenRM_bond(kit_, std::move(parent), widget);
    prototype->style_ = style_;
    return prototype;
}

OpenRM_bond* OpenRM_bond::drawing_of(Bond_kit& kit, std::shared_ptr<Scene_node> parent, QWidget* widget,
                                     bool shown) const
{
    auto* drawing = new OpenRM_bond(&kit, std::move(parent), widget);
    make_bond_node(drawing->wireframe_node_, Primitive::lines, 2, drawing);
    make_bond_node(drawing->wireframe_CPK_node_, Primitive::lines, 4, drawing);
    make_bond_node(drawing->stick_node_, Primitive::cylinders, 4, drawing);
    make_bond_node(drawing->ball_and_stick_node_, Primitive::cylinders, 2, drawing);
    // Runs for a hidden drawing too, so its nodes have their widths, radii and plain colours
    // before it is first shown.
    drawing->set_up();
    // Must precede set_type, which puts a node in the view only when this is true.
    drawing->shown_ = shown;
    drawing->set_type(style_);
    return drawing;
}

// Guards the reads of atom(0) and atom(1): set_up, set_type, renew_view and renew_position ask it
// before they go on to the two ends.
bool OpenRM_bond::has_two_atoms() const { return kit_->bond().atom_count() == 2; }

void OpenRM_bond::set_up()
{
    if (!wireframe_node_ || !has_two_atoms())
        return;
    const Bond& bond = kit_->bond();
    const bool to_hydrogen = bond.atom(0).element() == hydrogen || bond.atom(1).element() == hydrogen;
    const bool is_dummy = bond.order() == dummy;
    const int order = bond.order().value();
    // Remembers the order the nodes were built for; set_type and renew_view compare it with the
    // bond's present order to see whether they are out of date.
    set_up_order_ = order;
    // Every set-up starts from solid lines and thick cylinders, so that a bond whose order
    // changes from Aromatic or Dummy looks like one of its new order.
    wireframe_node_->set_line_width(bond.is_backbone() ? 3 : wire_frame_width(order, to_hydrogen));
    wireframe_node_->set_line_style(order == 0 || is_dummy ? Scene_node::dotted : Scene_node::solid);
    // The colours set here come from a fresh style of each kind, not from style_, and carry no
    // highlights. paint then overwrites those of the node in use.
    wireframe_node_->primitive_to_change().colors[0] = bond_colors(Visual_style(Visual_style::wire_frame), bond).first;

    wireframe_CPK_node_->set_line_width(to_hydrogen || is_dummy ? 1 : 2);
    const Halves cpk_wire = bond_colors(Visual_style(Visual_style::cpk_wire_frame), bond);
    wireframe_CPK_node_->primitive_to_change().colors = {cpk_wire.first, cpk_wire.second};

    const float radius = is_dummy ? 0.1f : 0.3f;
    const Halves stick = bond_colors(Visual_style(Visual_style::stick), bond);
    Primitive& sticks = stick_node_->primitive_to_change();
    sticks.colors = {stick.first, stick.second};
    sticks.radii = {radius, radius};
    Primitive& ball_and_stick = ball_and_stick_node_->primitive_to_change();
    ball_and_stick.colors[0] = bond_colors(Visual_style(Visual_style::ball_and_stick), bond).first;
    ball_and_stick.radii[0] = radius;
}

// Call it only when the nodes exist, as it dereferences them. Null for cpk is a valid answer: that
// style shows no bond at all.
Scene_node* OpenRM_bond::node_of(int kind)
{
    switch (kind) {
    case Visual_style::cpk:
        return nullptr;
    case Visual_style::stick:
        return &*stick_node_;
    case Visual_style::ball_and_stick:
        return &*ball_and_stick_node_;
    case Visual_style::wire_frame:
        return &*wireframe_node_;
    case Visual_style::cpk_wire_frame:
        return &*wireframe_CPK_node_;
    default:
        CX_FLAW("Unknown visual type    @ OpenRM_bond::set_type");
    }
}

void OpenRM_bond::set_type(const Visual_style& style)
{
    style_ = style;
    if (!shown_ || !wireframe_node_ || !has_two_atoms())
        return;
    // Looked up before the old node is taken out, so an unknown kind is flagged while the view is
    // still untouched.
    Scene_node* next = node_of(style_.kind());
    if (current_ != nullptr)
        parent_->remove_child(*current_);
    current_ = next;
    if (current_ != nullptr && !parent_->add_child(*current_))
        CX_FLAW("rmNodeAddChild    @ OpenRM_bond::set_type");
    // Comes after current_ is switched, because place writes only to the node in the view. The
    // other nodes may hold old ends until they are chosen.
    place();
    // An order changed since the last set-up is caught here, before paint, or the plain colours
    // would replace the highlighted ones.
    if (kit_->bond().order().value() != set_up_order_)
        set_up();
    paint();
    update();
}

void OpenRM_bond::renew_view()
{
    if (!wireframe_node_ || !has_two_atoms())
        return;
    // A bond whose order changed is told through this renewal alone.
    if (kit_->bond().order().value() != set_up_order_) {
        // Brings the recorded order up to date, so set_type does not set up a second time; it then
        // places and paints the node if the drawing is shown.
        set_up();
        set_type(style_);
        return;
    }
    paint();
    update();
}

void OpenRM_bond::paint()
{
    const Bond& bond = kit_->bond();
    Halves c = bond_colors(style_, bond);
    for (Rgba* half : {&c.first, &c.second})
        *half = highlighted(*half, kit_->is_frozen(), kit_->is_selected(), kit_->is_picked());
    switch (style_.kind()) {
    case Visual_style::cpk:
        break;
    case Visual_style::stick:
        stick_node_->primitive_to_change().colors = {c.first, c.second};
        break;
    case Visual_style::ball_and_stick:
        ball_and_stick_node_->primitive_to_change().colors[0] = c.first;
        break;
    case Visual_style::wire_frame:
        wireframe_node_->primitive_to_change().colors[0] = brightened(c.first, 1.7f);
        break;
    case Visual_style::cpk_wire_frame:
        wireframe_CPK_node_->primitive_to_change().colors = {brightened(c.first, 3), brightened(c.second, 3)};
        break;
    default:
        CX_FLAW("Unknown visual type    @ OpenRM_bond::renew_view");
    }
}

void OpenRM_bond::renew_position()
{
    // With no node in the view, for cpk or a hidden drawing, the move can be ignored: set_type
    // places the node when one is next shown.
    if (current_ == nullptr || !has_two_atoms())
        return;
    place();
    update();
}

void OpenRM_bond::place()
{
    if (current_ == nullptr)
        return;
    const Atom& a = kit_->bond().atom(0);
    const Atom& b = kit_->bond().atom(1);
    const Vec3f p{static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(a.z())};
    const Vec3f q{static_cast<float>(b.x()), static_cast<float>(b.y()), static_cast<float>(b.z())};
    const Vec3f m{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
    Primitive& primitive = current_->primitive_to_change();
    // Two vertices span the whole bond. Four make two halves that meet in the middle, so each can
    // have its own colour: ends at x = -3 and 3 give -3 to 0 and 0 to 3.
    if (primitive.vertex_count == 2)
        primitive.vertices = {p, q};
    else
        primitive.vertices = {p, m, m, q};
}

void OpenRM_bond::renew()
{
    // Unconditional, unlike in renew_view, so a changed element or backbone state is taken up even
    // when the order is the same.
    set_up();
    set_type(style_);
    update();
}

void OpenRM_bond::show(bool on)
{
    if (on == shown_)
        return;
    // A hidden drawing is marked so whatever its kind, so that a later style keeps it out of the view.
    if (!on && current_ != nullptr) {
        parent_->remove_child(*current_);
        current_ = nullptr;
    }
    // Set before renew: set_type then leaves a hidden drawing out of the view, or adds and places
    // the node of a shown one.
    shown_ = on;
    renew();
}

void OpenRM_bond::set_color(int red, int green, int blue)
{
    // Channels run from 0 to 255 and are stored as fractions, so 51 becomes 0.2. A prototype keeps
    // the colour in its style, and drawings cloned from it later start with that style.
    style_.set_color(red / 255.0f, green / 255.0f, blue / 255.0f, 1, true);
    renew_view();
}

void OpenRM_bond::update()
{
    // The widget pointer becomes null when the widget is destroyed, so a drawing that outlives its
    // view asks for no repaint.
    if (widget_ != nullptr)
        widget_->update();
}

} // namespace CX
