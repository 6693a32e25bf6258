// Test support: the force on every atom against central differences of the
// energy.
#pragma once

#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace CX
{

struct Force_mismatch {
    int atom = -1;
    int component = -1;
    double force = 0;
    double difference = 0;
};

// Compares the forces that `forces` leaves in the atoms' kits with −dE/dx by
// central differences of `energy` (step h, Å); a component passes within
// relative tolerance (absolute below 1). Returns the worst component.
inline Force_mismatch compare_forces(Model& model, const std::function<double()>& energy,
                                     const std::function<void()>& forces, double h = 1e-4, double tolerance = 1e-5)
{
    forces();
    Force_mismatch worst;
    worst.force = NAN;
    double worst_error = -1;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        const double F[3] = {atom.kit().force().x(), atom.kit().force().y(), atom.kit().force().z()};
        for (int c = 0; c < 3; ++c) {
            double p[3] = {atom.x(), atom.y(), atom.z()};
            const double x0 = p[c];
            p[c] = x0 + h;
            atom.set_position_raw(p[0], p[1], p[2]);
            const double plus = energy();
            p[c] = x0 - h;
            atom.set_position_raw(p[0], p[1], p[2]);
            const double minus = energy();
            p[c] = x0;
            atom.set_position_raw(p[0], p[1], p[2]);
            const double difference = -(plus - minus) / (2 * h);
            double error = std::abs(difference - F[c]) / (tolerance * std::max(1.0, std::abs(F[c])));
            if (std::isnan(error))
                error = INFINITY;
            if (error > worst_error) {
                worst_error = error;
                worst = {i, c, F[c], difference};
            }
        }
    }
    return worst;
}

// The largest difference between the forces `local` leaves in the atoms' kits and the bonded
// force slots (stretch_slot to improper_slot) that `whole` leaves, relative to the largest bonded
// force; NaN when no atom has a bonded force.
inline double bonded_forces_mismatch(Model& model, const std::function<void()>& local,
                                     const std::function<void()>& whole)
{
    local();
    std::vector<Vector_3D_impl> forces;
    for (int i = 0; i < model.atom_count(); ++i)
        forces.emplace_back(model.atom(i).kit().force());
    whole();
    double largest = 0, worst = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        Vector_3D_impl bonded(0, 0, 0);
        for (int part = stretch_slot; part <= improper_slot; ++part)
            bonded += model.atom(i).kit().force_part(part);
        largest = std::max(largest, bonded.length());
        bonded -= forces[i];
        worst = std::max(worst, bonded.length());
    }
    return largest > 0 ? worst / largest : NAN;
}

// False for a model without atoms as for a component that is not a number.
inline bool forces_agree(const Force_mismatch& m, double tolerance = 1e-5)
{
    return m.atom >= 0 && std::abs(m.difference - m.force) <= tolerance * std::max(1.0, std::abs(m.force));
}

} // namespace CX
