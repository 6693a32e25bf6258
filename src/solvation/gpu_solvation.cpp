// The host side of the solvation forces on the GPU.
#include "solvation/gpu_solvation.h"

#include "core/dbc.h"
#include "core/logger.h"
#include "core/tolerances.h"
#include "nonbonded/gpu_drivers.h"

#include <algorithm>

namespace CX
{

namespace
{

constexpr double Coulomb_constant = 332.05382;                // kcal Å/(mol e²)
// This is minus half the Coulomb constant times (1 − 1/78.3): −166.02691 × 0.98723 ≈ −163.907. The
// processor and GPU results agree only while both use the same constants.
constexpr float GB_pair_factor = -166.02691 * (1 - 1 / 78.3); // solvent 78.3, solute 1

// Value-initialised, so the buffer pointers start null; check_forces_buffer relies on a null
// forces_h to recognise that nothing is allocated.
Cuda_in initial_input()
{
    Cuda_in in{};
    in.group_count = 2;
    in.force_part_rows = 89;
    return in;
}

} // namespace

// The manager is bound here for the life of the object, so the buffers go back to the manager that
// made them even if another one has since become the instance.
Gpu_solvation::Gpu_solvation() : cuda_in(initial_input()), cuda_out{}, manager_(Cuda_manager::instance())
{
    // Without a device records_ stays false, which keeps begin_run from latching and turns
    // release_lists and the destructor into no-ops.
    if (!manager_.available)
        return;
    records_ = true;
    manager_.create_records(cuda_in, cuda_out);
}

Gpu_solvation::~Gpu_solvation()
{
    if (!records_)
        return;
    // An exception leaving a destructor would end the program, so failures stop here. One that
    // throws skips the steps after it, hence "not all freed" in the log.
    try {
        manager_.release_lists(cuda_in);
        manager_.free_atoms_and_forces(cuda_in);
        manager_.destroy_records(cuda_in, cuda_out);
    } catch (const Text& failure) {
        Logger::instance() << Text("The GPU buffers of an interaction set were not all freed: ") + failure;
    } catch (...) {
        Logger::instance() << Text("The GPU buffers of an interaction set were not all freed.\n");
    }
}

// records_ is needed as well as the switch: a manager that gained its device after construction
// has no device records for this object.
void Gpu_solvation::begin_run() { in_use_ = records_ && manager_.enabled; }

// The first call also reaches the free below, since any positive capacity differs from 0; freeing
// must therefore accept buffers that were never made.
void Gpu_solvation::allocate_atoms_and_forces(int n, int capacity)
{
    CX_REQUIRE(in_use_, "The GPU is not in use in this run.");
    CX_REQUIRE(0 <= n && n <= capacity, "n ≤ capacity");
    // Buffers of another capacity are not reused.
    if (capacity != allocated_capacity_)
        manager_.free_atoms_and_forces(cuda_in);
    // Zero while the allocations are under way. If going from 5 to 8 records throws halfway, the
    // capacity stays 0, so the next request for 8 differs from it and frees the leftovers first.
    allocated_capacity_ = 0;
    cuda_in.n = static_cast<unsigned>(n);
    cuda_in.capacity = capacity;
    manager_.allocate_atoms(cuda_in, cuda_out);
    manager_.allocate_forces(cuda_in, cuda_out);
    allocated_capacity_ = capacity;
}

void Gpu_solvation::end_run()
{
    // The latch is cleared before the free, so the run counts as ended even if freeing throws, and
    // a second end_run frees nothing.
    const bool was_in_use = in_use_;
    in_use_ = false;
    if (was_in_use)
        manager_.free_atoms_and_forces(cuda_in);
    allocated_capacity_ = 0;
}

// Depends on records_ and not on in_use_, so lists can also be released between runs.
void Gpu_solvation::release_lists()
{
    if (records_)
        manager_.release_lists(cuda_in);
}

void Gpu_solvation::upload_lists(const Pair_blocks& blocks, const std::vector<Water_block>& water_blocks, int n,
                                 int capacity)
{
    // The old lists go before the sizes in cuda_in are overwritten, and the new sizes are complete
    // before allocate_pair_lists, which is given nothing else to size the buffers by.
    release_lists();
    cuda_in.n = static_cast<unsigned>(n);
    cuda_in.capacity = capacity;
    cuda_in.listed_atoms = static_cast<unsigned>(blocks.size());
    cuda_in.waters = static_cast<unsigned>(water_blocks.size());
    cuda_in.pair_list_rows = Pair_block::capacity;
    // All water columns share one row count: the longest partner list, but at least
    // Pair_block::capacity.
    std::size_t water_rows = Pair_block::capacity;
    for (const Water_block& block : water_blocks)
        water_rows = std::max(water_rows, block.partners.size());
    cuda_in.water_list_rows = static_cast<int>(water_rows);
    manager_.allocate_pair_lists(cuda_in);
    // In index mode no list is filled. set_pair_table supplies the table afterwards and needs the
    // capacity stored above.
    if (cuda_in.index_mode)
        return;
    const std::size_t listed = blocks.size(), waters = water_blocks.size();
    for (std::size_t i = 0; i < listed; ++i) {
        cuda_in.list_atoms_h[i] = blocks[i].atom;
        for (int k = 0; k < Pair_block::capacity; ++k) {
            const Pair_entry& e = blocks[i].entries[k];
            // Column layout: entry k of all blocks lies together. With 3 blocks, entry 2 of block
            // 1 goes to 2·3 + 1 = 7.
            cuda_in.pair_list_h[k * listed + i] = Pair_entry_d{e.partner, e.A, e.B, 0};
        }
    }
    for (std::size_t i = 0; i < waters; ++i) {
        const Water_block& block = water_blocks[i];
        cuda_in.water_atoms_h[i] = block.atom;
        // Same column layout; −1 marks rows past the end of a shorter partner list, so each column
        // is filled to water_rows.
        for (std::size_t k = 0; k < water_rows; ++k)
            cuda_in.water_list_h[k * waters + i] = k < block.partners.size() ? block.partners[k] : -1;
    }
    manager_.upload_pair_lists(0, cuda_in);
    manager_.upload_water_list(0, cuda_in);
    manager_.upload_list_atoms(cuda_in);
}

void Gpu_solvation::upload_atom_lists(const Pair_blocks& blocks, int n, int capacity)
{
    release_lists();
    cuda_in.n = static_cast<unsigned>(n);
    cuda_in.capacity = capacity;
    cuda_in.listed_atoms = static_cast<unsigned>(blocks.size());
    cuda_in.pair_list_rows = Pair_block::capacity;
    manager_.allocate_pair_lists_by_atom(cuda_in);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        cuda_in.list_atoms_h[i] = blocks[i].atom;
        for (int k = 0; k < Pair_block::capacity; ++k) {
            const Pair_entry& e = blocks[i].entries[k];
            // Row layout: the entries of one block lie together, so entry 2 of block 1 is at
            // Pair_block::capacity + 2, whatever the number of blocks.
            cuda_in.pair_list_h[Pair_block::capacity * i + k] = Pair_entry_d{e.partner, e.A, e.B, 0};
        }
    }
    manager_.upload_pair_lists_by_atom(0, static_cast<int>(blocks.size()), cuda_in);
    manager_.upload_list_atoms(cuda_in);
}

void Gpu_solvation::set_pair_table(const std::vector<Pair_table_entry>& table)
{
    // The capacity is the one left by the last allocation or upload, so one of those must come
    // first.
    const std::size_t capacity = static_cast<std::size_t>(cuda_in.capacity);
    CX_REQUIRE(table.size() == capacity * capacity, "One pair-table entry per pair of cached records.");
    manager_.allocate_pair_table(cuda_in);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const Pair_table_entry& e = table[k];
        // A = −1 marks a pair that is switched off. The factor only decides on or off and scales
        // neither A nor B. The partner is dropped because the position gives it: with capacity 5,
        // k = 8 is the pair (1, 3).
        cuda_in.pair_table_h[k] = Pair_entry_d{0, e.factor < tolerance_double ? -1.0f : e.A, e.B, 0};
    }
    manager_.upload_pair_table(cuda_in);
}

// The GPU starts from zero forces, so those of the processor keep their double precision.
void Gpu_solvation::add_downloaded_forces(std::span<Site> forces) const
{
    // Reads the n atoms only, not the cleared records behind them; both callers have checked that
    // forces is long enough. w is not a force component and is left out.
    for (std::size_t i = 0; i < cuda_in.n; ++i) {
        const Force_d& f = cuda_in.forces_h[i];
        forces[i][0] += f.x, forces[i][1] += f.y, forces[i][2] += f.z;
    }
}

void Gpu_solvation::check_forces_buffer() const
{
    if (!cuda_in.forces_h)
        CX_FLAW("force_h == 0");
    // The upload functions also set n, without touching these buffers. With buffers for 5 records
    // and lists uploaded for 8 atoms, this stops the packing loops before they leave atoms in no
    // record.
    CX_REQUIRE(cuda_in.n <= static_cast<unsigned>(allocated_capacity_), "The atom buffers hold every atom.");
}

template <typename Work>
void Gpu_solvation::reported(const char* path, Work&& work)
{
    // The callers put their argument checks inside work too, so a failed check is logged under the
    // path's name like a device error. The bare throw passes on the original exception.
    try {
        work();
    } catch (const Text& failure) {
        Logger::instance() << Text(path) + ": " + failure;
        throw;
    } catch (...) {
        Logger::instance() << Text("Unknown problem in \n") + path + "\n";
        throw;
    }
}

void Gpu_solvation::launch_nonbonded()
{
    if (all_with_all)
        all_with_all_force_GPU(manager_.runtime(), cuda_in, cuda_out);
    else
        nonbonded_force_GPU(manager_.runtime(), cuda_in, cuda_out);
}

double Gpu_solvation::add_nonbonded_forces(const Solvation_settings& s, const Water_parameters& p,
                                           std::span<const Site> positions, std::span<const double> charges,
                                           std::span<const int> parts, std::span<Site> forces)
{
    reported("Solvation_interactions::add_generalized_Born_force_GPU", [&] {
        Cuda_in& in = cuda_in;
        const std::size_t n = in.n;
        CX_REQUIRE(positions.size() >= n && charges.size() >= n && parts.size() >= n && forces.size() >= n,
                   "Positions, charges, parts and forces of every atom.");
        in.box = p.box;
        in.box_length = p.box ? static_cast<float>(p.edge[0]) : 0.0f;
        in.box_length_y = p.box ? static_cast<float>(p.edge[1]) : 0.0f;
        in.box_length_z = p.box ? static_cast<float>(p.edge[2]) : 0.0f;
        // The nearest image is unique only within half the shortest edge. Edges 18, 18, 18 with
        // cut-off 12 give 9; edges 16, 19, 22 with 7.5 keep 7.5, as half is 8. Without a box the
        // cut-off stands.
        const double half_box = p.box ? std::min({p.edge[0], p.edge[1], p.edge[2]}) / 2 : p.cutoff;
        in.cutoff = static_cast<float>(std::min(p.cutoff, half_box));
        // Set on each call because cuda_in is public and outlives the call, so a 1 left there
        // would select the generalized-Born variant.
        in.generalized_Born = 0;
        in.coulomb_factor = static_cast<float>(p.Coulomb_factor);
        in.GB_factor = GB_pair_factor;
        in.F = static_cast<float>(s.GB_F), in.inverse_F = static_cast<float>(1 / s.GB_F);
        in.a = static_cast<float>(s.GB_a), in.b = static_cast<float>(s.GB_b);
        in.lambda_q = static_cast<float>(p.lambda_q), in.lambda_12 = static_cast<float>(p.lambda_12);
        in.lambda_6 = static_cast<float>(p.lambda_6);
        in.A_OO = static_cast<float>(p.A_OO), in.B_OO = static_cast<float>(p.B_OO);
        in.A_OH = static_cast<float>(p.A_OH), in.B_OH = static_cast<float>(p.B_OH);
        in.A_HH = static_cast<float>(p.A_HH), in.B_HH = static_cast<float>(p.B_HH);
        check_forces_buffer();
        // Runs to the capacity, not to n, so that records behind the atoms hold no position,
        // charge or force from an earlier, larger n.
        for (std::size_t i = 0; i < static_cast<std::size_t>(allocated_capacity_); ++i) {
            Atom_d& a = in.atoms_h[i];
            if (i < n)
                a.x = static_cast<float>(positions[i][0]), a.y = static_cast<float>(positions[i][1]),
                a.z = static_cast<float>(positions[i][2]), a.charge = static_cast<float>(charges[i]), a.part = parts[i];
            else
                a = Atom_d{};
            in.forces_h[i] = Force_d{};
        }
        std::fill(std::begin(cuda_out.scratch), std::end(cuda_out.scratch), 7.0f);
        // The virials are cleared before the upload, so the values returned here and by
        // pair_virial belong to this launch alone.
        cuda_out.virial = cuda_out.virial_x = cuda_out.virial_y = cuda_out.virial_z = 0;
        manager_.upload_atoms(in, cuda_out);
        launch_nonbonded();
        manager_.download_forces(in, cuda_out);
        check_forces_buffer();
        add_downloaded_forces(forces);
    });
    return cuda_out.virial;
}

Water_virial Gpu_solvation::pair_virial() const
{
    return Water_virial{cuda_out.virial, cuda_out.virial_x, cuda_out.virial_y, cuda_out.virial_z};
}

bool Gpu_solvation::computes_Born_radii_forces(const Solvation_settings& settings)
{
    // The comparison is exact: N = 4.0 is representable, and any other value, however close, stays
    // on the processor.
    return settings.Born_radii_method == 1 && settings.GB_N == 4.0;
}

// The model must already have run its radius and energy-derivative passes for these positions. The
// kernel takes each atom's dE/dR times its sum slope in w of the force record, and the resulting
// forces come back in x, y and z.
void Gpu_solvation::add_Born_radii_forces(const Generalized_Born& model, std::span<const Site> positions,
                                          std::span<Site> forces)
{
    reported("Solvation_interactions::add_Born_radii_force_GPU", [&] {
        const Solvation_settings& s = model.settings();
        CX_REQUIRE(computes_Born_radii_forces(s), "The GPU computes the Born-radius forces of method 1 with N = 4.");
        Cuda_in& in = cuda_in;
        const std::size_t n = in.n;
        CX_REQUIRE(static_cast<std::size_t>(model.atom_count()) == n && positions.size() >= n && forces.size() >= n,
                   "Born atoms, positions and forces of every atom.");
        check_forces_buffer();
        // Everything the kernel reads is refreshed for this launch.
        in.a = static_cast<float>(s.GB_a), in.b = static_cast<float>(s.GB_b);
        in.Born_shift = static_cast<float>(s.GB_shift);
        in.inverse_coulomb = static_cast<float>(1 / Coulomb_constant);
        const std::vector<Born_atom>& atoms = model.atoms();
        const std::vector<double>& slopes = model.sum_slopes();
        for (std::size_t i = 0; i < static_cast<std::size_t>(allocated_capacity_); ++i) {
            Atom_d& a = in.atoms_h[i];
            // The model has entries for the n atoms only, so the records behind them are cleared
            // without indexing it.
            if (i >= n) {
                a = Atom_d{}, in.forces_h[i] = Force_d{};
                continue;
            }
            a.x = static_cast<float>(positions[i][0]), a.y = static_cast<float>(positions[i][1]);
            a.z = static_cast<float>(positions[i][2]);
            a.Born_radius = static_cast<float>(atoms[i].Born_radius);
            a.Born_volume = static_cast<float>(atoms[i].free_volume);
            // A clamped radius has slope 0: it moves no atom.
            in.forces_h[i] = Force_d{0, 0, 0, static_cast<float>(atoms[i].energy_derivative * slopes[i])};
        }
        manager_.upload_atoms(in, cuda_out);
        Born_radii_force_GPU(manager_.runtime(), in, cuda_out);
        manager_.download_forces(in, cuda_out);
        check_forces_buffer();
        add_downloaded_forces(forces);
    });
}

} // namespace CX
