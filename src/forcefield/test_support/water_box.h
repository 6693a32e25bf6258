// Test support: a periodic box of flexible three-site waters (AMBER94 types OW and HW, TIP3P
// charges) at the density of liquid water, for the runs of the demonstrations, the barostat tests
// and the benchmarks. Lengths in Å.
#pragma once

#include "core/mersenne_twister.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/box.h"
#include "model/model_kit.h"

#include <cmath>
#include <numbers>

namespace CX
{

// The cells along an edge of the smallest cubic lattice that holds the waters; counted in whole
// numbers, so that the lattice does not depend on how a cube root rounds.
inline int water_lattice_side(int waters)
{
    int side = 1;
    while (side * side * side < waters)
        ++side;
    return side;
}

// Appends the waters on a cubic lattice with random orientations, centred on the origin, and
// puts the model in a cube of that volume (29.91 Å³ per water, 1 g/cm³).
inline void make_water_box(Model& model, int waters, double volume_per_water = 29.91)
{
    constexpr double r_OH = 0.9572, angle_HOH = 104.52 * std::numbers::pi / 180;
    model.kit().set_force_field("AMBER94");
    const double edge = std::cbrt(waters * volume_per_water);
    const int side = water_lattice_side(waters);
    const double spacing = edge / side;
    Mersenne_twister random(7);
    auto normal = [&] { return random.gaussian(0, 1); };
    for (int w = 0; w < waters; ++w) {
        const double o[3] = {(w % side + 0.5) * spacing - edge / 2, ((w / side) % side + 0.5) * spacing - edge / 2,
                             (w / (side * side) + 0.5) * spacing - edge / 2};
        // Two orthonormal directions at random; the hydrogens in their plane.
        double u[3] = {normal(), normal(), normal()}, v[3] = {normal(), normal(), normal()};
        const double nu = std::hypot(u[0], u[1], u[2]);
        for (double& c : u)
            c /= nu;
        const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
        for (int c = 0; c < 3; ++c)
            v[c] -= uv * u[c];
        const double nv = std::hypot(v[0], v[1], v[2]);
        for (double& c : v)
            c /= nv;
        const double a = 0.5 * angle_HOH, ca = std::cos(a) * r_OH, sa = std::sin(a) * r_OH;
        add_molecule(model,
                     {{"O", "OW", o[0], o[1], o[2], -0.834},
                      {"H", "HW", o[0] + ca * u[0] + sa * v[0], o[1] + ca * u[1] + sa * v[1],
                       o[2] + ca * u[2] + sa * v[2], 0.417},
                      {"H", "HW", o[0] + ca * u[0] - sa * v[0], o[1] + ca * u[1] - sa * v[1],
                       o[2] + ca * u[2] - sa * v[2], 0.417}},
                     {{0, 1}, {0, 2}});
    }
    model.detect_molecules();
    model.kit().boundary_conditions().set_type("Box");
    Box& box = model.kit().boundary_conditions().box();
    box.set_lengths(edge, edge, edge);
    box.set_origin(Point_3D_impl(-edge / 2, -edge / 2, -edge / 2));
}

// Waters at two thirds of the density of liquid water with a methane at the centre of every
// fourth cell of their lattice: a solute whose atoms take no part in the waters' rule.
inline void make_solvated_box(Model& model, int waters)
{
    const double volume_per_water = 1.5 * 29.91;
    make_water_box(model, waters, volume_per_water);
    const double edge = std::cbrt(waters * volume_per_water);
    const int side = water_lattice_side(waters);
    const double spacing = edge / side, h = 1.09 / std::sqrt(3.0);
    for (int w = 0; w < side * side * side; w += 4) {
        const double c[3] = {(w % side + 1) * spacing - edge / 2, ((w / side) % side + 1) * spacing - edge / 2,
                             (w / (side * side) + 1) * spacing - edge / 2};
        add_molecule(model,
                     {{"C", "CT", c[0], c[1], c[2], -0.4},
                      {"H", "HC", c[0] + h, c[1] + h, c[2] + h, 0.1},
                      {"H", "HC", c[0] + h, c[1] - h, c[2] - h, 0.1},
                      {"H", "HC", c[0] - h, c[1] + h, c[2] - h, 0.1},
                      {"H", "HC", c[0] - h, c[1] - h, c[2] + h, 0.1}},
                     {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    }
    model.detect_molecules();
}

} // namespace CX
