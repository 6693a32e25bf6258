// The per-atom record that the force field, the engine, the views, the selection and the file
// formats read and write: types, flags, forces and velocity (kcal/(mol·Å), internal velocity
// units), thermostat state, format records, drawings and the observers of the atom's changes.
#pragma once

#include "core/array.h"
#include "core/command.h"
#include "core/dbc.h"
#include "core/text.h"
#include "model/force_slot.h"
#include "model/format_attributes.h"
#include "model/selectable.h"
#include "model/vector_3d.h"
#include "model/visual.h"

#include <array>
#include <cstdint>
#include <memory>

namespace CX
{

class Atom_group;
class Atom_impl;
class Molecule;
class Residue;

class Atom_kit : public Selectable, public DbC
{
public:
    // Bits of the flags word.
    static constexpr std::uint32_t scratch_mark = 0x1;
    // The pair-record filters keep every listed pair of this atom whatever its distance.
    static constexpr std::uint32_t keep_pairs = 0x2;
    // Set by graph walks over bonds; every walk clears it before and after.
    static constexpr std::uint32_t visited = 0x800;

    explicit Atom_kit(Atom_impl& atom);
    Atom_kit(const Atom_kit&) = delete;
    Atom_kit& operator=(const Atom_kit&) = delete;

    const Atom_impl& atom() const { return *atom_; }
    Atom_impl& atom() { return *atom_; }

    // Null until the atom joins a molecule or a residue.
    Molecule* molecule() const { return molecule_; }
    void set_molecule(Molecule* molecule) { molecule_ = molecule; }
    Residue* residue() const { return residue_; }
    void set_residue(Residue* residue) { residue_ = residue; }

    bool is_picked() const override { return picked_; }
    bool is_selected() const override { return selected_; }
    bool is_frozen() const { return frozen_; }
    // Each renews the colour of the atom's drawings and of its bonds' drawings.
    void pick(bool on);
    void select(bool on) override;
    void set_frozen(bool on);

    // Force-field type: an index into the force field's type table, or a name it lacks.
    bool has_mm_type() const;
    Text mm_type() const;
    void set_mm_type(const char* name);
    void clear_mm_type();
    int mm_type_index() const { return mm_type_index_; }
    void set_mm_type_index(int index) { mm_type_index_ = index; }

    bool has_fine_type() const { return fine_type_index_ != 0; }
    const char* fine_type() const;
    // Flaw for a name that is not a registered fine type; the index is then unchanged.
    void set_fine_type(const char* name);
    int fine_type_index() const { return fine_type_index_; }
    void set_fine_type_index(int index) { fine_type_index_ = index; }

    // Position of the atom in its model; −1 until numbered.
    int number() const { return number_; }
    void set_number(int number) { number_ = number; }
    std::uint32_t flags() const { return flags_; }
    void set_flags(std::uint32_t flags) { flags_ = flags; }
    // Mass override in amu; 0 lets the element's mass apply.
    double mass() const { return mass_; }
    void set_mass(double mass) { mass_ = mass; }
    // The part of the residue's integer charge attributed to this atom (elementary charges).
    double Qint() const { return Qint_; }
    void set_Qint(double Qint) { Qint_ = Qint; }
    const Text& file_comment() const { return file_comment_; }
    void set_file_comment(const Text& comment) { file_comment_ = comment; }
    int part() const { return part_; }
    void set_part(int part) { part_ = part; }
    // Set by the add builder on atoms of overlapping molecules.
    unsigned char overlap_mark() const { return overlap_mark_; }
    void set_overlap_mark(unsigned char mark) { overlap_mark_ = mark; }
    // Factor on this atom's van der Waals and electrostatic pair terms.
    double interaction_scale() const { return interaction_scale_; }
    void set_interaction_scale(double scale) { interaction_scale_ = scale; }
    // The atom's record in the interaction cache, null when none is held.
    void* cache_record() const { return cache_record_; }
    void set_cache_record(void* record) { cache_record_ = record; }

    Vector_3D_impl& velocity() { return velocity_; }
    const Vector_3D_impl& velocity() const { return velocity_; }
    void set_velocity(const Vector_3D& v) { velocity_ = Vector_3D_impl(v); }
    void set_velocity(double x, double y, double z) { velocity_ = Vector_3D_impl(x, y, z); }
    void add_velocity(const Vector_3D& v) { velocity_ += v; }
    void scale_velocity(double f) { velocity_ *= f; }

    // The total force, the sum of the five parts that the interaction cache writes.
    Vector_3D_impl& force() { return force_; }
    const Vector_3D_impl& force() const { return force_; }
    void set_force(const Vector_3D& f) { force_ = Vector_3D_impl(f); }
    void add_force(const Vector_3D& f) { force_ += f; }
    // Part k, a Force_slot. Setting a part leaves the total alone.
    Vector_3D_impl& force_part(int k);
    // The slots stretch_slot to pair_slot at index 0 to 4, in one call for loops over every atom.
    std::array<Vector_3D_impl, 5>& force_parts() { return dynamics().force_parts; }
    void set_force_1(const Vector_3D& f) { force_part(stretch_slot) = Vector_3D_impl(f); }
    void set_force_2(const Vector_3D& f) { force_part(bend_slot) = Vector_3D_impl(f); }
    void set_force_3(const Vector_3D& f) { force_part(torsion_slot) = Vector_3D_impl(f); }
    void set_force_4(const Vector_3D& f) { force_part(improper_slot) = Vector_3D_impl(f); }
    void set_force_5(const Vector_3D& f) { force_part(pair_slot) = Vector_3D_impl(f); }
    void add_force_1(const Vector_3D& f) { force_part(stretch_slot) += f; }

    // Per-atom Nose-Hoover chain state (two arrays of one vector per chain link) and friction.
    std::array<Vector_3D_impl, 3>& thermostat_chain(int array);
    double thermostat_variable() const { return thermostat_variable_; }
    void set_thermostat_variable(double value) { thermostat_variable_ = value; }

    // Use pdb only after has_pdb_attributes answered true.
    bool has_pdb_attributes() const { return pdb_ != nullptr; }
    const Pdb_attributes& pdb() const;
    Pdb_attributes& pdb();
    // Takes ownership; the previous record is deleted.
    void set_pdb_attributes(Pdb_attributes* attributes) { pdb_.reset(attributes); }
    bool has_hyperchem_attributes() const { return hyperchem_ != nullptr; }
    // Made empty on first use.
    Hyperchem_attributes& hyperchem();
    const Hyperchem_attributes& hyperchem() const;
    void set_hyperchem_attributes(Hyperchem_attributes* attributes) { hyperchem_.reset(attributes); }

    bool has_visual_atoms() const { return !visual_atoms_.is_empty(); }
    // Takes ownership.
    void add_visual_atom(Visual_atom* visual) { visual_atoms_.add(visual); }
    Visual_atom_composite& visual_atoms() { return visual_atoms_; }
    const Visual_atom_composite& visual_atoms() const { return visual_atoms_; }

    // Observers, run in list order inside the changing call; the kit owns them.
    Array_of_own<Command>& move_commands() { return observers().move; }
    Array_of_own<Command>& charge_commands() { return observers().charge; }
    Array_of_own<Command>& element_commands() { return observers().element; }
    // False while no observer list was asked for: then every list is empty.
    bool has_observers() const { return observers_ != nullptr; }

private:
    // Renews the colour of the atom's drawings and of its bonds' drawings.
    void renew_colors();

    Molecule* molecule_ = nullptr;
    Residue* residue_ = nullptr;
    int mm_type_index_ = 0;
    int number_ = -1;
    Text mm_type_text_;
    std::uint32_t flags_ = 0;
    double mass_ = 0;
    double Qint_ = 0;
    Atom_impl* atom_;
    Text file_comment_;
    int fine_type_index_ = 0;
    Vector_3D_impl force_;
    Vector_3D_impl velocity_;
    // Beside the velocity: the step's kicks and drifts read both for every atom.
    bool frozen_ = false;
    double thermostat_variable_ = 0;
    unsigned char overlap_mark_ = 0;
    double interaction_scale_ = 1.0;
    int part_ = 0;
    Visual_atom_composite visual_atoms_;
    std::unique_ptr<Pdb_attributes> pdb_;
    std::unique_ptr<Hyperchem_attributes> hyperchem_;
    // Few atoms are observed: the lists are made on first use.
    struct Observers {
        Array_of_own<Command> move;
        Array_of_own<Command> charge;
        Array_of_own<Command> element;
    };
    Observers& observers();
    std::unique_ptr<Observers> observers_;
    bool picked_ = false;
    bool selected_ = false;
    void* cache_record_ = nullptr;
    // Only atoms whose energy is evaluated or that take part in dynamics need these, so a model
    // read from a file carries none until then.
    struct Dynamics_state {
        std::array<Vector_3D_impl, 5> force_parts;
        std::array<std::array<Vector_3D_impl, 3>, 2> thermostat_chain;
    };
    // Made zero on first use.
    Dynamics_state& dynamics();
    std::unique_ptr<Dynamics_state> dynamics_;
};

// Numbers the atoms of a group (a model) 0, 1, 2 ... in group order.
class Atom_numerator : public DbC
{
public:
    explicit Atom_numerator(Atom_group& group);

private:
    Atom_group* group_;
};

} // namespace CX
