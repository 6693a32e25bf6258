/*
 * Carries a molecular model through the steps of an integrator: it evaluates forces by level,
 * keeps the pair lists those levels read, and turns the forces into velocity kicks and position
 * drifts. start() readies the interaction set and looks up the atom records; list() must then fill
 * a level's pair list before F() evaluates through it. F() copies a level's forces from the atoms
 * into a level buffer, and the kicks read the buffers, so a later level may clear the atoms' force
 * parts. Between the passes of a step the velocities can live in step_velocities_ instead of the
 * kits. For that reason, methods that work on the kits' velocities call drop_step_velocities()
 * first. Positions go through an atom's record where it has one, otherwise through the model.
 */
#include "simulation/model_as_md_subject.h"

#include "core/logger.h"
#include "core/profiler.h"
#include "core/system_of_units.h"
#include "core/thread_team.h"
#include "forcefield/force_field.h"
#include "interactions/composite_interaction.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "model/molecule_centres.h"
#include "nonbonded/group_cache.h"
#include "simulation/atom_loops.h"
#include "simulation/isokinetic.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/step_pass.h"
#include "simulation/thermostat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace CX
{

namespace
{
Text number(double x)
{
    // Six significant digits with sign, point and exponent fit easily: -1.23457e-308 takes 13
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%lg", x);
    return text;
}

// Runs an operation; a failure writes its context to the log and goes on. The context is written
// only then: the step loop allocates nothing.
template <class Context, class F>
void in_context(Context context, F f)
{
    try {
        f();
    } catch (...) {
        // The program's own words go to the log; the failure reaches the user unchanged.
        Logger::instance() << context() + "\n";
        throw;
    }
}

// Profiling of a subject phase: the time before it goes to "other", its own to its section.
class Profiled_phase
{
public:
    explicit Profiled_phase(double& section) : section_(section) { profiler().add_to_other(); }
    Profiled_phase(const Profiled_phase&) = delete;
    Profiled_phase& operator=(const Profiled_phase&) = delete;
    // Closing the section in the destructor also covers early returns and exceptions, so a phase
    // needs no matching call at its end.
    ~Profiled_phase() { profiler().lap(section_); }

private:
    double& section_;
};

void add(double sum[3], const Vector_3D& v)
{
    sum[0] += v.x();
    sum[1] += v.y();
    sum[2] += v.z();
}

// Fills each atom's entry of the buffer with force(i, f), through the arrays themselves.
template <class Force>
void fill(Level_buffer& buffer, int threads, Force force)
{
    double *x = buffer.x.data(), *y = buffer.y.data(), *z = buffer.z.data();
    // Each index writes its own three entries and nothing else, so the threads share no element.
    // The buffer must have its final size before this call, as the pointers are taken once.
    for_atoms(buffer.size(), threads, [=](int i) {
        double f[3];
        force(i, f);
        x[i] = f[0], y[i] = f[1], z[i] = f[2];
    });
}

// The store behind a store number.
template <class Stores>
auto& store_of(Stores& stores, int store)
{
    return stores[store_index(store)];
}
} // namespace

Model_as_md_subject::Model_as_md_subject(Model* model) : model_(model), masses_(new Mass(*model))
{
    // Kit pointers and masses are taken once, here. Adding or removing atoms afterwards would
    // leave them out of step with the model.
    for (int i = 0; i < model->atom_count(); ++i)
        kits_.push_back(&model->atom(i).kit());
    for (double inverse : masses_->inverse)
        mass_.push_back(1 / inverse);
    motion_.watched = true;
}

// Defined here, where the types behind the owning pointers are complete, as deleting them
// requires.
Model_as_md_subject::~Model_as_md_subject() = default;

int Model_as_md_subject::atom_count() const { return model_->atom_count(); }

Composite_interaction& Model_as_md_subject::interactions() { return model_->kit().interaction(); }

void Model_as_md_subject::link_records()
{
    const int n = atom_count();
    records_.resize(n);
    // The interaction set links every atom i to the i-th of the records it makes at once: when the
    // first and the last atom's records are the first and the last of one such array, so are all
    // between, and the kits need no visit. A run links them at every refresh of the views.
    Atom_record* first = n > 0 ? record_of(*kits_[0]) : nullptr;
    // With 3 atoms the last record must be first + 2. A single atom passes this test as soon as it
    // has a record.
    if (first && record_of(*kits_[n - 1]) == first + (n - 1)) {
        for (int i = 0; i < n; ++i)
            records_[i] = first + i;
        record_run_ = first;
        return;
    }
    // The records are scattered or some atoms have none, so every kit is asked. A null entry sends
    // that atom's reads and writes to the model, and the null record_run_ makes the loops below
    // take their atom-by-atom path.
    for_atoms(n, threads_, [this](int i) { records_[i] = record_of(*kits_[i]); });
    record_run_ = nullptr;
}

// The step's loops call these for every atom: inline, the record first.
inline Point_3D_impl Model_as_md_subject::position(int i) const
{
    if (const Atom_record* r = record(i))
        return Point_3D_impl(r->x, r->y, r->z);
    // No record: the model holds this atom's position.
    return Point_3D_impl(model_->atom(i).position());
}

// Writes the coordinates and leaves announcing them to update(), so a step can move every atom
// several times and notify once.
void Model_as_md_subject::set_position(int i, double x, double y, double z)
{
    if (Atom_record* r = record(i)) {
        r->x = x;
        r->y = y;
        r->z = z;
    } else {
        model_->atom(i).set_position_raw(x, y, z);
    }
}

void Model_as_md_subject::move(int i, double dx, double dy, double dz)
{
    const Point_3D_impl p = position(i);
    set_position(i, p.x() + dx, p.y() + dy, p.z() + dz);
}

namespace
{
// From zero and in part order, as the parts of an atom without a record are added.
inline void bonded_of(const Atom_record& r, double bonded[3])
{
    bonded[0] = 0.0 + r.force_1.x + r.force_2.x + r.force_3.x + r.force_4.x;
    bonded[1] = 0.0 + r.force_1.y + r.force_2.y + r.force_3.y + r.force_4.y;
    bonded[2] = 0.0 + r.force_1.z + r.force_2.z + r.force_3.z + r.force_4.z;
}

// The same where parts 2 to 4 are 0 (of either sign): 0.0 + x is never −0, and adding a zero to
// it changes no bit.
inline void bonded_of_part_1(const Atom_record& r, double bonded[3])
{
    bonded[0] = 0.0 + r.force_1.x;
    bonded[1] = 0.0 + r.force_1.y;
    bonded[2] = 0.0 + r.force_1.z;
}

inline void pair_of(const Atom_record& r, double pair[3])
{
    // The leading 0.0 turns a −0 into +0, the same bits that adding the part to a zeroed sum gives
    // for an atom without a record.
    pair[0] = 0.0 + r.force_5.x;
    pair[1] = 0.0 + r.force_5.y;
    pair[2] = 0.0 + r.force_5.z;
}

// The mask drops the pair bit. A level that cleared nothing but the pair part therefore has no
// bonded bit left, and its bonded force reads as zero whatever the bonded parts still hold.
constexpr unsigned bonded_parts = every_force_part & ~force_part(pair_slot);

// The bonded parts of those a level cleared (force_part bits), as bonded_of gives them: the parts
// it left hold other levels' forces. Zero (+0, as bonded_of gives it for cleared parts) without any.
inline void bonded_of(const Atom_record& r, unsigned cleared, double bonded[3])
{
    if ((cleared & bonded_parts) == force_part(stretch_slot))
        bonded_of_part_1(r, bonded);
    else if ((cleared & bonded_parts) != 0)
        bonded_of(r, bonded);
    else
        bonded[0] = bonded[1] = bonded[2] = 0;
}

// The parts the pair levels clear and read.
constexpr Atom_force_parts pair_parts{0, 0, force_part(pair_slot)};
} // namespace

// The bonded force of atom i as the level that cleared these parts left it. The mask matters for
// atoms with a record; without one the kit's parts, stretch to improper, are added as they stand.
inline void Model_as_md_subject::bonded_force(int i, unsigned cleared, double bonded[3]) const
{
    if (const Atom_record* r = record(i)) {
        bonded_of(*r, cleared, bonded);
        return;
    }
    bonded[0] = bonded[1] = bonded[2] = 0;
    Atom_kit& kit = model_->atom(i).kit();
    for (int k = stretch_slot; k <= improper_slot; ++k)
        add(bonded, kit.force_part(k));
}

inline void Model_as_md_subject::pair_force(int i, unsigned cleared, double pair[3]) const
{
    if (const Atom_record* r = record(i)) {
        // If the level did not clear the pair part, what lies there belongs to another level, so
        // the result is zero instead.
        if (cleared & force_part(pair_slot))
            return pair_of(*r, pair);
        pair[0] = pair[1] = pair[2] = 0;
        return;
    }
    pair[0] = pair[1] = pair[2] = 0;
    add(pair, model_->atom(i).kit().force_part(pair_slot));
}

// The integrators evaluate through the lists of their levels, or through the interaction's
// evaluations, which build its own list when they first read it.
void Model_as_md_subject::start()
{
    // The velocities go back to the kits first, while threads_ and the arrays still match the run
    // that filled them.
    drop_step_velocities();
    interactions().start_without_own_list();
    threads_ = step_threads(*model_);
    // Comes after the set has started, because the set makes the records that are looked up here.
    link_records();
    // Moves measured against positions of an earlier run would say nothing about the lists of this
    // one.
    lists_.forget_moves();
    // Without a periodic box molecules_ stays null, which add_internal_virial takes as the sign to
    // do nothing.
    molecules_ = model_->kit().boundary_conditions().is_box() ? std::make_unique<Molecule_centres>(*model_) : nullptr;
}

void Model_as_md_subject::finish()
{
    // Leaves the current velocities in the kits, where code outside the step loop reads them.
    drop_step_velocities();
    interactions().finish();
}

void Model_as_md_subject::zero_virial() { interactions().zero_virial(); }

void Model_as_md_subject::zero_pair_forces() { interactions().zero_forces(pair_parts); }

void Model_as_md_subject::zero_forces() { interactions().zero_forces(); }

bool Model_as_md_subject::is_locked() { return interactions().is_locked(); }

void Model_as_md_subject::lock(bool on)
{
    drop_step_velocities();
    // The last level cleared just the parts it used, and the others may still hold older forces.
    // They are zeroed before the lock opens, so a sum over an atom's parts does not mix levels.
    if (!on)
        clear_other_levels_parts();
    interactions().lock(on);
    // The lock may change which records the atoms have, so the pointers are looked up again, and
    // the moves noted for the lists are dropped with them.
    link_records();
    lists_.forget_moves();
}

void Model_as_md_subject::store_held_positions() { interactions().store_held_positions(); }

double Model_as_md_subject::K()
{
    // The sum below reads the kits, which are out of date while a step keeps its velocities in the
    // arrays.
    drop_step_velocities();
    double twice = 0;
    const Atom_settings& settings = model_->kit().atom_settings;
    // Adds m·v² over the atoms and halves it once at the end: mass 2 at speed 3 adds 18 and counts
    // as 9. Frozen atoms are not left out.
    sum_atoms(atom_count(), threads_, 1, &twice, [this, &settings](int i, double* sum) {
        const Atom& atom = model_->atom(i);
        sum[0] += atom.mass(settings) * atom.kit().velocity().squared_length();
    });
    return 0.5 * twice;
}

double Model_as_md_subject::U()
{
    double u = 0;
    in_context([] { return Text("Model_as_md_subject::U"); }, [&] { u = interactions().potential(); });
    return u;
}

double Model_as_md_subject::H()
{
    double h = 0;
    // Asks the set directly instead of calling U(), so a failure of the potential leaves one
    // context line in the log, not two.
    in_context([] { return Text("Model_as_md_subject::H"); }, [&] { h = K() + interactions().potential(); });
    return h;
}

// ---- Pair lists by level --------------------------------------------------------------------

void Model_as_md_subject::list(Force_level h, double skin)
{
    in_context([&] { return "Model_as_md_subject::list (Hint " + Text(h) + ", double skin=" + number(skin) + ")"; },
               [&] {
                   const Level_row* row = level_row(h);
                   // Accepts just the levels whose table row is marked as built whole; the rest
                   // are cut from another level's list by the overload that takes R.
                   if (!row || !row->built_whole)
                       CX_FLAW("Model_as_md_subject::list - Wrong hint");
                   Composite_interaction& set = interactions();
                   // This level uses the list inside the interaction set, so no list of lists_ is
                   // filled.
                   if (row->form == List_form::set_own)
                       return set.make_list(skin);
                   return set.make_list(lists_.blocks(row->list), skin);
               });
    const int n = atom_count();
    // Not reached when the build fails, since in_context passes the exception on. The positions
    // noted here are those the list was built from, against which largest_move measures.
    lists_.note_whole_build(list_slot(h), skin, n, loop_threads(), positions_now());
}

void Model_as_md_subject::list(Force_level h, double R, double skin)
{
    // Set inside the operation and read after it, so that note_cut learns how the water pairs of
    // the new list are held.
    bool by_oxygens = false;
    in_context(
        [&] {
            return "Model_as_md_subject::list (Hint " + Text(h) + ", double R=" + number(R) +
                   ", double skin=" + number(skin) + ")";
        },
        [&] {
            Composite_interaction& set = interactions();
            // The list reaches beyond the cutoff by the skin, so it stays usable while atoms move
            // a little: R = 8 with a skin of 1.5 lists pairs up to 9.5.
            const double r = R + skin;
            const Level_row* row = level_row(h);
            if (!row || row->cut_from == not_cut)
                CX_FLAW("Model_as_md_subject::list - Wrong hint");
            // The level this one is cut from. Its list must already be built and reach at least r,
            // because a cut can pick pairs out of the source but cannot find ones missing there.
            const Level_row& source = level_table[row->cut_from];
            if (row->form == List_form::blocks)
                return set.make_sublist(lists_.blocks(row->list), r, lists_.blocks(source.list));
            Pair_records& to = lists_.records(row->list);
            // The target holds records here; the source may hold records or blocks, and each form
            // has its own way of being cut.
            if (source.form == List_form::records)
                set.make_list(to, r, lists_.records(source.list));
            else
                set.make_list_from_blocks(to, r, lists_.blocks(source.list));
            by_oxygens = set.water_pairs_by_oxygens(to);
        });
    const int n = atom_count();
    // Besides the positions, the note ties this list to the one it was cut from.
    lists_.note_cut(list_slot(h), list_slot(level_table[h].cut_from), by_oxygens, skin, n, loop_threads(),
                    positions_now());
}

int Model_as_md_subject::loop_threads() const { return atom_loop_threads(atom_count(), threads_); }

double Model_as_md_subject::largest_move(Force_level h)
{
    // The range is checked first, because h picks the slot whose noted positions are compared.
    if (h < 0 || h > all_levels)
        CX_FLAW("Model_as_md_subject::largest_move - Wrong hint");
    // Nine zeros mean no box. Otherwise the edges a, b and c fill one row each, so the y component
    // of b lands at index 3·1 + 1 = 4.
    double box[9] = {};
    if (const Boundary_conditions& boundary = model_->kit().boundary_conditions(); boundary.is_box()) {
        const Box& b = boundary.box();
        const Vector_3D_impl edges[3] = {b.a(), b.b(), b.c()};
        for (int k = 0; k < 3; ++k)
            box[3 * k] = edges[k].x(), box[3 * k + 1] = edges[k].y(), box[3 * k + 2] = edges[k].z();
    }
    Composite_interaction& set = interactions();
    // The callback lets the set itself compare kept and present positions, so lists_ needs no
    // knowledge of the set.
    return lists_.largest_move(list_slot(h), box, atom_count(), loop_threads(), positions_now(),
                               [&set](List_positions& kept, const std::vector<double>& now, double& move) {
                                   return set.list_move(kept, now, move);
                               });
}

const Pair_records& Model_as_md_subject::record_list(Force_level h) const
{
    const Level_row* row = level_row(h);
    // Levels held as blocks or in the set's own list have no records to hand out and are refused.
    if (!row || row->form != List_form::records)
        CX_FLAW("Model_as_md_subject::record_list - Wrong hint");
    return lists_.records(row->list);
}

void Model_as_md_subject::take_list_storage(Model_as_md_subject& earlier) { lists_.take_storage(earlier.lists_); }

int Model_as_md_subject::list_size(Force_level h) const
{
    const Level_row* row = level_row(h);
    if (!row)
        return 0;
    // The number counts records or blocks, depending on the level's form, so sizes of different
    // forms do not compare. A level that uses the set's own list gives 0, as does an unknown one;
    // 0 does not prove that there are no pairs.
    switch (row->form) {
    case List_form::records:
        return static_cast<int>(lists_.records(row->list).size());
    case List_form::blocks:
        return static_cast<int>(lists_.blocks(row->list).size());
    default:
        return 0;
    }
}

// ---- Forces by level ------------------------------------------------------------------------

Level_buffer& Model_as_md_subject::extract_long(Level_forces::Buffer b)
{
    // Copies the pair parts into buffer b. This must happen after the level is evaluated and
    // before the next one clears the pair part, which the pair levels share. The callers have
    // cleared that part, so the fast path reads it without looking at a mask.
    const int n = atom_count();
    Level_buffer& buffer = levels_.refill(b, n);
    if (Atom_record* run = record_run_)
        fill(buffer, threads_, [run](int i, double f[3]) { pair_of(run[i], f); });
    else
        fill(buffer, threads_, [this](int i, double f[3]) { pair_force(i, force_part(pair_slot), f); });
    return buffer;
}

void Model_as_md_subject::collect_bonded_forces(const Atom_force_parts& written)
{
    // Bonded forces go to B0 whichever level asked for them. `written` tells, atom by atom, which
    // parts belong to this evaluation; a default value stands for all of them, as the all_levels
    // case passes it.
    Level_buffer& buffer = levels_.refill(Level_forces::B0, atom_count());
    Atom_record* run = record_run_;
    if (run)
        fill(buffer, threads_, [run, written](int i, double f[3]) { bonded_of(run[i], written.of(i), f); });
    else
        fill(buffer, threads_, [this, written](int i, double f[3]) { bonded_force(i, written.of(i), f); });
}

void Model_as_md_subject::reset_force_field_problems()
{
    // Starts a fresh count for each evaluation, so that check_force_field_problems judges this one
    // and not an earlier one.
    Force_field& ff = model_->kit().force_field();
    ff.reset_problems(!ff.ad_hoc_parameters);
}

void Model_as_md_subject::check_force_field_problems()
{
    const Force_field& ff = model_->kit().force_field();
    // With ad hoc parameters switched on the count is ignored and the evaluation stands; without
    // them a single problem stops the caller.
    if (!ff.ad_hoc_parameters && ff.problem_count != 0)
        throw Text("Force Field problem");
}

template <class Force>
void Model_as_md_subject::add_internal_virial(Force force)
{
    // No molecule centres are kept without a box, and then there is no internal virial to add.
    if (!molecules_)
        return;
    const auto at = [this](int i) {
        const Point_3D_impl p = position(i);
        return Triple{p.x(), p.y(), p.z()};
    };
    // The sum over the molecules may run on several threads, so `force` has to be callable from
    // them at once; the callers pass functions that just read buffers or force parts.
    interactions().add_internal_virial(
        molecules_->internal_virial(at, force, atom_loop_threads(atom_count(), threads_)));
}

namespace
{
// The force on atom i that buffer a holds, plus b's unless b is null.
auto level_force(const Level_buffer& a, const Level_buffer* b = nullptr)
{
    // Keeps a reference to a and the pointer b, not copies, so the function must be used while
    // both buffers still hold the level's forces.
    return [&a, b](int i) {
        Triple f{a.x[i], a.y[i], a.z[i]};
        if (b)
            f += Triple{b->x[i], b->y[i], b->z[i]};
        return f;
    };
}
} // namespace

void Model_as_md_subject::F(Force_level h) { evaluate(h, true); }

void Model_as_md_subject::F_without_virial(Force_level h) { evaluate(h, false); }

// Runs one level from clearing to capping. `virial` is heeded by the bonded level alone; for the
// other levels F and F_without_virial do the same work.
void Model_as_md_subject::evaluate(Force_level h, bool virial)
{
    in_context([&] { return "Model_as_md_subject::F (Hint " + Text(h) + ")"; },
               [&] {
                   reset_force_field_problems();
                   Composite_interaction& set = interactions();
                   // Each level clears only the parts it reads afterwards.
                   const Atom_force_parts cleared = h == bonded_level ? set.local_force_parts()
                                                    : h == all_levels ? Atom_force_parts{}
                                                                      : pair_parts;
                   // The bonded level is skipped because zero_then_add_local_force clears its
                   // parts itself while it evaluates.
                   if (h != bonded_level)
                       set.zero_forces(cleared);
                   const Level_forces::Buffer b = Level_forces::pair_buffer(h, "Model_as_md_subject::F");
                   switch (h) {
                   case bonded_level:
                       set.zero_then_add_local_force(cleared, virial);
                       collect_bonded_forces(set.local_force_parts());
                       if (virial)
                           add_internal_virial(level_force(levels_[Level_forces::B0]));
                       break;
                   case all_levels:
                       set.zero_virial();
                       set.zero_forces();
                       set.add_force();
                       extract_long(Level_forces::B4);
                       collect_bonded_forces({});
                       // Pair and bonded forces sit in separate buffers, while the virial needs
                       // the whole force on each atom, so the two are added entry by entry.
                       add_internal_virial(level_force(levels_[Level_forces::B4], &levels_[Level_forces::B0]));
                       break;
                   default:
                       set.add_long_force(lists_.blocks(level_table[h].list));
                       // extract_long runs first, as the argument, so the virial is taken from
                       // this level's forces already in the buffer.
                       add_internal_virial(level_force(extract_long(b)));
                   }
                   // A throw here skips end_level: no velocity is scaled, and cleared_ still
                   // describes the level before.
                   check_force_field_problems();
                   end_level(cleared);
               });
}

void Model_as_md_subject::F(Force_level h, double R, double switching)
{
    in_context(
        [&] {
            return "F (Hint " + Text(h) + ", double R=" + number(R) + ", double Switching=" + number(switching) + ")";
        },
        [&] {
            zero_pair_forces();
            reset_force_field_problems();
            Composite_interaction& set = interactions();
            const Level_forces::Buffer b = Level_forces::switched_buffer(h, "Model_as_md_subject::F");
            const Level_row& row = level_table[h];
            // The set's own list serves a full evaluation: R and switching are not used and no
            // level buffer is filled.
            if (row.form == List_form::set_own) {
                set.zero_virial();
                set.zero_forces();
                set.add_force();
                // Every part was cleared and written by this evaluation, so the force is summed
                // straight from the parts with the full mask.
                add_internal_virial([this](int i) {
                    double bonded[3], pair[3];
                    bonded_force(i, every_force_part, bonded);
                    pair_force(i, every_force_part, pair);
                    return Triple{bonded[0] + pair[0], bonded[1] + pair[1], bonded[2] + pair[2]};
                });
            } else {
                if (row.form == List_form::records)
                    set.add_switching_force(R, switching, lists_.records(row.list));
                else
                    set.add_switching_force(R, switching, lists_.blocks(row.list));
                // The switched pair forces are copied out here, before another level reuses the
                // pair part.
                extract_long(b);
            }
            check_force_field_problems();
            end_level(h == all_levels ? Atom_force_parts{} : pair_parts);
        });
}

// Each level's forces as its own call leaves them: the set's level-3 forces are taken out, checked
// and capped before the forces are cleared for level 4.
void Model_as_md_subject::F_switched_then_long(Force_level h, double R, double switching, Force_level outer)
{
    // Just the pair of levels 3 and 4 is evaluated together; other combinations go to the base
    // class.
    if (h != level_3 || outer != level_4) {
        MD_subject::F_switched_then_long(h, R, switching, outer);
        return;
    }
    in_context(
        [&] {
            return "F (Hint 3, double R=" + number(R) + ", double Switching=" + number(switching) + ") and F (Hint 4)";
        },
        [&] {
            zero_pair_forces();
            reset_force_field_problems();
            interactions().add_switching_then_long_force(R, switching, lists_.records(level_3), lists_.blocks(level_4),
                                                         [&] {
                                                             // Runs between the two evaluations. The copy has to
                                                             // come first and the clearing last: both levels
                                                             // write the same pair part, so level 3's forces
                                                             // would otherwise be lost or end up in level 4's.
                                                             extract_long(Level_forces::B3);
                                                             check_force_field_problems();
                                                             end_level(pair_parts);
                                                             reset_force_field_problems();
                                                             zero_pair_forces();
                                                         });
            // By now the pair part holds level 4's forces alone, since the callback cleared it
            // after level 3.
            add_internal_virial(level_force(extract_long(Level_forces::B4)));
            check_force_field_problems();
            end_level(pair_parts);
        });
}

void Model_as_md_subject::long_force(int i, double& x, double& y, double& z, int)
{
    const Level_buffer& b4 = levels_[Level_forces::B4];
    const Level_buffer& b3 = levels_[Level_forces::B3];
    // Both buffers must reach past i: for atom 9 each needs at least 10 entries.
    CX_REQUIRE(b4.size() > i && b3.size() > i, "The level-4 force needs levels 3 and 4 evaluated.");
    // What level 4 adds beyond level 3: with 5 in B4 and 3.5 in B3 the result is 1.5.
    x = b4.x[i] - b3.x[i];
    y = b4.y[i] - b3.y[i];
    z = b4.z[i] - b3.z[i];
}

bool Model_as_md_subject::isokinetic_thermostat() const { return thermostat_ && thermostat_->is_isokinetic(); }

double Model_as_md_subject::kT() const
{
    // Without a thermostat the temperature counts as 0, and so does kT.
    const double T = thermostat_ ? thermostat_->desired_temperature_value() : 0;
    return gas_constant() * T;
}

void Model_as_md_subject::kick(double dt, Force_level h)
{
    const Kick k{dt, h};
    // A single kick without a drift stands alone, so the pass ends with the new velocities in the
    // kits.
    move_in_passes(&k, 1, false, 0);
}

void Model_as_md_subject::kicks_then_drift(const Kick* kicks, int count, bool drifts, double dt)
{
    move_in_passes(kicks, count, drifts, dt);
}

void Model_as_md_subject::move_in_passes(const Kick* kicks, int count, bool drifts, double dt)
{
    if (isokinetic_thermostat()) {
        // The isokinetic kicks work on the model's velocities one kick after another, so they
        // cannot be merged into a pass over the arrays.
        drop_step_velocities();
        if (count > 0) {
            Profiled_phase phase(profiler().hidden_1);
            for (int k = 0; k < count; ++k)
                if (thermostat_->per_atom())
                    isokinetic_kick_per_atom(kicks[k].dt, kicks[k].h);
                else
                    isokinetic_kick(kicks[k].dt, kicks[k].h);
        }
        if (drifts)
            move_atoms(nullptr, 0, true, dt, true);
        return;
    }
    // Full groups go first without a drift and leave the velocities in the arrays. If a pass takes
    // m kicks, 2m + 1 kicks give two groups of m and a last pass of one, which also does the
    // drift. Exactly m kicks skip the loop.
    for (; count > most_kicks_per_pass; kicks += most_kicks_per_pass, count -= most_kicks_per_pass)
        move_atoms(kicks, most_kicks_per_pass, false, 0, false);
    // Only the passes of a run's kicks and drifts keep the velocities: a pass without a drift ends
    // a step or stands alone.
    move_atoms(kicks, count, drifts, dt, !drifts);
}

void Model_as_md_subject::drop_step_velocities()
{
    if (velocities_kept_) {
        const int n = atom_count();
        // The array holds x for every atom, then y, then z: with n = 100, atom 7 has its
        // components at 7, 107 and 207.
        const double* v = step_velocities_.data();
        const std::int64_t* frozen = step_frozen_.data();
        Atom_kit* const* kits = kits_.data();
        for_atoms(n, threads_, [kits, v, frozen, n](int i) {
            ask_for_kit_ahead(kits, i, n);
            if (!frozen[i])
                kits[i]->velocity() = Vector_3D_impl(v[i], v[n + i], v[2 * n + i]);
        });
    }
    // From here on the kits count as current, and the next pass reads them again instead of the
    // arrays.
    velocities_kept_ = false;
}

int Model_as_md_subject::pass_kicks(const Kick* kicks, int count, Pass_kick* made)
{
    // Fills `made` with the kicks that really act and returns their number; it needs room for
    // `count` entries. Kicks (F, 0.5), (F, 0.5), (G, 1) become two entries, the first with repeats
    // = 2. Only neighbours merge, so the order of the kicks is kept.
    const int n = atom_count();
    int used = 0;
    for (int k = 0; k < count; ++k) {
        const Level_forces::Kick_force force = levels_.kick_force(kicks[k].h, n);
        if (!force.kicks())
            continue;
        // The same kick again adds the same increments again: made once, applied twice.
        Pass_kick* last = used > 0 ? made + used - 1 : nullptr;
        // Comparing the bits of dt keeps 0.0 and −0.0 apart, so merged kicks have exactly the same
        // increments.
        if (last && last->force == force &&
            std::bit_cast<std::uint64_t>(last->dt) == std::bit_cast<std::uint64_t>(kicks[k].dt))
            ++last->repeats;
        else
            made[used++] = {force, kicks[k].dt, 1};
    }
    return used;
}

void Model_as_md_subject::move_atoms(const Kick* kicks, int count, bool drifts, double dt, bool to_kits)
{
    Profiled_phase phase(count > 0 ? profiler().hidden_1 : profiler().hidden_2);
    const int n = atom_count();
    std::array<Pass_kick, most_kicks_per_pass> made;
    const int used = pass_kicks(kicks, count, made.data());
    // With nothing to kick or drift, the one duty left is to hand kept velocities back when the
    // pass ends a step.
    if (used == 0 && !drifts) {
        if (to_kits)
            drop_step_velocities();
        return;
    }
    // The velocities come from the kept arrays or the kits, and stay in the arrays unless the
    // pass ends a step or stands alone.
    const bool from_kept = velocities_kept_, to_kept = used > 0 && !to_kits;
    // A pass that merely drifts leaves the velocities as they were, so nothing needs to be written
    // to the kits.
    const bool kits_written = used > 0 && !to_kept;
    // Kept arrays already have their size and hold the current velocities; otherwise they are
    // sized here and filled block by block below.
    if (!from_kept) {
        step_velocities_.resize(3 * static_cast<std::size_t>(n));
        step_frozen_.resize(n);
    }
    double* v = step_velocities_.data();
    std::int64_t* frozen = step_frozen_.data();
    const Pass_atoms atoms{v,     v + n, v + 2 * static_cast<std::size_t>(n), masses_->inverse.data(), mass_.data(),
                           frozen};
    const bool capped = cut_large_forces_;
    const double cap_scale = cap_scale_;
    Atom_kit* const* kits = kits_.data();
    Atom_record* const run = record_run_;
    const auto take_from_kits = [=](int first, int last) {
        for (int i = first; i < last; ++i) {
            ask_for_kit_ahead(kits, i, last);
            const Atom_kit& kit = *kits[i];
            frozen[i] = kit.is_frozen();
            const Vector_3D_impl& w = kit.velocity();
            atoms.vx[i] = w.x(), atoms.vy[i] = w.y(), atoms.vz[i] = w.z();
        }
    };
    const auto give_to_kits = [=](int first, int last) {
        for (int i = first; i < last; ++i) {
            // Kits taken in this pass are still at hand.
            if (from_kept)
                ask_for_kit_ahead(kits, i, last);
            if (!frozen[i])
                kits[i]->velocity() = Vector_3D_impl(atoms.vx[i], atoms.vy[i], atoms.vz[i]);
        }
    };
    // Blocks of atoms whose arrays stay in the cache from the kicks to the drift.
    constexpr int block = 512;
    // The displacements in lanes first, then the positions, which lie far apart, one atom at a time.
    const int team = atom_loop_threads(n, threads_);
    // One entry per share lets the threads record their longest moves without touching each
    // other's; note_drift merges them afterwards.
    if (drifts)
        share_extents_.assign(loop_shares(n, team), Drift_extent{});
    const auto drift = [&](int s, int first, int last, auto move_by) {
        // Room for one block, indexed by i − first, so a call must not span more than `block`
        // atoms.
        alignas(64) double dx[block], dy[block], dz[block];
        double* const d[3] = {dx, dy, dz};
        Drift_extent& share = share_extents_[s];
        // The longest move of the share so far is passed in, so a later block replaces the fastest
        // atom just when it beats it. A negative index in the answer means that none did.
        const Drift_extent seen = drift_steps(atoms, dt, first, last, d, share.longest);
        share.mass_weighted += seen.mass_weighted;
        share.beyond = share.beyond || seen.beyond;
        if (seen.fastest >= 0)
            share.fastest = seen.fastest, share.longest = seen.longest;
        for (int i = first; i < last; ++i)
            if (!frozen[i])
                move_by(i, dx[i - first], dy[i - first], dz[i - first]);
    };
    for_each_share(n, team, [&](int first, int last, int s) {
        for (int b = first; b < last; b += block) {
            // A share of atoms 0 to 1200 runs as 0–512, 512–1024 and 1024–1200.
            const int e = std::min(last, b + block);
            if (!from_kept)
                take_from_kits(b, e);
            // The kicks come before the drift of the same block, so the atoms move with their new
            // velocities.
            kick_atoms(made.data(), used, atoms, b, e, capped, cap_scale);
            if (drifts && run)
                drift(s, b, e, [run](int i, double dx, double dy, double dz) {
                    Atom_record& r = run[i];
                    r.x += dx;
                    r.y += dy;
                    r.z += dz;
                });
            else if (drifts)
                drift(s, b, e, [this](int i, double dx, double dy, double dz) { move(i, dx, dy, dz); });
            if (kits_written)
                give_to_kits(b, e);
        }
    });
    // Without a kick the state stays as it was: arrays filled just for a drift are not marked as
    // kept, because the kits remain the current source.
    velocities_kept_ = used > 0 ? to_kept : from_kept;
    if (drifts)
        note_drift(dt);
}

void Model_as_md_subject::note_drift(double dt)
{
    // mass_weighted sums m·d² over the displacements d = v·dt, so dividing by 2·dt² gives the
    // kinetic energy. Mass 2 at speed 3 with dt = 0.5 moves 1.5 and sums 4.5; 4.5 / 0.5 = 9, which
    // is ½·2·3².
    Drift_extent all;
    for (const Drift_extent& e : share_extents_) {
        all.mass_weighted += e.mass_weighted;
        all.beyond = all.beyond || e.beyond;
        if (e.fastest >= 0 && (all.fastest < 0 || longer_than(e.longest, all.longest)))
            all.fastest = e.fastest, all.longest = e.longest;
    }
    // Twice the kinetic energy is the sum of m·v²; a drift by no time moves nothing and tells nothing.
    if (dt != 0)
        motion_.kinetic = std::max(motion_.kinetic, all.mass_weighted / (2 * dt * dt));
    // The fastest atom of these same velocities names a step that goes beyond any real system.
    const double speed = std::sqrt(all.longest) / std::abs(dt);
    // `longest` is a squared length, hence the root in the speed. Speeds are compared rather than
    // lengths, because drifts within one step may differ in dt; dt = 0 would divide by zero and is
    // left out.
    if (dt != 0 && all.fastest >= 0 && (motion_.fastest < 0 || longer_than(speed, motion_.fastest_speed)))
        motion_.fastest = all.fastest, motion_.fastest_speed = speed;
    // Stays set until the record is taken or reset. A sum that overflowed or became NaN counts as
    // beyond too.
    motion_.beyond = motion_.beyond || all.beyond || !std::isfinite(all.mass_weighted);
}

Step_motion Model_as_md_subject::take_step_motion()
{
    const Step_motion taken = motion_;
    // Reading the record also restarts it, so each call reports the drifts since the one before.
    motion_ = Step_motion{true, 0, false};
    return taken;
}

void Model_as_md_subject::end_level(const Atom_force_parts& cleared)
{
    // Remembered for unlocking, when the parts this level did not clear have to be zeroed.
    cleared_ = cleared;
    cap_large_forces(cleared);
}

void Model_as_md_subject::clear_other_levels_parts()
{
    // The default value belongs to a level that cleared every part, so nothing older is left
    // behind.
    if (cleared_ == Atom_force_parts{})
        return;
    for_atoms(atom_count(), threads_, [this](int i) {
        if (Atom_record* r = record(i))
            for (int k = stretch_slot; k <= pair_slot; ++k)
                if ((cleared_.of(i) & force_part(k)) == 0)
                    r->part(k) = {};
    });
    // Every part is now either fresh or zero, so a second call has nothing to do.
    cleared_ = {};
}

void Model_as_md_subject::cap_large_forces(const Atom_force_parts& cleared)
{
    if (!cut_large_forces_ || isokinetic_thermostat())
        return;
    // The velocities are scaled in the kits below, so kept ones must be there first. Isokinetic
    // runs have already left.
    drop_step_velocities();
    // Comparing squares avoids a root: f exceeds 1 exactly when |F|·cap_scale_ does. With a scale
    // of 0.01 and |F| = 200, f is 40000 · 0.0001 = 4.
    const double c2 = cap_scale_ * cap_scale_;
    double bonded[3], pair[3];
    for (int i = 0; i < atom_count(); ++i) {
        bonded_force(i, cleared.of(i), bonded);
        pair_force(i, cleared.of(i), pair);
        const double fx = bonded[0] + pair[0], fy = bonded[1] + pair[1], fz = bonded[2] + pair[2];
        const double f = (fx * fx + fy * fy + fz * fz) * c2;
        // Written as a negated test so that a NaN leaves the atom alone as well.
        if (!(f > 1))
            continue;
        Atom_kit& kit = *kits_[i];
        // Damps the velocity and leaves the stored force as it is; the kicks get the cap and its
        // scale separately in move_atoms.
        kit.scale_velocity(0.9);
        // One message, then the flag goes off, so a run with many large forces does not flood the
        // log.
        if (cap_warning_pending_) {
            Logger::instance() << Text("!!! Force on atom ") + Text(i) + " " + kit.mm_type() + " scaled by " +
                                      number(1 / f) + "\n";
            cap_warning_pending_ = false;
        }
    }
}

// ---- Isokinetic kicks -----------------------------------------------------------------------

void Model_as_md_subject::Gaussian_isokinetic_kick(double dt)
{
    drop_step_velocities();
    // The CX:: prefix is needed: inside this method the bare name would find the method itself,
    // not the free function.
    CX::Gaussian_isokinetic_kick(*model_, model_->kit().atom_settings, levels_, dt);
}

void Model_as_md_subject::isokinetic_kick(double dt, Force_level h)
{
    drop_step_velocities();
    CX::isokinetic_kick(*model_, model_->kit().atom_settings, levels_, h, dt, kT());
}

void Model_as_md_subject::isokinetic_kick_per_atom(double dt, Force_level h)
{
    drop_step_velocities();
    CX::isokinetic_kick_per_atom(*model_, model_->kit().atom_settings, levels_, h, dt, kT());
}

void Model_as_md_subject::isokinetic_kick_per_degree(double dt, Force_level h)
{
    drop_step_velocities();
    // The last argument is the one difference from isokinetic_kick_with_thermostat_velocities,
    // which passes true.
    CX::isokinetic_kick_per_degree(*model_, model_->kit().atom_settings, levels_, h, dt, kT(), false);
}

void Model_as_md_subject::isokinetic_kick_with_thermostat_velocities(double dt, Force_level h)
{
    drop_step_velocities();
    CX::isokinetic_kick_per_degree(*model_, model_->kit().atom_settings, levels_, h, dt, kT(), true);
}

void Model_as_md_subject::isokinetic_factors(double dt, double b, double a, double& s, double& s_dot)
{
    CX::isokinetic_factors(dt, b, a, s, s_dot);
}

// ---- Motion, stores, update -----------------------------------------------------------------

void Model_as_md_subject::drift(double dt) { move_atoms(nullptr, 0, true, dt, false); }

void Model_as_md_subject::keep_configuration(int store)
{
    std::vector<Point_3D_impl>& kept = store_of(configurations_, store);
    // Clearing keeps the memory, so storing the same number of atoms again allocates nothing.
    kept.clear();
    for (int i = 0; i < atom_count(); ++i)
        kept.push_back(position(i));
}

void Model_as_md_subject::restore_configuration(int store)
{
    // The drifts of a discarded trial do not count.
    motion_ = Step_motion{true, 0, false};
    const std::vector<Point_3D_impl>& kept = store_of(configurations_, store);
    // Restoring from a store that was not filled, or was filled for fewer atoms, is refused before
    // any atom moves.
    CX_REQUIRE(static_cast<int>(kept.size()) >= atom_count(), "No configuration kept for every atom.");
    for (int i = 0; i < atom_count(); ++i)
        set_position(i, kept[i].x(), kept[i].y(), kept[i].z());
}

void Model_as_md_subject::keep_velocities(int store)
{
    drop_step_velocities();
    std::vector<Vector_3D_impl>& kept = store_of(velocities_, store);
    kept.clear();
    for (int i = 0; i < atom_count(); ++i)
        kept.push_back(model_->atom(i).kit().velocity());
}

void Model_as_md_subject::restore_velocities(int store)
{
    // This must come before the kits are written. It also switches off the kept arrays; otherwise
    // the next pass would go on from them and overwrite the restored velocities.
    drop_step_velocities();
    const std::vector<Vector_3D_impl>& kept = store_of(velocities_, store);
    CX_REQUIRE(static_cast<int>(kept.size()) >= atom_count(), "No velocities kept for every atom.");
    for (int i = 0; i < atom_count(); ++i)
        model_->atom(i).kit().set_velocity(kept[i]);
}

void Model_as_md_subject::keep_virial()
{
    saved_virial_ = interactions().virial();
    // Whether there was an internal virial is kept along with its value, so restore_virial puts
    // back just what was there.
    internal_virial_saved_ = interactions().internal_virial(saved_internal_virial_);
}

void Model_as_md_subject::restore_virial()
{
    interactions().set_virial(saved_virial_, 0, 0, 0);
    if (internal_virial_saved_)
        interactions().set_internal_virial(saved_internal_virial_);
}

void Model_as_md_subject::AMTS_update(double dt, int n, int)
{
    if (dt == 0)
        return;
    const Level_buffer& b0 = levels_[Level_forces::B0];
    const Level_buffer& b4 = levels_[Level_forces::B4];
    CX_REQUIRE(b0.size() >= atom_count() && b4.size() >= atom_count(), "AMTS needs levels 0 and 4 evaluated.");
    // Takes the sign of dt, since dt² loses it: an update by −dt with the same forces undoes one
    // by dt, apart from rounding.
    const double sigma = dt > 0 ? 1 : -1;
    const double n2 = static_cast<double>(n) * n;
    const std::vector<double>& inverse = masses_->inverse;
    for (int i = 0; i < atom_count(); ++i) {
        if (model_->atom(i).kit().is_frozen())
            continue;
        // The shift is ±dt²/24 divided by the mass, times B0/n² + B4. With dt = 2, n = 4, an
        // inverse mass of 0.5, B0 = 16 and B4 = 1, that is 0.0833 · (1 + 1) ≈ 0.167.
        const double f = sigma * dt * dt / 24 * inverse[i];
        move(i, f * (b0.x[i] / n2 + b4.x[i]), f * (b0.y[i] / n2 + b4.y[i]), f * (b0.z[i] / n2 + b4.z[i]));
    }
}

void Model_as_md_subject::update(bool force)
{
    Profiled_phase phase(profiler().hidden_4);
    // Telling each atom costs a full loop, so it is skipped while no view is visible unless
    // forced. The listeners of the model are notified either way.
    if (force || model_->kit().views().is_visible())
        for (int i = 0; i < atom_count(); ++i)
            model_->atom(i).moved();
    model_->kit().notify(Model_event::positions_changed);
}

void Model_as_md_subject::refresh_velocities(const Temperature_unit& T, double angle)
{
    // The new velocities go into the model, so the kept arrays have to be given up first or a
    // later pass would bring the old ones back.
    drop_step_velocities();
    CX::refresh_velocities(*model_, T, angle);
}

void Model_as_md_subject::reverse_velocities()
{
    drop_step_velocities();
    // Positions stay as they are; turning the velocities round makes following steps run back
    // along the path.
    for (int i = 0; i < atom_count(); ++i)
        model_->atom(i).kit().scale_velocity(-1);
}

void Model_as_md_subject::clear_moment(Force_level h)
{
    // The moments belong to level 2, so calls for other levels leave them untouched. For level 2
    // the vectors also get their size here.
    if (h != 2)
        return;
    for (std::vector<double>& m : moments_)
        m.assign(atom_count(), 0.0);
}

} // namespace CX
