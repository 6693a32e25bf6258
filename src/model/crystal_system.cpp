/*
 * Each crystal system is a row of six flags saying which lattice parameters stay free. Holding a
 * lattice to a system overwrites the parameters that are not free; recognising one tries the rows
 * in order until holding changes nothing. Mending is separate and works on the lattice in place.
 */
#include "model/crystal_system.h"

#include "core/tolerances.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace CX
{

namespace Crystal_system
{

namespace
{

// Per system: which parameters are free (a, b, c, alpha, beta, gamma).
struct Rule {
    const char* name;
    bool free[6];
};

// The order matters to the search: a cubic lattice also meets the looser rows, so its own row must
// come first.
constexpr Rule rules[count] = {
    {"Cubic", {true, false, false, false, false, false}},     {"Tetragonal", {true, false, true, false, false, false}},
    {"Rhombohedral", {true, false, false, true, true, true}}, {"Orthorhombic", {true, true, true, false, false, false}},
    {"Monoclinic", {true, true, true, true, false, false}},   {"Triclinic", {true, true, true, true, true, true}},
};

// The tolerance is relative: 90 and 90.0004 agree, 90.0005 does not, and two zeros do.
bool same(double x, double y) { return std::abs(x - y) <= 5e-6 * std::max(std::abs(x), std::abs(y)); }

} // namespace

const char* name(int system) { return rules[system].name; }

int find(const Text& system_name)
{
    for (int i = 0; i < count; ++i)
        if (system_name == rules[i].name)
            return i;
    return count - 1;
}

bool is_free(int system, int parameter) { return rules[system].free[parameter]; }

Lattice constrained(int system, Lattice lattice)
{
    const bool* free = rules[system].free;
    if (!free[1])
        lattice.b = lattice.a;
    if (!free[2])
        lattice.c = lattice.a;
    // The pointer's distance from alpha, 0 to 2, picks flag 3 to 5, so the three angles must stay
    // adjacent and in this order.
    for (double* angle : {&lattice.alpha, &lattice.beta, &lattice.gamma})
        if (!free[3 + (angle - &lattice.alpha)])
            *angle = 90;
    return lattice;
}

int of(const Lattice& lattice)
{
    // With a = b = 10, c = 12 and right angles, cubic would make c 10, so tetragonal (1) is
    // returned. Triclinic frees everything and needs no trial.
    for (int system = 0; system < count - 1; ++system) {
        const Lattice held = constrained(system, lattice);
        if (same(held.a, lattice.a) && same(held.b, lattice.b) && same(held.c, lattice.c) &&
            same(held.alpha, lattice.alpha) && same(held.beta, lattice.beta) && same(held.gamma, lattice.gamma))
            return system;
    }
    return count - 1;
}

} // namespace Crystal_system

Text mend_lattice(Lattice& lattice)
{
    constexpr double nil_tolerance = sqrt_tolerance_double;
    for (double* length : {&lattice.a, &lattice.b, &lattice.c})
        if (std::abs(*length) < nil_tolerance)
            *length = 10;
    const double alpha = lattice.alpha, beta = lattice.beta, gamma = lattice.gamma;
    // Angles 30, 40 and 90 fail because 30 + 40 < 90, and all three are then replaced, not just
    // the largest.
    if (alpha + beta < gamma || beta + gamma < alpha || alpha + gamma < beta || std::abs(alpha) < nil_tolerance ||
        std::abs(beta) < nil_tolerance || std::abs(gamma) < nil_tolerance) {
        lattice.alpha = lattice.beta = lattice.gamma = 90;
        return "Alpha, beta and gamma should be less than sum of two others and greater then 0.";
    }
    return Text();
}

} // namespace CX
