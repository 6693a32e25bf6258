/*
 * Turns a model's atoms into the variables, value and gradient a minimiser asks for. Each
 * evaluation copies the atoms' positions into the records of the held interaction set and then has
 * that set compute. add() moves an atom, lists it as moved and marks the stored energy stale, so
 * the next value() computes it again. keep() and restore() both empty that list, the first taking
 * the new positions as reference, the second going back to the old ones.
 */
#include "simulation/model_adapter.h"

#include "core/logger.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "forcefield/force_field_coverage.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "interactions/lock.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/vector_3d.h"
#include "nonbonded/group_cache.h"
#include "simulation/run_watch.h"

namespace CX
{

// The set held and started; released in the reverse order.
class Model_adapter::Hold
{
public:
    explicit Hold(Interaction& set) : lock_(&set), start_(set), finish_(set) {}

private:
    struct Start {
        explicit Start(Interaction& set) { set.start(); }
    };
    // Members are constructed in this order whatever the initialiser list says: lock, start, then
    // the guard. If start() throws, the guard does not exist yet and only the lock is released.
    Lock<Interaction> lock_;
    Start start_;
    Finish_guard finish_;
};

Model_adapter::Model_adapter(Model& model) : model_(&model)
{
    if (const Text problem = box_problem(model); problem.size() > 0)
        throw "The minimisation cannot start: " + problem;
    if (const Text problem = memory_problem(model, List_interactions::start_skin); problem.size() > 0)
        throw "The minimisation cannot start: " + problem;
    const int atoms = model.atom_count(), bonds = model.bond_count();
    // Stripping can lower the atom count, so the arrays indexed by atom are sized only after it.
    // Both refusals above come first and leave the dummy atoms in place.
    model.kit().strip(true);
    if (atoms != model.atom_count() || bonds != model.bond_count())
        Logger::instance() << "Minimisation removed " + Text(atoms - model.atom_count()) + " dummy atoms and " +
                                  Text(bonds - model.bond_count()) + " dummy bonds from " + model.kit().file_name() +
                                  ".\n";
    report_force_field_coverage(model, "The minimisation");
    const int n = model.atom_count();
    moved_.reserve(n);
    moved_flag_.assign(n, 0);
    reference_.reserve(n);
    for (int i = 0; i < n; ++i)
        reference_.emplace_back(model.atom(i).position());
    prepare_force_field();
    hold_ = std::make_unique<Hold>(model.kit().interaction());
    // Saved here because every evaluation resets the force field's own count.
    held_problems_ = model.kit().force_field().problem_count;
}

// restore() moves only the atoms, so the records may still hold the last trial's positions at this
// point.
Model_adapter::~Model_adapter()
{
    // The release writes the records' positions to the atoms: they must be the atoms' own.
    load_positions();
}

void Model_adapter::load_positions()
{
    const int n = model_->atom_count();
    for (int i = 0; i < n; ++i) {
        const Atom& atom = model_->atom(i);
        if (Atom_record* r = record_of(atom)) {
            r->x = atom.x();
            r->y = atom.y();
            r->z = atom.z();
        }
    }
}

void Model_adapter::prepare_force_field()
{
    Force_field& ff = model_->kit().force_field();
    ff.reset_problems(!ff.ad_hoc_parameters);
}

bool Model_adapter::ad_hoc_parameters() const { return model_->kit().force_field().ad_hoc_parameters; }

// Problems met while the set was being started count at every evaluation, not just the first.
void Model_adapter::check_force_field()
{
    const Force_field& ff = model_->kit().force_field();
    if (!ff.ad_hoc_parameters && (held_problems_ > 0 || ff.problem_count > 0))
        throw Text("Force Field problem");
}

double Model_adapter::value()
{
    if (!energy_valid_) {
        prepare_force_field();
        load_positions();
        energy_ = model_->kit().interaction().potential();
        energy_valid_ = true;
        check_force_field();
    }
    return energy_;
}

void Model_adapter::gradient(std::vector<double>& g)
{
    prepare_force_field();
    load_positions();
    model_->kit().interaction().force();
    check_force_field();
    read_gradient(g);
}

void Model_adapter::read_gradient(std::vector<double>& g)
{
    const int n = model_->atom_count();
    g.resize(3 * n);
    for (int i = 0; i < n; ++i) {
        const Atom_kit& kit = model_->atom(i).kit();
        // The gradient is the negated force: a force component of 2 gives −2, or zero if the atom
        // is frozen.
        const double sign = kit.is_frozen() ? 0.0 : -1.0;
        const Atom_record* r = record_of(kit);
        // The sum in the order the records give the atoms their total.
        const Triple f = r ? r->force_2 + r->force_1 + r->force_3 + r->force_4 + r->force_5
                           : Triple{kit.force().x(), kit.force().y(), kit.force().z()};
        g[3 * i] = sign * f.x;
        g[3 * i + 1] = sign * f.y;
        g[3 * i + 2] = sign * f.z;
    }
}

// The energy finds the pair list of the force walk unchanged and takes the pair energies that
// walk computed along, instead of a second walk.
double Model_adapter::value_and_gradient(std::vector<double>& g)
{
    prepare_force_field();
    load_positions();
    model_->kit().interaction().force();
    // Must precede value(), which resets the problem count before its own evaluation.
    check_force_field();
    // Discards even a current energy, so that value() evaluates right after this force walk.
    energy_valid_ = false;
    value();
    read_gradient(g);
    return energy_;
}

int Model_adapter::size() { return 3 * model_->atom_count(); }

// Three variables per atom: cursor 7 is atom 2, axis 1 (y).
Atom& Model_adapter::cursor_atom() { return model_->atom(cursor_ / 3); }

double Model_adapter::get()
{
    const Point_3D& p = cursor_atom().position();
    switch (cursor_ % 3) {
    case 0:
        return p.x();
    case 1:
        return p.y();
    default:
        return p.z();
    }
}

void Model_adapter::add(double delta)
{
    Atom& atom = cursor_atom();
    if (atom.kit().is_frozen())
        return;
    const int a = cursor_ / 3;
    // The flag lists an atom once, though its x, y and z are moved by separate calls.
    if (!moved_flag_[a]) {
        moved_.push_back(a);
        moved_flag_[a] = 1;
    }
    const int axis = cursor_ % 3;
    atom.shift(Vector_3D_impl(axis == 0 ? delta : 0, axis == 1 ? delta : 0, axis == 2 ? delta : 0), false);
    energy_valid_ = false;
}

void Model_adapter::keep()
{
    // An energy not yet computed is kept as invalid; nothing is evaluated here.
    kept_energy_ = energy_;
    kept_energy_valid_ = energy_valid_;
    for (int a : moved_) {
        reference_[a] = Point_3D_impl(model_->atom(a).position());
        moved_flag_[a] = 0;
    }
    moved_.clear();
    Model_kit& kit = model_->kit();
    kit.notify(Model_event::positions_changed);
    kit.views().renew();
    // Comes last, so events processed here find the new reference point complete.
    user().clock();
}

void Model_adapter::restore()
{
    // The energy returns with its point, so a value known when the point was kept needs no new
    // evaluation.
    energy_ = kept_energy_;
    energy_valid_ = kept_energy_valid_;
    for (int a : moved_) {
        model_->atom(a).set_position(reference_[a], false);
        moved_flag_[a] = 0;
    }
    moved_.clear();
}

} // namespace CX
