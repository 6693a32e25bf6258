/*
 * Draws one atom as a sphere node that is put under the view's object node or taken out of it.
 * Drawing a new atom, showing, hiding and renewing all go through set_type, which stores the style
 * and, for a shown drawing with a node, swaps the node, places and colours the sphere and asks for
 * a repaint. The lighter renewals touch only colour or place. A prototype has no node and mainly
 * carries the style that its clones start from.
 */
#include "view/openrm_atom.h"

#include "model/atom.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"

namespace CX
{

// The steps build on each other in this order: frozen replaces the colour outright, while selected
// and picked rework what is already there. Frozen and selected gives (0.51, 0.2475, 0.6); picked
// as well, about (0.655, 0.524, 0.6). Alpha passes through unchanged.
Rgba highlighted(Rgba c, bool frozen, bool selected, bool picked)
{
    if (frozen) {
        c.red = 0.85f;
        c.green = 0.99f;
        c.blue = 1;
    }
    if (selected) {
        c.red *= 0.6f;
        c.green *= 0.25f;
        c.blue *= 0.6f;
    }
    if (picked) {
        c.red = 0.5f * c.red + 0.4f;
        c.green = 0.5f * c.green + 0.4f;
        c.blue = 0.5f * c.blue + 0.3f;
    }
    return c;
}

namespace
{

Rgba style_color(const Visual_style& style, const Atom& atom)
{
    Rgba c;
    style.color(atom, &c.red, &c.green, &c.blue, &c.alpha);
    return c;
}

} // namespace

OpenRM_atom::OpenRM_atom(Atom_kit* kit, std::shared_ptr<Scene_node> parent, QWidget* widget)
    : kit_(kit), parent_(std::move(parent)), widget_(widget)
{
}

OpenRM_atom::~OpenRM_atom()
{
    // A prototype never put anything in the view, so it goes without a repaint.
    if (!atom_node_)
        return;
    // The node leaves the object node as it dies.
    atom_node_.reset();
    update();
}

OpenRM_atom* OpenRM_atom::clone(Atom_kit& kit) const { return drawing_of(kit, parent_, widget_, true, 4); }

OpenRM_atom* OpenRM_atom::copy_in(std::shared_ptr<Scene_node> parent, QWidget* widget) const
{
    if (atom_node_)
        return drawing_of(*kit_, std::move(parent), widget, shown_, atom_node_->primitive().model_flag);
    auto* prototype = new OpenRM_atom(kit_, std::move(parent), widget);
    prototype->style_ = style_;
    return prototype;
}

OpenRM_atom* OpenRM_atom::drawing_of(Atom_kit& kit, std::shared_ptr<Scene_node> parent, QWidget* widget, bool shown,
                                     int model_flag) const
{
    auto* drawing = new OpenRM_atom(&kit, std::move(parent), widget);
    drawing->atom_node_.emplace("Atom");
    Primitive& sphere = drawing->atom_node_->primitive_to_change();
    sphere.kind = Primitive::spheres;
    sphere.model_flag = model_flag;
    sphere.vertex_count = 1;
    drawing->atom_node_->set_client_data(drawing);
    // A shown drawing's style colours and places the sphere; a hidden one's waits for its show.
    drawing->shown_ = shown;
    drawing->set_type(style_);
    return drawing;
}

void OpenRM_atom::set_type(const Visual_style& style)
{
    style_ = style;
    // The style is kept even when nothing can be drawn yet; show passes it here again through
    // renew.
    if (!shown_ || !atom_node_)
        return;
    // One node serves all the visible styles, so it comes out before it is added again below.
    if (current_ != nullptr)
        parent_->remove_child(*current_);
    atom_node_->primitive_to_change().radii[0] = style_.radius(kit_->atom());
    current_ = style_.kind() == Visual_style::wire_frame ? nullptr : &*atom_node_;
    if (current_ != nullptr && !parent_->add_child(*current_))
        CX_FLAW("rmNodeAddChild    @ OpenRM_atom::set_type");
    place_sphere();
    color_sphere();
    update();
}

void OpenRM_atom::renew_color()
{
    if (!atom_node_)
        return;
    color_sphere();
    update();
}

// Needs the node, as do place_sphere and set_sphere_color: the callers test for a prototype first.
void OpenRM_atom::color_sphere()
{
    set_sphere_color(
        highlighted(style_color(style_, kit_->atom()), kit_->is_frozen(), kit_->is_selected(), kit_->is_picked()));
}

void OpenRM_atom::set_sphere_color(const Rgba& color) { atom_node_->primitive_to_change().colors[0] = color; }

void OpenRM_atom::renew_position()
{
    if (!atom_node_)
        return;
    place_sphere();
    update();
}

void OpenRM_atom::place_sphere()
{
    const Atom& atom = kit_->atom();
    atom_node_->primitive_to_change().vertices[0] = {static_cast<float>(atom.x()), static_cast<float>(atom.y()),
                                                     static_cast<float>(atom.z())};
}

void OpenRM_atom::set_color(int red, int green, int blue)
{
    style_.set_color(red / 255.0f, green / 255.0f, blue / 255.0f, 1, true);
    renew_color();
}

void OpenRM_atom::set_level_of_details(int level)
{
    // Only a new tessellation counts as a change: the renderer would take the scene again.
    const int flag = level >= 0 && level <= 2 ? level + 1 : 4;
    if (atom_node_ && atom_node_->primitive().model_flag != flag)
        atom_node_->primitive_to_change().model_flag = flag;
}

void OpenRM_atom::show(bool on)
{
    if (on == shown_)
        return;
    // A hidden drawing is marked so whatever its kind, so that a later style keeps it out of the view.
    if (!on && current_ != nullptr) {
        parent_->remove_child(*current_);
        current_ = nullptr;
    }
    // Set before renew, because set_type reads it to decide whether the sphere may enter the view.
    shown_ = on;
    renew();
}

void OpenRM_atom::renew()
{
    // This colour has no highlights and lasts only while the drawing is hidden; for a shown one
    // set_type colours the sphere again with them.
    if (atom_node_)
        set_sphere_color(style_color(style_, kit_->atom()));
    set_type(style_);
    update();
}

void OpenRM_atom::update()
{
    if (widget_ != nullptr)
        widget_->update();
}

} // namespace CX
