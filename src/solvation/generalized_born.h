// Generalized-Born implicit solvation computed on the processor: Born radii by six descreening
// methods, the polar (Still's f_GB) and nonpolar energies, and their exact forces, including the
// forces that act through the Born radii. Lengths in Å, energies in kcal/mol, charges in e.
// W. C. Still, A. Tempczyk, R. C. Hawley, T. Hendrickson, J. Am. Chem. Soc. 112, 6127 (1990);
// D. Qiu, P. S. Shenkin, F. P. Hollinger, W. C. Still, J. Phys. Chem. A 101, 3005 (1997).
#pragma once

#include "core/text.h"
#include "nonbonded/pair_cells.h"
#include "nonbonded/site.h"
#include "solvation/solvation_settings.h"

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace CX
{

// One Born-radius method: the name the solvation panel shows and the clamp of its total sum.
struct Born_method {
    const char* name;
    double Born_sum_limit;
};

// The six methods, by the index of Solvation_settings::Born_radii_method.
std::span<const Born_method> born_methods();

struct Born_atom {
    double Born_radius = 0;
    double energy_derivative = 0; // dE/dR of the solvation energy
    double intrinsic_radius = 0;
    double free_volume = 0;       // Å³, the sphere less the caps cut by the bonded neighbours
    double Born_sum = 0;          // after Born_radii: the clamped total d
    double self_term = 0;         // the method's per-atom constant term
};

// What the solvation model needs to know of the atoms, filled by the interaction that owns it.
struct Born_topology {
    std::vector<int> elements;                // atomic numbers
    std::vector<double> charges;              // e
    std::vector<double> intrinsic_radii;      // Å, before adjust_intrinsic_radii
    std::vector<std::vector<int>> bound;      // the bound atoms of each atom, in bond order
    // Bond length used for the free volume (Å), before bond_length_scale.
    std::function<double(int, int)> free_volume_bond_length;
    // The force field's equilibrium bond length (Å) and angle (radians) of the atoms' types, and
    // the name of an atom's type: the self terms of methods 0 and 4.
    std::function<double(int, int)> equilibrium_bond_length;
    std::function<double(int, int, int)> equilibrium_angle;
    std::function<Text(int)> type_name;
};

struct Pair_frame;
struct Polar_frame;

class Generalized_Born
{
public:
    // The settings stay with their owner, whose changes the next computation takes.
    explicit Generalized_Born(const Solvation_settings& settings) : settings_(&settings) {}
    explicit Generalized_Born(const Solvation_settings&&) = delete;
    const Solvation_settings& settings() const { return *settings_; }

    // Pairs at least the cut-off (Å) apart take no part in the Born sums and the polar pair terms,
    // and each polar pair term inside is shifted to reach 0 there. An infinite cut-off (the
    // default) takes every pair. cells = false tests every pair against the cut-off instead of
    // looking up the nearby ones in cells of space: the plain reference of the cell search.
    void set_cutoff(double cutoff, bool cells = true);
    double cutoff() const { return cutoff_; }
    // The threads of the pair loops (1 runs them on the calling thread); a thread count repeats its
    // results.
    void set_threads(int threads) { threads_ = threads; }

    // Builds the Born atoms for a run with the settings as they stand: intrinsic radii, free
    // volumes, the 1-2 and 1-3 pairs and the self terms of the current method. The warning on
    // unstable radii is given again once in the new run.
    void prepare(Born_topology topology);

    int atom_count() const { return static_cast<int>(atoms_.size()); }
    const std::vector<Born_atom>& atoms() const { return atoms_; }
    double Born_sum_limit() const { return Born_sum_limit_; }
    // dd/dS of each atom's total d by its descreening sum at the radii last computed: the tanh
    // slope, 0 for a clamped radius.
    const std::vector<double>& sum_slopes() const { return sum_slope_; }

    // The Born radii for the positions, with the method of the settings.
    void Born_radii(std::span<const Site> positions);
    // E_np, E_pol at the radii last computed.
    double nonpolar_energy() const;
    double generalized_Born_energy(std::span<const Site> positions) const;
    // dE/dR := the nonpolar part; then adds the polar part and the direct pair forces at fixed
    // radii (returning E_pol, which the pass meets on its way); then adds the forces that act
    // through the radii.
    void nonpolar_radius_derivatives();
    double generalized_Born_pair_forces(std::span<const Site> positions, std::span<Site> forces);
    void Born_radii_forces(std::span<const Site> positions, std::span<Site> forces);

    // The whole evaluation: the radii, then E_np + E_pol; add_forces also adds the forces.
    double energy(std::span<const Site> positions);
    double add_forces(std::span<const Site> positions, std::span<Site> forces);

private:
    void adjust_intrinsic_radii();
    void compute_free_volumes();
    void collect_bonded_pairs();
    void compute_self_terms();
    double bonded_self_term(int i, int power, double factor);
    // Sorts the positions into the cells of the pair loops; with exclude_bonded, the 1-2 and 1-3
    // pairs whose descreening is taken out again.
    void load(std::span<const Site> positions, bool exclude_bonded) const;
    Pair_frame frame() const;
    Polar_frame polar_frame(const std::vector<double>& q, const std::vector<double>& R) const;
    // The value of each Born atom in the sorted order.
    template <typename Value>
    void sorted(std::vector<double>& column, Value value) const;

    const Solvation_settings* settings_;
    Born_topology topology_;
    std::vector<Born_atom> atoms_;
    // The 1-2 and 1-3 partners of higher index; methods 0 and 4 take them through the self terms.
    std::vector<std::vector<int>> bonded_pairs_;
    // dd/dS of each atom's total d by its descreening sum: the tanh slope, 0 when clamped.
    std::vector<double> sum_slope_;
    double Born_sum_limit_ = -0.034;
    int self_term_method_ = -1;
    bool warned_unstable_ = false;
    double cutoff_ = std::numeric_limits<double>::infinity();
    bool cells_on_ = true;
    // Positions and per-atom values in separate arrays, in the cells' order, for the pair loops.
    mutable Pair_cells cells_;
    mutable std::vector<std::pair<int, int>> excluded_;
    mutable std::vector<double> x_, y_, z_, column_a_, column_b_;
    int threads_ = 1;
    // The pair loops' columns of each task on several threads.
    mutable std::vector<double> task_columns_;
};

} // namespace CX
