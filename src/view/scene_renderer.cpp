/*
 * Draws a scene's spheres, cylinders and lines with OpenGL into textures of its own and copies the
 * picture to the framebuffer the caller has bound. render compares a key of the view with that of
 * the last picture and, if they agree, only copies. Otherwise it refreshes the item buffers when
 * the node generation or the scene changed, sets the matrices and draws: the fast method plans the
 * frame, writes surfaces and shades them in a second pass, the other draws the solids in one pass.
 * Lines come last in both. An error noted in error_ reduces later calls to clearing the target.
 */
#include "view/scene_renderer.h"

#include <QByteArray>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <utility>

namespace CX
{

namespace
{

// The items are uploaded byte for byte as 2, 4 and 3 vec4 attributes, the counts the constructor
// passes to make_kind. A member added or moved here must be matched there and in the shaders.
static_assert(sizeof(Sphere_item) == 8 * sizeof(float) && sizeof(Cylinder_item) == 16 * sizeof(float) &&
              sizeof(Line_item) == 12 * sizeof(float));

// Two triangles of a strip from (-1, -1) to (1, 1).
const std::vector<float> quad = {-1, -1, 1, -1, -1, 1, 1, 1};
// From the start (x 0) to the end (x 1) of a segment, sides -1 and 1.
const std::vector<float> segment_quad = {0, -1, 1, -1, 0, 1, 1, 1};
// The cube [-1, 1]³ as one triangle strip of 14 vertices, its twelve triangles counter-clockwise
// seen from outside.
const std::vector<float> cube_strip = {1, 1, 1, -1, 1, 1,  1, -1, 1, -1, -1, 1,  -1, -1, -1, -1, 1, 1,  -1, 1, -1,
                                       1, 1, 1, 1,  1, -1, 1, -1, 1, 1,  -1, -1, -1, -1, -1, 1,  1, -1, -1, 1, -1};

QVector3D rgb(const Rgba& c) { return {c.red, c.green, c.blue}; }

// Points the item attributes (vec4 each from location 1 on) at the bound buffer.
void point_attributes(QOpenGLExtraFunctions& gl, int attributes, GLuint divisor)
{
    // For spheres, with 2 attributes, the stride is 32 bytes and the offsets are 0 and 16, at
    // locations 1 and 2; location 0 belongs to the corners of the shape. Divisor 0 advances per
    // vertex, 1 per instance.
    const GLsizei stride = attributes * 4 * static_cast<GLsizei>(sizeof(float));
    for (int i = 0; i < attributes; ++i) {
        const auto location = static_cast<GLuint>(i + 1);
        gl.glEnableVertexAttribArray(location);
        gl.glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void*>(std::size_t(i) * 4 * sizeof(float)));
        gl.glVertexAttribDivisor(location, divisor);
    }
}

// Spheres, cylinders and lines that a point this wide would hold are drawn in software (pixels):
// there a hidden pixel costs no ray cast, and a line only the pixels it covers.
constexpr float largest_software_point = 64;

int program_index(Shader_shape shape, Shader_proxy proxy, Shader_pass pass)
{
    // Each combination has its own slot as long as proxy and pass are 0 or 1: shape 2, proxy 1 and
    // pass 0 give (2·2 + 1)·2 + 0 = 10.
    return (static_cast<int>(shape) * 2 + static_cast<int>(proxy)) * 2 + static_cast<int>(pass);
}

} // namespace

Scene_renderer::Scene_renderer(Method method) : method_(method)
{
    // Needs a current OpenGL context, and must come before the first gl call of the object.
    initializeOpenGLFunctions();
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    largest_point_ = range[1];
    glGenVertexArrays(1, &no_vertices_);
    const bool made = make_kind(spheres_, quad, 2, 2) && make_kind(cylinders_, cube_strip, 3, 4) &&
                      make_kind(lines_, segment_quad, 2, 3) && no_vertices_ != 0;
    if (!made && error_.isEmpty())
        error_ = "The 3-D view could not make its OpenGL buffers.";
}

Scene_renderer::~Scene_renderer()
{
    // The context must be current here too. The glDelete calls ignore the name 0, so objects that
    // were not made need no test.
    release_targets();
    for (Kind* kind : {&spheres_, &cylinders_, &lines_}) {
        for (GLuint* buffer : {&kind->items, &kind->indices, &kind->proxies, &kind->shape})
            glDeleteBuffers(1, buffer);
        glDeleteVertexArrays(1, &kind->points_array);
        glDeleteVertexArrays(1, &kind->proxies_array);
    }
    glDeleteVertexArrays(1, &no_vertices_);
}

bool Scene_renderer::make_kind(Kind& kind, const std::vector<float>& shape, int shape_components, int attributes)
{
    for (GLuint* buffer : {&kind.items, &kind.indices, &kind.proxies, &kind.shape})
        glGenBuffers(1, buffer);
    glGenVertexArrays(1, &kind.points_array);
    glGenVertexArrays(1, &kind.proxies_array);
    if (kind.items == 0 || kind.indices == 0 || kind.proxies == 0 || kind.shape == 0 || kind.points_array == 0 ||
        kind.proxies_array == 0)
        return false;
    // An attribute pointer takes the buffer bound to GL_ARRAY_BUFFER at the moment of the call,
    // and the array object also remembers the index buffer. Both buffers must therefore be bound
    // while the array is, and the drawing code then binds the array alone.
    glBindVertexArray(kind.points_array);
    glBindBuffer(GL_ARRAY_BUFFER, kind.items);
    point_attributes(*this, attributes, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kind.indices);

    glBindVertexArray(kind.proxies_array);
    glBindBuffer(GL_ARRAY_BUFFER, kind.shape);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shape.size() * sizeof(float)), shape.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, shape_components, GL_FLOAT, GL_FALSE, 0, nullptr);
    kind.shape_vertices = static_cast<int>(shape.size()) / shape_components;
    glBindBuffer(GL_ARRAY_BUFFER, kind.proxies);
    point_attributes(*this, attributes, 1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool Scene_renderer::make_targets(int width, int height)
{
    if (targets_.color_frame != 0 && targets_.width == width && targets_.height == height)
        return true;
    release_targets();
    const auto texture = [&](GLuint& name, GLint format, GLenum components, GLenum type) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, components, type, nullptr);
        // The textures have a single level; the default minifying filter expects mipmaps and would
        // make them incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    };
    texture(targets_.surfaces, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    texture(targets_.paints, GL_RGBA16F, GL_RGBA, GL_FLOAT);
    texture(targets_.color, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // A texture, so that the depths of the items ray-cast in software can be uploaded.
    texture(targets_.depth, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    // Building the frames rebinds GL_FRAMEBUFFER. The old binding is put back so that render's
    // clear after a failure reaches the caller's target.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    const auto frame = [&](GLuint& name, std::initializer_list<GLuint> colors) {
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        std::vector<GLenum> buffers;
        for (GLuint color : colors) {
            const auto attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + buffers.size());
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, color, 0);
            buffers.push_back(attachment);
        }
        glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        // Both frames share one depth texture, so the shading and the lines are tested against the
        // depths the surface pass left.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, targets_.depth, 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    const bool complete = frame(targets_.surface_frame, {targets_.surfaces, targets_.paints}) &&
                          frame(targets_.color_frame, {targets_.color});
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    targets_.width = width;
    targets_.height = height;
    if (!complete) {
        release_targets();
        error_ = "The 3-D view could not make its OpenGL frame buffers.";
    }
    return complete;
}

void Scene_renderer::release_targets()
{
    glDeleteFramebuffers(1, &targets_.surface_frame);
    glDeleteFramebuffers(1, &targets_.color_frame);
    glDeleteTextures(1, &targets_.surfaces);
    glDeleteTextures(1, &targets_.paints);
    glDeleteTextures(1, &targets_.color);
    glDeleteTextures(1, &targets_.depth);
    targets_ = Targets();
    // The last picture went with its texture, so even an unchanged key must lead to a new drawing.
    shown_valid_ = false;
}

void Scene_renderer::upload_items()
{
    // The frame's lists get room for every item once, so that a frame writes into the buffers
    // instead of making new ones (which costs the drawing thread fresh zeroed pages each frame).
    const auto fill = [&](Kind& kind, const auto& items) {
        const auto size = static_cast<GLsizeiptr>(items.size() * sizeof(items[0]));
        glBindBuffer(GL_ARRAY_BUFFER, kind.items);
        glBufferData(GL_ARRAY_BUFFER, size, items.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, kind.proxies);
        glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
        // Filled through the array buffer target, because the GL_ELEMENT_ARRAY_BUFFER binding
        // belongs to an array object and none is bound here.
        glBindBuffer(GL_ARRAY_BUFFER, kind.indices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(items.size() * sizeof(std::uint32_t)), nullptr,
                     GL_STREAM_DRAW);
    };
    fill(spheres_, primitives_.spheres());
    fill(cylinders_, primitives_.cylinders());
    fill(lines_, primitives_.lines());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Fills the instance buffer with all items, or with the chosen ones in the order of the list, and
// sets the count that draw_proxies uses. The list may not be longer than items, since upload_items
// gave the buffer room for just that many. gathered_ is kept between calls so that its memory is
// reused; two chosen spheres take 64 bytes of it.
template <class Item>
void Scene_renderer::upload_proxies(Kind& kind, const std::vector<Item>& items,
                                    const std::vector<std::uint32_t>* chosen)
{
    glBindBuffer(GL_ARRAY_BUFFER, kind.proxies);
    if (chosen == nullptr) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(items.size() * sizeof(Item)), items.data());
        kind.proxy_count = static_cast<int>(items.size());
    } else {
        gathered_.resize(chosen->size() * sizeof(Item));
        auto* gathered = reinterpret_cast<Item*>(gathered_.data());
        for (std::size_t i = 0; i < chosen->size(); ++i)
            gathered[i] = items[(*chosen)[i]];
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(gathered_.size()), gathered_.data());
        kind.proxy_count = static_cast<int>(chosen->size());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Points need only indices into the full item buffer, while proxies get copies of their items,
// because instanced attributes are read in sequence. The buffers of upload_items and a plan made
// from the same primitives_ must exist before this.
void Scene_renderer::upload_frame_lists()
{
    const auto indices = [&](Kind& kind, const std::vector<std::uint32_t>& points) {
        glBindBuffer(GL_ARRAY_BUFFER, kind.indices);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(points.size() * sizeof(std::uint32_t)),
                        points.data());
    };
    indices(spheres_, plan_.spheres.points);
    indices(cylinders_, plan_.cylinders.points);
    indices(lines_, plan_.lines.points);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    upload_proxies(spheres_, primitives_.spheres(), &plan_.spheres.proxies);
    upload_proxies(cylinders_, primitives_.cylinders(), &plan_.cylinders.proxies);
    upload_proxies(lines_, primitives_.lines(), &plan_.lines.proxies);
}

Scene_renderer::Frame_key Scene_renderer::key_of(const Scene& scene, int width, int height) const
{
    // Entries 0 to 15 hold the model-view matrix and 16 to 31 the projection, row by row, followed
    // by six single values. A double holds the generation exactly up to 2^53.
    Frame_key key{};
    const Matrix_4 model_view = scene.model_matrix() * scene.view_matrix();
    const Matrix_4 projection = scene.projection_matrix();
    for (int i = 0; i < 16; ++i) {
        key[i] = model_view.m[i / 4][i % 4];
        key[16 + i] = projection.m[i / 4][i % 4];
    }
    key[32] = static_cast<double>(Scene_node::generation());
    key[33] = static_cast<double>(reinterpret_cast<std::uintptr_t>(&scene));
    key[34] = width;
    key[35] = height;
    key[36] = scene.fog().start;
    key[37] = scene.fog().end;
    return key;
}

QOpenGLShaderProgram* Scene_renderer::program(Shader_shape shape, Shader_proxy proxy, Shader_pass pass)
{
    // Compiled and linked at first use, then kept. A program that fails stays in its slot, and
    // error_ makes this call and later ones return null, so it is not built again.
    std::unique_ptr<QOpenGLShaderProgram>& made = programs_[program_index(shape, proxy, pass)];
    if (made == nullptr) {
        made = std::make_unique<QOpenGLShaderProgram>();
        const Shader_sources sources = shader_sources(shape, proxy, pass);
        if (!made->addShaderFromSourceCode(QOpenGLShader::Vertex, sources.vertex) ||
            !made->addShaderFromSourceCode(QOpenGLShader::Fragment, sources.fragment) || !made->link())
            error_ = "The 3-D view's shaders failed: " + made->log();
    }
    return error_.isEmpty() ? made.get() : nullptr;
}

// Uniforms are stored per program object, so they are set at each use and not once a frame. Null
// tells the caller to skip its draw.
QOpenGLShaderProgram* Scene_renderer::use(Shader_shape shape, Shader_proxy proxy, Shader_pass pass)
{
    QOpenGLShaderProgram* p = program(shape, proxy, pass);
    if (p != nullptr)
        set_uniforms(*p);
    return p;
}

void Scene_renderer::set_uniforms(QOpenGLShaderProgram& program)
{
    const Scene& scene = *scene_;
    program.bind();
    const auto matrix = [&](const char* name, const Matrix_4& m) {
        const std::array<float, 16> values = m.to_gl();
        // Not transposed, as to_gl already gives the column-vector form. A name the program does
        // not use has location -1, which OpenGL ignores, so one routine can serve all the
        // programs.
        glUniformMatrix4fv(program.uniformLocation(name), 1, GL_FALSE, values.data());
    };
    matrix("model_view", model_view_);
    matrix("projection", projection_);
    program.setUniformValue("viewport", QVector2D(width_, height_));
    program.setUniformValue("hither", static_cast<float>(near_));
    double tx, ty;
    scene.half_view_tangents(&tx, &ty);
    program.setUniformValue("tangents", QVector2D(static_cast<float>(tx), static_cast<float>(ty)));
    // Texture units, which must match the bindings made in draw_surfaces.
    program.setUniformValue("surfaces", 0);
    program.setUniformValue("paints", 1);
    const Directional_light& first = scene.light(0);
    const Directional_light& second = scene.light(1);
    program.setUniformValue("ambient_light", rgb(scene.ambient_light()) + rgb(first.ambient) + rgb(second.ambient));
    for (int i = 0; i < 2; ++i) {
        const Directional_light& light = scene.light(i);
        const Vec3 d = normalized(light.position);
        // The viewer is taken to lie along +z from every point, so one halfway vector serves the
        // whole picture: a light from (1, 0, 0) gives about (0.707, 0, 0.707).
        const Vec3 halfway = normalized(d + Vec3{0, 0, 1});
        const QByteArray index = "[" + QByteArray::number(i) + "]";
        program.setUniformValue(("light_direction" + index).constData(), QVector3D(d.x, d.y, d.z));
        program.setUniformValue(("light_halfway" + index).constData(), QVector3D(halfway.x, halfway.y, halfway.z));
        program.setUniformValue(("light_diffuse" + index).constData(), rgb(light.diffuse));
        program.setUniformValue(("light_specular" + index).constData(), rgb(light.specular));
    }
    program.setUniformValue("material_specular", rgb(scene.material().specular));
    program.setUniformValue("shininess", static_cast<float>(scene.material().specular_exponent));
    program.setUniformValue("fog_color", rgb(scene.fog().color));
    program.setUniformValue("fog_start", static_cast<float>(scene.fog().start));
    program.setUniformValue("fog_end", static_cast<float>(scene.fog().end));
}

void Scene_renderer::draw_points(Kind& kind, Shader_shape shape, Shader_pass pass, std::size_t count)
{
    // An empty list returns before use, so a program is not compiled until something is drawn with
    // it.
    if (count == 0 || use(shape, Shader_proxy::point, pass) == nullptr)
        return;
    glBindVertexArray(kind.points_array);
    // The null pointer is an offset of 0 into the index buffer that points_array remembers.
    glDrawElements(GL_POINTS, static_cast<GLsizei>(count), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void Scene_renderer::draw_proxies(Kind& kind, Shader_shape shape, Shader_pass pass)
{
    if (kind.proxy_count == 0 || use(shape, Shader_proxy::instanced, pass) == nullptr)
        return;
    glBindVertexArray(kind.proxies_array);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kind.shape_vertices, kind.proxy_count);
    glBindVertexArray(0);
}

// The items the plan leaves to software are drawn into arrays in memory, then uploaded to the
// textures that the points and proxies are drawn over next.
void Scene_renderer::draw_software()
{
    Software_view view;
    view.model_view = model_view_.to_gl();
    view.projection = projection_.to_gl();
    double tx, ty;
    scene_->half_view_tangents(&tx, &ty);
    view.tangent_x = static_cast<float>(tx);
    view.tangent_y = static_cast<float>(ty);
    view.width = width_;
    view.height = height_;
    software_.draw(primitives_, plan_.spheres.software, plan_.cylinders.software, plan_.lines.software, view);
    const auto upload = [&](GLuint texture, int first, int rows, GLenum format, GLenum type, const void* data) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width_, rows, format, type, data);
    };
    // Pixel store state is shared by the whole context, and a row length or alignment left by
    // other code would skew the rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // All rows, since this upload stands in for the depth clear; the other two textures need only
    // the rows the software touched.
    upload(targets_.depth, 0, height_, GL_DEPTH_COMPONENT, GL_FLOAT, software_.depths().data());
    const int first = software_.first_row(), rows = software_.end_row() - first;
    // Four numbers a pixel: with a width of 800, row 100 starts at element 320000.
    const std::size_t at = 4 * std::size_t(first) * width_;
    if (rows > 0) {
        upload(targets_.surfaces, first, rows, GL_RGBA, GL_FLOAT, software_.surfaces().data() + at);
        upload(targets_.paints, first, rows, GL_RGBA, GL_HALF_FLOAT, software_.paints().data() + at);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Scene_renderer::draw_surfaces()
{
    // Only the depths: a surface's other buffers are read where its depth is.
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.surface_frame);
    // Either way all depths of the last frame are replaced. The software items must come first,
    // because their upload overwrites without a depth test, while the points and proxies are then
    // tested against them.
    if (plan_.spheres.software.empty() && plan_.cylinders.software.empty() && plan_.lines.software.empty())
        glClear(GL_DEPTH_BUFFER_BIT);
    else
        draw_software();
    glEnable(GL_DEPTH_TEST);
    draw_points(spheres_, Shader_shape::sphere, Shader_pass::surface, plan_.spheres.points.size());
    draw_points(cylinders_, Shader_shape::cylinder, Shader_pass::surface, plan_.cylinders.points.size());
    draw_proxies(spheres_, Shader_shape::sphere, Shader_pass::surface);
    draw_proxies(cylinders_, Shader_shape::cylinder, Shader_pass::surface);

    // Each pixel with a surface shaded from it, early rejected elsewhere; the depths kept for
    // the lines.
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.color_frame);
    glClear(GL_COLOR_BUFFER_BIT);
    // A cleared pixel has depth 1, which no fragment exceeds, so GL_GREATER drops the pixels
    // without a surface.
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE1);
    // The textures can be read now that surface_frame, to which they are attached, is no longer
    // bound for drawing.
    glBindTexture(GL_TEXTURE_2D, targets_.paints);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets_.surfaces);
    if (use(Shader_shape::shading, Shader_proxy::instanced, Shader_pass::whole) != nullptr) {
        // Drawing needs a bound array object even when no attributes are read.
        glBindVertexArray(no_vertices_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // The lines need the nearest-wins test again, with depth writes on.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void Scene_renderer::draw_whole()
{
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.color_frame);
    // No plan and no software part here: the solids go straight into the colour frame, and their
    // depths then serve the lines.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    draw_proxies(spheres_, Shader_shape::sphere, Shader_pass::whole);
    draw_proxies(cylinders_, Shader_shape::cylinder, Shader_pass::whole);
}

void Scene_renderer::draw_lines()
{
    // A segment's quad is flat and has no back to leave out. render turns culling on again for the
    // next drawing.
    glDisable(GL_CULL_FACE);
    draw_points(lines_, Shader_shape::line, Shader_pass::whole, plan_.lines.points.size());
    draw_proxies(lines_, Shader_shape::line, Shader_pass::whole);
}

void Scene_renderer::render(const Scene& scene, int width, int height)
{
    const Rgba& background = scene.background();
    glViewport(0, 0, width, height);
    glClearColor(background.red, background.green, background.blue, background.alpha);
    glClearDepthf(1);
    GLint target = 0;
    // The caller's target need not be framebuffer 0, as inside a QOpenGLWidget, so its name is
    // read and not assumed.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (!error_.isEmpty() || !make_targets(width, height)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Frame_key key = key_of(scene, width, height);
    if (!shown_valid_ || key != shown_) {
        scene_ = &scene;
        width_ = width;
        height_ = height;
        // Turning the view changes the key but neither of these, so the item buffers stay as they
        // are. The near plane and the plan below read primitives_, so the collecting must come
        // first.
        if (built_generation_ != Scene_node::generation() || built_scene_ != &scene) {
            primitives_.collect(scene.object_node());
            upload_items();
            built_generation_ = Scene_node::generation();
            built_scene_ = &scene;
        }
        model_view_ = scene.model_matrix() * scene.view_matrix();
        near_ = depth_near_plane(primitives_, model_view_, scene.camera().hither);
        projection_ = scene.projection_matrix();
        const double far = scene.camera().yon;
        // Rewrites the depth terms for the new near plane, which must lie short of far. With near
        // 10 and far 110 they are -1.2 and -22: where w is -z, z = -10 gives (12 - 22) / 10 = -1
        // and z = -110 gives (132 - 22) / 110 = 1, the two ends of the clip range.
        projection_.m[2][2] = (far + near_) / (near_ - far);
        projection_.m[3][2] = 2 * far * near_ / (near_ - far);
        if (method_ == Method::fast) {
            Frame_view view = frame_view(scene, largest_point_);
            view.width = width;
            view.height = height;
            // The plan must work with the same near plane as the projection above, so this
            // replaces the value from frame_view.
            view.hither = near_;
            view.largest_software = largest_software_point;
            plan_.make(primitives_, view);
            upload_frame_lists();
        } else {
            upload_proxies(spheres_, primitives_.spheres(), nullptr);
            upload_proxies(cylinders_, primitives_.cylinders(), nullptr);
            upload_proxies(lines_, primitives_.lines(), nullptr);
        }
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        // Lets the vertex shaders set the size of each point; otherwise glPointSize would rule.
        glEnable(GL_PROGRAM_POINT_SIZE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        if (method_ == Method::fast)
            draw_surfaces();
        else
            draw_whole();
        draw_lines();
        glUseProgram(0);
        shown_ = key;
        // A failed shader leaves the picture incomplete, so it does not count as shown, and the
        // next call stops at the error check.
        shown_valid_ = error_.isEmpty();
        ++frames_drawn_;
    }
    // Reached by new and unchanged pictures alike. Both rectangles have the same size, so the copy
    // is pixel for pixel, and the caller's target is bound again for reading and drawing
    // afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.color_frame);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

} // namespace CX
