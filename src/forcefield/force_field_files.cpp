// Reading a force field: the definition file "<name>.ff" with its keywords and the parameter
// files it names.
#include "forcefield/force_field.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/user.h"
#include "forcefield/force_field_errors.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/parameter_file.h"

#include <QFileInfo>
#include <QString>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace CX
{

namespace
{

constexpr double radians_per_degree = 0.017453292519943295;

// Keywords that set numbers: each reads its values after the keyword into the fields in order;
// an A factor is stored as the twelfth power of the number read.
struct Number_keyword {
    const char* keyword;
    // Only the first count entries are set; the rest are null member pointers and must not be
    // followed.
    double Force_field::*fields[4];
    int count;
    int power;
};

// With power 12, "14_Van_der_Waals_A 0.5" stores 0.5^12 = 0.000244140625, while power 1 stores the
// number as read.
const Number_keyword number_keywords[] = {
    {"dielectric", {&Force_field::dielectric}, 1, 1},
    {"12_electrostatic", {&Force_field::scale_12_electrostatic}, 1, 1},
    {"12_Van_der_Waals_A", {&Force_field::scale_12_Van_der_Waals_A}, 1, 12},
    {"12_Van_der_Waals", {&Force_field::scale_12_Van_der_Waals}, 1, 1},
    {"13_electrostatic", {&Force_field::scale_13_electrostatic}, 1, 1},
    {"13_Van_der_Waals_A", {&Force_field::scale_13_Van_der_Waals_A}, 1, 12},
    {"13_Van_der_Waals", {&Force_field::scale_13_Van_der_Waals}, 1, 1},
    {"14_electrostatic", {&Force_field::scale_14_electrostatic}, 1, 1},
    {"14_Van_der_Waals_A", {&Force_field::scale_14_Van_der_Waals_A}, 1, 12},
    {"14_Van_der_Waals", {&Force_field::scale_14_Van_der_Waals}, 1, 1},
    {"R_shift", {&Force_field::R_shift}, 1, 1},
    {"Rough_hydrophobic",
     {&Force_field::Rm, &Force_field::hydrophobic_offset, &Force_field::hydrophobic_cutoff,
      &Force_field::hydrophobic_strength},
     4,
     1},
    {"I", {&Force_field::I, &Force_field::I_second}, 2, 1},
};

// Keywords that include the pairs of one separation in the non-bonded terms.
struct Flag_keyword {
    const char* keyword;
    bool Force_field::*exclude;
};

const Flag_keyword flag_keywords[] = {
    {"12_interactions", &Force_field::exclude_12},
    {"13_interactions", &Force_field::exclude_13},
    {"14_interactions", &Force_field::exclude_14},
};

struct Word_keyword {
    const char* keyword;
    Text Force_field::*field;
};

const Word_keyword word_keywords[] = {
    {"sigma_rule", &Force_field::sigma_rule},
    {"epsilon_rule", &Force_field::epsilon_rule},
};

// Keywords that name a parameter file read at once.
struct File_keyword {
    const char* keyword;
    // Returns how many lines of the file could not be used, which read_definition adds up for its
    // closing warning.
    int (Force_field::*read)(const Text& path);
};

const File_keyword file_keywords[] = {
    {"bond_stretching", &Force_field::read_bonds},
    {"angle_bending", &Force_field::read_angles},
    {"torsional", &Force_field::read_torsions},
    {"improper_torsional", &Force_field::read_impropers},
    {"improper_atoms", &Force_field::read_improper_atoms},
    {"Van_der_Waals", &Force_field::read_Van_der_Waals},
    {"partial_charges", &Force_field::read_partial_charges},
};

// The result points into the static table, or is null when the keyword belongs to another table,
// so the caller can try the tables in turn.
template <class Entry, size_t n>
const Entry* find_keyword(const Entry (&entries)[n], const Text& keyword)
{
    for (const Entry& entry : entries)
        if (keyword == entry.keyword)
            return &entry;
    return nullptr;
}

} // namespace

// The parameter tables are left alone, so definitions read one after another add up their bonds,
// angles and other terms.
void Force_field::reset_definition_settings(const Text& new_name)
{
    name = new_name;
    dielectric = 1.0;
    Rm = no_cutoff;
    hydrophobic_cutoff = 8.0;
    hydrophobic_strength = 0.0;
    I = 0.0;
    I_second = 0.2;
}

void Force_field::read_definition(const Text& new_name)
{
    // Checked before anything is reset, so a refused name leaves the settings as they were.
    if (!is_plain_name(new_name))
        throw Text("'") + new_name + "' is not the name of a force field of the force-field folder.";
    reset_definition_settings(new_name);
    const Text path = force_field_folder() + new_name + ".ff";
    // A model read is made more than once (the file's, then the one it goes into): the user hears
    // of a missing force field once, until its file is there.
    static std::set<std::string> missing;
    // A missing file still leaves the new name and the reset settings in place; only the
    // parameters are not read.
    definition_found = QFileInfo(path.to_QString()).isFile();
    if (!definition_found) {
        if (missing.insert(new_name.c_str()).second)
            user().warning(Text("Force field '") + new_name + "' was not found. Only atoms types were associated.");
        return;
    }
    missing.erase(new_name.c_str());
    Parameter_file definition(path);
    Text exceptions_path;
    int problems = 0;
    while (definition.next()) {
        try {
            problems += read_definition_line(definition, exceptions_path);
        } catch (const Text& failure) {
            // Puts the definition's place in front of the failure. A failure that already names a
            // parameter file and its line then carries both places. Leaving here also skips the
            // exceptions and the dump.
            throw definition.path() + ", line " + definition.line_number() + ": " + failure;
        }
    }
    problems += definition.problems();
    // Held back until the loop ends, because a Van_der_Waals line rebuilds the whole pair table
    // and would overwrite exceptions applied earlier. If several lines name an exceptions file,
    // the last one is read.
    if (exceptions_path.size() > 0)
        problems += read_VdW_exceptions(exceptions_path);
    write_dump();
    if (problems > 0)
        user().warning(Text("Force field '") + new_name + "': " + problems +
                       " lines of its files could not be used; they are listed in " + Force_field_errors::path());
}

// Acts on one definition line; returns the number of lines reported by the files it read.
int Force_field::read_definition_line(Parameter_file& file, Text& exceptions_path)
{
    const Text keyword = file.word(0);
    if (const Number_keyword* k = find_keyword(number_keywords, keyword)) {
        // Room for W, up to four R and the terminating zero, which the initialiser has already put
        // in the unused places. A count of 2 gives "WRR".
        char layout[6] = "W";
        std::memset(layout + 1, 'R', k->count);
        // A line that does not fit the layout changes no field: after "dielectric abc" the
        // dielectric stays at 1.
        if (file.scan(layout))
            for (int i = 0; i < k->count; ++i)
                this->*(k->fields[i]) = std::pow(file.real(i), k->power);
        // Bad lines of the definition itself are not counted here; read_definition adds them from
        // problems() after its loop, and counting them twice would inflate the warning.
        return 0;
    }
    if (const Flag_keyword* k = find_keyword(flag_keywords, keyword)) {
        this->*(k->exclude) = false;
        return 0;
    }
    if (const Word_keyword* k = find_keyword(word_keywords, keyword)) {
        // The rules must be set before the Van_der_Waals line, which combines the pairs as soon as
        // its file is read.
        if (file.scan("WS"))
            this->*(k->field) = file.name(0);
        return 0;
    }
    const File_keyword* reader = find_keyword(file_keywords, keyword);
    // These two are not in file_keywords: atom types are loaded by Micro_object_type, and the
    // exceptions are only remembered for later.
    const bool names_file = reader || keyword == "atom_type" || keyword == "VdW_exceptions";
    if (!names_file) {
        Logger::instance() << Text("===> Unknown keyword '") + keyword + "' in line: " << file.line() + "\n";
        file.report(Text("unknown keyword '") + keyword + "'");
        return 0;
    }
    if (!file.scan("WF"))
        return 0;
    const Text path = force_field_folder() + file.name(0);
    if (keyword == "VdW_exceptions") {
        exceptions_path = path;
        return 0;
    }
    if (keyword == "atom_type")
        return Micro_object_type::load(path);
    // The reader can't be null here, as the two file keywords without one have returned above.
    return (this->*(reader->read))(path);
}

int Force_field::read_bonds(const Text& path)
{
    // A missing file raises a Flaw, which the catch of Text in read_definition does not take, so
    // its message lacks the definition's line. The readers that use retry end in a fatal error
    // instead.
    Parameter_file file(path, Parameter_file::Unopened::flaw);
    while (file.next()) {
        if (!file.scan("TTRR"))
            continue;
        const Bond_parameters bond{file.real(0), file.real(1)};
        // Both orders are stored so that a lookup need not sort its types. A later line for the
        // same two types replaces the earlier one.
        bond_table[file.type(0)][file.type(1)] = bond;
        bond_table[file.type(1)][file.type(0)] = bond;
    }
    return file.problems();
}

// True means the key was new. False means it was there already and its value was kept; *stored
// then points at that value, which lets read_torsions extend it. A full table throws, so no
// parameter is dropped silently.
template <class Table_type, class Value>
bool Force_field::insert(Table_type& table, const typename Table_type::Key& key, const Value& value, Value** stored,
                         Parameter_file& file)
{
    // The messages come once each, when the fill passes half and when one bucket is left.
    if (table.count() == table.capacity() - 1)
        user().error("Hash_table::set\nOverflow");
    else if (table.count() == table.capacity() / 2)
        user().warning("Hash_table::set\nOverflow");
    switch (table.set(key, value, stored)) {
    case Table_type::Insertion::added:
        return true;
    case Table_type::Insertion::present:
        return false;
    case Table_type::Insertion::full:
        break;
    }
    throw file.path() + ", line " + file.line_number() + ": the parameter table is full (" + table.capacity() +
        " keys).";
}

int Force_field::read_angles(const Text& path)
{
    Parameter_file file(path, Parameter_file::Unopened::retry);
    while (file.next()) {
        if (!file.scan("TTTRR"))
            continue;
        const int t1 = file.type(0), t2 = file.type(1), t3 = file.type(2);
        // The second number is an angle in degrees in the file and in radians in the table: 109.5
        // becomes about 1.911.
        const Angle_parameters angle{file.real(0), file.real(1) * radians_per_degree};
        const auto add = [&](const Angle_Hash_table::Key& key) {
            Angle_parameters* stored = nullptr;
            return insert(angle_table, key, angle, &stored, file);
        };
        bool added = add({t1, t2, t3});
        // An angle such as HC CT HC is its own reverse, and adding it again would report it as
        // given twice. The second add stands before && so that it runs even when the first found
        // its key present.
        if (t1 != t3)
            added = add({t3, t2, t1}) && added;
        if (!added)
            file.report(Text("angle ") + file.name(0) + " " + file.name(1) + " " + file.name(2) +
                        " is given twice; the first value is kept");
    }
    return file.problems();
}

int Force_field::read_torsions(const Text& path)
{
    Parameter_file file(path, Parameter_file::Unopened::retry);
    while (file.next()) {
        if (!file.scan("TTTTIRRI"))
            continue;
        // Integers and reals are numbered separately, so integer(1) is the last column, after both
        // reals.
        const std::vector<Torsion_term> term{
            {file.integer(0), file.integer(1), file.real(0), file.real(1) * radians_per_degree}};
        const Torsion_Hash_table::Key key{file.type(0), file.type(1), file.type(2), file.type(3)};
        const Torsion_Hash_table::Key reverse{key[3], key[2], key[1], key[0]};
        const auto add = [&](const Torsion_Hash_table::Key& k) {
            std::vector<Torsion_term>* stored = nullptr;
            // Lines with the same four types are further terms of one torsion, not duplicates, so
            // the new term joins the stored ones.
            if (!insert(torsion_table, k, term, &stored, file))
                stored->push_back(term.front());
        };
        add(key);
        // A key that reads the same both ways, such as CT CT CT CT, would otherwise receive its
        // term twice and count double.
        if (reverse != key)
            add(reverse);
    }
    return file.problems();
}

int Force_field::read_impropers(const Text& path)
{
    Parameter_file file(path, Parameter_file::Unopened::retry);
    while (file.next())
        if (file.scan("TTTTR_I"))
            improper_list.push_back(
                {file.type(0), file.type(1), file.type(2), file.type(3), file.integer(0), file.real(0)});
    return file.problems();
}

// "<centre fine type> <atom 1> <atom 2> <atom 4>" by their names; "- - -" for a centre of the
// residue library that has no improper.
int Force_field::read_improper_atoms(const Text& path)
{
    Parameter_file file(path, Parameter_file::Unopened::retry);
    while (file.next())
        if (file.scan("SSSS")) {
            // The lookup itself creates the entry, so a centre given with "-" is known with an
            // empty list, which differs from a centre that is not listed. Several lines for one
            // centre add up.
            std::vector<std::array<Text, 3>>& impropers = improper_atoms[file.name(0)];
            if (file.name(1) != "-")
                impropers.push_back({file.name(1), file.name(2), file.name(3)});
        }
    return file.problems();
}

int Force_field::read_Van_der_Waals(const Text& path)
{
    struct Line {
        int type;
        Van_der_Waals_parameters parameters;
    };
    // Collected first and stored after the loop, so a throw for too many types leaves
    // type_Van_der_Waals unchanged.
    std::vector<Line> lines;
    Parameter_file file(path, Parameter_file::Unopened::retry);
    while (file.next()) {
        if (static_cast<int>(lines.size()) == max_types)
            throw path + ", line " + file.line_number() + ": more than " + max_types +
                " types in a van der Waals file.";
        if (file.scan("TRR"))
            lines.push_back({file.type(0), {file.real(0), file.real(1)}});
    }
    // For a type given twice, the later line wins.
    for (const Line& line : lines)
        type_Van_der_Waals[line.type] = line.parameters;
    int problems = file.problems();
    if (!build_pair_tables()) {
        const Text text = Text("\"") + sigma_rule + "\" and \"" + epsilon_rule + "\" are unknown sigma-epsilon rules.";
        // Logged before the fatal error, which may throw and so never come back to this method.
        Force_field_errors::append(path + ": " + text);
        user().fatal_error(text);
        ++problems;
    }
    return problems;
}

// Fills every pair anew from the per-type values, or returns false and leaves the tables untouched
// when the two rule names are not a known combination. Types the file did not name take part with
// whatever record they hold.
bool Force_field::build_pair_tables()
{
    const std::optional<Combining_rule> rule = combining_rule(sigma_rule, epsilon_rule);
    if (!rule)
        return false;
    const Micro_object_type& types = Micro_object_type::instance();
    const int n = std::min(types.count(), max_types);
    // Type 0 is an atom without a force-field type: its placeholder record (R 10 Å) would make
    // its pairs repel by 1e9 kcal/mol and more, so its pairs stay zero; runs say beforehand that
    // such atoms exist, and the generic values stand in for them where the ad hoc switch is on.
    for (int j = 0; j < n; ++j)
        set_pair(0, j, {});
    // Starting j at i is enough because set_pair mirrors each pair: with n = 4 it visits 1-1, 1-2,
    // 1-3, 2-2, 2-3 and 3-3.
    for (int i = 1; i < n; ++i)
        for (int j = i; j < n; ++j)
            set_pair(i, j,
                     combine(*rule, type_Van_der_Waals[i], types.value(i), type_Van_der_Waals[j], types.value(j)));
    return true;
}

// Writes both orders in both precisions. Changing a pair through this method keeps the tables
// symmetric and the float copy in step with the double one.
void Force_field::set_pair(int type1, int type2, const Van_der_Waals_pair& pair)
{
    const Van_der_Waals_pair_float single{static_cast<float>(pair.A), static_cast<float>(pair.B)};
    pair_table[type1][type2] = pair_table[type2][type1] = pair;
    pair_table_float[type1][type2] = pair_table_float[type2][type1] = single;
}

int Force_field::read_VdW_exceptions(const Text& path)
{
    Parameter_file file(path, Parameter_file::Unopened::retry);
    while (file.next())
        if (file.scan("TTRR"))
            set_pair(file.type(0), file.type(1), {file.real(0), file.real(1)});
    return file.problems();
}

int Force_field::read_partial_charges(const Text& path)
{
    Parameter_file file(path, Parameter_file::Unopened::flaw);
    while (file.next())
        if (file.scan("TR"))
            charges[file.type(0)] = {file.real(0), true};
    return file.problems();
}

} // namespace CX
