// The second virial coefficient B2 (cm³/mol) of a model of two molecules: each sample turns
// both molecules at random, scans their separation over 1000 distances up to 220 Å, keeps the
// running average of exp(−U/RT) at each distance, and integrates
// B2 = −2π ∫ r² (⟨exp(−U/RT)⟩ − 1) dr. U is the intermolecular energy, T the model
// simulator's desired temperature.
#pragma once

#include "monitors/thermodynamic_monitors.h"

#include <memory>
#include <vector>

namespace CX
{

class Model;

// The model is left as it was found: positions (also the held records of a running
// simulation) and the stored energy terms of its interaction set.
class Collect_second_virial_coefficient : public Collect_scalar
{
public:
    // Period 10, table "mon_Second_virial_coefficient.xls".
    Collect_second_virial_coefficient(Model& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_second_virial_coefficient"; }
    Text title() const override { return "Second virial coefficient"; }
    // Counters, series and every bin restart.
    void reset() override;
    // 0 unless the model has exactly two molecules.
    double value() override;

    // Bins per range and their spacing (Å): the fine range from 0.04 to 20 Å, the coarse one
    // from 20.4 to 220 Å.
    static constexpr int bin_count = 500;
    static constexpr double fine_step = 0.04;
    static constexpr double coarse_step = 0.4;

    // The separation (Å) at which bin k (0 to 999, fine then coarse) is sampled.
    static double distance(int k);
    // −2π ∫ r² (f − 1) dr by the trapezoid rule over the bins' distances and from r = 0,
    // in cm³/mol, for the Boltzmann factors f of the 1000 bins.
    static double integral(const std::vector<double>& factors);

private:
    // Takes one Boltzmann factor per bin at a random orientation of the two molecules.
    void scan(Model& model);

    std::vector<std::unique_ptr<Collect_double>> bins_;
};

} // namespace CX
