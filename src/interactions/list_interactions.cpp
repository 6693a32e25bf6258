// The pair-list interaction: its life cycle (records, hold, nesting), its geometry and the
// dispatch to the pair-list kernels. Its list builds and cuts are in list_interactions_builds.cpp.
#include "interactions/list_interactions.h"

#include "core/profiler.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "interactions/composite_interaction.h"
#include "interactions/lock.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <algorithm>

namespace CX
{

List_interactions::List_interactions(Model* model) : Yakub_Ronchi_interactions(model) {}

// ---- life cycle ----

void List_interactions::lock(bool on)
{
    profiler().add_to_other();
    if (on) {
        cache();
        cache_bonds();
        held = true;
        locked = true;
    } else {
        store_and_discard();
        held = false;
        locked = false;
    }
    profiler().add_to_hidden_section();
}

// An exception in the rebuild takes the nesting count back, so that the next start rebuilds.
void List_interactions::start()
{
    if (++start_depth > 1)
        return;
    try {
        Lock<List_interactions> hold(this);
        rebuild_lists();
    } catch (...) {
        --start_depth;
        throw;
    }
}

void List_interactions::start_without_own_list()
{
    Flag_scope leave(leave_own_list_, true);
    start();
}

void List_interactions::finish()
{
    if (start_depth > 0)
        --start_depth;
}

void List_interactions::rebuild_lists()
{
    Flag_scope keep(held, true);
    box_walk_.forget();
    make_angle_lists();
    make_torsion_list();
    make_bonded_pair_lists();
    if (leave_own_list_) {
        // Stale by its missing positions: the next evaluation builds it with the start's skin,
        // in the memory it keeps.
        own_list.clear();
        own_build_.positions.x.clear();
        own_build_.skin = start_skin;
        own_list_dropped();
    } else {
        make_list(start_skin);
    }
    lists_atom_count_ = atom_count();
}

void List_interactions::refresh_lists()
{
    if (lists_out_of_date())
        rebuild_lists();
    else if (own_build_.beyond_half_skin(atom_count(), record_places()))
        make_list(own_build_.skin);
}

void List_interactions::make_list(double skin)
{
    make_list(own_list, skin);
    if (!list_settings.use_atom_pair_lists)
        return;
    Records_scope scope(*this);
    own_build_.keep_positions(atom_count(), 1, record_places());
    own_build_.skin = skin;
}

int List_interactions::refresh_positions()
{
    const int n = atom_count();
    for (int i = 0; i < n; ++i) {
        const Atom& atom = model->atom(i);
        records[i].x = atom.x();
        records[i].y = atom.y();
        records[i].z = atom.z();
    }
    return n;
}

// ---- geometry ----

bool List_interactions::box_edges(double edge[3])
{
    const Boundary_conditions& boundary = model->kit().boundary_conditions();
    if (!boundary.is_box())
        return false;
    const Box& box = boundary.box();
    const double a[3] = {box.a().x(), box.a().y(), box.a().z()};
    const double b[3] = {box.b().x(), box.b().y(), box.b().z()};
    const double c[3] = {box.c().x(), box.c().y(), box.c().z()};
    Kernel_setup setup;
    set_periodic_box(setup, a, b, c);
    std::copy(setup.edge, setup.edge + 3, edge);
    return true;
}

double List_interactions::pair_cutoff()
{
    Kernel_setup setup;
    setup.cutoff = force_field().Rm;
    setup.box = box_edges(setup.edge);
    return setup.effective_cutoff();
}

// R0: the interaction's own radius, or the force field's when the flag says so.
double List_interactions::list_radius_limit() { return listing_radius(); }

// ---- kernel dispatch ----

Kernel_setup List_interactions::kernel_setup()
{
    const Force_field& ff = force_field();
    Kernel_setup setup;
    setup.cutoff = ff.Rm;
    setup.dielectric = ff.dielectric;
    setup.box = box_edges(setup.edge);
    setup.image_mode = image_mode();
    setup.image_offset = image_offset;
    setup.threads = pair_threads();
    setup.widest_lanes = list_settings.widest_kernel_lanes;
    setup.clock = setup.threads == 1 ? &user() : nullptr;
    return setup;
}

// The copies in and out of the kernel atoms run on the kernels' threads: with the walk itself
// threaded they would otherwise take a large share of an evaluation of many atoms.
void List_interactions::gather_kernel_atoms()
{
    const int count = static_cast<int>(records.size());
    kernel_atoms_.resize(count);
    for_each_index(count, pair_threads(), [this](int k) {
        const Atom_record& r = records[k];
        kernel_atoms_.atoms[k] = {r.x, r.y, r.z, r.charge};
        kernel_atoms_.forces[k] = {};
    });
}

void List_interactions::scatter_kernel_forces()
{
    const Site* also = scatter_also ? scatter_also->data() : nullptr;
    for_each_index(atom_count(), pair_threads(), [this, also](int k) {
        const Kernel_force& f = kernel_atoms_.forces[k];
        records[k].add_force(pair_slot, {f.x, f.y, f.z});
        if (also)
            records[k].add_force(pair_slot, {also[k][0], also[k][1], also[k][2]});
    });
    scattered_also = also != nullptr;
}

void List_interactions::zero_forces()
{
    if (records.empty())
        return Yakub_Ronchi_interactions::zero_forces();
    const int n = atom_count();
    Atom_record* r = records.data();
    for_each_share(n, loop_threads(n), [r](int first, int last, int) { zero_record_forces(r, first, last); });
}

namespace
{

// The part of the bits where they name one, else null.
Triple Atom_record::*single_part(unsigned parts)
{
    for (int k = stretch_slot; k <= pair_slot; ++k)
        if (parts == force_part(k))
            return k == stretch_slot    ? &Atom_record::force_1
                   : k == bend_slot     ? &Atom_record::force_2
                   : k == torsion_slot  ? &Atom_record::force_3
                   : k == improper_slot ? &Atom_record::force_4
                                        : &Atom_record::force_5;
    return nullptr;
}

} // namespace

// Most atoms of a solvated model take one part at a level (the pairs', or the water model's at the
// bonded level): clearing that part alone spares most of the memory a full clearing writes.
void List_interactions::zero_forces(const Atom_force_parts& parts)
{
    if (records.empty() || !single_part(parts.beyond))
        return zero_forces();
    const int n = atom_count();
    for_each_share(n, loop_threads(n), [&](int first, int last, int) { zero_parts(parts, first, last); });
}

void List_interactions::zero_parts(const Atom_force_parts& parts, int first, int last)
{
    Triple Atom_record::*const part = single_part(parts.beyond);
    Atom_record* r = records.data();
    const int end = part ? std::min(parts.end, atom_count()) : last;
    zero_record_forces(r, first, std::min(last, end));
    for (int i = std::max(first, end); i < last; ++i)
        r[i].*part = {};
}

void List_interactions::zero_then_add_local_force(const Atom_force_parts& parts, bool virial)
{
    if (records.empty() || !list_settings.use_atom_pair_lists)
        return Interaction::zero_then_add_local_force(parts, virial);
    clear_with_terms_ = &parts;
    try {
        if (virial)
            add_local_force();
        else
            add_local_force_without_virial();
    } catch (...) {
        clear_with_terms_ = nullptr;
        throw;
    }
    clear_with_terms_ = nullptr;
}

void List_interactions::add_local_force()
{
    on_records([this] { add_bonded_forces(); });
}

void List_interactions::add_local_force_without_virial()
{
    terms_virial_ = false;
    try {
        add_local_force();
    } catch (...) {
        terms_virial_ = true;
        throw;
    }
    terms_virial_ = true;
}

Atom_force_parts List_interactions::local_force_parts()
{
    if (!list_settings.use_atom_pair_lists || records.empty())
        return {};
    return {every_force_part, term_plan(plan_kinds(every_term_kind)).end, force_part(stretch_slot)};
}

void List_interactions::add_long_force(Pair_blocks& blocks)
{
    if (list_settings.use_SSE2)
        add_long_force_SSE2(blocks);
    else
        add_long_force_plain(blocks);
}

void List_interactions::add_long_force_plain(Pair_blocks& blocks) { run_long_force(false, blocks); }

void List_interactions::add_long_force_SSE2(Pair_blocks& blocks) { run_long_force(true, blocks); }

void List_interactions::run_long_force(bool packed, Pair_blocks& blocks)
{
    profiler().add_to_other();
    Records_scope scope(*this);
    if (solvation_settings.Sheffield_runs())
        add_sheffield_forces();
    // An empty list other than the own one (whose walk keeps the energies of its positions) adds
    // nothing: its atoms are not copied out and back.
    if (list_settings.use_atom_pair_lists) {
        const Kernel_setup setup = kernel_setup();
        const bool walked = !blocks.empty() || &blocks == &own_list || holds_all_pairs(blocks);
        if (walked)
            gather_kernel_atoms();
        Kernel_virial virial;
        if (walked && long_force_of(packed, setup, blocks, virial)) {
            scatter_kernel_forces();
            add_to_virial(virial.total, virial.x, virial.y, virial.z);
        }
    }
    scope.flush();
    profiler().lap_add_long_force();
}

template <class List>
void List_interactions::run_switching_force(double R, double w, List& list)
{
    profiler().add_to_other();
    Switch_group group;
    // An empty list adds nothing: its walk would still gather every atom, clear and sum a force
    // array per thread and scatter them all (a water box leaves its level lists empty, the water
    // pairs being walked apart).
    if (list_settings.use_atom_pair_lists && switch_group_of(switch_kind(), group)) {
        Records_scope scope(*this);
        // The switch ends at R: the pairs within it are those stored.
        const List& stored = stored_pairs(list, R);
        if (stored.empty())
            return profiler().lap_add_switching_force();
        const Kernel_setup setup = kernel_setup();
        gather_kernel_atoms();
        if (CX::add_switching_force(group, setup, R, w, kernel_atoms_, stored))
            scatter_kernel_forces();
        scope.flush();
    }
    profiler().lap_add_switching_force();
}

void List_interactions::add_switching_force(double R, double w, Pair_records& records_list)
{
    run_switching_force(R, w, records_list);
}

void List_interactions::add_switching_force(double R, double w, Pair_blocks& blocks)
{
    run_switching_force(R, w, blocks);
}

void use_pair_list_interaction(Model& model, double cutoff)
{
    model.kit().interaction().set_main(new List_interactions(&model));
    model.kit().force_field().Rm = cutoff;
    model.kit().interaction().main()->use_force_field_cutoff = true;
}

List_interactions* list_interactions_of(Model& model)
{
    return dynamic_cast<List_interactions*>(model.kit().interaction().main());
}

} // namespace CX
