// The pair-list force-field interaction: non-bonded terms over neighbour lists (pair blocks,
// pair records and an all-pairs table) built with a cut-off, a skin and periodic images, and
// bonded terms over precomputed term lists, so that the multiple-time-step levels can ask for
// each kind of force on its own. Energies kcal/mol, lengths Å, forces kcal/(mol·Å).
//
// Non-bonded pair energy within the cut-off Rc: truncated Lennard-Jones A/r¹² − B/r⁶ and the
// reaction-field Coulomb k q_i q_j (1/r)(1 − 1.5 r/Rc + 0.5 (r/Rc)³), k = 332.05382/ε, whose
// energy and force vanish at Rc (E. Yakub and C. Ronchi, J. Chem. Phys. 119, 11556 (2003)).
// Squared distances carry a softening of 1e-6 Å². A periodic box must be rectangular and aligned
// with the axes; each axis takes its nearest image.
#pragma once

#include "core/thread_team.h"
#include "interactions/hydrophobic_interactions.h"
#include "nonbonded/all_pairs.h"
#include "nonbonded/list_keeper.h"
#include "nonbonded/list_memory.h"
#include "nonbonded/near_pairs.h"
#include "nonbonded/pair_kernels.h"
#include "nonbonded/pair_list_builder.h"
#include "nonbonded/site.h"
#include "solvation/solvation_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace CX
{

// Appends a working blank for the atom: every slot {-1, -1, 0}, so that list walkers stop at its
// first unfilled slot.
void append_pair_block(Pair_blocks& blocks, int atom);

// The largest distance (Å) from a three-site water's oxygen to its hydrogens at the nearest image,
// over points (records or kernel atoms) numbered as oxygen_of, which water_molecules gives; on
// `threads` threads, with the same result on any number.
template <class Points>
double largest_water_reach(const Points& points, const std::vector<int>& oxygen_of, const List_geometry& g, int threads)
{
    const auto farther = [&](double& reach2, int i) {
        const int o = oxygen_of[i];
        if (o >= 0 && o != i)
            reach2 = std::max(reach2, squared_separation(points[i], points[o], g));
    };
    return std::sqrt(fold_indices(static_cast<int>(oxygen_of.size()), threads, 0.0, farther, keep_larger));
}

class List_interactions : public Yakub_Ronchi_interactions
{
public:
    // Record indices i < j of a bonded pair and its Lennard-Jones coefficients.
    struct Bonded_pair {
        int i, j;
        double A, B;
    };
    // Harmonic angle i-j-k (j the centre): K (θ − θ0)², K kcal/(mol·rad²), θ0 radians.
    struct Angle_term {
        int i, j, k;
        double K, theta0;
    };
    // Angle at a transition-metal centre: with c = cos θ, W = (1 + V c + U (3c² − 1)/2) / (1 + V + U),
    // y = √(1 − W² + ε), the energy is −K √((1 + y)/2).
    struct Metal_angle_term {
        int i, j, k;
        double K, V, U;
    };
    // Torsion about j-k: (barrier/divisor)(1 + cos(n φ − phase)), with the phase's cosine and sine.
    struct Torsion_term {
        int i, j, k, l;
        int divisor, periodicity;
        double barrier, phase, cos_phase, sin_phase;
    };

    explicit List_interactions(Model* model);

    // ---- the interaction interface ----
    double potential() override;
    void add_force() override;
    // Switched short-range forces (outer radius R, width w, Å) and the long-range force, through
    // the kernel chosen by the box, minimum_image_method and switch_method.
    void add_switching_force(double R, double w, Pair_records& records) override;
    void add_switching_force(double R, double w, Pair_blocks& blocks) override;
    void add_long_force(Pair_blocks& blocks) override;
    // The bonded forces alone; outside a hold on records and lists built for the call.
    void add_local_force() override;
    // The listed terms' virials are then neither computed nor stored.
    void add_local_force_without_virial() override;
    // With the pair lists on held records: every part on the atoms of the listed terms (those
    // below the last one's end), stretch_slot alone (the water model's) on the others.
    Atom_force_parts local_force_parts() override;
    // On held records, on the kernels' threads for many atoms.
    void zero_forces() override;
    void zero_forces(const Atom_force_parts& parts) override;
    // On held records with the pair lists, the bonded terms' tasks clear their atoms' parts.
    void zero_then_add_local_force(const Atom_force_parts& parts, bool virial) override;
    virtual void add_bonded_forces();
    void make_list(Pair_records& destination, double R, const Pair_records& source) override;
    void make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source) override;
    void make_sublist(Pair_blocks& destination, double R, const Pair_blocks& source) override;
    void make_list(Pair_blocks& destination, double skin) override;
    // The own list, rebuilt by the evaluations once an atom has moved half the skin since.
    void make_list(double skin) override;
    // Where the list holds water pairs by their oxygens, out to the list radius and twice the
    // largest oxygen-hydrogen distance of the build, and the pairs of a water and another atom
    // by the water's oxygen, out to the radius and once that distance: the larger of the farthest
    // any site has come from its oxygen's place at the build, less that distance (which it keeps
    // in kept), and the farthest any other atom has come.
    bool list_move(List_positions& kept, const std::vector<double>& now, double& move) override;
    // Its record lists hold each site pair on its own.
    bool water_pairs_by_oxygens(const Pair_records&) override { return false; }
    // The outermost start rebuilds the term lists and the own pair list under a hold; start and
    // finish nest.
    void start() override;
    void finish() override;
    // The same, but the own list is emptied and built by the first evaluation that reads it.
    void start_without_own_list() override;
    bool is_locked() override { return locked; }
    // On: builds and holds the atom and bond records. Off: writes positions and forces back to
    // the atoms and empties the records.
    void lock(bool on) override;
    void store_held_positions() override
    {
        if (locked)
            store_positions();
    }
    Text name() const override { return "List_interactions"; }
    Common_interactions* new_for(Model* model) override { return new List_interactions(model); }
    Common_interactions* clone() override { return new List_interactions(model); }

    // ---- per-record terms of the conventional set ----
    // With the pair lists on: the bonded neighbours' pair terms, angles and impropers only (the
    // other pairs come from the lists); off: the conventional all-pairs form.
    void atom_energy(Atom_record& a) override;
    void add_atom_force(Atom_record& a) override;
    // Stretching only: torsions come from the torsion list.
    void add_bond_force(Bond_record& b) override;
    // The bonded neighbours' pair energies take the Coulomb constant of the pair-list forces, so
    // that energies and forces agree.
    double coulomb_constant() const override { return 332.05382; }
    void pair_relation(Atom_record& a, Atom_record& b, int relation) override;

    // ---- own operations ----
    // The n × n table of all pairs {partner, A, B, product of the two scale marks}.
    virtual void make_pair_table();
    virtual void add_water_atom(Atom_record& oxygen);
    virtual void make_angle_lists();
    virtual void make_torsion_list();
    virtual void make_bonded_pair_lists();
    // The kinds of listed bonded terms, in the order their forces add up on an atom.
    enum Term_kind : unsigned {
        angle_kind = 1,
        metal_angle_kind = 2,
        improper_kind = 4,
        torsion_kind = 8,
        pair_14_kind = 16,
        pair_13_kind = 32,
        pair_12_kind = 64,
        stretch_kind = 128,
        // The water model's molecules, ahead of the terms on every atom.
        water_kind = 256,
        every_term_kind = 511
    };
    // The forces and virial of the listed terms of the kinds (Term_kind bits), but for the bonded
    // pairs that the force field excludes, on the kernels' threads (the water molecules too where
    // they share no atom). A 1-2 pair with a terminal atom has no force under R_shift. Each term is
    // evaluated apart and each atom then sums its terms' forces in the order above, term by term:
    // forces and virial do not depend on the thread count.
    void add_bonded_terms(unsigned kinds);
    // For each record, the oxygen of its three-site water molecule when the set evaluates the
    // pairs of two such molecules as one (from their oxygen pair), else −1; false when none is.
    // The pair-list build lists only the oxygen pair of two such molecules, out to the list
    // radius and twice the largest oxygen-hydrogen distance, so that every site pair that the
    // list radius covers is found through its oxygens.
    virtual bool water_molecules(std::vector<int>& oxygen_of);
    // Called by make_pair_table before the table is built, and first by add_force.
    virtual void before_pair_table() {}
    // Called when a start leaves the own list to the first evaluation: what was kept with the
    // list goes with it.
    virtual void own_list_dropped() {}
    virtual void before_nonbonded_force() {}
    // Copies the atoms' positions into their records; returns the atom count.
    virtual int refresh_positions();
    virtual void add_long_force_plain(Pair_blocks& blocks);
    virtual void add_long_force_SSE2(Pair_blocks& blocks);
    // The non-bonded terms over the own list (and the Sheffield term when chosen).
    virtual void calc_nonbonded_energy();
    virtual void calc_nonbonded_force();
    // The Sheffield implicit-solvation term over all pairs (energy into the second solvation part).
    virtual void sheffield_energy();
    virtual void add_sheffield_forces();

    // The cut-off Rc of the pair terms (Å): the force field's, limited to half the shortest box
    // edge. Needs current records for nothing; throws a Text for a box that is not rectangular.
    double pair_cutoff();
    // Whether a pair-block list holds every pair of the atoms without storing them: built without
    // a box, out to a radius that spans the atoms, for at least all_pairs_walk_from atoms (fewer
    // keep a stored list, a few megabytes at most); in a box, where its stored lists would take
    // more than half of box_list_room (bytes; below 0, the memory the process can still take), at
    // the nearest image. Its walks take every pair in rows; lists cut from it are built at their
    // own radius.
    bool holds_all_pairs(const Pair_blocks& list) const;
    int all_pairs_walk_from = 1000;
    double box_list_room = -1;
    // The skin of the own list that a start or the first evaluation builds (Å).
    static constexpr double start_skin = 2.0;

    std::vector<Pair_table_entry> pair_table;
    int pair_table_size = 0;
    bool locked = false;
    Pair_blocks own_list;
    std::vector<int> water_atoms;
    std::vector<Angle_term> angle_terms;
    std::vector<Metal_angle_term> metal_angle_terms;
    std::vector<Torsion_term> torsion_terms;
    std::vector<Bonded_pair> pairs_12, pairs_13, pairs_14;
    // Pairs within three bonds met by the last build of a pair-block list, and the three
    // sentinels of every atom; A = −1, B = 0.
    std::vector<Bonded_pair> exclusion_list;
    std::vector<std::vector<int>> per_atom_lists;
    // An Image_mode (pair_kernels.h), stored as its number.
    int minimum_image_method = 6;
    Image_mode image_mode() const { return static_cast<Image_mode>(minimum_image_method); }
    double image_offset = 2000.0;
    // A Switch_kind (pair_kernels.h), stored as its number; 2 to 4 act as cutoff_switch.
    int switch_method = 5;
    Switch_kind switch_kind() const { return static_cast<Switch_kind>(switch_method); }
    // Threads of the pair-list kernels and of the pair-list build: 0 follows the runs' count
    // (team_threads), 1 runs them on the calling thread.
    int kernel_threads = 0;
    int pair_threads() const { return kernel_threads > 0 ? kernel_threads : team_threads(); }
    // How the set walks its pairs and which implicit solvent it adds: the set's own, handed to the
    // lists and kernels it runs. The window and scripts set them on the set of their model.
    Pair_list_settings list_settings;
    Solvation_settings solvation_settings;

protected:
    int record_threads(int count) const override { return loop_threads(count); }
    // Whether a list may hold every pair without storing it (the device reads stored lists).
    virtual bool may_walk_all_pairs() const { return true; }
    // The kernels' view of the records and the evaluation constants.
    Kernel_setup kernel_setup();
    // Copies record positions and charges into the kernel atoms and zeroes their forces; adds
    // the kernel forces to the records' pair_slot afterwards, each record's followed by its
    // scatter_also force where that is set (a derived set's own pair forces, added in the same
    // pass rather than one more over the records), and notes that in scattered_also.
    void gather_kernel_atoms();
    void scatter_kernel_forces();
    const std::vector<Site>* scatter_also = nullptr;
    bool scattered_also = false;
    // The periodic geometry of the model: whether it is a box, and its edges (Å).
    bool box_edges(double edge[3]);
    // Rebuilds every list: terms, bonded pairs and the own pair list.
    void rebuild_lists();
    // The list of every kind of pair out to the radius (Å), stored whatever its size: on held
    // records, for a cut from a list whose pairs are walked.
    void build_stored_whole_list(Pair_blocks& destination, double listed);
    // The interaction's own bound on list radii (Å).
    double list_radius_limit();
    // Rebuilds the lists when missing or made for other atoms, and the own list when an atom has
    // moved more than half its skin since it was built.
    void refresh_lists();
    // Whether the lists are missing or were built for another atom count: an evaluation under a
    // hold that no start prepared (a composite's potential) must not read them.
    bool lists_out_of_date() { return !locked || lists_atom_count_ != atom_count(); }
    // The energy of the metal angle terms, added to the angle term.
    void metal_angle_energy();
    // Runs an evaluation on the held records, or outside a hold on records built for it, with
    // lists rebuilt when stale, and writes its forces to the atoms.
    template <typename Evaluation>
    void on_records(Evaluation evaluation)
    {
        if (!records.empty())
            return evaluation();
        Records_scope scope(*this);
        if (lists_out_of_date())
            rebuild_lists();
        evaluation();
        scope.flush();
    }

private:
    // What the pair-list build reads of every partner, gathered once per build and kept small:
    // the build looks it up for each candidate pair.
    struct Build_atom {
        int type;
        bool frozen;
    };
    // The two factors of an atom's share of the induction correction of B (which applies when
    // the partner has fewer than 4 bonds): α·[not N or O]·[not H, or q² below the threshold²],
    // and q²·[fewer than 4 bonds].
    struct Induction {
        double polarisability;
        double charge_share;
    };
    // A build thread's centre whose near atoms are marked, and its first pair without van der
    // Waals parameters; apart from the other threads' in memory.
    struct alignas(64) Build_thread {
        int marked = -1;
        int missing_i = -1, missing_j = -1;
    };
    template <class Writer, class List>
    void filter(const Pair_blocks& source, double R, List& destination);
    // Builds destination out to the listed radius (Å) from the records; whole: the list of the
    // pairs of every kind, which may hold every pair unstored; else the source of a cut, without
    // the pairs of two waters evaluated as one.
    void build_list(Pair_blocks& destination, double listed, bool whole);
    // Whether every site of each water (oxygen_of the oxygen of each atom's water, or -1) other
    // than its oxygen lies right after it: followers_ then counts them after each oxygen, and
    // followed_ marks them.
    bool hydrogens_follow_oxygens(const int* oxygen_of, int n);
    // The near atoms of each atom and the exclusion list, for n atoms and records up to last.
    void find_near_atoms(int n, int last);
    // Whether a list built out to the radius (Å) would hold every pair, and the walk may take them.
    bool spans_atoms(double radius);
    // Whether the pairs in the box with the edges (Å) are walked rather than stored, for lists out
    // to the radius: at the nearest image, by the choice kept from the first build after a start.
    bool walks_box_pairs(const double edge[3], double radius);
    Box_walk_choice box_walk_;
    // Set while a whole list is built stored whatever its size.
    bool keep_stored_ = false;
    // Makes destination a list of every pair, with the walk's topology from the build's records;
    // water, where not null, numbers the waters whose pairs with each other are walked apart.
    void hold_all_pairs(Pair_blocks& destination, const int* water);
    // The list itself, or where it holds every pair, the pairs within R built into a scratch list.
    const Pair_blocks& stored_pairs(const Pair_blocks& list, double R);
    // What a cut out to R reads of a list: its near pairs where the long-range force last walked
    // them and they still hold every pair now within R, else stored_pairs.
    const Pair_blocks& cut_source(const Pair_blocks& list, double R);
    const Pair_records& stored_pairs(const Pair_records& list, double) { return list; }
    // The long-range force of a list on the kernel atoms, as CX::add_long_force; over a list this
    // set built, its near pairs alone.
    bool add_long_force_of(bool packed, const Kernel_setup& setup, const Pair_blocks& blocks, Kernel_virial& virial);
    // Counts a build of a list by this set; builds_of gives the count, or −1 for a list it never built.
    void note_list_build(const Pair_blocks& list);
    long builds_of(const Pair_blocks& list) const;
    void run_long_force(bool packed, Pair_blocks& blocks);
    template <class Apply>
    void for_listed_pairs(Apply apply);
    // The threads of a loop over the records of count atoms: the kernels' threads, or the calling
    // thread alone below a thousand atoms and inside a parallel region (one team size for all:
    // see atom_loop_threads).
    int loop_threads(int count) const { return count >= 1024 && !in_team_task() ? pair_threads() : 1; }
    void make_local_term_lists();
    template <class Apply>
    void for_sheffield_pairs(Apply apply);
    template <class List>
    void run_switching_force(double R, double w, List& list);
    void gather_energy_atoms();
    void number_molecules();
    void add_coupled_pair_energies(Pair_energies& sums);
    bool uncoupled() const { return lambda_q == 1 && lambda_6 == 1 && lambda_12 == 1; }
    // The long-range force of the blocks on the gathered kernel atoms, as CX::add_long_force. Over
    // the own list, while energies are asked between force walks, the pair energies come along in
    // the same walk and are kept for an energy of the same positions.
    bool long_force_of(bool packed, const Kernel_setup& setup, const Pair_blocks& blocks, Kernel_virial& virial);

    // The pair energies of the last force walk over the own list, with what they depend on.
    struct Walked_pairs {
        bool matches(const Kernel_atoms& atoms, const std::vector<Energy_atom>& extra, const Kernel_setup& setup,
                     long list_builds) const;
        void keep(const Kernel_atoms& atoms, const std::vector<Energy_atom>& extra, const Kernel_setup& setup,
                  long list_builds);

        bool valid = false;
        // Whether an energy was asked since the last force walk over the own list (at first: yes).
        bool asked = true;
        Pair_energies energies;
        std::vector<Kernel_atom> atoms;
        std::vector<Energy_atom> extra;
        Kernel_setup setup;
        long list_builds = -1;
    };
    Walked_pairs walked_pairs_;
    // Counts the builds of the own list.
    long own_list_builds_ = 0;

    int lists_atom_count_ = -1;
    // The record positions and skin of the own list's last build.
    List_build own_build_;
    // The records' positions, as the list policy reads them.
    auto record_places() const
    {
        return [this](int i) { return List_point{records[i].x, records[i].y, records[i].z}; };
    }
    // Set while a start leaves the own list to the first evaluation that reads it.
    bool leave_own_list_ = false;
    Kernel_atoms kernel_atoms_;
    Pair_list_builder builder_;
    // The lists that hold every pair, the topology of their walks (from the last build of one)
    // and the walk; the scratch list that a cut from them reads.
    std::vector<const Pair_blocks*> all_pairs_lists_;
    All_pairs_topology all_pairs_;
    All_pairs_walk all_pairs_walk_;
    Pair_blocks cut_source_;
    // The lists this set built, each with the count of its builds, and the near pairs of the last
    // one whose long-range force was asked.
    std::vector<std::pair<const Pair_blocks*, long>> list_builds_;
    Near_pairs near_pairs_;
    std::vector<Kernel_atom> list_atoms_;
    std::vector<Build_atom> build_atoms_;
    std::vector<Induction> induction_;
    std::vector<int> water_oxygen_;
    // The atoms the search for the pairs of two waters leaves out (all but the oxygens), and the
    // centres of the search for the other pairs (the atoms of no water); for that search, the
    // sites that follow each water's oxygen and the marks of those sites, which it leaves out.
    std::vector<char> left_out_, centres_, followers_, followed_;
    // The records' places, as the last cut of a list read them.
    std::vector<Kernel_atom> cut_positions_;
    bool waters_only_ = false;
    // Whether the last build listed the pairs with a water's site by the water's oxygen.
    bool by_oxygens_ = false;
    // Each atom's bonded atoms (record indices), from bonded_start_[i] on.
    std::vector<int> bonded_start_;
    std::vector<int> bonded_;
    std::vector<int> near_start_;
    std::vector<int> near_;
    // The bonds, frozen marks and last record that near_ and exclusion_list were found for.
    struct Near_key {
        int last = -1;
        std::vector<int> bonded_start, bonded;
        std::vector<char> frozen;
    } near_for_;
    std::vector<int> near_mark_;
    std::vector<Build_thread> build_threads_;
    // The records of each water molecule of the water model, and whether no two molecules share
    // an atom; the impropers with their parameters, looked up by type names once rather than every
    // step, and the bonds that are not the water model's (stretching): the bonded forces of the
    // pair-list form visit these alone.
    std::vector<Water_molecule> water_molecules_;
    bool waters_apart_ = true;
    struct Improper_term {
        int b0, b1, centre, bk;
        double V;
        int n;
    };
    std::vector<Improper_term> improper_terms_;
    std::vector<int> stretched_bonds_;
    // Where add_bonded_terms puts the terms of some kinds: each term's forces, one per atom, at
    // first_force[kind] + term × atoms, its virial at first_term[kind] + term; the records the
    // terms touch, and for each from start[a] on its forces (index × 8 + force part) in term order;
    // the record of each force.
    struct Term_plan {
        unsigned kinds = 0;
        // Above the last record the terms touch.
        int end = 0;
        int counts[8] = {};
        int first_term[9] = {};
        int first_force[9] = {};
        std::vector<int> atoms, start, entries, force_atoms;
    };
    // Plans for the kinds asked since the term lists were made.
    std::vector<Term_plan> term_plans_;
    std::vector<Triple> term_forces_;
    std::vector<std::array<double, 4>> term_virials_, run_virials_;
    // Whether add_bonded_terms adds the listed terms' virial.
    bool terms_virial_ = true;
    // The stretching constant and length of each stretched bond, looked up with the lists; those
    // the force field lacks (K = 0 until then) are looked up by every evaluation, which counts and
    // reports them then.
    std::vector<std::array<double, 2>> stretch_constants_;
    std::vector<int> missing_stretches_;
    int term_count(int kind) const;
    int term_atom(int kind, int term, int atom) const;
    const std::vector<Bonded_pair>& pair_list(int kind) const;
    const Term_plan& term_plan(unsigned kinds);
    // The kinds of a plan that evaluates the kinds asked: without the bonded pairs the force field
    // excludes, and without the waters.
    unsigned plan_kinds(unsigned kinds);
    // Writes term t of the kind of the plan's forces and its virial (zero where degenerate; none
    // where null).
    void evaluate_term(const Term_plan& plan, int kind, int t, double coulomb_k, const double scales[3][4],
                       double virial[4]);
    // Evaluates the plan's terms [first, end) and, where add, adds their forces to the records as
    // each comes.
    void evaluate_terms(const Term_plan& plan, int first, int end, bool add, double coulomb_k,
                        const double scales[3][4]);
    // The forces and virial of water run `run` of the first `molecules` molecules.
    void add_water_run(int run, int molecules);
    // The force field's water terms of the typed molecules during one call, or null.
    const Harmonic_water* run_water_terms_ = nullptr;
    // Runs the water runs and the plan's terms on the team, then adds the terms' forces to the
    // records atom by atom.
    void add_terms_on_threads(const Term_plan& plan, int threads, int molecules, double coulomb_k,
                              const double scales[3][4], const Atom_force_parts* clear);
    void add_run_virials(int water_runs, int terms);
    // The first water run of each task of a threaded call.
    std::vector<int> water_start_;
    // Parts the next add_bonded_terms clears before it adds, where zero_then_add_local_force asks.
    const Atom_force_parts* clear_with_terms_ = nullptr;
    // Whether each water molecule's atoms lie below the next one's: then a task clears the atoms
    // from its first molecule's to the next task's first molecule's, and each molecule's forces
    // land on atoms its own task cleared.
    bool waters_in_order_ = false;
    // Clears the given parts of records [first, last) as zero_forces(parts) does.
    void zero_parts(const Atom_force_parts& parts, int first, int last);
    std::vector<Energy_atom> energy_atoms_;
    // A run of consecutive records of one molecule.
    struct Molecule_run {
        const Molecule* molecule;
        int number;
        int run;
    };
    std::vector<Molecule_run> molecule_runs_;
    std::vector<int> run_numbers_;
};

// Gives the model a pair-list set as its main interaction, cutting pairs at the force field's
// cut-off, set to cutoff (Å; at most half the box edge).
void use_pair_list_interaction(Model& model, double cutoff);

// The model's pair-list set, the owner of the settings the window and scripts change; nullptr
// when the model's main interaction is of another kind.
List_interactions* list_interactions_of(Model& model);

// The settings `member` of the model's pair-list set; where the model has none, a fresh copy of
// the defaults a set starts with, which a panel may show and edit to no effect.
template <class Settings>
Settings& settings_or_defaults(Model& model, Settings List_interactions::*member)
{
    if (List_interactions* set = list_interactions_of(model))
        return set->*member;
    static Settings unused;
    unused = Settings{};
    return unused;
}

} // namespace CX
