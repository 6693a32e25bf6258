/*
 * Holds the GLSL text of the scene's shaders and joins it into a vertex and a fragment source for
 * a chosen shape, proxy and pass. Vertex shaders take an item to eye space and place a proxy over
 * its image; fragment shaders then find the exact hit for each pixel and throw away the rest.
 * Spheres and cylinders hand their hit to a common finish step, which either shades it at once or
 * stores it for the shading program to read back later. Lines and the shading program write their
 * colour themselves. The pieces meet only through the names they share, so uniforms, flat values
 * and attribute locations must agree between them.
 */
#include "view/scene_shaders.h"

namespace CX
{

namespace
{

const char* const vertex_header = R"(
uniform mat4 model_view;
uniform mat4 projection;
uniform vec2 viewport;
uniform float hither;

// Beyond the clip volume: nothing is drawn.
const vec4 outside = vec4(2.0, 2.0, 2.0, 1.0);

// The box, in normalised device coordinates, of a sphere wholly in front of the eye: along x and
// y, where the tangents from the eye meet it (M. Mara and M. McGuire, "2D polyhedral bounds of a
// clipped, perspective-projected 3D sphere", JCGT 2(2), 2013).
void sphere_bounds(vec3 c, float r, out vec2 low, out vec2 high)
{
    float w = -c.z;
    for (int i = 0; i < 2; ++i) {
        float x = c[i];
        float t = sqrt(max(x * x + w * w - r * r, 0.0));
        low[i] = (x * t - r * w) / (w * t + x * r) * projection[i][i];
        high[i] = (x * t + r * w) / (w * t - x * r) * projection[i][i];
    }
}

// A point over the box, a pixel wider than it, at the depth of the distance front.
void point_over(vec2 low, vec2 high, float front)
{
    vec2 size = (high - low) * viewport * 0.5;
    gl_PointSize = max(size.x, size.y) + 1.0;
    vec4 depth = projection * vec4(0.0, 0.0, -front, 1.0);
    gl_Position = vec4((low + high) * 0.5, depth.z / depth.w, 1.0);
}
)";

// The lights are fixed to the viewer, so their directions are eye directions; the item's colour
// stands for the ambient and diffuse material, and the viewer is at infinity.
const char* const fragment_header = R"(
uniform mat4 projection;
uniform vec2 viewport;
uniform vec2 tangents;
uniform vec3 ambient_light;
uniform vec3 light_direction[2];
uniform vec3 light_halfway[2];
uniform vec3 light_diffuse[2];
uniform vec3 light_specular[2];
uniform vec3 material_specular;
uniform float shininess;
uniform vec3 fog_color;
uniform float fog_start;
uniform float fog_end;
#if defined(SURFACE)
layout(location = 0) out vec4 surface;
layout(location = 1) out vec4 paint;
#else
layout(location = 0) out vec4 fragment;
#endif

// The ray from the eye through the centre of the fragment's pixel.
vec3 eye_ray()
{
    vec2 device = gl_FragCoord.xy / viewport * 2.0 - 1.0;
    return normalize(vec3(device * tangents, -1.0));
}

vec3 shade(vec3 color, vec3 normal, vec3 position)
{
    vec3 result = color * ambient_light;
    for (int i = 0; i < 2; ++i) {
        float lambert = max(dot(normal, light_direction[i]), 0.0);
        result += color * light_diffuse[i] * lambert;
        if (lambert > 0.0)
            result += material_specular * light_specular[i] * pow(max(dot(normal, light_halfway[i]), 0.0), shininess);
    }
    float f = clamp((fog_end - abs(position.z)) / (fog_end - fog_start), 0.0, 1.0);
    return mix(fog_color, min(result, vec3(1.0)), f);
}

// The window depth of a point at eye z.
float depth_of(float z)
{
    return (-projection[2][2] - projection[3][2] / z) * 0.5 + 0.5;
}
)";

// SURFACE keeps what shading needs of the hit (normal, distance, colour) for the shading pass,
// which shades each pixel once; WHOLE shades every fragment. Both write the hit's depth, so the
// nearest surface wins the depth test.
const char* const impostor_finish = R"(
void finish(vec3 color, vec3 normal, vec3 hit)
{
    gl_FragDepth = depth_of(hit.z);
#if defined(SURFACE)
    surface = vec4(normal, hit.z);
    paint = vec4(color, 1.0);
#else
    fragment = vec4(shade(color, normal, hit), 1.0);
#endif
}
)";

// The radius is used as it comes, so model_view may turn and move but not scale. A point needs the
// whole sphere beyond the near plane; the quad needs only the eye outside the sphere, and so also
// serves spheres that the near plane cuts. For radius 3 at distance 5, p is 2 and the silhouette
// reaches 3 * 2 / 4 = 1.5 in that plane, widened to 1.53. The other choice of up avoids a cross
// product of nearly parallel vectors, which could not be normalised. The proxy's own depth does
// not matter to the result, as the fragment shader writes the depth of the hit.
const char* const sphere_vertex = R"(
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 centre_radius;
layout(location = 2) in vec4 color;
flat out vec3 centre;
flat out float radius;
flat out vec4 tint;
void main()
{
    centre = (model_view * vec4(centre_radius.xyz, 1.0)).xyz;
    radius = centre_radius.w;
    tint = color;
    float d = length(centre);
    gl_Position = outside;
#if defined(POINT)
    float w = -centre.z;
    if (radius <= 0.0 || w - radius <= 1.01 * hither)
        return;
    vec2 low, high;
    sphere_bounds(centre, radius, low, high);
    point_over(low, high, w - radius);
#else
    if (radius <= 0.0 || d <= radius * 1.001)
        return;
    vec3 w = -centre / d;
    vec3 up = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, w));
    vec3 v = cross(w, u);
    // A quad in the sphere's front tangent plane (kept beyond the near plane), a little larger
    // than its silhouette, so that rounding never leaves out a pixel of it: the tangent cone from
    // the eye meets the plane at distance p at p r / sqrt(d² - r²).
    float p = max(d - radius, 1.01 * hither);
    vec3 position = -w * p + (u * corner.x + v * corner.y) * (1.02 * radius * p / sqrt(d * d - radius * radius));
    gl_Position = projection * vec4(position, 1.0);
#endif
}
)";

// The ray has unit length, so b is the distance along it to the point nearest the centre, and off
// is the gap left there. Only the nearer root is taken, so the inside of a sphere is not shown; a
// ray that just touches (discriminant 0) still counts. Straight ahead at a centre 5 away with
// radius 3, b is 5, the discriminant 9, the hit lies at z = -2 and the normal is (0, 0, 1).
const char* const sphere_fragment = R"(
flat in vec3 centre;
flat in float radius;
flat in vec4 tint;
void main()
{
    // The discriminant from the centre's distance to the ray, which keeps its precision for
    // spheres small beside their distance from the eye.
    vec3 ray = eye_ray();
    float b = dot(ray, centre);
    vec3 off = centre - ray * b;
    float discriminant = radius * radius - dot(off, off);
    if (discriminant < 0.0)
        discard;
    vec3 hit = ray * (b - sqrt(discriminant));
    finish(tint.rgb, (hit - centre) / radius, hit);
}
)";

// A cylinder without length is dropped before its axis is divided by l. As a point, it is kept
// only if the spheres at both ends lie beyond the near plane, since sphere_bounds needs that of
// each. In the box, the sign of corner.z picks the end: with radius 0.5 and length 2 it reaches
// from -0.01 to 2.01 along the axis and 0.51 to the sides for corners at ±1. The vectors u, v, n
// form a right-handed frame whichever up is chosen, so the box keeps its winding and is not turned
// inside out.
const char* const cylinder_vertex = R"(
layout(location = 0) in vec3 corner;
layout(location = 1) in vec4 start_radius;
layout(location = 2) in vec4 end_split;
layout(location = 3) in vec4 color;
layout(location = 4) in vec4 second_color;
flat out vec3 start;
flat out vec3 axis;
flat out float radius;
flat out float split;
flat out vec4 tint;
flat out vec4 second_tint;
void main()
{
    start = (model_view * vec4(start_radius.xyz, 1.0)).xyz;
    vec3 end = (model_view * vec4(end_split.xyz, 1.0)).xyz;
    axis = end - start;
    radius = start_radius.w;
    split = end_split.w;
    tint = color;
    second_tint = second_color;
    float l = length(axis);
    gl_Position = outside;
    if (l <= 0.0 || radius <= 0.0)
        return;
#if defined(POINT)
    // The cylinder lies in the hull of the spheres at its ends, and so on screen in their boxes.
    float front = min(-start.z, -end.z) - radius;
    if (front <= 1.01 * hither)
        return;
    vec2 low, high, low_end, high_end;
    sphere_bounds(start, radius, low, high);
    sphere_bounds(end, radius, low_end, high_end);
    point_over(min(low, low_end), max(high, high_end), front);
#else
    // A box a little larger than the cylinder, whose front faces the fragments ray-cast.
    vec3 n = axis / l;
    vec3 up = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, n));
    vec3 v = cross(n, u);
    float r = 1.02 * radius;
    vec3 position = start + n * (corner.z < 0.0 ? -0.02 * radius : l + 0.02 * radius) + (u * corner.x + v * corner.y) * r;
    gl_Position = projection * vec4(position, 1.0);
#endif
}
)";

// dp and op are the parts of the ray and of its offset across the axis, which makes the side a
// circle to solve for t. Only the nearer root is tried; if it falls beyond an end, a cap may be
// hit instead. A ray along the axis has a near 0 and can meet only caps, one across it has dn near
// 0 and skips them. As t counts from t0 it may be negative, so t0 + t is what must lie before the
// eye. Looking straight at the middle of a cylinder of radius 0.5 lying across the view 10 away,
// t0 is 10, t is -0.5 and the hit is at z = -9.5.
const char* const cylinder_fragment = R"(
flat in vec3 start;
flat in vec3 axis;
flat in float radius;
flat in float split;
flat in vec4 tint;
flat in vec4 second_tint;
void main()
{
    vec3 ray = eye_ray();
    float l = length(axis);
    vec3 n = axis / l;
    // Distances t along the ray count from its point nearest the cylinder's middle: from the
    // eye, the quadratic's terms cancel to a fraction of a radius for cylinders far away.
    float t0 = dot(ray, start + axis * 0.5);
    vec3 d = ray * t0 - start;
    float dn = dot(ray, n), on = dot(d, n);
    vec3 dp = ray - n * dn, op = d - n * on;
    float a = dot(dp, dp), b = 2.0 * dot(dp, op), c = dot(op, op) - radius * radius;
    bool found = false;
    float best = 0.0, along = 0.0;
    vec3 normal = vec3(0.0);
    float discriminant = b * b - 4.0 * a * c;
    if (a > 1e-12 && discriminant >= 0.0) {
        float t = (-b - sqrt(discriminant)) / (2.0 * a);
        float s = on + t * dn;
        if (t0 + t > 0.0 && s >= 0.0 && s <= l) {
            found = true;
            best = t;
            along = s;
            normal = normalize(op + dp * t);
        }
    }
    if (abs(dn) > 1e-12) {
        for (int i = 0; i < 2; ++i) {
            float cap = i == 0 ? 0.0 : l;
            float t = (cap - on) / dn;
            vec3 q = d + ray * t - n * cap;
            if (t0 + t > 0.0 && dot(q, q) <= radius * radius && (!found || t < best)) {
                found = true;
                best = t;
                along = cap;
                normal = i == 0 ? -n : n;
            }
        }
    }
    if (!found)
        discard;
    finish(along < split * l ? tint.rgb : second_tint.rgb, normal, ray * (t0 + best));
}
)";

// A segment covers the pixels whose centres lie within half its width of the projected segment,
// on either proxy: a point over its box, half a pixel wider all round, or a quad a pixel larger
// than it all round. Cut at the near plane first.
const char* const line_vertex = R"(
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 start_width;
layout(location = 2) in vec4 end_dotted;
layout(location = 3) in vec4 color;
flat out vec2 from;
flat out vec2 to;
flat out vec2 depths;
flat out vec2 inverse_z;
flat out float half_width;
flat out float dotted;
flat out vec4 tint;
void main()
{
    vec3 a = (model_view * vec4(start_width.xyz, 1.0)).xyz;
    vec3 b = (model_view * vec4(end_dotted.xyz, 1.0)).xyz;
    half_width = 0.5 * start_width.w;
    dotted = end_dotted.w;
    tint = color;
    gl_Position = outside;
    float near = -1.001 * hither;
    if (a.z > near && b.z > near)
        return;
    if (a.z > near)
        a = mix(a, b, (a.z - near) / (a.z - b.z));
    if (b.z > near)
        b = mix(b, a, (b.z - near) / (b.z - a.z));
    vec4 ca = projection * vec4(a, 1.0), cb = projection * vec4(b, 1.0);
    from = (ca.xy / ca.w * 0.5 + 0.5) * viewport;
    to = (cb.xy / cb.w * 0.5 + 0.5) * viewport;
    depths = vec2(ca.z / ca.w, cb.z / cb.w) * 0.5 + 0.5;
    inverse_z = vec2(1.0 / a.z, 1.0 / b.z);
    float front = min(depths.x, depths.y) * 2.0 - 1.0;
#if defined(POINT)
    vec2 low = min(from, to) - half_width, high = max(from, to) + half_width;
    vec2 size = high - low;
    gl_PointSize = max(size.x, size.y) + 1.0;
    gl_Position = vec4((low + high) / viewport - 1.0, front, 1.0);
#else
    vec2 e = to - from;
    float l = length(e);
    vec2 direction = l > 0.0 ? e / l : vec2(1.0, 0.0);
    vec2 side = vec2(-direction.y, direction.x) * corner.y * (half_width + 1.0);
    vec2 pixel = (corner.x < 0.5 ? from - direction : to + direction) + side;
    gl_Position = vec4(pixel / viewport * 2.0 - 1.0, front, 1.0);
#endif
}
)";

// The four edge tests cut a rectangle with square ends. Opposite edges have opposite normals, so
// just one of each pair owns the centres exactly on it: a level line one pixel wide fills one row,
// not two, and a segment of no length draws nothing. Dots are two pixels on, two off, counted from
// the start after the near-plane cut: 1.5 is drawn, 2.5 is not, 4.5 is again. The zero normal
// makes both lambert terms 0, which leaves ambient light and fog.
const char* const line_fragment = R"(
flat in vec2 from;
flat in vec2 to;
flat in vec2 depths;
flat in vec2 inverse_z;
flat in float half_width;
flat in float dotted;
flat in vec4 tint;
// Inside the edge of outward normal n at distance limit; a pixel centre on the edge counts as the
// rasteriser counts it, on the left and bottom edges only.
bool within(float distance, float limit, vec2 n)
{
    return distance < limit || (distance == limit && (n.y < 0.0 || (n.y == 0.0 && n.x < 0.0)));
}

void main()
{
    vec2 e = to - from;
    float l = length(e);
    vec2 direction = l > 0.0 ? e / l : vec2(1.0, 0.0), side = vec2(-direction.y, direction.x);
    vec2 q = gl_FragCoord.xy - from;
    float along = dot(q, direction), across = dot(q, side);
    if (!within(-along, 0.0, -direction) || !within(along, l, direction) || !within(across, half_width, side) ||
        !within(-across, half_width, -side))
        discard;
    if (dotted > 0.5 && mod(along, 4.0) >= 2.0)
        discard;
    // Depth is linear on the screen, the inverse of eye z too.
    float t = l > 0.0 ? along / l : 0.0;
    gl_FragDepth = mix(depths.x, depths.y, t);
    fragment = vec4(shade(tint.rgb, vec3(0.0), vec3(0.0, 0.0, 1.0 / mix(inverse_z.x, inverse_z.y, t))), 1.0);
}
)";

// One triangle over the whole viewport at the far plane: where the depth test finds a surface in
// front, the pixel is shaded from it.
const char* const shading_vertex = R"(
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// texelFetch reads the very texel of the pixel without filtering, so both textures must match the
// viewport, with its origin at 0. The normal and the eye z in s.w are signed and must be stored
// unclamped. shade uses only z of the position, for the fog, so x and y can stay 0.
const char* const shading_fragment = R"(
uniform sampler2D surfaces;
uniform sampler2D paints;
void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 s = texelFetch(surfaces, pixel, 0);
    fragment = vec4(shade(texelFetch(paints, pixel, 0).rgb, s.xyz, vec3(0.0, 0.0, s.w)), 1.0);
}
)";

} // namespace

// Each source is version and defines, then the header, then the shape's own text. GLSL wants a
// function declared before its use, so impostor_finish follows fragment_header, whose shade and
// depth_of it calls, and comes before the main that calls finish. Lines and shading write to
// fragment, which is declared only without SURFACE, so ask for them with the whole pass.
Shader_sources shader_sources(Shader_shape shape, Shader_proxy proxy, Shader_pass pass)
{
    // GLSL allows nothing but white space and comments before the version directive, so it has to
    // open the string.
    QByteArray defines = "#version 330 core\n";
    // The shaders test only POINT and SURFACE; the other two names select the #else branches.
    defines += proxy == Shader_proxy::point ? "#define POINT\n" : "#define INSTANCED\n";
    defines += pass == Shader_pass::surface ? "#define SURFACE\n" : "#define WHOLE\n";
    switch (shape) {
    case Shader_shape::sphere:
        return {defines + vertex_header + sphere_vertex, defines + fragment_header + impostor_finish + sphere_fragment};
    case Shader_shape::cylinder:
        return {defines + vertex_header + cylinder_vertex,
                defines + fragment_header + impostor_finish + cylinder_fragment};
    case Shader_shape::line:
        return {defines + vertex_header + line_vertex, defines + fragment_header + line_fragment};
    // The triangle is built from gl_VertexID alone, so the proxy makes no difference here.
    case Shader_shape::shading:
        return {defines + vertex_header + shading_vertex, defines + fragment_header + shading_fragment};
    }
    // Reached only by a value that no case names.
    return {};
}

} // namespace CX
