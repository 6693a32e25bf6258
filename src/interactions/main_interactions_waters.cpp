// The solvation interaction set's water forces: the water parameters, the long-range and switched
// walks over the water pairs, their energies, and the scatter of the kernels' site forces.
#include "interactions/main_interactions.h"

#include "core/profiler.h"
#include "core/thread_team.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "nonbonded/water/every_water_pair.h"
#include "nonbonded/water/switched_water.h"

#include <algorithm>

namespace CX
{

// Adds the water pairs' forces, energies and virial to the solvation set, beside what
// List_interactions adds for its records. The sites are gathered into positions_ and charges_
// first, then a kernel walks a set of water blocks, and the site forces are scattered or the
// energies added to the totals. Force and energy calls share walked_: an energy call makes the
// next force walk sum energies too, and a later energy call takes them if its inputs match. Blocks
// are told apart by address, so they must travel by reference, never as copies.
bool Solvation_interactions::Walked_water::matches(const std::vector<Site>& x, const std::vector<double>& q,
                                                   const std::vector<int>& parts, long builds,
                                                   const Water_parameters& p) const
{
    // The cheap tests come first, so the site vectors are compared only when the rest agrees. The
    // blocks themselves are not compared; the count of list builds stands for them.
    return valid && builds == list_builds && p == parameters && x == positions && q == charges && parts == part_numbers;
}

// Takes copies, because the member vectors passed in are filled again by the next gather. The
// energy is not set here: the force walk has already written it into walked_.energy.
void Solvation_interactions::Walked_water::keep(const std::vector<Site>& x, const std::vector<double>& q,
                                                const std::vector<int>& parts, long builds, const Water_parameters& p)
{
    positions = x;
    charges = q;
    part_numbers = parts;
    list_builds = builds;
    parameters = p;
    valid = true;
}

void Solvation_interactions::add_switching_force(double R, double w, Pair_records& records_list)
{
    List_interactions::add_switching_force(R, w, records_list);
    Record_waters& entry = record_waters_entry(records_list);
    const Water_blocks& waters = entry.blocks;
    Switch_group group;
    // Without atom pair lists, without waters, or with a switch kind that has no group, only the
    // base class's forces are added.
    if (!list_settings.use_atom_pair_lists || waters.empty() || !switch_group_of(switch_kind(), group))
        return;
    profiler().add_to_other();
    Records_scope scope(*this);
    Switched_water_setup setup = switched_water_setup(group, R, w);
    gather_water_sites(false, &setup);
    add_switched_water_forces(setup, positions_, charges_, waters, forces_, &entry.near);
    add_site_forces();
    scope.flush();
    profiler().lap_add_switching_force();
}

Switched_water_setup Solvation_interactions::switched_water_setup(Switch_group group, double R, double w)
{
    Switched_water_setup setup;
    setup.group = group;
    setup.kernel = kernel_setup();
    setup.R = R, setup.w = w;
    const Water_couples_setup couples = water_couples_setup(R);
    // Index 0 is the oxygen, 1 and 2 the hydrogens, so the number of nonzero indices picks the
    // pair type. For example a = 0, b = 2 counts one hydrogen and takes OH, while a = 1, b = 2
    // counts two and takes HH.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const int hydrogens = (a > 0) + (b > 0);
            const Van_der_Waals_pair& p = hydrogens == 0 ? couples.OO : hydrogens == 1 ? couples.OH : couples.HH;
            setup.A[a][b] = static_cast<float>(p.A), setup.B[a][b] = static_cast<float>(p.B);
        }
    return setup;
}

// Each level's forces reach the records in the order of the two calls: the records' own switched
// forces, then the water pairs'; after between, the records' own long-range forces, then the water
// pairs'.
void Solvation_interactions::add_switching_then_long_force(double R, double w, Pair_records& records_list,
                                                           Pair_blocks& blocks, Function_ref<void()> between)
{
    const Water_blocks& waters = waters_of(blocks);
    Switch_group group;
    const bool water_walks = list_settings.use_atom_pair_lists && !records.empty() && !generalized_Born_active() &&
                             !gpu_.in_use() && !waters.empty() && &waters != &every_water_ &&
                             !record_waters_of(records_list).empty() && switch_group_of(switch_kind(), group);
    // The empty setup is never read: the test below stops at water_walks when it is false.
    const Switched_water_setup setup = water_walks ? switched_water_setup(group, R, w) : Switched_water_setup{};
    // The single walk gives forces alone: while energies are asked the water pairs walk apart.
    if (!water_walks || walked_.asked || !switched_fits_water_walk(setup, water_parameters())) {
        // The base class takes over both levels here and is handed between, so this branch must
        // not call it as well.
        List_interactions::add_switching_then_long_force(R, w, records_list, blocks, between);
        return;
    }
    profiler().add_to_other();
    Water_virial virial;
    // One walk fills both levels, inner_forces_ with the switched forces and forces_ with the
    // long-range ones, so it has to come before either scatter.
    walk_water_forces(waters, &setup, virial);
    profiler().lap_add_switching_force();
    // The records' own forces of each level scatter with the water pairs' in one pass, each
    // record's own first, as two passes would add them.
    with_kernel_scatter(inner_forces_, [&] { List_interactions::add_switching_force(R, w, records_list); });
    // At this point the inner level is complete and none of the long-range forces has been
    // scattered, which is the state between is meant to run in.
    between();
    with_kernel_scatter(forces_, [&] { List_interactions::add_long_force(blocks); });
    add_to_virial(virial.total, virial.x, virial.y, virial.z);
    profiler().add_to_full_nonbonded_force();
}

// Offers the water site forces to the scatter that runs inside kernels, through scatter_also. If
// scattered_also is still false afterwards, they are added here, so they are not lost when the
// kernels did not take them along.
void Solvation_interactions::with_kernel_scatter(const std::vector<Site>& forces, Function_ref<void()> kernels)
{
    struct Also {
        Solvation_interactions& set;
        Also(Solvation_interactions& s, const std::vector<Site>& forces) : set(s)
        {
            set.scatter_also = &forces, set.scattered_also = false;
        }
        // Clears the pointer even if kernels throws, so no later scatter adds these forces a
        // second time.
        ~Also() { set.scatter_also = nullptr; }
        // A copy would clear scatter_also when destroyed, while the original still needs it.
        Also(const Also&) = delete;
        Also& operator=(const Also&) = delete;
    } also(*this, forces);
    kernels();
    if (!scattered_also)
        add_site_forces(forces);
}

Water_parameters Solvation_interactions::water_parameters()
{
    const Force_field& ff = force_field();
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = types.water_oxygen(), HW = types.water_hydrogen();
    Water_parameters p;
    p.A_OO = ff.pair_table[OW][OW].A, p.B_OO = ff.pair_table[OW][OW].B;
    p.A_OH = ff.pair_table[OW][HW].A, p.B_OH = ff.pair_table[OW][HW].B;
    p.A_HH = ff.pair_table[HW][HW].A, p.B_HH = ff.pair_table[HW][HW].B;
    // The dielectric constant scales every Coulomb term down; a value of 2 gives 166.02691.
    p.Coulomb_factor = 332.05382 / ff.dielectric;
    p.cutoff = ff.Rm;
    p.Rm_to_0 = ff.Rm_to_0;
    p.lambda_q = lambda_q, p.lambda_6 = lambda_6, p.lambda_12 = lambda_12;
    p.box = box_edges(p.edge);
    return p;
}

// The energies of the last force walk serve while the positions, the water blocks and the
// parameters are those it saw: while a run asks an energy after the forces of each step, it costs
// no second walk.
void Solvation_interactions::water_water_energy() { add_water_energies(water_blocks); }

void Solvation_interactions::water_water_forces() { add_water_forces(water_blocks); }

// Looks the list up by address. A list that is not registered in list_waters_ falls back to the
// set's own water_blocks.
const Water_blocks& Solvation_interactions::waters_of(const Pair_blocks& list) const
{
    for (const List_waters& waters : list_waters_)
        if (waters.list == &list)
            return waters.every_pair ? every_water_ : waters.blocks;
    return water_blocks;
}

// Gives null for blocks held outside list_waters_, such as water_blocks, so callers pass on a
// pointer that may be null.
Near_waters* Solvation_interactions::near_waters_of(const Water_blocks& blocks)
{
    for (List_waters& waters : list_waters_)
        if (&waters.blocks == &blocks)
            return &waters.near;
    return nullptr;
}

void Solvation_interactions::add_water_energies(const Water_blocks& blocks)
{
    if (!list_settings.use_atom_pair_lists || blocks.empty())
        return;
    // Set on a hit as well as on a miss, since each force walk clears it. With alternating force
    // and energy calls, only the first energy call needs its own walk.
    walked_.asked = true;
    // Must precede the match, which compares the freshly gathered positions and charges with the
    // kept ones.
    gather_water_sites(true);
    const Water_parameters parameters = water_parameters();
    const std::vector<double>& q = charges_;
    const std::vector<int>& parts = part_numbers_;
    Water_energy W;
    if (walked_.matches(positions_, q, parts, water_list_builds_, parameters))
        W = walked_.energy;
    else
        water_terms(blocks, parameters, &W, {}, nullptr);
    // E takes only the two totals. The intermolecular values go to sums of their own, and adding
    // them to E too would count those pairs twice.
    Van_der_Waals += W.van_der_Waals;
    electrostatic += W.electrostatic;
    E += W.van_der_Waals + W.electrostatic;
    intermolecular_1 += W.intermolecular_van_der_Waals;
    intermolecular_2 += W.intermolecular_electrostatic;
}

void Solvation_interactions::add_water_forces(const Water_blocks& blocks)
{
    profiler().add_to_other();
    if (!list_settings.use_atom_pair_lists || blocks.empty())
        return;
    Water_virial virial;
    walk_water_forces(blocks, nullptr, virial);
    add_site_forces();
    add_to_virial(virial.total, virial.x, virial.y, virial.z);
    profiler().add_to_full_nonbonded_force();
}

// With inner null this gives the long-range forces, and the energies if asked; with inner set it
// gives both levels' forces and no energies. The caller scatters the forces and adds the virial.
void Solvation_interactions::walk_water_forces(const Water_blocks& blocks, const Switched_water_setup* inner,
                                               Water_virial& virial)
{
    gather_water_sites(true, nullptr, inner != nullptr);
    const Water_parameters parameters = water_parameters();
    const std::vector<double>& q = charges_;
    const std::vector<int>& parts = part_numbers_;
    // The energies come along only while energies are asked between force walks: a run that never
    // asks for them does not pay for their terms at every step.
    const bool with_energies = walked_.asked;
    walked_.asked = false;
    walked_.energy = {};
    // The old energy belongs to earlier positions, so it is dropped before the walk and stays
    // invalid unless this walk sums energies.
    walked_.valid = false;
    Water_energy* energy = with_energies ? &walked_.energy : nullptr;
    if (inner) {
        const bool walked =
            !with_energies &&
            water_terms_with_switched(positions_, q, parts, blocks, parameters, forces_, &virial, *inner, inner_forces_,
                                      list_settings.widest_kernel_lanes, pair_threads(), near_waters_of(blocks));
        // Fails if energies were asked or the kernel declines, so a caller passing inner checks
        // walked_.asked and switched_fits_water_walk beforehand.
        CX_REQUIRE(walked, "The water pairs cannot give the inner level's forces alongside.");
    } else {
        water_terms(blocks, parameters, energy, forces_, &virial);
    }
    if (with_energies)
        walked_.keep(positions_, q, parts, water_list_builds_, parameters);
}

void Solvation_interactions::water_terms(const Water_blocks& blocks, const Water_parameters& parameters,
                                         Water_energy* energy, std::span<Site> forces, Water_virial* virial)
{
    const int lanes = list_settings.widest_kernel_lanes;
    // The set of all water pairs has its own kernel with scratch space; other blocks go to the
    // list kernel with their near waters. A null energy or virial, or an empty force span, marks a
    // result the caller does not want.
    if (&blocks == &every_water_)
        every_water_pair_terms(positions_, charges_, part_numbers_, blocks, parameters, energy, forces, virial, lanes,
                               pair_threads(), water_scratch_);
    else
        water_water_terms(positions_, charges_, part_numbers_, blocks, parameters, energy, forces, virial, lanes,
                          pair_threads(), near_waters_of(blocks));
}

} // namespace CX
