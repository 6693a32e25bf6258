// The host side of the solvation forces on the GPU: what an interaction set packs into the GPU
// records, which device-manager operations and host drivers it calls in which order, and how the
// forces come back. Two force paths: the non-bonded and three-site water pair forces over the
// pair lists (while the generalized-Born model is off), and the forces that act through the Born
// radii (while it is on). Lengths in Å, charges in e, forces in kcal/(mol·Å).
#pragma once

#include "nonbonded/cuda_manager.h"
#include "nonbonded/pair_list.h"
#include "nonbonded/water/water_pairs.h"
#include "solvation/generalized_born.h"

#include <span>
#include <vector>

namespace CX
{

class Gpu_solvation
{
public:
    // Makes the device copies of the records when the manager (Cuda_manager::instance() now) has
    // a usable device.
    Gpu_solvation();
    Gpu_solvation(const Gpu_solvation&) = delete;
    Gpu_solvation& operator=(const Gpu_solvation&) = delete;
    // Gives back every buffer; a failure is logged, never thrown.
    ~Gpu_solvation();

    // Latches GPU acceleration for one run (an outermost start … finish): on when the manager is
    // enabled now. Switching the manager during the run changes nothing until the next run.
    void begin_run();
    bool in_use() const { return in_use_; }
    // The atom and force buffers for n atoms among capacity cached records (n ≤ capacity).
    void allocate_atoms_and_forces(int n, int capacity);
    // Frees the atom and force buffers and ends the latch.
    void end_run();

    // The pair blocks (column layout) and water blocks, or in index mode the pair table, for the
    // list kernels. Replaces the lists uploaded before.
    void upload_lists(const Pair_blocks& blocks, const std::vector<Water_block>& water_blocks, int n, int capacity);
    // The pair blocks in row layout; no water list.
    void upload_atom_lists(const Pair_blocks& blocks, int n, int capacity);
    // Index mode's table: capacity × capacity entries of the interaction's pair table, an entry
    // switched off where the pair factor is 0 (bonded neighbours, and an atom with itself).
    void set_pair_table(const std::vector<Pair_table_entry>& table);
    void release_lists();

    // Adds the non-bonded pair forces of the uploaded lists (Coulomb with the shifted force at the
    // cut-off, Lennard-Jones, and the water-water pairs) to forces, and returns their pair virial
    // Σ r²·(F/r), with the Born constants of the settings. The atoms' positions, charges and parts
    // are given for the n atoms at least.
    double add_nonbonded_forces(const Solvation_settings& settings, const Water_parameters& parameters,
                                std::span<const Site> positions, std::span<const double> charges,
                                std::span<const int> parts, std::span<Site> forces);
    // The pair virial of the last add_nonbonded_forces with its x, y and z parts.
    Water_virial pair_virial() const;

    // True when the Born-radius forces of the current method are computed on the GPU: the
    // kernel is that of method 1 with N = 4; the other methods stay on the processor.
    static bool computes_Born_radii_forces(const Solvation_settings& settings);
    // Adds the forces that act through the Born radii, with the radii, free volumes and dE/dR
    // that the generalized-Born passes left in model.
    void add_Born_radii_forces(const Generalized_Born& model, std::span<const Site> positions, std::span<Site> forces);

    // The host copies of the records; all_with_all selects the all-with-all driver.
    Cuda_in cuda_in;
    Cuda_out cuda_out;
    bool all_with_all = false;

private:
    void check_forces_buffer() const;
    void add_downloaded_forces(std::span<Site> forces) const;
    void launch_nonbonded();
    // Runs a force path; a failure is logged with the path's name and passed on.
    template <typename Work>
    void reported(const char* path, Work&& work);

    Cuda_manager& manager_;
    bool records_ = false;
    bool in_use_ = false;
    int allocated_capacity_ = 0; // records of the atom and force buffers
};

} // namespace CX
