// Test support: the force on every atom against central differences of the
// energy.
#pragma once

#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

// False for a model without atoms as for a component that is not a number.
inline bool forces_agree(const Force_mismatch& m, double tolerance = 1e-5)
{
    return m.atom >= 0 && std::abs(m.difference - m.force) <= tolerance * std::max(1.0, std::abs(m.force));
}

} // namespace CX
