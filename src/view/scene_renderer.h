// Draws a Scene with OpenGL 3.3 core: spheres and cylinders as ray-cast impostors (exact
// silhouettes and depths at any distance), line segments of their width in pixels, dotted or
// solid; two directional lights fixed to the viewer, the light model's ambient light, the
// material and linear depth fog as the fixed pipeline computes them. Lines carry no normal and
// are lit by the ambient terms alone.
// The fast method follows the frame's plan (frame_plan.h): the cells near to far, hidden items
// left out, each item drawn on a point where one holds it; spheres and cylinders of a few pixels
// are ray-cast on the thread team (software_surfaces.h) and their surfaces uploaded before the
// others are drawn. The items keep the normal, distance and colour of the nearest surface at
// each pixel, and one pass shades each pixel once; then the lines are drawn. The reference method draws every item on
// its proxy and shades every fragment; both give the same pixels. Buffers are built again only after a change of the
// scene's nodes, and a frame that would show what the last one showed is not drawn again.
#pragma once

#include "view/frame_plan.h"
#include "view/scene.h"
#include "view/scene_primitives.h"
#include "view/scene_shaders.h"
#include "view/software_surfaces.h"

#include <QOpenGLExtraFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;

namespace CX
{

class Scene_renderer : protected QOpenGLExtraFunctions
{
public:
    enum class Method { fast, reference };

    // Needs the current OpenGL context; the error text names what failed when the buffers
    // cannot be made.
    explicit Scene_renderer(Method method = Method::fast);
    ~Scene_renderer();
    Scene_renderer(const Scene_renderer&) = delete;
    Scene_renderer& operator=(const Scene_renderer&) = delete;

    // Empty when the renderer is ready.
    const QString& error() const { return error_; }

    // One frame of the scene into the current framebuffer of the given size in device pixels.
    void render(const Scene& scene, int width, int height);

    // The items of the scene, and what the last frame of the fast method drew of them.
    const Scene_primitives& primitives() const { return primitives_; }
    const Frame_plan& plan() const { return plan_; }
    // Frames drawn, beside those shown again unchanged.
    long frames_drawn() const { return frames_drawn_; }

private:
    // The items of one shape: all of them for points, and those of the frame on proxies.
    struct Kind {
        GLuint items = 0, indices = 0, proxies = 0, shape = 0;
        GLuint points_array = 0, proxies_array = 0;
        int shape_vertices = 0, proxy_count = 0;
    };
    // The frame's own buffers: the surfaces (normal and distance, colour) and the colours, with
    // one depth buffer for both.
    struct Targets {
        GLuint surface_frame = 0, color_frame = 0, surfaces = 0, paints = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    // What a frame shows: when it is the last frame's, the kept picture is shown again.
    using Frame_key = std::array<double, 38>;

    bool make_kind(Kind& kind, const std::vector<float>& shape, int shape_components, int attributes);
    bool make_targets(int width, int height);
    void release_targets();
    void upload_items();
    void upload_frame_lists();
    template <class Item>
    void upload_proxies(Kind& kind, const std::vector<Item>& items, const std::vector<std::uint32_t>* chosen);
    Frame_key key_of(const Scene& scene, int width, int height) const;

    QOpenGLShaderProgram* program(Shader_shape shape, Shader_proxy proxy, Shader_pass pass);
    QOpenGLShaderProgram* use(Shader_shape shape, Shader_proxy proxy, Shader_pass pass);
    void set_uniforms(QOpenGLShaderProgram& program);
    void draw_points(Kind& kind, Shader_shape shape, Shader_pass pass, std::size_t count);
    void draw_proxies(Kind& kind, Shader_shape shape, Shader_pass pass);
    void draw_software();
    void draw_surfaces();
    void draw_whole();
    void draw_lines();

    Method method_;
    QString error_;
    std::array<std::unique_ptr<QOpenGLShaderProgram>, 4 * 2 * 2> programs_;
    Kind spheres_, cylinders_, lines_;
    GLuint no_vertices_ = 0;
    Targets targets_;
    float largest_point_ = 1;
    Software_surfaces software_;

    Scene_primitives primitives_;
    Frame_plan plan_;
    // The items of the frame's proxies, gathered for the upload.
    std::vector<unsigned char> gathered_;
    // The frame being drawn: its scene, size, and the projection with the frame's near plane.
    const Scene* scene_ = nullptr;
    int width_ = 0, height_ = 0;
    Matrix_4 model_view_, projection_;
    double near_ = 0.1;
    std::uint64_t built_generation_ = ~std::uint64_t(0);
    const Scene* built_scene_ = nullptr;
    Frame_key shown_{};
    bool shown_valid_ = false;
    long frames_drawn_ = 0;
};

} // namespace CX
