/*
 * Computes two measures from atom positions: the spread of neighbour directions and the
 * self-diffusion coefficient. The first uses the current positions alone, pair by pair. The second
 * compares them with a reference that reset stores, so a reset must come before the first sample;
 * can_sample refuses while the atom count differs from the stored one.
 */
#include "monitors/liquid_monitors.h"

#include "model/atom.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "monitors/run_settings.h"

#include <cmath>

namespace CX
{

namespace
{
// The cell extent along x of the model's periodic box, or 0 outside a box.
double minimum_image_length(Atom_group& group)
{
    auto* model = dynamic_cast<Model*>(&group);
    if (!model || !model->kit().boundary_conditions().is_box())
        return 0;
    return model->kit().boundary_conditions().box().lx();
}

// Shifts d by whole cells to the nearest copy: with L = 12, d = 11 becomes -1. L = 0 leaves d as
// it is.
double minimum_image(double d, double L) { return L > 0 ? d - L * nearest_integer(d / L) : d; }
} // namespace

Collect_crystal_recognition::Collect_crystal_recognition(Atom_group& model, const Text& name)
    : Collect_scalar(&model, name)
{
}

Monitor* Collect_crystal_recognition::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_crystal_recognition(*target, name);
}

double Collect_crystal_recognition::value()
{
    Atom_group& atoms = *group();
    const double L = minimum_image_length(atoms);
    double count = 0, sum = 0, square_sum = 0;
    for (int i = 0; i < atoms.atom_count(); ++i)
        for (int j = i + 1; j < atoms.atom_count(); ++j) {
            const Atom &a = atoms.atom(i), &b = atoms.atom(j);
            const double dx = minimum_image(b.x() - a.x(), L), dy = minimum_image(b.y() - a.y(), L),
                         dz = minimum_image(b.z() - a.z(), L);
            // The small term keeps the division by s * s finite when two atoms coincide; q is then
            // -0.6.
            const double s = dx * dx + dy * dy + dz * dz + 1e-6;
            if (s > 20.25)
                continue;
            const double q = (dx * dx * dx * dx + dy * dy * dy * dy + dz * dz * dz * dz) / (s * s) - 0.6;
            count += 1;
            sum += q;
            square_sum += q * q;
        }
    if (count == 0)
        return 0;
    const double mean = sum / count;
    // Rounding can leave the variance of equal q values just below zero, and its root would be
    // NaN.
    return std::sqrt(std::max(0.0, square_sum / count - mean * mean));
}

Collect_self_diffusion::Collect_self_diffusion(Atom_group& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("mon_Self-diffusion.xls");
}

Monitor* Collect_self_diffusion::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_self_diffusion(*target, name);
}

void Collect_self_diffusion::reset()
{
    Collect_scalar::reset();
    count_check_.reset();
    reference_.clear();
    for (int i = 0; i < group()->atom_count(); ++i)
        reference_.emplace_back(group()->atom(i).position());
}

bool Collect_self_diffusion::can_sample()
{
    // value() indexes reference_ by atom number, so a grown model would read past its end without
    // this check.
    return count_check_.holds(*this, int(reference_.size()), group()->atom_count());
}

double Collect_self_diffusion::value()
{
    Model& model = dynamic_cast<Model&>(*group());
    double sum = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        sum += model.atom(i).position().squared_distance(reference_[i]);
    // execute counts the step before it samples, so a sample at step 1 already spans one time
    // step.
    return einstein_diffusion(sum, model.atom_count(), time_step(model) * step_count());
}

double einstein_diffusion(double squared_displacements, int n, double picoseconds)
{
    // Written as a negation so that a NaN time is refused too.
    if (!(picoseconds > 0) || n == 0)
        throw Text("The self-diffusion coefficient needs atoms and a time step above 0.");
    const double seconds = picoseconds * 1e-12;
    const double square_centimetres = squared_displacements * 1e-16;
    // A sum of 1500 Å² over 1000 atoms in 0.4 ps gives 1.5e-8 / 2.4e-9 = 6.25.
    return square_centimetres * 1e5 / (6 * n * seconds);
}

} // namespace CX
