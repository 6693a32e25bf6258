// Every pair of atoms walked in rows of consecutive partners, in lanes, instead of through a stored
// pair list: memory linear in the atoms, time in their square. Forces, virial and energies are
// those of the long-range kernels (pair_kernels.h) over a list of every pair; in a box, at each
// pair's nearest image and the setup's cut-off.
#pragma once

#include "nonbonded/pair_kernels.h"

#include <vector>

namespace CX
{

// Which pairs the walk takes and their Lennard-Jones coefficients (kcal/mol with r in Å).
struct All_pairs_topology {
    // Each atom's type, numbered from 0 to types − 1, and the coefficients of types a and b at
    // a·types + b: A and B rounded to float as the lists hold them, and B before rounding.
    int types = 0;
    std::vector<int> type;
    std::vector<double> A, B, B_unrounded;
    // Whether B of a pair gains the induction correction share_j·α_i + share_i·α_j before it is
    // rounded to float; each atom's α (Å³ times the force field's factor) and share (e²).
    bool induction = false;
    std::vector<double> polarisability, share;
    // The partners above each atom that form no pair with it (from left_out_start[i] on, rising).
    std::vector<int> left_out_start, left_out;
    // Two atoms whose marks share a bit form no pair.
    std::vector<unsigned char> marks;

    int atom_count() const { return static_cast<int>(type.size()); }
    // The coefficients of the pair i, j as the walk takes them.
    void coefficients(int i, int j, double& pair_A, double& pair_B) const;
    // f(i, j, A, B) for every pair i < j the walk takes, in rows of i.
    template <class F>
    void for_each_pair(F&& f) const
    {
        const int n = atom_count();
        for (int i = 0; i < n; ++i) {
            const int* out = left_out.data() + left_out_start[i];
            const int* out_end = left_out.data() + left_out_start[i + 1];
            for (int j = i + 1; j < n; ++j) {
                if (out != out_end && *out == j) {
                    ++out;
                    continue;
                }
                if ((marks[i] & marks[j]) != 0)
                    continue;
                double pair_A, pair_B;
                coefficients(i, j, pair_A, pair_B);
                f(i, j, pair_A, pair_B);
            }
        }
    }
};

// The walk and its buffers, kept from call to call. The atoms are those of the topology, in its
// order.
class All_pairs_walk
{
public:
    // The long-range force of every pair added to the atoms' forces and its virial to virial; with
    // sums, also the pair energies of add_pair_energies (extra one per atom). On setup.threads
    // threads; a thread count repeats its result.
    void add_force(const Kernel_setup& setup, const All_pairs_topology& topology, Kernel_atoms& atoms,
                   Kernel_virial& virial, const std::vector<Energy_atom>* extra = nullptr,
                   Pair_energies* sums = nullptr);
    // The pair energies alone.
    void add_energies(const Kernel_setup& setup, const All_pairs_topology& topology, const Kernel_atoms& atoms,
                      const std::vector<Energy_atom>& extra, Pair_energies& sums);

private:
    // Positions, charges, types and energy values in separate arrays, padded to whole lanes; each
    // task's forces the same way.
    struct Columns {
        std::vector<double> x, y, z, q, polarisability, share, energy_polarisability, molecule;
        std::vector<int> type;
    };

    void walk(const Kernel_setup& setup, const All_pairs_topology& topology, const Kernel_atoms& atoms,
              const std::vector<Energy_atom>* extra, bool forces, Kernel_virial& virial, Pair_energies* sums);

    Columns columns_;
    std::vector<std::vector<double>> task_forces_;
    std::vector<Kernel_virial> task_virials_;
    std::vector<Pair_energies> task_energies_;
};

} // namespace CX
