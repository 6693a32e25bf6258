// The GLSL (3.3 core) of the 3-D view's programs: spheres and cylinders ray-cast as impostors,
// line segments of a width in pixels, each drawn on one of two proxies and in one of the
// renderer's passes, and the pass that shades the surfaces found. Every fragment casts its ray
// through the centre of its pixel, so a proxy changes which fragments run, never what they give.
#pragma once

#include <QByteArray>

namespace CX
{

enum class Shader_shape { sphere, cylinder, line, shading };

// A point (sprite) over the item's screen box, or an instanced proxy: the quad in a sphere's front
// tangent plane, the box around a cylinder, the quad along a segment.
enum class Shader_proxy { point, instanced };

// Surface: the depth of the item's surface with its normal, distance and colour, which the
// shading pass turns into the pixel's colour. Whole: depth and colour at once.
enum class Shader_pass { surface, whole };

struct Shader_sources {
    QByteArray vertex, fragment;
};

Shader_sources shader_sources(Shader_shape shape, Shader_proxy proxy, Shader_pass pass);

} // namespace CX
