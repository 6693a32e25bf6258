// The native model format (".cxm"): "@" records for the model's names, force field, box and
// the simulators' desired temperature and pressure, and "@Table" tables of atoms, bonds, residues, joints, torsions and
// fine-type names. Rows refer to each other through identifier words that hold for one reading of one file.
#pragma once

#include "forcefield/torsion_list.h"
#include "formats/model_file.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace CX
{

class Line_source;
class Model_kit;
class Words;

class Corvex_file : public Model_file
{
public:
    // The file holds pressures in atmospheres, converted with this factor.
    static constexpr double atm_per_pascal = 9.8692e-6;

    explicit Corvex_file(Model* model = nullptr);
    Model_file* create(Model& model) const override { return new Corvex_file(&model); }
    const Text& format_name() const override;
    bool can_read() const override { return true; }
    bool can_write() const override { return true; }
    unsigned stored() const override { return atoms | bonds | molecules | residues | charges | box | joints | names; }
    void write(bool with_comments) override;
    void read(const Text& file_name) override;
    // Gives the atoms of the read their force field's types. A force field that the file names
    // and the target does not have is loaded into the target, which re-types all its atoms; the
    // atoms read keep the charges of the file. The desired temperature and pressure that the
    // file gives go to both simulators of the target.
    void finish_transfer(Model& target, int first_atom) override;

    // The "Torsions" rows of the last reading, applied to the model read when it has atoms.
    const Torsion_list& torsions() const { return torsions_; }

private:
    using Row_reader = void (Corvex_file::*)(std::string_view row);

    void read_line(std::string_view line);
    void read_record(std::string_view line);
    void read_table(std::string_view line, Words& words);
    void read_mm_types_header(std::string_view line, std::string_view names_line);
    void finish_reading();
    void set_simulation_conditions(Model_kit& kit) const;
    void load_force_field(Model& target, int first_atom);
    // The atoms from first_atom on take the types of the target's force field.
    void type_atoms(Model& target, int first_atom);

    void read_atom_row(std::string_view row);
    void read_bond_row(std::string_view row);
    void read_residue_row(std::string_view row);
    void read_joint_row(std::string_view row);
    void read_restraint_row(std::string_view row);
    void read_distance_monitor_row(std::string_view row);
    void read_angle_monitor_row(std::string_view row);
    void read_torsion_monitor_row(std::string_view row);
    void read_torsion_type_row(std::string_view row);
    void read_torsion_row(std::string_view row);
    void read_mm_type_row(std::string_view row);
    void ignore_row(std::string_view) {}

    // The atom of an identifier; the Text "<row>\nAtom with ID<position> '<id>' does not found."
    Atom& atom_of(std::string_view row, const Text& id, int position) const;
    void set_fine_type(Atom& atom, const Text& type);
    // Asks once per reading whether fine types that are not registered are taken on.
    bool accepts_unknown_fine_type(const Text& type);

    // The file being read; null outside a reading.
    Line_source* lines_ = nullptr;
    Row_reader table_ = nullptr;
    std::map<Text, Atom*> atom_ids_;
    std::map<Text, Molecule*> molecule_ids_;
    std::map<Text, Residue*> residue_ids_;
    // The answer about unknown fine types: asked at most once per reading.
    enum class Answer { ask, accept, refuse };
    Answer unknown_fine_types_ = Answer::refuse;
    std::set<Text> refused_fine_types_;
    // The schemes of the last MM_types names line, after "Fine_type".
    std::vector<Text> schemes_;
    bool end_reached_ = false;
    bool molecules_missing_ = false;
    bool residues_seen_ = false;
    Torsion_list torsions_;
    // The desired temperature (K) and pressure (atm) of the last reading, when it gave them.
    std::optional<double> temperature_;
    std::optional<double> pressure_;
};

} // namespace CX
