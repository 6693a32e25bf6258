// The pair terms between explicit three-site water molecules (the oxygen at o, its hydrogens at
// o + 1 and o + 2), all nine site pairs of a molecule pair at once: van der Waals, reaction-field
// Coulomb (as nonbonded/pair_kernels.h), their forces and virial. Lengths in Å, energies in kcal/mol, charges in e.
#pragma once

#include "nonbonded/site.h"

#include <memory>
#include <span>
#include <vector>

namespace CX
{

// For one water oxygen, the oxygens of the neighbouring molecules (-1 marks an empty place).
struct Water_block {
    int atom = -1;
    std::vector<int> partners;
};

struct Water_parameters {
    double A_OO = 0, B_OO = 0, A_OH = 0, B_OH = 0, A_HH = 0, B_HH = 0; // A/r¹² − B/r⁶
    double Coulomb_factor = 332.05382;                                 // over the dielectric constant
    double cutoff = 1000000.0;                                         // Å
    bool Rm_to_0 = true;                                               // the Coulomb energy reaches 0 at the cut-off
    double lambda_q = 1, lambda_6 = 1, lambda_12 = 1;                  // coupling between molecules of different parts
    // A periodic box with its edge on each axis (Å); the cut-off never exceeds half the shortest.
    bool box = false;
    double edge[3] = {0, 0, 0};

    bool operator==(const Water_parameters&) const = default;
};

struct Water_energy {
    double van_der_Waals = 0, electrostatic = 0;
    // The molecule pairs whose oxygens lie within the cut-off.
    double intermolecular_van_der_Waals = 0, intermolecular_electrostatic = 0;
};

struct Water_virial {
    double total = 0, x = 0, y = 0, z = 0; // Σ F·d over the site pairs, and its components
};

// parts: the part number of each atom; molecules of different parts are coupled by the λ factors.
Water_energy water_water_energy(std::span<const Site> positions, const std::vector<double>& charges,
                                const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                                const Water_parameters& parameters);
void water_water_forces(std::span<const Site> positions, const std::vector<double>& charges,
                        const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                        const Water_parameters& parameters, std::span<Site> forces, Water_virial& virial);

// The kept partners of a water list's walks (README.md), sifted again only when stale. The holder
// forgets them when the list is built again; a copy starts empty. A holder serves the outer walk of
// a list, or the switched walk of an inner level's list (switched_water.h).
class Near_waters
{
public:
    Near_waters();
    ~Near_waters();
    Near_waters(const Near_waters&);
    Near_waters& operator=(const Near_waters&);

    // Å: how much farther than they need the kept molecule pairs may lie apart. Wider keeps more
    // to sift at each walk, narrower sifts the list more often.
    static constexpr double margin = 1.0;
    // Å: the same for the classes the kept molecule pairs are walked in (how near the cut-off and
    // half a box edge they lie), made again when the molecules have moved past what this covers:
    // wider sends more pairs down dearer paths, narrower classes them more often.
    static constexpr double class_margin = 0.25;
    // Å: the margin of the runs the switched water walk of an inner level keeps. Its list is walked
    // at every step of its level: narrower sifts every few calls, wider adds partners, though few
    // lane groups with site pairs to reach, to every call.
    static constexpr double switched_margin = 0.5;

    // The list has changed: the next walk sifts its partners again.
    void forget();
    // How many times the walks have sifted the list, and classed the kept pairs.
    long sifts() const;
    long classings() const;

    // What the walks keep (defined with them).
    struct Kept;
    Kept& kept() { return *kept_; }

private:
    std::unique_ptr<Kept> kept_;
};

// The same energies (added to energy, unless it is null) and forces with their virial (added to
// forces and virial, unless forces is empty) in one walk, the molecule pairs in packed lanes:
// eight where the processor has AVX-512 and widest_lanes allows, four where it has AVX2 and FMA,
// else two; on up to `threads` threads, each over a run of whole blocks. Equal to the two
// operations above to rounding. With near, the walks of the same blocks keep their near molecule
// pairs there between calls (the results are the same with or without).
void water_water_terms(std::span<const Site> positions, const std::vector<double>& charges,
                       const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                       const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                       Water_virial* virial, int widest_lanes = 8, int threads = 1, Near_waters* near = nullptr);

} // namespace CX
