// Molecules: named, numbered sets of a model's atoms (normally one connected component of the
// bond graph each) with whole-molecule mass (amu), charge (e), formula and rigid moves (Å, rad).
#pragma once

#include <vector>

#include "core/text.h"
#include "model/atom.h"
#include "model/molecular_groups.h"

namespace CX
{

class Molecule : public Living_frame, public Disjoint_group_of_atoms, public Residue_group
{
public:
    // The placeholder of atoms that belong to no molecule; never in a model.
    static Molecule& none();
    // The atom's molecule, or the placeholder.
    static Molecule& of(const Atom& atom);

    // A new empty molecule of this molecule's class; nothing is copied.
    virtual Molecule* clone() const = 0;
    virtual const Text& name() const = 0;
    virtual void set_name(const Text& name) = 0;
    virtual int number() const = 0;
    virtual void set_number(int number) = 0;
    // Appends the atom and points its kit here, unless it already belongs here; the atom is not
    // taken out of its former molecule. A change resets the mm type to 0.
    virtual void add_atom(Atom& atom) = 0;
    // Flaw "No such reference." when the atom is not here. Resets the mm type to 0.
    virtual void remove_atom(Atom& atom) = 0;
    virtual void remove_erased_atoms() = 0;
    // An opaque tag of the molecule's kind, set by callers; reset when the atom list changes.
    virtual int mm_type() const = 0;
    virtual void set_mm_type(int type) = 0;
    // Sums of the atoms' masses (amu) and charges (e) by the settings of the molecule's model.
    virtual double mass(const Atom_settings& settings) const = 0;
    virtual double charge(const Atom_settings& settings) const = 0;
    // Symbols in byte order ("C", "Cl", "H"), each followed by its count when above 1; with html
    // the counts are subscripts.
    virtual Text molecular_formula(bool html = false) const = 0;
    // Rebuilds the residue list: the residues of the atoms in the order of their first atom.
    virtual void collect_residues() = 0;
    // Empties the name and the local IDs of the residues.
    virtual void clear_names() = 0;
    virtual void move(const Vector_3D& v, bool silent) = 0;
    virtual void rotate(const Vector_3D& axis, const Point_3D& centre, double angle, bool silent) = 0;
    // A random rotation about the mass centre (masses by the settings), from the process-wide
    // generator.
    virtual void disorient(const Atom_settings& settings, bool silent) = 0;
};

class Molecule_impl : public Molecule
{
public:
    Molecule_impl() = default;
    Molecule_impl(const Molecule_impl&) = delete;
    Molecule_impl& operator=(const Molecule_impl&) = delete;

    int atom_count() const override;
    const Atom& atom(int i) const override;
    Atom& atom(int i) override;
    int residue_count() const override;
    const Residue& residue(int i) const override;
    Residue& residue(int i) override;
    void remove_erased_residues() override;

    Molecule* clone() const override;
    const Text& name() const override { return name_; }
    void set_name(const Text& name) override { name_ = name; }
    int number() const override { return number_; }
    void set_number(int number) override { number_ = number; }
    void add_atom(Atom& atom) override;
    void remove_atom(Atom& atom) override;
    void remove_erased_atoms() override;
    int mm_type() const override { return mm_type_; }
    void set_mm_type(int type) override { mm_type_ = type; }
    double mass(const Atom_settings& settings) const override;
    double charge(const Atom_settings& settings) const override;
    Text molecular_formula(bool html = false) const override;
    void collect_residues() override;
    void clear_names() override;
    void move(const Vector_3D& v, bool silent) override;
    void rotate(const Vector_3D& axis, const Point_3D& centre, double angle, bool silent) override;
    void disorient(const Atom_settings& settings, bool silent) override;

private:
    Text name_ = "-";
    int number_ = -1;
    int mm_type_ = 0;
    std::vector<Atom*> atoms_;
    std::vector<Residue*> residues_;
};

} // namespace CX
