// Draws a Scene with OpenGL 3.3 core: spheres and cylinders as instanced ray-cast impostors
// (exact silhouettes and depths at any distance), line segments as instanced screen-space
// quads of their width in pixels, dotted or solid; two directional lights fixed to the viewer,
// the light model's ambient light, the material and linear depth fog as the fixed pipeline
// computes them. Lines carry no normal and are lit by the ambient terms alone. The instance
// buffers are built again only after a change of the scene's nodes.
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
    struct Batch {
        QOpenGLShaderProgram program;
        QOpenGLVertexArrayObject vao;
        QOpenGLBuffer shape{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer instances{QOpenGLBuffer::VertexBuffer};
        int shape_vertices = 0;
    };

    bool make_batch(Batch& batch, const char* vertex_shader, const char* fragment_shader,
                    const std::vector<float>& shape, int shape_components, const std::vector<int>& instance_layout);
    void collect(const Scene_node& node);
    void upload();
    void set_common_uniforms(QOpenGLShaderProgram& program, const Scene& scene, int width, int height);
    void draw(Batch& batch, int count, GLenum mode);

    QString error_;
    Batch spheres_, cylinders_, lines_;
    std::vector<float> sphere_data_, cylinder_data_, line_data_;
    int sphere_count_ = 0, cylinder_count_ = 0, line_count_ = 0;
    std::uint64_t built_generation_ = ~std::uint64_t(0);
    const Scene* built_scene_ = nullptr;
};

} // namespace CX
