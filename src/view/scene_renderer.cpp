#include "view/scene_renderer.h"

#include <QByteArray>
#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace CX
{

namespace
{

const char* const glsl_version = "#version 330 core\n";

const char* const vertex_header = R"(
uniform mat4 model_view;
uniform mat4 projection;
uniform vec2 viewport;
uniform float hither;
)";

// The lights are fixed to the viewer, so their directions are eye directions; the primitive's
// colour stands for the ambient and diffuse material, and the viewer is at infinity.
// An impostor's surface lies behind its proxy geometry (the sphere's front tangent plane, the
// cylinder's box), whose own depth the depth test compares: the impostors never write depth, so
// the test rejects hidden fragments before they run. With NEAREST the program gives the depth of
// the ray's hit, which the frame keeps the least of; otherwise it shades the hit that is the
// nearest one (a tie within the tolerance shades the later one).
const char* const fragment_header = R"(
uniform mat4 projection;
uniform sampler2D nearest_depth;
uniform vec3 ambient_light;
uniform vec3 light_direction[2];
uniform vec3 light_diffuse[2];
uniform vec3 light_specular[2];
uniform vec3 material_specular;
uniform float shininess;
uniform vec3 fog_color;
uniform float fog_start;
uniform float fog_end;
out vec4 fragment;

vec3 shade(vec3 color, vec3 normal, vec3 position)
{
    vec3 result = color * ambient_light;
    for (int i = 0; i < 2; ++i) {
        float lambert = max(dot(normal, light_direction[i]), 0.0);
        result += color * light_diffuse[i] * lambert;
        if (lambert > 0.0) {
            vec3 halfway = normalize(light_direction[i] + vec3(0.0, 0.0, 1.0));
            result += material_specular * light_specular[i] * pow(max(dot(normal, halfway), 0.0), shininess);
        }
    }
    float f = clamp((fog_end - abs(position.z)) / (fog_end - fog_start), 0.0, 1.0);
    return mix(fog_color, min(result, vec3(1.0)), f);
}

float depth_of(vec3 position)
{
    vec4 clip = projection * vec4(position, 1.0);
    return clip.z / clip.w * 0.5 + 0.5;
}

void finish(vec3 color, vec3 normal, vec3 hit)
{
#ifdef NEAREST
    fragment = vec4(depth_of(hit), 0.0, 0.0, 1.0);
#else
    if (depth_of(hit) > texelFetch(nearest_depth, ivec2(gl_FragCoord.xy), 0).r + 2.0e-7)
        discard;
    fragment = vec4(shade(color, normal, hit), 1.0);
#endif
}
)";

// A quad facing the eye in the sphere's front tangent plane (kept beyond the near plane), just
// large enough to hold the sphere's silhouette: the tangent cone from the eye meets the plane at
// distance p at p r / sqrt(d² - r²). Every point of the sphere lies behind the quad.
const char* const sphere_vertex = R"(
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 centre_radius;
layout(location = 2) in vec4 color;
out vec3 position;
flat out vec3 centre;
flat out float radius;
flat out vec4 tint;
void main()
{
    centre = (model_view * vec4(centre_radius.xyz, 1.0)).xyz;
    radius = centre_radius.w;
    tint = color;
    float d = length(centre);
    position = centre;
    if (radius <= 0.0 || d <= radius * 1.001) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 w = -centre / d;
    vec3 up = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, w));
    vec3 v = cross(w, u);
    float p = max(d - radius, 1.01 * hither);
    position = -w * p + (u * corner.x + v * corner.y) * (radius * p / sqrt(d * d - radius * radius));
    gl_Position = projection * vec4(position, 1.0);
}
)";

const char* const sphere_fragment = R"(
in vec3 position;
flat in vec3 centre;
flat in float radius;
flat in vec4 tint;
void main()
{
    vec3 ray = normalize(position);
    float b = dot(ray, centre);
    float discriminant = b * b - dot(centre, centre) + radius * radius;
    if (discriminant < 0.0)
        discard;
    vec3 hit = ray * (b - sqrt(discriminant));
    finish(tint.rgb, (hit - centre) / radius, hit);
}
)";

// A square inside the sphere's silhouette, in the plane through its centre that faces the eye:
// every ray through it meets the sphere before the plane (its corners are less than the radius
// from the centre), so its depth is never nearer than the sphere's surface, and the least of these
// depths bounds a pixel's visible depth from behind without any fragment shading.
const char* const occluder_vertex = R"(
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 centre_radius;
void main()
{
    vec3 centre = (model_view * vec4(centre_radius.xyz, 1.0)).xyz;
    float radius = centre_radius.w;
    float d = length(centre);
    if (radius <= 0.0 || d <= radius * 1.001) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 w = -centre / d;
    vec3 up = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, w));
    vec3 v = cross(w, u);
    vec3 position = centre + (u * corner.x + v * corner.y) * (radius * 0.7);
    gl_Position = projection * vec4(position, 1.0);
}
)";

// A rectangle along the cylinder's axis, turned towards the eye as far as the axis allows; its
// points lie inside the cylinder, so every ray through it meets the surface first.
const char* const cylinder_occluder_vertex = R"(
layout(location = 1) in vec4 start_radius;
layout(location = 2) in vec4 end;
void main()
{
    vec3 start = (model_view * vec4(start_radius.xyz, 1.0)).xyz;
    vec3 axis = (model_view * vec4(end.xyz, 1.0)).xyz - start;
    vec3 across = cross(axis, start);
    float l = length(across);
    if (l <= 0.0 || start_radius.w <= 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1) * 2.0 - 1.0);
    vec3 position = start + axis * corner.x + across / l * (corner.y * 0.99 * start_radius.w);
    gl_Position = projection * vec4(position, 1.0);
}
)";

const char* const occluder_fragment = R"(
void main()
{
}
)";

// One triangle over the whole viewport that sets the depth buffer to the nearest depths.
const char* const depth_fill_vertex = R"(
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* const depth_fill_fragment = R"(
void main()
{
    gl_FragDepth = texelFetch(nearest_depth, ivec2(gl_FragCoord.xy), 0).r;
}
)";

// The box around the cylinder, whose front faces the fragment shader ray-casts.
const char* const cylinder_vertex = R"(
layout(location = 0) in vec3 corner;
layout(location = 1) in vec4 start_radius;
layout(location = 2) in vec4 end;
layout(location = 3) in vec4 color;
out vec3 position;
flat out vec3 start;
flat out vec3 axis;
flat out float radius;
flat out vec4 tint;
void main()
{
    start = (model_view * vec4(start_radius.xyz, 1.0)).xyz;
    axis = (model_view * vec4(end.xyz, 1.0)).xyz - start;
    radius = start_radius.w;
    tint = color;
    float l = length(axis);
    position = start;
    if (l <= 0.0 || radius <= 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 n = axis / l;
    vec3 up = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, n));
    vec3 v = cross(n, u);
    position = start + axis * (corner.z * 0.5 + 0.5) + (u * corner.x + v * corner.y) * radius;
    gl_Position = projection * vec4(position, 1.0);
}
)";

const char* const cylinder_fragment = R"(
in vec3 position;
flat in vec3 start;
flat in vec3 axis;
flat in float radius;
flat in vec4 tint;
void main()
{
    vec3 ray = normalize(position);
    float l = length(axis);
    vec3 n = axis / l;
    vec3 d = -start;
    float dn = dot(ray, n), on = dot(d, n);
    vec3 dp = ray - n * dn, op = d - n * on;
    float a = dot(dp, dp), b = 2.0 * dot(dp, op), c = dot(op, op) - radius * radius;
    float best = -1.0;
    vec3 normal = vec3(0.0);
    float discriminant = b * b - 4.0 * a * c;
    if (a > 1e-12 && discriminant >= 0.0) {
        float t = (-b - sqrt(discriminant)) / (2.0 * a);
        float s = on + t * dn;
        if (t > 0.0 && s >= 0.0 && s <= l) {
            best = t;
            normal = normalize(op + dp * t);
        }
    }
    if (abs(dn) > 1e-12) {
        for (int i = 0; i < 2; ++i) {
            float cap = i == 0 ? 0.0 : l;
            float t = (cap - on) / dn;
            vec3 q = d + ray * t - n * cap;
            if (t > 0.0 && dot(q, q) <= radius * radius && (best < 0.0 || t < best)) {
                best = t;
                normal = i == 0 ? -n : n;
            }
        }
    }
    if (best < 0.0)
        discard;
    finish(tint.rgb, normal, ray * best);
}
)";

// A quad along the projected segment, as wide as the line in pixels; segments are cut at the
// near plane first.
const char* const line_vertex = R"(
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 start_width;
layout(location = 2) in vec4 end_dotted;
layout(location = 3) in vec4 color;
out vec3 position;
noperspective out float along;
flat out float dotted;
flat out vec4 tint;
void main()
{
    vec3 a = (model_view * vec4(start_width.xyz, 1.0)).xyz;
    vec3 b = (model_view * vec4(end_dotted.xyz, 1.0)).xyz;
    dotted = end_dotted.w;
    tint = color;
    along = 0.0;
    position = a;
    float near = -1.001 * hither;
    if (a.z > near && b.z > near) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    if (a.z > near)
        a = mix(a, b, (a.z - near) / (a.z - b.z));
    if (b.z > near)
        b = mix(b, a, (b.z - near) / (b.z - a.z));
    vec4 ca = projection * vec4(a, 1.0), cb = projection * vec4(b, 1.0);
    vec2 half_viewport = viewport * 0.5;
    vec2 e = cb.xy / cb.w * half_viewport - ca.xy / ca.w * half_viewport;
    float l = length(e);
    vec2 direction = l > 0.0 ? e / l : vec2(1.0, 0.0);
    vec2 side = vec2(-direction.y, direction.x) * corner.y * 0.5 * start_width.w;
    vec4 clip = corner.x < 0.5 ? ca : cb;
    clip.xy += side / half_viewport * clip.w;
    gl_Position = clip;
    position = corner.x < 0.5 ? a : b;
    along = corner.x * l;
}
)";

const char* const line_fragment = R"(
in vec3 position;
noperspective in float along;
flat in float dotted;
flat in vec4 tint;
void main()
{
    if (dotted > 0.5 && mod(along, 4.0) >= 2.0)
        discard;
    fragment = vec4(shade(tint.rgb, vec3(0.0), position), 1.0);
}
)";

// Two triangles of a strip from (-1, -1) to (1, 1).
const std::vector<float> quad = {-1, -1, 1, -1, -1, 1, 1, 1};
// From the start (x 0) to the end (x 1) of a segment, sides -1 and 1.
const std::vector<float> segment_quad = {0, -1, 1, -1, 0, 1, 1, 1};

// The cube [-1, 1]³ as one triangle strip of 14 vertices, its twelve triangles counter-clockwise
// seen from outside.
const std::vector<float> cube_strip = {1, 1, 1, -1, 1, 1,  1, -1, 1, -1, -1, 1,  -1, -1, -1, -1, 1, 1,  -1, 1, -1,
                                       1, 1, 1, 1,  1, -1, 1, -1, 1, 1,  -1, -1, -1, -1, -1, 1,  1, -1, -1, 1, -1};

void push(std::vector<float>& data, std::initializer_list<float> values) { data.insert(data.end(), values); }

void push(std::vector<float>& data, const Vec3f& v, float w) { push(data, {v.x, v.y, v.z, w}); }

void push(std::vector<float>& data, const Rgba& c) { push(data, {c.red, c.green, c.blue, c.alpha}); }

} // namespace

Scene_renderer::Scene_renderer()
{
    initializeOpenGLFunctions();
    const bool made = make_program(spheres_.shade, "", sphere_vertex, sphere_fragment) &&
                      make_program(spheres_.nearest, "#define NEAREST\n", sphere_vertex, sphere_fragment) &&
                      make_program(spheres_.occluder, "", occluder_vertex, occluder_fragment) &&
                      make_program(cylinders_.shade, "", cylinder_vertex, cylinder_fragment) &&
                      make_program(cylinders_.occluder, "", cylinder_occluder_vertex, occluder_fragment) &&
                      make_program(cylinders_.nearest, "#define NEAREST\n", cylinder_vertex, cylinder_fragment) &&
                      make_program(lines_.shade, "", line_vertex, line_fragment) &&
                      make_program(depth_fill_, "", depth_fill_vertex, depth_fill_fragment) &&
                      make_batch(spheres_, quad, 2, {4, 4}) && make_batch(cylinders_, cube_strip, 3, {4, 4, 4}) &&
                      make_batch(lines_, segment_quad, 2, {4, 4, 4}) && no_vertices_.create();
    if (!made && error_.isEmpty())
        error_ = "The 3-D view could not make its OpenGL buffers.";
}

Scene_renderer::~Scene_renderer() { release_targets(); }

bool Scene_renderer::make_program(QOpenGLShaderProgram& program, const char* pass, const char* vertex_shader,
                                  const char* fragment_shader)
{
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                         QString(glsl_version) + vertex_header + vertex_shader) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                         QString(glsl_version) + pass + fragment_header + fragment_shader) ||
        !program.link()) {
        error_ = "The 3-D view's shaders failed: " + program.log();
        return false;
    }
    return true;
}

bool Scene_renderer::make_batch(Batch& batch, const std::vector<float>& shape, int shape_components,
                                const std::vector<int>& instance_layout)
{
    if (!batch.vao.create() || !batch.shape.create() || !batch.instances.create())
        return false;
    batch.vao.bind();
    batch.shape.bind();
    batch.shape.allocate(shape.data(), static_cast<int>(shape.size() * sizeof(float)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, shape_components, GL_FLOAT, GL_FALSE, 0, nullptr);
    batch.shape_vertices = static_cast<int>(shape.size()) / shape_components;
    batch.instances.bind();
    int stride = 0;
    for (int components : instance_layout)
        stride += components * static_cast<int>(sizeof(float));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < instance_layout.size(); ++i) {
        const auto location = static_cast<GLuint>(i + 1);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, instance_layout[i], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(location, 1);
        offset += instance_layout[i] * sizeof(float);
    }
    batch.vao.release();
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
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    };
    texture(targets_.color, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    texture(targets_.nearest, GL_R32F, GL_RED, GL_FLOAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &targets_.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, targets_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    bool complete = true;
    for (auto [frame, color] :
         {std::pair{&targets_.color_frame, targets_.color}, std::pair{&targets_.nearest_frame, targets_.nearest}}) {
        glGenFramebuffers(1, frame);
        glBindFramebuffer(GL_FRAMEBUFFER, *frame);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targets_.depth);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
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
    glDeleteFramebuffers(1, &targets_.color_frame);
    glDeleteFramebuffers(1, &targets_.nearest_frame);
    glDeleteTextures(1, &targets_.color);
    glDeleteTextures(1, &targets_.nearest);
    glDeleteRenderbuffers(1, &targets_.depth);
    targets_ = Targets();
}

void Scene_renderer::collect(const Scene_node& node)
{
    const Primitive& p = node.primitive();
    for (int i = 0; i < p.item_count(); ++i)
        switch (p.kind) {
        case Primitive::spheres:
            push(sphere_data_, p.vertices[i], p.radii[0]);
            push(sphere_data_, p.colors[0]);
            break;
        case Primitive::cylinders:
            push(cylinder_data_, p.vertices[2 * i], p.radii[i]);
            push(cylinder_data_, p.vertices[2 * i + 1], 0);
            push(cylinder_data_, p.colors[i]);
            break;
        case Primitive::lines:
            push(line_data_, p.vertices[2 * i], static_cast<float>(node.line_width()));
            push(line_data_, p.vertices[2 * i + 1], node.line_style() == Scene_node::dotted ? 1.0f : 0.0f);
            push(line_data_, p.colors[i]);
            break;
        case Primitive::none:
            break;
        }
    for (int i = 0; i < node.child_count(); ++i)
        collect(node.child(i));
}

void Scene_renderer::upload()
{
    const auto fill = [](QOpenGLBuffer& buffer, const std::vector<float>& data) {
        buffer.bind();
        buffer.allocate(data.data(), static_cast<int>(data.size() * sizeof(float)));
        buffer.release();
    };
    fill(spheres_.instances, sphere_data_);
    fill(cylinders_.instances, cylinder_data_);
    fill(lines_.instances, line_data_);
    sphere_count_ = static_cast<int>(sphere_data_.size() / 8);
    cylinder_count_ = static_cast<int>(cylinder_data_.size() / 12);
    line_count_ = static_cast<int>(line_data_.size() / 12);
}

void Scene_renderer::set_common_uniforms(QOpenGLShaderProgram& program, const Scene& scene, int width, int height)
{
    program.bind();
    const auto matrix = [&](const char* name, const Matrix_4& m) {
        const std::array<float, 16> values = m.to_gl();
        glUniformMatrix4fv(program.uniformLocation(name), 1, GL_FALSE, values.data());
    };
    matrix("model_view", scene.model_matrix() * scene.view_matrix());
    matrix("projection", scene.projection_matrix());
    program.setUniformValue("viewport", QVector2D(width, height));
    program.setUniformValue("hither", static_cast<float>(scene.camera().hither));
    const auto rgb = [](const Rgba& c) { return QVector3D(c.red, c.green, c.blue); };
    const Directional_light& first = scene.light(0);
    const Directional_light& second = scene.light(1);
    program.setUniformValue("ambient_light", rgb(scene.ambient_light()) + rgb(first.ambient) + rgb(second.ambient));
    for (int i = 0; i < 2; ++i) {
        const Directional_light& light = scene.light(i);
        const Vec3 d = normalized(light.position);
        const QByteArray index = "[" + QByteArray::number(i) + "]";
        program.setUniformValue(("light_direction" + index).constData(), QVector3D(d.x, d.y, d.z));
        program.setUniformValue(("light_diffuse" + index).constData(), rgb(light.diffuse));
        program.setUniformValue(("light_specular" + index).constData(), rgb(light.specular));
    }
    program.setUniformValue("material_specular", rgb(scene.material().specular));
    program.setUniformValue("shininess", static_cast<float>(scene.material().specular_exponent));
    program.setUniformValue("fog_color", rgb(scene.fog().color));
    program.setUniformValue("fog_start", static_cast<float>(scene.fog().start));
    program.setUniformValue("fog_end", static_cast<float>(scene.fog().end));
}

void Scene_renderer::draw(QOpenGLShaderProgram& program, Batch& batch, int count, GLenum mode, const Scene& scene,
                          int width, int height, int vertices)
{
    if (count == 0)
        return;
    set_common_uniforms(program, scene, width, height);
    batch.vao.bind();
    glDrawArraysInstanced(mode, 0, vertices > 0 ? vertices : batch.shape_vertices, count);
    batch.vao.release();
}

void Scene_renderer::draw_impostors(QOpenGLShaderProgram Batch::*program, const Scene& scene, int width, int height)
{
    draw(spheres_.*program, spheres_, sphere_count_, GL_TRIANGLE_STRIP, scene, width, height);
    draw(cylinders_.*program, cylinders_, cylinder_count_, GL_TRIANGLE_STRIP, scene, width, height);
}

void Scene_renderer::render(const Scene& scene, int width, int height)
{
    const Rgba& background = scene.background();
    glViewport(0, 0, width, height);
    glClearColor(background.red, background.green, background.blue, background.alpha);
    glClearDepthf(1);
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (!error_.isEmpty() || !make_targets(width, height)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (built_generation_ != Scene_node::generation() || built_scene_ != &scene) {
        sphere_data_.clear();
        cylinder_data_.clear();
        line_data_.clear();
        collect(scene.object_node());
        upload();
        built_generation_ = Scene_node::generation();
        built_scene_ = &scene;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.color_frame);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    // The occluders' depths, pushed back a little so that rounding never puts one in front.
    // A cylinder's occluder may face away from the eye.
    glDepthFunc(GL_LESS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);
    draw(spheres_.occluder, spheres_, sphere_count_, GL_TRIANGLE_STRIP, scene, width, height);
    glDisable(GL_CULL_FACE);
    draw(cylinders_.occluder, cylinders_, cylinder_count_, GL_TRIANGLE_STRIP, scene, width, height, 4);
    glEnable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // The nearest depth of every pixel from the impostors in front of the occluders.
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.nearest_frame);
    const GLfloat far[4] = {1, 0, 0, 1};
    glClearBufferfv(GL_COLOR, 0, far);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_MIN);
    draw_impostors(&Batch::nearest, scene, width, height);
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);

    // The impostor at the nearest depth shades its pixel; then the depth buffer takes the nearest
    // depths, against which the lines are drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.color_frame);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets_.nearest);
    draw_impostors(&Batch::shade, scene, width, height);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    depth_fill_.bind();
    no_vertices_.bind();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    no_vertices_.release();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
    glBindTexture(GL_TEXTURE_2D, 0);
    draw(lines_.shade, lines_, line_count_, GL_TRIANGLE_STRIP, scene, width, height);
    lines_.shade.release();

    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.color_frame);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

} // namespace CX
