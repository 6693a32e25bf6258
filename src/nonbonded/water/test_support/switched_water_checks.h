// Test support of the switched water walk: the kernel setup of a model's box, the reference
// kernel's switched forces of site-pair records, and the difference between two sets of forces.
#pragma once

#include "forcefield/force_field.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "nonbonded/pair_kernels.h"
#include "nonbonded/site.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace CX::switched_water_checks
{

// The kernel setup of a model's periodic box, cut-off and image convention 6.
inline Kernel_setup box_setup(Model& model)
{
    Kernel_setup setup;
    setup.cutoff = model.kit().force_field().Rm;
    const Box& box = model.kit().boundary_conditions().box();
    const double a[3] = {box.a().x(), box.a().y(), box.a().z()}, b[3] = {box.b().x(), box.b().y(), box.b().z()},
                 c[3] = {box.c().x(), box.c().y(), box.c().z()};
    set_periodic_box(setup, a, b, c);
    return setup;
}

// The largest force difference over the largest force.
inline double relative_difference(const std::vector<Site>& forces, const std::vector<Site>& expected)
{
    double largest = 0, difference = 0;
    for (std::size_t i = 0; i < forces.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(expected[i][c]));
            difference = std::max(difference, std::abs(forces[i][c] - expected[i][c]));
        }
    return largest > 0 ? difference / largest : 1;
}

// The reference kernel's switched forces of site-pair records.
inline std::vector<Site> reference_forces(Switch_group group, const Kernel_setup& setup, double R, double w,
                                   const std::vector<Site>& x, const std::vector<double>& q,
                                   const Pair_records& records)
{
    Kernel_atoms atoms;
    atoms.resize(static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
        atoms.atoms[i] = {x[i][0], x[i][1], x[i][2], q[i]};
    atoms.zero_forces();
    Reference_kernel::add_switching_force(group, setup, R, w, atoms, records);
    std::vector<Site> forces(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        forces[i] = {atoms.forces[i].x, atoms.forces[i].y, atoms.forces[i].z};
    return forces;
}

} // namespace CX::switched_water_checks
