// The interaction set of every model: the pair-list force field with generalized-Born implicit
// solvation on the processor, three-site water pairs over water-oxygen blocks, and non-bonded or
// Born-radius forces on the GPU while GPU acceleration is switched on. Energies in kcal/mol,
// lengths in Å, forces in kcal/(mol·Å).
#pragma once

#include "interactions/list_interactions.h"
#include "nonbonded/water/solvation_lists.h"
#include "nonbonded/water/switched_water.h"
#include "solvation/generalized_born.h"
#include "solvation/gpu_solvation.h"

namespace CX
{

class Solvation_interactions : public List_interactions
{
public:
    explicit Solvation_interactions(Model* model);
    ~Solvation_interactions() override;
    Solvation_interactions(const Solvation_interactions&) = delete;
    Solvation_interactions& operator=(const Solvation_interactions&) = delete;

    // The outermost start rebuilds the lists, the Born atoms and, with the GPU on, its buffers;
    // the outermost finish releases the buffers.
    void start() override;
    void finish() override;
    Text name() const override { return "Solvation_interactions"; }
    Common_interactions* new_for(Model* model) override { return new Solvation_interactions(model); }
    Common_interactions* clone() override { return new Solvation_interactions(model); }

    // The pair-block list without water-water pairs, the water-oxygen blocks and the Born blocks.
    void make_list(Pair_blocks& destination, double skin) override;
    using List_interactions::make_list;
    // The source pairs within R; of the water pairs, under a cubic or degree-11 switch the molecule
    // pairs that can have a site pair within R, kept with the records for the switched water walk,
    // else the nine site pairs of every listed water pair in the records.
    void make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source) override;
    // The source pairs within R, and the source's water molecule pairs that can have a site pair
    // within R.
    void make_list(Pair_records& destination, double R, const Pair_records& source) override;
    // Whether the list's water pairs were kept from another list by their oxygens, out to the
    // cut's radius and twice the largest oxygen-hydrogen distance of all waters at the cut.
    bool water_pairs_by_oxygens(const Pair_records& list) override;
    // The water molecule pairs kept with a record list (none with a list the set did not cut).
    const Water_blocks& water_pairs_of(const Pair_records& list) const;
    // The switched forces of the records, then those of the water molecule pairs kept with them.
    void add_switching_force(double R, double w, Pair_records& records_list) override;
    using List_interactions::add_switching_force;
    void make_pair_table() override;
    // The three-site waters: an oxygen of type OW followed by two records of type HW.
    bool water_molecules(std::vector<int>& oxygen_of) override;
    void before_pair_table() override { prepare_solvation(); }
    // The water blocks kept with the own list go with it.
    void own_list_dropped() override;
    void calc_nonbonded_energy() override;
    void calc_nonbonded_force() override;
    // Outside an evaluation or a hold, builds the records for the call and writes the forces to
    // the atoms.
    void add_long_force(Pair_blocks& blocks) override;
    // The two calls with between in the middle. On the processor, with the set held, the water
    // pairs of the records and of the blocks come from one walk over the blocks' water pairs where
    // it can give both (switched_fits_water_walk); every other pair through its own call.
    void add_switching_then_long_force(double R, double w, Pair_records& records_list, Pair_blocks& blocks,
                                       Function_ref<void()> between) override;

    // Rebuilds the Born atoms of the cached records: intrinsic radii, free volumes, self terms.
    void prepare_solvation();
    bool uses_water_blocks() const { return true; }
    void water_water_energy();
    void water_water_forces();
    // The three-site water pair parameters of the force field, the set's switches and the box.
    Water_parameters water_parameters();
    // Born radii of the cached positions, and the forces through them (on the GPU when on).
    void Born_radii();
    void Born_radii_forces();
    // Methods 0 and 4 hold the 1-2 and 1-3 neighbours in their self terms instead of their sums.
    bool method_excludes_neighbours() const;
    // Whether the generalized-Born model is on, and the GPU in use in this run.
    bool generalized_Born_active() const;
    bool GPU_in_use() const { return gpu_.in_use(); }

    const Generalized_Born& generalized_Born() const { return generalized_Born_; }
    const std::vector<Born_atom>& Born_atoms() const { return generalized_Born_.atoms(); }
    double Born_sum_limit() const { return generalized_Born_.Born_sum_limit(); }

    // For every water oxygen, the oxygens of the water molecules in its list.
    Water_blocks water_blocks;
    // Generalized-Born force evaluations since the last prepare_solvation.
    int step_count = 0;
    // Every pair within Born_list_radius (Å) by plain distance.
    Born_block_list Born_blocks;
    double Born_list_radius = 7.0;

protected:
    bool may_walk_all_pairs() const override { return !gpu_.in_use(); }

private:
    // The pair forces of the blocks with the solvation and water terms, on the records.
    void add_pair_forces(Pair_blocks& blocks);
    // The generalized-Born force step: the radii when due, the pair forces, the radius forces.
    void generalized_Born_step();
    // Takes the water-water pairs out of the list: oxygen pairs into water_blocks, the rest away.
    void separate_water_pairs(Pair_blocks& blocks);
    // Every pair of water oxygens into water_blocks, for a list that holds every pair.
    void every_water_pair();
    // For a list whose pairs are walked in a box: each water oxygen into every_water_, and
    // water_blocks emptied.
    void name_every_water();
    // The water pairs a cut out to R reads of a list: its water blocks, or where the list walks
    // every water pair, those of a list built for the cut.
    const Water_blocks& cut_waters_of(const Pair_blocks& source, double R);
    // The water terms of the blocks on the gathered sites, as water_water_terms; of every pair of
    // their oxygens for every_water_.
    void water_terms(const Water_blocks& blocks, const Water_parameters& parameters, Water_energy* energy,
                     std::span<Site> forces, Water_virial* virial);
    // Positions of the cached atoms, and the solvation forces added to the records.
    std::span<const Site> gather_positions();
    std::span<const Site> gather_Born_positions();
    void add_site_forces() { add_site_forces(forces_); }
    void add_site_forces(const std::vector<Site>& forces);
    // Runs kernels (a base call that gathers the kernel atoms and scatters their forces) with the
    // sites' forces added in its scatter, or after it where it scattered none.
    void with_kernel_scatter(const std::vector<Site>& forces, Function_ref<void()> kernels);
    // The generalized-Born forces of the sites with their virial.
    void add_continuum_forces();
    // The non-bonded and water-water forces of the pair lists on the device.
    void add_GPU_nonbonded_forces();
    // The positions, zeroed forces, charges and, with parts, part numbers of the cached atoms, in
    // buffers kept from call to call; with inner also the largest oxygen-hydrogen distance of the
    // waters (Å), as water_reach gives it, and their charges where all have the same; with
    // inner_forces the inner level's forces zeroed too, in the same pass.
    void gather_water_sites(bool with_parts, Switched_water_setup* inner = nullptr, bool inner_forces = false);

    Generalized_Born generalized_Born_;
    Gpu_solvation gpu_;
    // The sites' positions and the forces of a walk; an inner level's switched forces from the
    // same walk.
    std::vector<Site> positions_, forces_, inner_forces_;
    std::vector<int> part_numbers_;
    std::vector<double> charges_;
    // The water energies of the last force walk, with what they depend on.
    struct Walked_water {
        bool matches(const std::vector<Site>& x, const std::vector<double>& q, const std::vector<int>& parts,
                     long builds, const Water_parameters& p) const;
        void keep(const std::vector<Site>& x, const std::vector<double>& q, const std::vector<int>& parts, long builds,
                  const Water_parameters& p);

        bool valid = false;
        // Whether an energy was asked since the last force walk (at first: yes).
        bool asked = true;
        Water_energy energy;
        std::vector<Site> positions;
        std::vector<double> charges;
        std::vector<int> part_numbers;
        long list_builds = 0;
        Water_parameters parameters;
    };
    Walked_water walked_;
    // The water molecule of each record, kept so that a rebuild reuses its memory.
    std::vector<int> water_oxygen_of_;
    // Water blocks cut from the lists, whose memory the next builds take before allocating.
    Water_blocks spare_water_blocks_;
    // One piece of a list's separation on the team: its water blocks (the first `used` written)
    // and their spares, kept between builds, and the end of the pair blocks it kept.
    struct Water_piece {
        Water_blocks blocks, spare;
        std::size_t used = 0, kept = 0;
    };
    std::vector<Water_piece> water_pieces_;
    std::size_t separate_piece(Pair_blocks& blocks, std::size_t begin, std::size_t end,
                               const std::vector<int>& molecule, int last, Water_piece& piece);
    // The water blocks built with each pair-block list, and their near molecule pairs kept between
    // walks: an evaluation over a list takes the water pairs of the same build, whichever list was
    // built last.
    struct List_waters {
        const Pair_blocks* list;
        Water_blocks blocks;
        Near_waters near;
        // Whether the list walks every water pair (in a box whose stored water pairs would not fit).
        bool every_pair = false;
    };
    // One block per water oxygen, without partners: the waters of a list that walks every pair,
    // laid out a run at a time into the scratch blocks; the list its cuts take their water pairs
    // from.
    Water_blocks every_water_, water_scratch_;
    Pair_blocks water_cut_source_;
    std::vector<List_waters> list_waters_;
    const Water_blocks& waters_of(const Pair_blocks& list) const;
    // The near pairs kept for blocks of a list, or null.
    Near_waters* near_waters_of(const Water_blocks& blocks);
    // The water molecule pairs of each record list walked by the switched water walk, whether
    // they were narrowed from another list by their oxygens, and the walk's sifted partners kept
    // between calls.
    struct Record_waters {
        const Pair_records* list;
        Water_blocks blocks;
        bool by_oxygens = false;
        Near_waters near;
    };
    std::vector<Record_waters> record_waters_;
    Record_waters& record_waters_entry(const Pair_records& list);
    Water_blocks& record_waters_of(const Pair_records& list) { return record_waters_entry(list).blocks; }
    // Keeps the molecule pairs of waters near enough for a site pair within R as the water pairs of
    // destination.
    void keep_near_waters(const Water_blocks& waters, double R, const Pair_records& destination);
    // The largest oxygen-hydrogen distance of the waters at the records (Å).
    double water_reach();
    // The setup of the water expansion and narrowing to radius R, coefficients included.
    Water_couples_setup water_couples_setup(double R);
    // The switched water walk's setup at R and w under the group.
    Switched_water_setup switched_water_setup(Switch_group group, double R, double w);
    void add_water_energies(const Water_blocks& blocks);
    void add_water_forces(const Water_blocks& blocks);
    // The water pair forces of the blocks into forces_ with their virial, the walk's energies kept
    // while energies are asked; with inner, the inner level's switched forces of the same walk
    // into inner_forces_.
    void walk_water_forces(const Water_blocks& blocks, const Switched_water_setup* inner, Water_virial& virial);
    // Counts the builds of water blocks.
    long water_list_builds_ = 0;
};

// Makes every new model's main interaction a Solvation_interactions.
void use_solvation_interactions();

} // namespace CX
