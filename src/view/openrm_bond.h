// The drawing of one bond in one 3-D view: four nodes named "Bond" (a wire-frame line, a CPK
// wire frame of two half lines, two stick cylinders, one ball-and-stick cylinder), of which the
// one of the drawing's style kind hangs under the view's object node. Line widths and dots
// follow the bond order. A drawing made by the constructor is a prototype without nodes.
#pragma once

#include "model/visual.h"
#include "model/visual_style.h"
#include "view/scene_node.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace CX
{

class OpenRM_bond : public Visual_bond
{
public:
    // A prototype drawing on the view's object node; the widget is repainted on changes.
    OpenRM_bond(Bond_kit* kit, std::shared_ptr<Scene_node> parent, QWidget* widget);
    ~OpenRM_bond() override;

    OpenRM_bond* clone(Bond_kit& kit) const override;
    // The same bond drawn alike in another view: style, own colour, shown or hidden; a
    // prototype gives a prototype.
    OpenRM_bond* copy_in(std::shared_ptr<Scene_node> parent, QWidget* widget) const;
    const Bond_kit& kit() const override { return *kit_; }
    Bond_kit& kit() override { return *kit_; }
    void show(bool on) override;
    void renew_view() override;
    void renew_position() override;
    void update() override;
    void renew() override;
    void set_color(int red, int green, int blue) override;
    void set_type(const Visual_style& style) override;

    const Visual_style& style() const { return style_; }
    bool is_shown() const { return shown_; }
    const Scene_node* current_node() const { return current_; }
    const QWidget* widget() const { return widget_; }
    // Null in a prototype.
    const Scene_node* wireframe_node() const { return wireframe_node_ ? &*wireframe_node_ : nullptr; }
    const Scene_node* wireframe_CPK_node() const { return wireframe_CPK_node_ ? &*wireframe_CPK_node_ : nullptr; }
    const Scene_node* stick_node() const { return stick_node_ ? &*stick_node_ : nullptr; }
    const Scene_node* ball_and_stick_node() const { return ball_and_stick_node_ ? &*ball_and_stick_node_ : nullptr; }

private:
    // A drawing with its four nodes, in this drawing's style.
    OpenRM_bond* drawing_of(Bond_kit& kit, std::shared_ptr<Scene_node> parent, QWidget* widget, bool shown) const;
    // Widths, dots, radii and the plain colours of all four nodes for the bond's order.
    void set_up();
    bool has_two_atoms() const;
    // The node of a style kind; Flaw for an unknown kind.
    Scene_node* node_of(int kind);
    // The shown node's end points and colours without a repaint: an operation repaints once at
    // its end.
    void place();
    void paint();

    Bond_kit* kit_;
    Scene_node* current_ = nullptr;
    std::shared_ptr<Scene_node> parent_;
    QPointer<QWidget> widget_;
    bool shown_ = true;
    Visual_style style_{Visual_style::cpk};
    // Held in the drawing, none in a prototype: a model of many bonds makes them by the thousand.
    std::optional<Scene_node> wireframe_node_;
    std::optional<Scene_node> wireframe_CPK_node_;
    std::optional<Scene_node> stick_node_;
    std::optional<Scene_node> ball_and_stick_node_;
    // The bond order the nodes were set up for: a new order sets them up again.
    int set_up_order_ = -2;
};

} // namespace CX
