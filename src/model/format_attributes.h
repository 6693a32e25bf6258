// Per-atom records of the foreign model formats, owned by the atom kit: the PDB naming of an
// atom and its HyperChem naming. The file formats read and write them; atoms copy them on cloning.
#pragma once

#include "core/dbc.h"
#include "core/slot_pool.h"
#include "core/text.h"

namespace CX
{

class Atom_impl;
class Order;

class Pdb_attributes
{
public:
    virtual const Text& residue_name() const { return residue_name_; }
    virtual const Text& name() const { return name_; }
    virtual int residue_number() const { return residue_number_; }
    virtual int chain_id() const { return chain_id_; }
    virtual int number() const { return number_; }
    // The segment (columns 73-76), which tells chains apart where their chain identifiers are
    // the same or blank; empty when the file gives none.
    virtual const Text& segment() const { return segment_; }
    virtual void set_residue_name(const Text& name) { residue_name_ = name; }
    virtual void set_name(const Text& name) { name_ = name; }
    virtual void set_residue_number(int number) { residue_number_ = number; }
    virtual void set_chain_id(int id) { chain_id_ = id; }
    virtual void set_number(int number) { number_ = number; }
    virtual void set_segment(const Text& segment) { segment_ = segment; }
    virtual ~Pdb_attributes() = default;
    // One per atom read from a file: from a pool of slots rather than one by one from the heap.
    static void* operator new(std::size_t size) { return pooled_new<Pdb_attributes>(size); }
    static void operator delete(void* object, std::size_t size) noexcept
    {
        pooled_delete<Pdb_attributes>(object, size);
    }

private:
    int number_ = -1;
    Text name_;
    Text residue_name_;
    int residue_number_ = -1;
    int chain_id_ = -1;
    Text segment_;
};

// "ALA A 12", "HOH 301", "PHE 99 PROB": a residue as a PDB file names it (the chain's letter or
// digit where it has one, the segment where it has one).
Text residue_place(const Text& residue_name, int chain_id, int residue_number, const Text& segment);
Text residue_place(const Pdb_attributes& atom);

class Hyperchem_attributes : public DbC
{
public:
    explicit Hyperchem_attributes(Atom_impl* owner) : owner_(owner) {}
    // The other atom's record, copied for the given owner.
    Hyperchem_attributes(const Hyperchem_attributes& other, Atom_impl* owner);
    // One per atom read from a file: from a pool of slots rather than one by one from the heap.
    static void* operator new(std::size_t size) { return pooled_new<Hyperchem_attributes>(size); }
    static void operator delete(void* object, std::size_t size) noexcept
    {
        pooled_delete<Hyperchem_attributes>(object, size);
    }

    // Name, type and flags are never empty.
    bool invariant() const override;
    virtual int number() const { return number_; }
    virtual const Text& name() const { return name_; }
    virtual const Text& type() const { return type_; }
    virtual const Text& flags() const { return flags_; }
    // The order of the owner's bond i.
    virtual Order bond_order(int i) const;
    virtual void set_number(int number) { number_ = number; }
    virtual void set_name(const Text& name) { name_ = name; }
    virtual void set_type(const Text& type) { type_ = type; }
    virtual void set_flags(const Text& flags) { flags_ = flags; }

private:
    Atom_impl* owner_;
    int number_ = -1;
    Text name_ = "-";
    Text type_ = "**";
    Text flags_ = "-";
};

} // namespace CX
