// A small charged fluid with pair lists over every pair, the measures by which tests compare the
// forces of kernel calls, and the count of a list's pairs.
#pragma once

#include "nonbonded/pair_kernels.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace CX
{

// A small charged fluid in a rectangular box, with pair blocks and pair records over every pair
// (some slots left empty) so that all image conventions meet displacements beyond half an edge.
struct Fluid {
    Kernel_atoms atoms;
    Pair_blocks blocks;
    Pair_records records;
    Kernel_setup setup;

    explicit Fluid(int n = 40)
    {
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        setup.cutoff = 5.5;
        setup.dielectric = 2.0;
        setup.box = true;
        setup.edge[0] = 12.0, setup.edge[1] = 13.0, setup.edge[2] = 14.0;
        atoms.resize(n);
        for (Kernel_atom& a : atoms.atoms)
            // Positions spread over two box lengths, so images need more than one shift.
            a = {-12 + 36 * unit(random), -13 + 39 * unit(random), 28 * unit(random), unit(random) - 0.5};
        for (int i = 0; i < n; ++i) {
            int count = 0;
            for (int j = i + 1; j < n; ++j) {
                const float A = (j % 7 == 0) ? -1.0f : static_cast<float>(5e4 * (1 + unit(random)));
                const float B = static_cast<float>(50 * unit(random));
                if (count % Pair_block::capacity == 0)
                    blocks.emplace_back(i);
                blocks.back().entries[count % Pair_block::capacity] = {j, A, B};
                if (count % 2 == 0)
                    records.emplace_back(i);
                Pair_record& r = records.back();
                (count % 2 == 0 ? r.partner_1 : r.partner_2) = j;
                (count % 2 == 0 ? r.A1 : r.A2) = A;
                (count % 2 == 0 ? r.B1 : r.B2) = B;
                ++count;
            }
        }
    }
};

inline double largest_difference(const Kernel_atoms& a, const Kernel_atoms& b)
{
    double d = 0;
    for (int i = 0; i < a.count(); ++i)
        d = std::max({d, std::abs(a.forces[i].x - b.forces[i].x), std::abs(a.forces[i].y - b.forces[i].y),
                      std::abs(a.forces[i].z - b.forces[i].z)});
    return d;
}

inline double largest_force(const Kernel_atoms& a)
{
    double d = 0;
    for (const Kernel_force& f : a.forces)
        d = std::max({d, std::abs(f.x), std::abs(f.y), std::abs(f.z)});
    return d;
}

inline double virial_difference(const Kernel_virial& a, const Kernel_virial& b)
{
    return std::max({std::abs(a.total - b.total), std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
}

// The filled slots of a list.
inline int listed_pairs(const Pair_blocks& blocks)
{
    int count = 0;
    for (const Pair_block& block : blocks)
        for (const Pair_entry& e : block.entries)
            count += e.A >= 0;
    return count;
}

} // namespace CX
