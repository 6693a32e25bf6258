// Monitors that tell a liquid from a crystal: an order parameter of the directions to the
// neighbours within 4.5 Å, and the self-diffusion coefficient by the Einstein relation
// D = ⟨|r(t) − r(0)|²⟩ / (6 t), in 1e-5 cm²/s.
#pragma once

#include "model/point_3d.h"
#include "monitors/collect_scalar.h"

#include <vector>

namespace CX
{

// The spread of q = (dx⁴ + dy⁴ + dz⁴) / |d|⁴ − 0.6 over the pairs of atoms closer than 4.5 Å
// (0.6 is its mean over random directions), with minimum images in a periodic box: high when
// neighbour directions line up with the box axes. 0 without such pairs.
class Collect_crystal_recognition : public Collect_scalar
{
public:
    Collect_crystal_recognition(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_crystal_recognition"; }
    Text title() const override { return "crystal recognition"; }
    double value() override;
};

// Measured from the positions at the last reset (a run's start), over the steps since then and
// the time step of the model's simulator. Positions are taken as they are: the engine moves
// atoms without wrapping them into the box.
class Collect_self_diffusion : public Collect_scalar
{
public:
    // Table "mon_Self-diffusion.xls".
    Collect_self_diffusion(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_self_diffusion"; }
    Text title() const override { return "Self-diffusion"; }
    // The reference becomes the current positions.
    void reset() override;
    double value() override;

protected:
    bool can_sample() override;

private:
    std::vector<Point_3D_impl> reference_;
    Atom_count_check count_check_;
};

// D (1e-5 cm²/s) of n atoms whose squared displacements (Å²) sum to the given value after the
// time (ps).
double einstein_diffusion(double squared_displacements, int n, double picoseconds);

} // namespace CX
