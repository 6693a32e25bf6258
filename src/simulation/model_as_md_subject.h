// Model_as_md_subject: a whole model as the MD machinery sees it. Forces by level come from the
// model's interaction set; positions live in the set's atom records while it holds them, and in
// the atoms otherwise; velocities always live in the atoms' kits. AKMA units throughout (Å,
// kcal/mol, amu, AKMA time units, kelvin).
#pragma once

#include "core/own.h"
#include "interactions/interaction.h"
#include "model/point_3d.h"
#include "model/vector_3d.h"
#include "nonbonded/list_keeper.h"
#include "nonbonded/pair_list.h"
#include "simulation/level_forces.h"
#include "simulation/md_subject.h"
#include "simulation/step_pass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace CX
{

class Atom;
class Atom_kit;
class Composite_interaction;
class Mass;
class Model;
class Molecule_centres;
class Thermostat;
struct Atom_record;
struct Pass_kick;

class Model_as_md_subject : public MD_subject
{
public:
    explicit Model_as_md_subject(Model* model);
    Model_as_md_subject(const Model_as_md_subject&) = delete;
    Model_as_md_subject& operator=(const Model_as_md_subject&) = delete;
    ~Model_as_md_subject() override;

    void start() override;
    void finish() override;
    void zero_virial() override;
    void zero_forces() override;
    // 3 N, frozen atoms included.
    double degrees_of_freedom() override { return 3.0 * atom_count(); }
    double H() override;
    double K() override;
    double U() override;
    void list(Force_level h, double R, double skin) override;
    void list(Force_level h, double skin) override;
    double largest_move(Force_level h) override;
    void long_force(int atom, double& x, double& y, double& z, int) override;
    void F(Force_level h, double R, double switching) override;
    void F(Force_level h) override;
    // The bonded level's terms without their virial.
    void F_without_virial(Force_level h) override;
    // Levels 3 and 4 from one call of the interaction set; other levels as the two calls.
    void F_switched_then_long(Force_level h, double R, double switching, Force_level outer) override;
    void effective_forces(Force_level) override {}
    void clear_moment(Force_level h) override;
    // An isokinetic kick while the driving thermostat is isokinetic.
    void kick(double dt, Force_level h) override;
    // A drift never moves an atom by more than 1 Å.
    void drift(double dt) override;
    // One pass over the atoms for every eight kicks.
    void kicks_then_drift(const Kick* kicks, int count, bool drifts, double dt) override;
    void end_step() override { drop_step_velocities(); }
    void keep_configuration(int store) override;
    void restore_configuration(int store) override;
    void keep_velocities(int store) override;
    void restore_velocities(int store) override;
    void keep_virial() override;
    void restore_virial() override;
    void AMTS_update(double dt, int n, int) override;
    void update(bool force) override;
    bool is_locked() override;
    void lock(bool on) override;
    void store_held_positions() override;
    void refresh_velocities(const Temperature_unit& T, double angle) override;
    void reverse_velocities() override;
    Model* model() override { return model_; }
    // Kept by the drift passes in the loop that makes the displacements.
    Step_motion take_step_motion() override;

    // The isokinetic kicks (simulation/isokinetic.h) at the driving thermostat's temperature.
    virtual void Gaussian_isokinetic_kick(double dt);
    virtual void isokinetic_kick(double dt, Force_level h);
    virtual void isokinetic_kick_per_atom(double dt, Force_level h);
    virtual void isokinetic_kick_per_degree(double dt, Force_level h);
    virtual void isokinetic_kick_with_thermostat_velocities(double dt, Force_level h);
    virtual void isokinetic_factors(double dt, double b, double a, double& s, double& s_dot);

    // The thermostat of the run that drives this subject: it decides whether kicks are
    // isokinetic, their temperature and whether large forces are capped. Not owned; null (the
    // default) behaves as a thermostat that is not isokinetic.
    void set_thermostat(Thermostat* thermostat) { thermostat_ = thermostat; }
    // The large-force switch: while it is on, an atom whose evaluated force exceeds 1000
    // kcal/(mol·Å) is slowed to 0.9 of its velocity after the evaluation, and a kick applies a
    // force F above that cap as F·0.1/f with f = (|F|/1000)² (2000 becomes 50). Off at start; the
    // simulator of the run sets it.
    void set_cut_large_forces(bool on) { cut_large_forces_ = on; }
    bool cut_large_forces() const { return cut_large_forces_; }
    // The number of pair records, or of pair blocks, of a level list (the profiling panel).
    int list_size(Force_level h) const;
    // The record list of level h (0, 2, 3, 9, 10 or 11), for checks of its pairs.
    const Pair_records& record_list(Force_level h) const;
    // Takes the storage of an earlier subject's level lists, emptied (the earlier subject's lists
    // are left empty): the first lists of a new run of the same model then need no allocation.
    void take_list_storage(Model_as_md_subject& earlier);
    const Level_forces& level_forces() const { return levels_; }
    // The force above which forces are capped while the large-force switch is on:
    // 1 / force-cap scale, kcal/(mol·Å).
    double force_cap() const { return 1 / cap_scale_; }

private:
    int atom_count() const;
    Composite_interaction& interactions();
    // After every lock change and start: which atoms have a record in the interaction set.
    void link_records();
    // The atom's record while the interaction set holds one for it, else null.
    Atom_record* record(int i) const { return records_.empty() ? nullptr : records_[i]; }
    Point_3D_impl position(int i) const;
    void set_position(int i, double x, double y, double z);
    void move(int i, double dx, double dy, double dz);
    // The sum of the bonded parts (1 to 4) of atom i's force, and its pair-list part (5), of those
    // the level cleared (force_part bits); each level's copy reads only what it keeps.
    void bonded_force(int i, unsigned cleared, double bonded[3]) const;
    void pair_force(int i, unsigned cleared, double pair[3]) const;
    // The kicks, then a drift when drifts is set: isokinetic kicks one at a time, others in
    // passes of up to most_kicks_per_pass, the drift with the last.
    void move_in_passes(const Kick* kicks, int count, bool drifts, double dt);
    static constexpr int most_kicks_per_pass = 8;
    // One pass over the atoms (no isokinetic kicks); to_kits: the velocities end in the kits.
    void move_atoms(const Kick* kicks, int count, bool drifts, double dt, bool to_kits);
    // The kicks of a pass that kick anything, each run of the same kick as one with its repeats;
    // returns their number.
    int pass_kicks(const Kick* kicks, int count, Pass_kick* made);
    // The pair part of every atom's force into buffer b.
    Level_buffer& extract_long(Level_forces::Buffer b);
    // The bonded level from the parts that the evaluation since the forces were cleared may have
    // written on each atom.
    void collect_bonded_forces(const Atom_force_parts& written);
    // F(h), the bonded level's virial left out unless virial.
    void evaluate(Force_level h, bool virial);
    // Beside an evaluation that added to the virial with the forces force(i) (a Triple of atom i),
    // in a box: their part internal to the molecules, kept in the interaction set for the
    // molecular pressure. Only here are the levels' forces apart, so it is taken at once.
    template <class Force>
    void add_internal_virial(Force force);
    std::unique_ptr<Molecule_centres> molecules_;
    // Clears the part that the pair levels read, as their evaluations begin.
    void zero_pair_forces();
    // After every evaluation: keeps the parts it cleared and caps the large forces.
    void end_level(const Atom_force_parts& cleared);
    // Slows the atoms whose force of the parts the evaluation cleared exceeds the cap, with one
    // log warning per subject.
    void cap_large_forces(const Atom_force_parts& cleared);
    // Before the hold ends and the records' forces go to the atoms: clears the parts that the last
    // evaluation left, so that the atoms take its forces alone.
    void clear_other_levels_parts();
    // The problem count is reset with report on exactly when the ad hoc switch is off.
    void reset_force_field_problems();
    void check_force_field_problems();
    double kT() const;
    bool isokinetic_thermostat() const;

    Model* model_;
    Own<Mass> masses_;
    // The masses themselves (amu), for the drifts' kinetic energy.
    std::vector<double> mass_;
    Step_motion motion_;
    // By share of the atoms, what its blocks of a drift pass saw.
    std::vector<Drift_extent> share_extents_;
    void note_drift(double dt);
    bool cap_warning_pending_ = true;
    double cap_scale_ = 0.001;
    // The parts the last evaluation cleared: the others may hold earlier levels' forces.
    Atom_force_parts cleared_;
    Level_forces levels_;
    std::array<std::vector<double>, 3> moments_;
    // The pair lists, each in the slot of the level that names it in level_table (levels 1 and 4,
    // and 0 and 2, share one), of its form there, with the positions and skins of their builds.
    List_keeper lists_{force_level_count};
    static int list_slot(Force_level h) { return level_table[h].list; }
    // The atoms' positions now, as the list keeper reads them.
    auto positions_now()
    {
        return [this](int i) {
            const Point_3D_impl p = position(i);
            return List_point{p.x(), p.y(), p.z()};
        };
    }
    int loop_threads() const;
    std::array<std::vector<Point_3D_impl>, store_count> configurations_;
    std::array<std::vector<Vector_3D_impl>, store_count> velocities_;
    double saved_virial_ = 0;
    double saved_internal_virial_ = 0;
    bool internal_virial_saved_ = false;
    std::vector<Atom_record*> records_;
    // The records of every atom, in model order in one array, when the interaction set made them
    // so (it makes them so at once): the step's loops then read and write them alone, from one
    // address, with no call into the model nor a look-up per atom. Null otherwise.
    Atom_record* record_run_ = nullptr;
    // The velocities (the x of every atom, then the y, then the z) and frozen marks of a step,
    // kept flat between its passes: the kits lie far apart in memory, a step of a multiple-time-
    // step scheme passes over the atoms several times, and flat arrays take the kicks in lanes. A
    // pass that kicks and drifts leaves the velocities here alone; a pass without a drift, the
    // end of a step and every other reader or writer of velocities give them back to the kits
    // first (drop_step_velocities).
    std::vector<double> step_velocities_;
    std::vector<std::int64_t> step_frozen_;
    // Whether step_velocities_ hold the velocities (the kits then hold older ones).
    bool velocities_kept_ = false;
    void drop_step_velocities();
    // The atoms' kits in model order: kicks and drifts read them without the model's lookups.
    std::vector<Atom_kit*> kits_;
    Thermostat* thermostat_ = nullptr;
    bool cut_large_forces_ = false;
    // The threads of the step's atom loops: those of the pair-list walks, taken at start.
    int threads_ = 1;
};

} // namespace CX
