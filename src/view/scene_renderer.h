// Draws a Scene with OpenGL 3.3 core: spheres and cylinders as instanced ray-cast impostors
// (exact silhouettes and depths at any distance), line segments as instanced screen-space
// quads of their width in pixels, dotted or solid; two directional lights fixed to the viewer,
// the light model's ambient light, the material and linear depth fog as the fixed pipeline
// computes them. Lines carry no normal and are lit by the ambient terms alone. The instance
// buffers are built again only after a change of the scene's nodes.
// A frame of a large model hides most impostors behind others, so each pixel is shaded once:
// occluders inside the spheres bound the visible depth from behind, the impostors that pass that
// bound give the nearest depth, and only the impostor at the nearest depth is shaded.
#pragma once

#include "view/scene.h"

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace CX
{

class Scene_renderer : protected QOpenGLExtraFunctions
{
public:
    // Needs the current OpenGL context; the error text names what failed when the shaders or
    // buffers cannot be made.
    Scene_renderer();
    ~Scene_renderer();
    Scene_renderer(const Scene_renderer&) = delete;
    Scene_renderer& operator=(const Scene_renderer&) = delete;

    // Empty when the renderer is ready.
    const QString& error() const { return error_; }

    // One frame of the scene into the current framebuffer of the given size in device pixels.
    void render(const Scene& scene, int width, int height);

    int sphere_count() const { return sphere_count_; }
    int cylinder_count() const { return cylinder_count_; }
    int line_count() const { return line_count_; }

private:
    // The shape and instances of one kind of primitive, drawn by the programs of the passes.
    struct Batch {
        QOpenGLShaderProgram shade, nearest, occluder;
        QOpenGLVertexArrayObject vao;
        QOpenGLBuffer shape{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer instances{QOpenGLBuffer::VertexBuffer};
        int shape_vertices = 0;
    };
    // The frame's own buffers: colours and the nearest depths, with one depth buffer for both.
    struct Targets {
        GLuint color_frame = 0, nearest_frame = 0, color = 0, nearest = 0, depth = 0;
        int width = 0, height = 0;
    };

    bool make_program(QOpenGLShaderProgram& program, const char* pass, const char* vertex_shader,
                      const char* fragment_shader);
    bool make_batch(Batch& batch, const std::vector<float>& shape, int shape_components,
                    const std::vector<int>& instance_layout);
    bool make_targets(int width, int height);
    void release_targets();
    void collect(const Scene_node& node);
    void upload();
    void set_common_uniforms(QOpenGLShaderProgram& program, const Scene& scene, int width, int height);
    // Draws count instances of the batch's shape, or of its first vertices when they are given.
    void draw(QOpenGLShaderProgram& program, Batch& batch, int count, GLenum mode, const Scene& scene, int width,
              int height, int vertices = 0);
    void draw_impostors(QOpenGLShaderProgram Batch::*program, const Scene& scene, int width, int height);

    QString error_;
    Batch spheres_, cylinders_, lines_;
    QOpenGLShaderProgram depth_fill_;
    QOpenGLVertexArrayObject no_vertices_;
    Targets targets_;
    std::vector<float> sphere_data_, cylinder_data_, line_data_;
    int sphere_count_ = 0, cylinder_count_ = 0, line_count_ = 0;
    std::uint64_t built_generation_ = ~std::uint64_t(0);
    const Scene* built_scene_ = nullptr;
};

} // namespace CX
