// The drawing of one atom in one 3-D view: a sphere node named "Atom" under the view's object
// node, sized and coloured by the drawing's own visual style, with the highlights of frozen,
// selected and picked atoms. A drawing made by the constructor is a prototype without a node;
// clone makes the real drawings of new atoms.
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

// The colour of a drawing with the highlights of its atom or bond: frozen (0.85, 0.99, 1), then
// selected (red and blue times 0.6, green times 0.25), then picked (halfway toward white).
Rgba highlighted(Rgba color, bool frozen, bool selected, bool picked);

class OpenRM_atom : public Visual_atom
{
public:
    // A prototype drawing on the view's object node; the widget is repainted on changes.
    OpenRM_atom(Atom_kit* kit, std::shared_ptr<Scene_node> parent, QWidget* widget);
    ~OpenRM_atom() override;

    const Atom_kit& kit() const override { return *kit_; }
    Atom_kit& kit() override { return *kit_; }
    void show(bool on) override;
    OpenRM_atom* clone(Atom_kit& kit) const override;
    // The same atom drawn alike in another view: style, own colour, shown or hidden, and
    // tessellation; a prototype gives a prototype.
    OpenRM_atom* copy_in(std::shared_ptr<Scene_node> parent, QWidget* widget) const;
    void set_color(int red, int green, int blue) override;
    // The sphere's tessellation: 1 for level 0, 2 for 1, 3 for 2, 4 for any other level.
    void set_level_of_details(int level) override;
    void renew_color() override;
    void renew_position() override;
    void update() override;
    void renew() override;
    void set_type(const Visual_style& style) override;

    const Visual_style& style() const { return style_; }
    bool is_shown() const { return shown_; }
    // The node in the view, null when none is (Wire Frame, hidden, or a prototype).
    const Scene_node* current_node() const { return current_; }
    // Null in a prototype.
    const Scene_node* atom_node() const { return atom_node_ ? &*atom_node_ : nullptr; }
    const QWidget* widget() const { return widget_; }

private:
    // A drawing with its sphere, in this drawing's style.
    OpenRM_atom* drawing_of(Atom_kit& kit, std::shared_ptr<Scene_node> parent, QWidget* widget, bool shown,
                            int model_flag) const;
    // The sphere's colour and place without a repaint: an operation repaints once at its end.
    void color_sphere();
    void place_sphere();
    void set_sphere_color(const Rgba& color);

    Atom_kit* kit_;
    Scene_node* current_ = nullptr;
    std::shared_ptr<Scene_node> parent_;
    QPointer<QWidget> widget_;
    bool shown_ = true;
    Visual_style style_{Visual_style::cpk};
    // Held in the drawing, none in a prototype.
    std::optional<Scene_node> atom_node_;
};

} // namespace CX
