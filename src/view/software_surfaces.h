// The surfaces of a frame's small spheres and cylinders, ray-cast on the thread team's threads
// by the shaders' own formulas, and its short lines, rasterised there by the line shader's: for
// each pixel the window depth, normal, eye z and colour of the nearest hit, as the shaders'
// surface pass leaves them (a line's normal is 0, which the shading pass shades as the line
// shader does). Software rejects a hidden pixel before its ray cast, which the rasteriser cannot
// do for impostors that write their depth, and draws a line's pixels only, not its point's square.
#pragma once

#include "view/scene_primitives.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace CX
{

// What the shaders' uniforms hold of a frame's view.
struct Software_view {
    std::array<float, 16> model_view{}, projection{};
    float tangent_x = 1, tangent_y = 1;
    int width = 1, height = 1;
};

class Software_surfaces
{
public:
    // The items are indices into the primitives' arrays; nearest first is fastest.
    // Lines lie wholly in front of the eye's near plane.
    void draw(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
              const std::vector<std::uint32_t>& cylinders, const std::vector<std::uint32_t>& lines,
              const Software_view& view);

    // Row by row from the lower left, as OpenGL's images: the window depth (1 where nothing is),
    // the normal and eye z of the surface, and its colour (red, green, blue, 1) in half floats.
    // Only depth is set where nothing is.
    const std::vector<float>& depths() const { return depths_; }
    const std::vector<float>& surfaces() const { return surfaces_; }
    const std::vector<std::uint16_t>& paints() const { return paints_; }
    // Every surface lies in the rows [first_row, end_row).
    int first_row() const { return first_row_; }
    int end_row() const { return end_row_; }

private:
    // An item in eye coordinates, with the pixels it may cover, the least window depth of its
    // surface and its colours as half floats.
    struct Box {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        float front = 1;
    };
    struct Sphere_job {
        float x, y, z, radius;
        Box box;
        std::array<std::uint16_t, 4> paint;
    };
    struct Cylinder_job {
        float start[3], middle[3], direction[3], length, radius, split;
        Box box;
        std::array<std::uint16_t, 4> first, second;
    };
    // A segment in window pixels, with the window depths and inverse eye z of its ends.
    struct Line_job {
        float from[2], to[2], depths[2], inverse_z[2], half_width;
        bool dotted;
        Box box;
        std::array<std::uint16_t, 4> paint;
    };

    void prepare(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
                 const std::vector<std::uint32_t>& cylinders, int threads);
    void prepare_lines(const Scene_primitives& primitives, const std::vector<std::uint32_t>& lines, int threads);
    void draw_lines(int band);
    // Keeps the hit where it is the nearest yet: its normal and eye z, and its paint.
    void store(std::size_t p, float depth, const std::array<float, 4>& surface,
               const std::array<std::uint16_t, 4>& paint);
    void bin(int threads);
    void draw_band(int band);

    Software_view view_;
    std::vector<float> depths_, surfaces_;
    std::vector<std::uint16_t> paints_;
    // Eye x and y of the rays through each column's and each row's pixel centres.
    std::vector<float> column_rays_, row_rays_;
    std::vector<Sphere_job> sphere_jobs_;
    std::vector<Cylinder_job> cylinder_jobs_;
    std::vector<Line_job> line_jobs_;
    // The jobs of each band of rows, by the chunk of jobs that put them there, in order.
    struct Bins {
        std::vector<std::vector<std::uint32_t>> spheres, cylinders, lines;
        int first_row = 0, end_row = 0;
    };
    std::vector<Bins> chunks_;
    int bands_ = 0;
    int first_row_ = 0, end_row_ = 0;
};

} // namespace CX
