// The selection and pick state of one model: which atoms are selected, and the queue of picked
// atoms (oldest first, at most max_picked long) that the measuring tools read.
#pragma once

#include <deque>

#include "core/command.h"
#include "model/atom.h"
#include "model/bond.h"

namespace CX
{

class Model;

class Selection
{
public:
    explicit Selection(Model& model) : model_(&model) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    void select(Atom& atom, bool on);
    void select(Bond& bond, bool on);
    void invert();
    // Deselects every atom and unpicks all.
    void clear();
    void unpick_all();
    // Appends the atom to the queue (dropping the oldest beyond the maximum), shows it in the
    // status line and tells the pick observers.
    void pick(Atom& atom);
    // Unpicks all and picks both atoms of the bond, whatever the maximum.
    void pick(Bond& bond);
    // Drops the erased atoms from the queue, before the model deletes them.
    void remove_erased();
    int picked_count() const { return int(picked_.size()); }
    Atom& picked(int i) { return *picked_.at(i); }
    // Incremented by every change of the selection.
    int change_count() const { return changes_; }

    // The longest queue of every selection; returns the previous value.
    static int set_max_picked(int max);
    // Adds (on; takes ownership) or removes and deletes (off) a command told of every pick.
    static void watch_picking(Command_1<Atom&>* observer, bool on);
    // While set, picking numbers the model's atoms and shows the picked atom's number.
    static inline bool show_atom_numbers = false;

private:
    Text status_of(const Atom& atom) const;

    Model* model_;
    std::deque<Atom*> picked_;
    int changes_ = 0;
    static inline int max_picked_ = 1;
};

} // namespace CX
