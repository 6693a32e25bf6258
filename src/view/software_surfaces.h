// The surfaces of a frame's small spheres and cylinders, ray-cast on the thread team's threads
// by the shaders' own formulas: for each pixel the window depth, normal, eye z and colour of the
// nearest hit, as the shaders' surface pass leaves them. Software rejects a hidden pixel before
// its ray cast, which the rasteriser cannot do for impostors that write their depth.
#pragma once

#include "view/scene_primitives.h"

#include <array>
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
    void draw(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
              const std::vector<std::uint32_t>& cylinders, const Software_view& view);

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

    void prepare(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
                 const std::vector<std::uint32_t>& cylinders, int threads);
    void bin(int threads);
    void draw_band(int band);

    Software_view view_;
    std::vector<float> depths_, surfaces_;
    std::vector<std::uint16_t> paints_;
    // Eye x and y of the rays through each column's and each row's pixel centres.
    std::vector<float> column_rays_, row_rays_;
    std::vector<Sphere_job> sphere_jobs_;
    std::vector<Cylinder_job> cylinder_jobs_;
    // The jobs of each band of rows, by the chunk of jobs that put them there, in order.
    struct Bins {
        std::vector<std::vector<std::uint32_t>> spheres, cylinders;
        int first_row = 0, end_row = 0;
    };
    std::vector<Bins> chunks_;
    int bands_ = 0;
    int first_row_ = 0, end_row_ = 0;
};

} // namespace CX
