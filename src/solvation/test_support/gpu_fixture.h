// Atoms, pair lists and water lists for the tests of the GPU force paths: solute atoms scattered
// without close contacts and three-site water molecules among them, every pair listed once from its
// lower index (water-water pairs through the water blocks), some pairs switched off as bonded.
#pragma once

#include "nonbonded/pair_list.h"
#include "nonbonded/water/water_pairs.h"

#include <cmath>
#include <random>

namespace CX
{

struct Gpu_fixture {
    std::vector<Site> x;
    std::vector<double> q;
    std::vector<int> parts;
    std::vector<int> water; // 1 for the atoms of water molecules
    Pair_blocks blocks;
    std::vector<Water_block> water_blocks;
    Water_parameters parameters; // the cut-off, box and water coefficients of the pair forces
    int n = 0;
    int capacity = 0; // n and three placeholder records, as in the atom cache
};

// Lennard-Jones coefficients A = 4εσ¹², B = 4εσ⁶ of a pair by its two kinds (solute, O, H).
inline void fixture_coefficients(int kind_i, int kind_j, float& A, float& B)
{
    const double sigma = 2.8 + 0.2 * (kind_i + kind_j), epsilon = 0.05 + 0.03 * kind_i * kind_j;
    A = static_cast<float>(4 * epsilon * std::pow(sigma, 12));
    B = static_cast<float>(4 * epsilon * std::pow(sigma, 6));
}

inline Gpu_fixture gpu_fixture(int solutes, int molecules, double region, unsigned seed)
{
    Gpu_fixture f;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0.0, region), unit(-1.0, 1.0);
    auto far_enough = [&f](const Site& s, double limit) {
        for (const Site& o : f.x) {
            const double dx = s[0] - o[0], dy = s[1] - o[1], dz = s[2] - o[2];
            if (dx * dx + dy * dy + dz * dz < limit * limit)
                return false;
        }
        return true;
    };
    auto place = [&](double limit) {
        for (;;) {
            const Site s = {coordinate(random), coordinate(random), coordinate(random)};
            if (far_enough(s, limit))
                return s;
        }
    };
    for (int m = 0; m < molecules; ++m) {
        Site o, h1, h2;
        do {
            o = place(3.2);
            h1 = {o[0] + 0.9572, o[1], o[2]};
            h2 = {o[0] - 0.24, o[1] + 0.9266, o[2]};
        } while (!far_enough(h1, 2.4) || !far_enough(h2, 2.4));
        f.x.insert(f.x.end(), {o, h1, h2});
        f.q.insert(f.q.end(), {-0.834, 0.417, 0.417});
        f.water.insert(f.water.end(), 3, 1);
        f.parts.insert(f.parts.end(), 3, m % 2);
    }
    for (int s = 0; s < solutes; ++s) {
        f.x.push_back(place(2.6));
        f.q.push_back(0.3 * unit(random));
        f.water.push_back(0);
        f.parts.push_back(s % 3);
    }
    f.n = static_cast<int>(f.x.size());
    f.capacity = f.n + 3;
    auto kind = [&f](int i) { return f.water[i] ? (i % 3 == 0 ? 1 : 2) : 0; };
    int pair = 0;
    for (int i = 0; i < f.n; ++i) {
        int used = Pair_block::capacity;
        for (int j = i + 1; j < f.n; ++j) {
            if (f.water[i] && f.water[j])
                continue;
            if (used == Pair_block::capacity) {
                f.blocks.emplace_back(i);
                for (Pair_entry& e : f.blocks.back().entries)
                    e = Pair_entry{f.capacity - 1, -1.0f, 0.0f};
                used = 0;
            }
            Pair_entry& e = f.blocks.back().entries[used++];
            e.partner = j;
            fixture_coefficients(kind(i), kind(j), e.A, e.B);
            if (++pair % 7 == 0)
                e.A = -1.0f; // a bonded pair
        }
    }
    for (int m = 0; m < molecules; ++m) {
        Water_block block{3 * m, {}};
        for (int k = m + 1; k < molecules; ++k)
            block.partners.push_back(3 * k);
        f.water_blocks.push_back(block);
    }
    Water_parameters& p = f.parameters;
    float A, B;
    fixture_coefficients(1, 1, A, B), p.A_OO = A, p.B_OO = B;
    fixture_coefficients(1, 2, A, B), p.A_OH = A, p.B_OH = B;
    fixture_coefficients(2, 2, A, B), p.A_HH = A, p.B_HH = B;
    p.cutoff = 1000000.0;
    return f;
}

// The largest difference of two force sets relative to the largest force component.
inline double relative_force_difference(const std::vector<Site>& a, const std::vector<Site>& b)
{
    double largest = 0, difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(a[i][c]));
            difference = std::max(difference, std::abs(a[i][c] - b[i][c]));
        }
    return difference / largest;
}

} // namespace CX
