/*
 * Keeps the links of a scene tree consistent in both directions: a child knows its parent and its
 * slot in the parent's list, and neither owns the other. Changes of links, line state or primitive
 * raise one counter shared by all nodes, which tells a renderer when to rebuild; changes of
 * placement leave it alone.
 */
#include "view/scene_node.h"

namespace CX
{

Scene_node::Scene_node(const char* name) : name_(name) {}

Scene_node::~Scene_node()
{
    if (parent_ != nullptr)
        parent_->remove_child(*this);
    for (Scene_node* child : children_) {
        child->parent_ = nullptr;
        child->index_in_parent_ = -1;
    }
    if (!children_.empty())
        ++generation_;
}

bool Scene_node::add_child(Scene_node& child)
{
    if (child.parent_ != nullptr || &child == this)
        return false;
    child.parent_ = this;
    child.index_in_parent_ = child_count();
    children_.push_back(&child);
    ++generation_;
    return true;
}

bool Scene_node::remove_child(Scene_node& child)
{
    if (child.parent_ != this)
        return false;
    // The last child takes the place of the one removed: the order of children carries no meaning.
    Scene_node* last = children_.back();
    children_[child.index_in_parent_] = last;
    // With children A, B, C, removing A puts C in slot 0 and leaves C, B. If the child is itself
    // the last, this write must come before the -1 below.
    last->index_in_parent_ = child.index_in_parent_;
    children_.pop_back();
    child.parent_ = nullptr;
    child.index_in_parent_ = -1;
    ++generation_;
    return true;
}

void Scene_node::set_line_width(int pixels)
{
    line_width_ = pixels;
    ++generation_;
}

void Scene_node::set_line_style(Line_style style)
{
    line_style_ = style;
    ++generation_;
}

Scene_node::Placement& Scene_node::placement()
{
    if (placement_ == nullptr)
        placement_ = std::make_unique<Placement>();
    return *placement_;
}

const Matrix_4& Scene_node::rotation() const
{
    static const Matrix_4 identity = Matrix_4::identity();
    return placement_ != nullptr ? placement_->rotation : identity;
}

void Scene_node::set_rotation(const Matrix_4& rotation) { placement().rotation = rotation; }

Vec3 Scene_node::translation() const { return placement_ != nullptr ? placement_->translation : Vec3{}; }

void Scene_node::set_translation(const Vec3& translation) { placement().translation = translation; }

Vec3 Scene_node::centre() const { return placement_ != nullptr ? placement_->centre : Vec3{}; }

void Scene_node::set_centre(const Vec3& centre) { placement().centre = centre; }

Matrix_4 Scene_node::transform() const
{
    const Vec3 c = centre();
    // With centre (1, 0, 0) and a quarter turn about z, (2, 0, 0) goes to (1, 0, 0), (0, 1, 0) and
    // finally (1, 1, 0).
    return Matrix_4::translation(-c) * rotation() * Matrix_4::translation(c + translation());
}

Primitive& Scene_node::primitive_to_change()
{
    // Counted before the caller writes, so a reference kept past the next frame would change the
    // primitive uncounted.
    ++generation_;
    return primitive_;
}

} // namespace CX
