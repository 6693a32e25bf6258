// The nodes of a 3-D scene: a tree of named nodes, each with client data, drawing state (line
// width and style, an optional rotation, translation and centre) and at most one primitive
// (spheres, cylinders or lines). Lengths in ångström, colours from 0 to 1.
#pragma once

#include "view/scene_math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace CX
{

struct Rgba {
    float red = 0, green = 0, blue = 0, alpha = 1;
};

// One primitive of a node. Spheres have one vertex each, cylinders and lines two (their end
// points); each sphere, cylinder or line segment has one colour, each sphere or cylinder one
// radius. A node holds at most two cylinders or segments.
struct Primitive {
    enum Kind : std::uint8_t { none, spheres, cylinders, lines };
    static constexpr int max_vertices = 4;

    Kind kind = none;
    // The tessellation of spheres (1 to 4: 8, 32, 128 or 512 triangles) or the number of sides
    // of cylinders; the renderer draws exact impostors and keeps it as data only.
    int model_flag = 0;
    int vertex_count = 0;
    std::array<Vec3f, max_vertices> vertices{};
    std::array<Rgba, max_vertices / 2> colors{};
    std::array<float, max_vertices / 2> radii{};

    // Spheres, cylinders or segments held.
    int item_count() const { return kind == spheres ? vertex_count : vertex_count / 2; }
};

class Scene_node
{
public:
    enum Line_style : std::uint8_t { solid, dotted };

    // The name must live as long as the node (the drawings pass literals).
    explicit Scene_node(const char* name);
    // Leaves the parent and orphans the children: a node may die before or after its tree.
    ~Scene_node();
    Scene_node(const Scene_node&) = delete;
    Scene_node& operator=(const Scene_node&) = delete;

    const char* name() const { return name_; }
    void* client_data() const { return client_data_; }
    void set_client_data(void* data) { client_data_ = data; }

    // A node has at most one parent: false when the child already has one.
    bool add_child(Scene_node& child);
    // False when the node is not a child of this one.
    bool remove_child(Scene_node& child);
    Scene_node* parent() const { return parent_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    Scene_node& child(int i) const { return *children_[i]; }

    // Pixels.
    int line_width() const { return line_width_; }
    void set_line_width(int pixels);
    Line_style line_style() const { return line_style_; }
    void set_line_style(Line_style style);

    // p' = (p - centre)·rotation + centre + translation; identity until set.
    const Matrix_4& rotation() const;
    void set_rotation(const Matrix_4& rotation);
    Vec3 translation() const;
    void set_translation(const Vec3& translation);
    Vec3 centre() const;
    void set_centre(const Vec3& centre);
    Matrix_4 transform() const;

    const Primitive& primitive() const { return primitive_; }
    // Counts as a change of what is drawn.
    Primitive& primitive_to_change();

    // Bumped by every change of a tree, a primitive or a line state of any node, so that a
    // renderer rebuilds its buffers only after a change.
    static std::uint64_t generation() { return generation_; }

private:
    struct Placement {
        Matrix_4 rotation = Matrix_4::identity();
        Vec3 translation;
        Vec3 centre;
    };
    Placement& placement();

    const char* name_;
    void* client_data_ = nullptr;
    Scene_node* parent_ = nullptr;
    int index_in_parent_ = -1;
    std::vector<Scene_node*> children_;
    std::unique_ptr<Placement> placement_;
    int line_width_ = 1;
    Line_style line_style_ = solid;
    Primitive primitive_;

    static inline std::uint64_t generation_ = 0;
};

} // namespace CX
