// Bonds: the group of two atoms with a bond order, their per-bond record (Bond_kit) and the
// default implementation. Pick, selection and frozen states are those of the two atoms.
#pragma once

#include "core/array.h"
#include "core/id.h"
#include "core/own.h"
#include "core/slot_pool.h"
#include "core/text.h"
#include "model/atom_group.h"
#include "model/living.h"
#include "model/order.h"
#include "model/selectable.h"
#include "model/visual.h"

namespace CX
{

class Atom;
class Bond;

class Bond_kit : public Selectable
{
public:
    explicit Bond_kit(Bond& bond) : bond_(&bond), visual_bonds_(*this) {}
    Bond_kit(const Bond_kit&) = delete;
    Bond_kit& operator=(const Bond_kit&) = delete;

    // True when every atom of the bond is picked (selected, frozen).
    bool is_picked() const override;
    bool is_selected() const override;
    // Selects or deselects both atoms, then renews the colour of the bond's drawings.
    void select(bool on) override;
    bool is_frozen() const;

    const Bond& bond() const { return *bond_; }
    Bond& bond() { return *bond_; }
    const Text& comment() const { return comment_; }
    void set_comment(const Text& comment) { comment_ = comment; }
    // Takes ownership.
    void add_visual_bond(Visual_bond* visual) { visual_bonds_.add(visual); }
    Visual_bond_composite& visual_bonds() { return visual_bonds_; }
    const Visual_bond_composite& visual_bonds() const { return visual_bonds_; }
    // The bond's record in the bond group cache, null when none is held.
    void* cache_record() const { return cache_record_; }
    void set_cache_record(void* record) { cache_record_ = record; }

private:
    // True when the state holds for every atom of the bond.
    template <class State>
    bool every_atom(State state) const;

    Bond* bond_;
    Text comment_;
    Visual_bond_composite visual_bonds_;
    void* cache_record_ = nullptr;
};

class Bond : public Living_frame, public Atom_group
{
public:
    // A new bond of this class between a and b, with this bond's drawings cloned.
    virtual Bond* clone(Atom& a, Atom& b, const Order& order) const = 0;
    // A new prototype bond (no atoms, order Single) with this bond's drawings cloned.
    virtual Bond* clone() const = 0;
    virtual const Bond_kit& kit() const = 0;
    virtual Bond_kit& kit() = 0;
    virtual const ID& id() const = 0;
    virtual Order order() const = 0;
    // Renews the bond's drawings.
    virtual void set_order(Order order) = 0;
    // Both atoms are backbone atoms.
    virtual bool is_backbone() const = 0;
};

class Default_bond : public Bond
{
public:
    // The prototype bond: order Single, no atoms.
    Default_bond();
    // Registers itself in both atoms: a lists b and this bond, then b lists a and this bond.
    Default_bond(Atom& a, Atom& b, const Order& order);
    // Takes itself and each atom out of the other's lists.
    ~Default_bond() override;
    Default_bond(const Default_bond&) = delete;
    Default_bond& operator=(const Default_bond&) = delete;
    // Made by the hundred thousand: from a pool of slots rather than one by one from the heap.
    static void* operator new(std::size_t size) { return pooled_new<Default_bond>(size); }
    static void operator delete(void* object, std::size_t size) noexcept { pooled_delete<Default_bond>(object, size); }

    Default_bond* clone(Atom& a, Atom& b, const Order& order) const override;
    Default_bond* clone() const override;
    const Bond_kit& kit() const override { return kit_; }
    Bond_kit& kit() override { return kit_; }
    const ID& id() const override { return id_(); }
    Order order() const override { return order_; }
    void set_order(Order order) override;
    bool is_backbone() const override;

    int atom_count() const override { return atoms_.size(); }
    const Atom& atom(int i) const override { return atoms_.at(i); }
    Atom& atom(int i) override { return atoms_.at(i); }

private:
    Bond_kit kit_;
    Order order_;
    Own<ID> id_;
    Array_of_ref<Atom> atoms_;
};

} // namespace CX
