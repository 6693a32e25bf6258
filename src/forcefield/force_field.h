// One force field: the parameters of bond stretching, angle bending, proper and improper torsions,
// van der Waals pairs and partial charges, read from the definition "<name>.ff" and the parameter
// files it names, kept in tables indexed by force-field type (Micro_object_type), with the
// lookups of the energy terms and the generic ("ad hoc") values that stand in for missing ones.
// Units: lengths Å, energies kcal/mol, angles radians (degrees in the files), charges e.
#pragma once

#include "core/text.h"
#include "forcefield/combining_rules.h"
#include "forcefield/hash_table.h"

#include <array>
#include <map>
#include <vector>

namespace CX
{

class Atom;
class Bond;
class Parameter_file;

// The ad hoc switch new force fields start with: the "&Ad hoc" entry's state, on at start.
bool default_ad_hoc_parameters();
void set_default_ad_hoc_parameters(bool on);

// A square table of one record per pair of force-field types: table[type1][type2].
template <class Record>
class Type_table
{
public:
    static constexpr int side = 400;
    Type_table() : cells_(side * side) {}
    Record* operator[](int type) { return &cells_[type * side]; }
    const Record* operator[](int type) const { return &cells_[type * side]; }

private:
    std::vector<Record> cells_;
};

struct Bond_parameters {
    double K = 0.0;  // kcal/(mol·Å²), energy K (r − r0)²
    double r0 = 0.0; // Å
};

struct Angle_parameters {
    double K = 0.0;      // kcal/(mol·rad²)
    double theta0 = 0.0; // radians
};

// One term V (1 + cos(periodicity·φ − phase)) / divider of a proper torsion.
struct Torsion_term {
    int divider = 1;
    int periodicity = 0;
    double V = 0.0;     // kcal/mol
    double phase = 0.0; // radians
};

// An improper torsion; type3 is the central atom.
struct Improper_parameters {
    int type1 = 0, type2 = 0, type3 = 0, type4 = 0;
    int periodicity = 0;
    double V = 0.0; // kcal/mol
};

// The residue library's impropers at one centre: per improper, the positions among the centre's
// bound atoms of the atoms in the slots 1, 2 and 4 (the centre is slot 3).
struct Library_impropers {
    int count = 0;
    std::array<std::array<int, 3>, 4> outer{};
};

struct Van_der_Waals_pair_float {
    float A = 0.0f;
    float B = 0.0f;
};

struct Partial_charge {
    double charge = 0.0; // e
    bool defined = false;
};

// The cut-off radius Rm (Å) of a force field that sets none: longer than any model.
inline constexpr double no_cutoff = 100000020.0;

using Angle_Hash_table = Hash_table<3, Angle_parameters>;
using Torsion_Hash_table = Hash_table<4, std::vector<Torsion_term>>;

class Force_field
{
public:
    // Number of rows and columns of the type tables.
    static constexpr int max_types = Type_table<Bond_parameters>::side;

    // The force field of "default.ff": every name listed there is read into this object in turn.
    // Throws the Flaw "Can not open file <path>" when "default.ff" cannot be opened.
    Force_field();

    // The force field "<name>.ff". The name must be plain (no folder, no ".."): a model file
    // names it. A plain name without a definition file gives empty tables and a warning.
    explicit Force_field(const Text& name);

    Force_field(const Force_field&) = delete;
    Force_field& operator=(const Force_field&) = delete;

    // Reads "<name>.ff" into this object: settings it names replace, parameter files add.
    void read_definition(const Text& name);

    // Parameter-file readers, each given the full path; each returns the number of lines it
    // reported to the error log.
    int read_bonds(const Text& path);
    int read_angles(const Text& path);
    int read_torsions(const Text& path);
    int read_impropers(const Text& path);
    int read_improper_atoms(const Text& path);
    int read_Van_der_Waals(const Text& path);
    int read_VdW_exceptions(const Text& path);
    int read_partial_charges(const Text& path);

    // Lookups. A failed lookup sets the outputs to 0, `found` to false, counts in
    // `problem_count` and, unless `ad_hoc_parameters` is on, logs the missing parameter in the
    // error log and shows the first failure after reset_problems(true) to the user.
    void bond_parameters(int type1, int type2, double& K, double& r0);
    // The bond that bond_parameters would give, or null where it would fail; never counted.
    const Bond_parameters* stored_bond(int type1, int type2) const;
    void angle_parameters(int type1, int type2, int type3, double& K, double& theta0); // type2 central
    const std::vector<Torsion_term>* torsion_parameters(int type1, int type2, int type3, int type4);
    // The last improper record that fits (type3 central, outer types in any order, the wildcard
    // fits anything); the positions 1, 2 or 4 of the record that the query's first, second and
    // fourth type took. Null when none fits; never counted as a failure.
    const Improper_parameters* improper_parameters(int type1, int type2, int type3, int type4, int& position1,
                                                   int& position2, int& position4) const;
    void reset_problems(bool report);
    // The impropers the residue library gives the centre, in its order of atoms, found by the
    // fine type of the centre and the names ("Name" convention) of the atoms bound to it. False
    // when the library does not know the centre's fine type: the types then order the atoms.
    bool library_impropers(const Atom& centre, Library_impropers& found) const;

    // Generic ("ad hoc") parameters by the class (0..38) of an atom's element and bonds.
    static int generic_class(const Atom& atom);
    static double generic_radius(int generic_class); // Å
    static double generic_angle(int generic_class);  // degrees
    static void generic_Van_der_Waals(int generic_class, double& R, double& epsilon);
    static void generic_Van_der_Waals_pair(const Atom& atom1, const Atom& atom2, double& A, double& B);
    static bool generic_torsion(const Bond& central, int& divider, double& V, double& phase, int& periodicity);
    static bool generic_improper(const Atom& central, double& V, double& periodicity);

    // Dumps into the report folder: "<name>.ff" naming the table files of every kind of term,
    // the atom-type table and the partial-charge table. Throw a Text when a file cannot be written.
    void write_definition(const Text& name) const;
    Text write_atom_types(const Text& name) const;
    Text write_partial_charges(const Text& name) const;
    enum class Table { atom_types, bond, angle, torsional, improper_torsions, Van_der_Waals, partial_charges };
    static Text table_file_name(const Text& name, Table table);

    // Writes the pair (type1, type2) in both orders and both precisions, as every writer of the
    // pair tables must.
    void set_pair(int type1, int type2, const Van_der_Waals_pair& pair);

    // When true, lookups neither report nor log missing parameters and the energy terms of the
    // model use generic values instead; the model's next force field keeps it.
    bool ad_hoc_parameters = default_ad_hoc_parameters();
    // Lookup state.
    bool report_problems = true;
    Text name;
    int problem_count = 0;
    bool found = false;

    // Whether the last definition read had its file "<name>.ff".
    bool definition_found = true;

    // Definition settings.
    double dielectric = 1.0;
    bool exclude_12 = true;
    bool exclude_13 = true;
    bool exclude_14 = false;
    double scale_14_electrostatic = 1.0;
    double scale_14_Van_der_Waals = 1.0;
    double scale_14_Van_der_Waals_A = 1.0; // the twelfth power of the factor read
    double scale_12_electrostatic = 1.0;
    double scale_12_Van_der_Waals = 1.0;
    double scale_12_Van_der_Waals_A = 1.0;
    double scale_13_electrostatic = 1.0;
    double scale_13_Van_der_Waals = 1.0;
    double scale_13_Van_der_Waals_A = 1.0;
    double R_shift = 0.0;
    Text sigma_rule;
    Text epsilon_rule;
    double Rm = no_cutoff; // non-bonded cut-off radius, Å
    // On: the shifted Coulomb energy of the Yakub-Ronchi pairs and of the water pairs reaches 0 at
    // the cut-off; off: (1/r)(1 + 0.5 (r/R)³), continuous at R and constant beyond. The forces are
    // the same. Set by the force-field panel.
    bool Rm_to_0 = true;
    double hydrophobic_offset = 0.0;
    double hydrophobic_cutoff = 8.0;
    double hydrophobic_strength = 0.0;
    double I = 0.0;
    double I_second = 0.2;

    // Parameter tables.
    Type_table<Bond_parameters> bond_table;
    Angle_Hash_table angle_table{4000};
    Torsion_Hash_table torsion_table{4000};
    std::vector<Improper_parameters> improper_list;
    // By the fine type of a centre of the residue library: the names of the atoms in the slots
    // 1, 2 and 4 of each of its impropers; none for a centre without improper.
    std::map<Text, std::vector<std::array<Text, 3>>> improper_atoms;
    Type_table<Van_der_Waals_pair> pair_table;
    Type_table<Van_der_Waals_pair_float> pair_table_float;
    std::vector<Van_der_Waals_parameters> type_Van_der_Waals = std::vector<Van_der_Waals_parameters>(max_types);
    std::map<int, Partial_charge> charges;

private:
    void reset_definition_settings(const Text& name);
    int read_definition_line(Parameter_file& file, Text& exceptions_path);
    int apply_file_keyword(const Text& keyword, const Text& path);
    bool build_pair_tables();
    template <class Table_type, class Value>
    bool insert(Table_type& table, const typename Table_type::Key& key, const Value& value, Value** stored,
                Parameter_file& file);
    void fail(const Text& text);
    void write_dump();
};

} // namespace CX
