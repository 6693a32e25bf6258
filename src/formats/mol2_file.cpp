/*
 * Loads molecules from tagged text: a line starting with '@' selects a member function through
 * record_, and the data lines after it go to that function until the next such line. Atom lines
 * must come before the bonds that name them, because a bond finds its ends in atom_ids_, which the
 * atom lines fill. Atoms and bonds enter the model as their lines are read, so the announced
 * counts can be compared with the lines read only when another molecule starts or the file ends.
 * The line readers throw a plain Text, and read() adds the place in the file.
 */
#include "formats/mol2_file.h"

#include "core/user.h"
#include "formats/text_lines.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <set>
#include <string>

namespace CX
{

namespace
{

// A row links a type name, matched letter for letter, to the string from which element_of_type()
// builds the Element.
struct Sybyl_type {
    const char* name;
    const char* element;
    const char* code;
    const char* description;
};

// Matching is case-sensitive, so the sulfoxide and sulfone types have a row for each spelling,
// "S.O" and "S.o". Types that stand for a group of elements, such as "Hal", give "Unknown" instead
// of failing. A plain symbol such as "Fe" needs no row, since element_of_type() tries it as an
// element afterwards.
const Sybyl_type sybyl_types[] = {
    {"H", "H", "13", "hydrogen"},
    {"H.spc", "H", "13", "hydrogen in Single Point Charge (SPC) water model"},
    {"H.t3p", "H", "13", "hydrogen in Transferable intermolecular Potential (TIP3P) water model"},
    {"C.3", "C", "1 ", "carbon sp3"},
    {"C.2", "C", "2 ", "carbon sp2"},
    {"C.1", "C", "4 ", "carbon sp"},
    {"C.ar", "C", "3 ", "carbon aromatic"},
    {"C.cat", "C", "33", "carbocation (C+) used only in a guadinium group"},
    {"O.3", "O", "8 ", "oxygen sp3"},
    {"O.2", "O", "9 ", "oxygen sp2"},
    {"O.co2", "O", "32", "oxygen in carboxylate and phosphate groups"},
    {"O.spc", "O", "8 ", "oxygen in Single Point Charge (SPC) water model"},
    {"O.t3p", "O", "8 ", "oxygen in Transferable Intermolecular Potential (TIP3P) water model"},
    {"N.3", "N", "5 ", "nitrogen sp3"},
    {"N.2", "N", "6 ", "nitrogen sp2"},
    {"N.1", "N", "7 ", "nitrogen sp"},
    {"N.ar", "N", "11", "nitrogen aromatic"},
    {"N.am", "N", "28", "nitrogen amide"},
    {"N.pl3", "N", "19", "nitrogen trigonal planar"},
    {"N.4", "N", "31", "nitrogen sp3 positively charged"},
    {"S.3", "S", "10", "sulfur sp3"},
    {"S.2", "S", "18", "sulfur sp2"},
    {"S.O", "S", "29", "sulfoxide sulfur"},
    {"S.O2", "S", "30", "sulfone sulfur"},
    {"S.o", "S", "29", "sulfoxide sulfur"},
    {"S.o2", "S", "30", "sulfone sulfur"},
    {"P.3", "P", "12", "phosphorous sp3"},
    {"F", "F", "16", "fluorine"},
    {"Cl", "Cl", "15", "chlorine"},
    {"Br", "Br", "14", "bromine"},
    {"I", "I", "17", "iodine"},
    {"Si", "Si", "27", "silicon"},
    {"LP", "Lp", "20", "lone pair"},
    {"Du", "Dummy", "26", "dummy"},
    {"Na", "Na", "21", "sodium"},
    {"K", "K", "22", "potassium"},
    {"Ca", "Ca", "23", "calcium"},
    {"Li", "Li", "24", "lithium"},
    {"Al", "Al", "25", "aluminum"},
    {"Any", "Any", "- ", "any atom (QSPR)"},
    {"Hal", "Unknown", "- ", "halogen (QSPR)"},
    {"Het", "Unknown", "- ", "heteroatom = N, O, S, P (QSPR)"},
    {"Hev", "Unknown", "- ", "heavy (non hydrogen) atom (QSPR)"},
};

// Records that are accepted and passed over, data lines included. An indicator that is neither
// here nor one of the three that are read stops the reading, so a further record to be tolerated
// must be added with its full "@<TRIPOS>" spelling.
const std::set<std::string_view> ignored_records = {
    "@<TRIPOS>ALT_TYPE",
    "@<TRIPOS>ANCHOR_ATOM",
    "@<TRIPOS>ASSOCIATED_ANNOTATION",
    "@<TRIPOS>CENTER_OF_MASS",
    "@<TRIPOS>CENTROID",
    "@<TRIPOS>COMMENT",
    "@<TRIPOS>CRYSIN",
    "@<TRIPOS>DICT",
    "@<TRIPOS>DATA_FILE",
    "@<TRIPOS>EXTENSION_POINT",
    "@<TRIPOS>FF_PBC",
    "@<TRIPOS>FFCON_ANGLE",
    "@<TRIPOS>FFCON_DIST",
    "@<TRIPOS>FFCON_MULTI",
    "@<TRIPOS>FFCON_RANGE",
    "@<TRIPOS>FFCON_TORSION",
    "@<TRIPOS>LINE",
    "@<TRIPOS>LSPLANE",
    "@<TRIPOS>NORMAL",
    "@<TRIPOS>QSAR_ALIGN_RULE",
    "@<TRIPOS>RING_CLOSURE",
    "@<TRIPOS>ROTATABLE_BOND",
    "@<TRIPOS>SEARCH_DIST",
    "@<TRIPOS>SEARCH_OPTIONS",
    "@<TRIPOS>SET",
    "@<TRIPOS>SUBSTRUCTURE",
    "@<TRIPOS>U_FEAT",
    "@<TRIPOS>UNITY_ATOM_ATTR",
    "@<TRIPOS>UNITY_BOND_ATTR",
};

const std::set<std::string_view> molecule_types = {"SMALL", "PROTEIN", "NUCLEIC_ACID", "SACCHARIDE"};

const std::set<std::string_view> charge_types = {
    "USER_CHARGES", "NO_CHARGES",      "DEL_RE",        "GASTEIGER",        "GAST_HUCK",    "HUCKEL",
    "PULLMAN",      "GAUSS80_CHARGES", "AMPAC_CHARGES", "MULLIKEN_CHARGES", "DICT_CHARGES", "MMFF94_CHARGES",
};

// The keys are lower case because read_bond() lowers the word before the lookup. The letters are
// the codes Order is built from, except 'n', which read_bond() tests for and does not turn into an
// Order.
const std::map<std::string_view, char> bond_letters = {
    {"1", 's'}, {"2", 'd'}, {"3", 't'}, {"am", 'm'}, {"ar", 'a'}, {"du", 'y'}, {"un", 'u'}, {"nc", 'n'},
};

// A '#' marks a comment only as the first character of the line; after a leading blank it is data.
bool is_skipped(std::string_view line) { return (!line.empty() && line[0] == '#') || is_blank(line); }

// The last character that is not a blank or a tab.
std::size_t last_character(std::string_view line) { return line.find_last_not_of(" \t"); }

} // namespace

Mol2_file::Mol2_file(Model* model) : Model_file(model)
{
    add_extension("mol2");
    add_extension("ml2");
}

const Text& Mol2_file::format_name() const
{
    static const Text name = "SYBYL mol2";
    return name;
}

// The table goes first because its names need not be symbols: "Du" has to become "Dummy". A type
// without a row must be an element symbol as it stands, so "Fe" passes while "C.AR" fails. On
// failure, element is left as the caller gave it.
bool Mol2_file::element_of_type(std::string_view type, Element& element)
{
    for (const Sybyl_type& row : sybyl_types)
        if (type == row.name) {
            element = Element(row.element);
            return true;
        }
    const std::string symbol(type);
    if (!Element::is_element(symbol.c_str()))
        return false;
    element = Element(symbol.c_str());
    return true;
}

void Mol2_file::read(const Text& file_name)
{
    Line_source lines(file_name);
    // The same object may read several files, so the state of the last one is dropped. A
    // count_line_ of 0 means that no counts have been announced yet and turns check_counts() off;
    // the read counters are zeroed later, with the count line.
    record_ = nullptr;
    data_line_ = 0;
    atom_ids_.clear();
    count_line_ = 0;
    std::string_view line;
    while (lines.next(line)) {
        if (is_skipped(line))
            continue;
        // The finished molecule is checked before read_indicator() moves on to the next one. This
        // stands outside the try because the error already names the count line, and the catch
        // below would place it at the current line.
        if (line.substr(0, 17) == "@<TRIPOS>MOLECULE")
            check_counts(lines);
        try {
            // Reading the first character is valid here, since empty lines were skipped above.
            if (line[0] == '@') {
                read_indicator(line);
                continue;
            }
            // A data line ending in a backslash goes on in the next line that is neither blank nor
            // a comment, and that one may end in a backslash too. Blanks and tabs after the
            // backslash do not matter.
            std::string joined(line);
            for (std::size_t last = last_character(joined); last != std::string::npos && joined[last] == '\\';
                 last = last_character(joined)) {
                // The backslash becomes a blank so that the words on both sides stay apart: "5 0\"
                // followed by "N.ar" gives "5 0 N.ar", not "5 0N.ar".
                joined[last] = ' ';
                std::string_view next;
                do {
                    if (!lines.next(next))
                        throw Text("Blank line should not be here.");
                } while (is_skipped(next));
                joined += next;
            }
            // Counted after joining, so a continued line is one data line; line_ then holds the
            // number of its last piece.
            ++data_line_;
            line_ = lines.line_number();
            if (record_ == nullptr)
                throw text_of(joined) + "\nA data line before the first TRIPOS Record Type Indicator.";
            (this->*record_)(joined);
        } catch (const Text& reason) {
            throw lines.broken(reason);
        }
    }
    check_counts(lines);
}

void Mol2_file::check_counts(const Line_source& lines) const
{
    // Nothing was announced, as in a file without a count line.
    if (count_line_ == 0)
        return;
    const auto differ = [&](const char* what, int announced, int read) {
        return lines.broken_at(count_line_, Text("The molecule announces ") + Text(announced) + " " + what +
                                                ", but the file holds " + Text(read) + ".");
    };
    if (atoms_read_ != announced_atoms_)
        throw differ("atoms", announced_atoms_, atoms_read_);
    // An announced 0 is checked like any other number; only -1, for a count line with a single
    // number, skips the comparison.
    if (announced_bonds_ >= 0 && bonds_read_ != announced_bonds_)
        throw differ("bonds", announced_bonds_, bonds_read_);
}

void Mol2_file::read_indicator(std::string_view line)
{
    // read_molecule() tells its lines apart by this number, so it starts again with each record.
    data_line_ = 0;
    Words words(line);
    std::string_view indicator;
    words.word(indicator);
    if (indicator == "@<TRIPOS>MOLECULE") {
        record_ = &Mol2_file::read_molecule;
        // Ids may start at 1 again in the next molecule, and a bond must not reach an atom of the
        // one before. ATOM records do not clear the map, so several of them in one molecule add
        // up.
        atom_ids_.clear();
    } else if (indicator == "@<TRIPOS>ATOM") {
        record_ = &Mol2_file::read_atom;
    } else if (indicator == "@<TRIPOS>BOND") {
        record_ = &Mol2_file::read_bond;
    } else if (ignored_records.count(indicator) > 0) {
        record_ = &Mol2_file::ignore;
    } else {
        throw text_of(line) + "\nThis is not TRIPOS Record Type Indicator.";
    }
}

void Mol2_file::read_molecule(std::string_view line)
{
    Words words(line);
    std::string_view word;
    const bool has_word = words.word(word);
    switch (data_line_) {
    case 1:
        // The molecule's name names the model; it never becomes a file name.
        model().kit().set_alias(text_of(trimmed(line)));
        break;
    case 2: {
        const Text expected = "\nSecond MOLECULE data line should contain number of atoms [and of bonds].";
        int bonds = 0;
        bool announces_bonds = false;
        if (!has_word || !to_integer(word, announced_atoms_))
            throw text_of(line) + expected;
        if (words.word(word)) {
            if (!to_integer(word, bonds))
                throw text_of(line) + expected;
            announces_bonds = true;
        }
        if (announced_atoms_ < 0 || bonds < 0)
            throw text_of(line) + "\nThe numbers of atoms and bonds cannot be negative.";
        // "3 2" announces two bonds, "3 0" announces none, and "3" alone leaves the number open as
        // -1. Further numbers on the line are not looked at.
        announced_bonds_ = announces_bonds ? bonds : -1;
        count_line_ = line_;
        atoms_read_ = 0;
        bonds_read_ = 0;
        break;
    }
    case 3: {
        const Text types = "\nThird MOLECULE data line should contain molecule type.\nValid types: SMALL, "
                           "PROTEIN, NUCLEIC_ACID, SACCHARIDE";
        if (!has_word)
            throw text_of(line) + types;
        // An unknown molecule type is only reported, since nothing read later depends on it,
        // whereas an unknown charge type in the next line stops the reading.
        if (molecule_types.count(word) == 0)
            user().warning(Text("Problem in line:\n") + text_of(line) + types);
        break;
    }
    case 4:
        if (!has_word || charge_types.count(word) == 0)
            throw text_of(line) + "\nFourth MOLECULE data line should contain the type of charges associated with "
                                  "the molecule.\nValid types: NO_CHARGES, DEL_RE, GASTEIGER, GAST_HUCK, HUCKEL, "
                                  "PULLMAN, GAUSS80_CHARGES,\nAMPAC_CHARGES, MULLIKEN_CHARGES, DICT_CHARGES, "
                                  "MMFF94_CHARGES, USER_CHARGES";
        break;
    case 5:
        break;
    case 6:
        model().kit().set_comment_line(text_of(line));
        user().status(text_of(line));
        break;
    default:
        throw Text("MOLECULE record should consist of six data lines");
    }
}

void Mol2_file::read_atom(std::string_view line)
{
    Words words(line);
    int id;
    Text name;
    std::string_view type;
    double x, y, z, charge = 0;
    if (!words.integer(id) || !words.word(name) || !words.number(x) || !words.number(y) || !words.number(z) ||
        !words.word(type))
        throw text_of(line) + "\nFormat of ATOM data line should be:\natom_id atom_name x y z atom_type [subst_id "
                              "[subst_name [charge [status_bit]]]]";
    int substructure;
    std::string_view substructure_name;
    std::string_view charge_word;
    // The columns after the type are optional. The chain stops at the first one that is missing,
    // or at a substructure id that is not an integer, and the charge stays 0; only a charge word
    // that is present but not a number is an error.
    if (words.integer(substructure) && words.word(substructure_name) && words.word(charge_word) &&
        !to_number(charge_word, charge))
        throw Text("The charge '") + text_of(charge_word) + "' is not a number.";
    Element element;
    if (!element_of_type(type, element))
        throw Text("'") + text_of(type) + "'" + " is not a SYBYL atom type.";
    Atom& atom = *add_atom(element);
    // The atom name from the file is kept as the MM type, so "O1" can be read back from there.
    atom.kit().set_mm_type(name.c_str());
    atom.kit().set_number(id);
    atom.set_position_raw(x, y, z);
    atom.set_charge(charge);
    // If an id occurs twice in a molecule, later bonds go to the atom read last.
    atom_ids_[id] = &atom;
    ++atoms_read_;
}

void Mol2_file::read_bond(std::string_view line)
{
    Words words(line);
    int id, origin, target;
    Text type;
    if (!words.integer(id) || !words.integer(origin) || !words.integer(target) || !words.word(type))
        throw text_of(line) + "\nFormat of BOND data line should be:\nbond_id origin_atom_id target_atom_id bond_type "
                              "[status_bits]";
    type = type.lower();
    // Each bond line counts, "nc" included, because the announced number is one of lines and not
    // of bonds made.
    ++bonds_read_;
    Atom* atoms[2] = {nullptr, nullptr};
    // Both ends must exist even for "nc", as the lookup comes before the type is examined.
    for (int end = 0; end < 2; ++end) {
        const int atom_id = end == 0 ? origin : target;
        auto found = atom_ids_.find(atom_id);
        if (found == atom_ids_.end())
            throw text_of(line) + (end == 0 ? "\nOrigin atom " : "\nTarget atom ") + Text(atom_id) + " is not found.";
        atoms[end] = found->second;
    }
    auto letter = bond_letters.find(type.c_str());
    if (letter == bond_letters.end())
        throw text_of(line) + "\n" + type + " is not a valid type.\nValid types: 1, 2, 3, am, ar, du, un, nc.";
    // "nc": the two atoms are not connected.
    if (letter->second != 'n')
        add_bond(*atoms[0], *atoms[1], Order(letter->second));
}

} // namespace CX
