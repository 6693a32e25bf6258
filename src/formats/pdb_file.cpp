#include "formats/pdb_file.h"

#include "core/user.h"
#include "formats/text_lines.h"
#include "model/aminoacid_name.h"
#include "model/atom.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/atom_types.h"
#include "model/box.h"
#include "model/format_attributes.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "model/numerators.h"
#include "model/order.h"
#include "model/residue.h"
#include "model/rigid_body.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace CX
{

namespace
{

// Residue names written as ATOM records: the amino acids by their three-letter codes, and the
// nucleotides.
bool is_standard_residue(const Text& name)
{
    static const std::set<std::string> nucleotides = {"A", "C", "G", "I", "T", "U", "DA", "DC", "DG", "DT"};
    return nucleotides.count(name.upper().c_str()) > 0 || (name.size() == 3 && Aminoacid_name::is_aminoacid(name));
}

std::string_view record_name(std::string_view line)
{
    Words words(columns(line, 1, 6));
    std::string_view name;
    words.word(name);
    return name;
}

Text first_word(std::string_view field)
{
    Words words(field);
    std::string_view word;
    words.word(word);
    return text_of(word);
}

// A coordinate field must hold a number: a blank or cut field is a damaged record, not 0.
double coordinate(std::string_view field)
{
    double value = 0;
    const std::string_view text = trimmed(field);
    if (text.empty())
        throw Text("A coordinate in columns 31-54 is missing.");
    if (!to_number(text, value))
        throw Text("The coordinate '") + text_of(text) + "' in columns 31-54 is not a number.";
    return value;
}

// Column 22: a digit or a letter names the chain, its character code kept as the chain id so
// that the writer gives the letter back; blank is no chain (-1).
int chain_id_of(std::string_view field)
{
    const char c = field.empty() ? ' ' : field[0];
    if (std::isdigit(static_cast<unsigned char>(c)))
        return c - '0';
    if (std::isalpha(static_cast<unsigned char>(c)))
        return static_cast<unsigned char>(c);
    return -1;
}

Text chain_letter(int id)
{
    if (id >= 0 && id <= 9)
        return Text(id);
    if (id < 128 && std::isalpha(id))
        return Text(std::string(1, char(id)).c_str());
    return "";
}

// Columns 77-78 trimmed, first letter upper case and the second lower ("FE" and " C" count).
bool element_from_columns(std::string_view field, Element& element)
{
    std::string symbol(trimmed(field));
    if (symbol.empty())
        return false;
    symbol[0] = char(std::toupper(static_cast<unsigned char>(symbol[0])));
    for (std::size_t i = 1; i < symbol.size(); ++i)
        symbol[i] = char(std::tolower(static_cast<unsigned char>(symbol[i])));
    if (!Element::is_element(symbol.c_str()))
        return false;
    element = Element(symbol.c_str());
    return true;
}

Pdb_file::Joint_record joint_record(std::string_view line)
{
    Words words(line);
    std::string_view word, type;
    words.word(word);
    words.word(word);
    if (word != "@cx" || !words.word(word) || word != "joint" || !words.word(type) ||
        (type != "fixed" && type != "float"))
        return {false, {0, 0, 0}, {}};
    Pdb_file::Joint_record record{type == "fixed", {0, 0, 0}, {}};
    for (int& atom : record.atoms)
        if (!words.integer(atom))
            throw Text("A joint remark should be: REMARK @cx joint fixed|float <a1> <a2> <a3> [of <atom> ...]");
    if (words.word(word) && word == "of")
        for (int member; words.integer(member);)
            record.members.push_back(member);
    return record;
}

// One ATOM or HETATM record as read, before the conformers are chosen.
struct Atom_record {
    Element element;
    Text name, residue_name;
    int serial = 0, residue_number = 0, chain_id = -1;
    std::string chain, insertion;
    char alternate = ' ';
    double occupancy = 1;
    double x = 0, y = 0, z = 0;
    bool has_charge = false;
    double charge = 0;
    std::string segment;

    double place(int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    // "ALA A 12", "POPC 7 MEMB": the residue as the file names it.
    Text where() const { return residue_place(residue_name, chain_id, residue_number, segment.c_str()); }
};

// Edges (Å) of a cell that holds no model: the 1 Å cube that files without a cell write.
constexpr double largest_placeholder = 1.5;

// A CRYST1 record: edges (Å), angles (degrees), space group and Z.
struct Cell {
    double edges[3] = {}, angles[3] = {};
    Text group;
    int z = 0;

    // Space group P 1, one molecule in the cell, edges longer than a placeholder's: the form of a
    // simulation's cell.
    bool simulation_cell_in_form() const
    {
        return group == "P 1" && z <= 1 && std::max({edges[0], edges[1], edges[2]}) > largest_placeholder;
    }

    // "7.2 × 4.5 × 4.5 Å", with the angles where they are not right and the space group where it
    // is not P 1.
    Text text() const
    {
        Text out = Text(edges[0]) + " × " + Text(edges[1]) + " × " + Text(edges[2]) + " Å";
        if (std::abs(angles[0] - 90) > 1e-3 || std::abs(angles[1] - 90) > 1e-3 || std::abs(angles[2] - 90) > 1e-3)
            out += ", angles " + Text(angles[0]) + "° " + Text(angles[1]) + "° " + Text(angles[2]) + "°";
        return group == "P 1" ? out : out + ", space group " + group;
    }
};

// A molecule closer than this (Å) to its own image along an axis overlaps it: no contact of two
// atoms that are not bonded is shorter.
constexpr double closest_image = 2.0;

const char* const axis_names[3] = {"x", "y", "z"};

// A molecule and how near its own image it comes along an axis.
struct Spanning {
    Text molecule;
    double extent = 0, gap = std::numeric_limits<double>::infinity();
    int axis = 0;
};

// Residues that join a chain into one molecule: amino acids, their caps, nucleotides.
bool in_chain(const Text& residue_name)
{
    static const std::set<std::string> caps = {"ACE", "NME", "NMA", "NH2"};
    return is_standard_residue(residue_name) || caps.count(residue_name.upper().c_str()) > 0;
}

// Columns 18-20, and 21 where a program writes four-letter residue names (TIP3).
Text residue_name_of(std::string_view line)
{
    const std::string_view field = columns(line, 18, 21);
    return first_word(field.size() == 4 && field[3] != ' ' ? field : columns(line, 18, 20));
}

// Keeps one conformer of each residue with alternate locations: the records without a location
// and those of the location with the highest occupancy (the first of equal ones). The number of
// records left out.
int keep_one_conformer(std::vector<Atom_record>& records)
{
    std::vector<Atom_record> kept;
    kept.reserve(records.size());
    int left_out = 0;
    for (std::size_t first = 0; first < records.size();) {
        std::size_t end = first + 1;
        const auto same_residue = [&](const Atom_record& a, const Atom_record& b) {
            return a.chain == b.chain && a.residue_number == b.residue_number && a.insertion == b.insertion;
        };
        while (end < records.size() && same_residue(records[end], records[first]))
            ++end;
        char chosen = ' ';
        double best = -1;
        for (std::size_t i = first; i < end; ++i)
            if (records[i].alternate != ' ' && records[i].occupancy > best) {
                best = records[i].occupancy;
                chosen = records[i].alternate;
            }
        for (std::size_t i = first; i < end; ++i) {
            if (records[i].alternate == ' ' || records[i].alternate == chosen)
                kept.push_back(std::move(records[i]));
            else
                ++left_out;
        }
        first = end;
    }
    records.swap(kept);
    return left_out;
}

class Pdb_reader
{
public:
    Pdb_reader(Model_file& file, const Text& file_name, std::vector<Pdb_file::Joint_record>& joints)
        : file_(file), lines_(file_name), joints_(joints)
    {
    }

    void read()
    {
        std::string_view line;
        bool in_atoms = false, after_ter = false, model_ended = false, later_models = false;
        while (lines_.next(line)) {
            try {
                const std::string_view name = record_name(line);
                // Bonds come after the last model, and serve the first.
                if (name == "CONECT") {
                    read_connections(line);
                } else if (later_models) {
                    continue;
                } else if (model_ended) {
                    if (name == "MODEL" || name == "ATOM" || name == "HETATM") {
                        user().warning(Text("Only first model was read from ") + lines_.file_name() + ".");
                        later_models = true;
                    }
                } else if (name == "ENDMDL" && in_atoms) {
                    model_ended = true;
                } else if (name == "ATOM" || name == "HETATM") {
                    in_atoms = true;
                    after_ter = false;
                    records_.push_back(atom_record(line));
                    serials_.insert(records_.back().serial);
                } else if (name == "TER") {
                    after_ter = true;
                } else if (name == "REMARK" && !in_atoms && !after_ter) {
                    read_remark(line);
                } else if (name == "CRYST1" && !in_atoms) {
                    read_box(line);
                }
            } catch (const Text& reason) {
                throw lines_.broken(reason);
            }
        }
        const int left_out = keep_one_conformer(records_);
        if (left_out > 0)
            user().warning(lines_.file_name() + ": " + Text(left_out) +
                           " atoms of alternate locations were left out; each residue keeps the location of "
                           "its highest occupancy (the first of equal ones).");
        apply_cell();
        std::map<int, Atom*> by_serial;
        for (const Atom_record& record : records_)
            by_serial.emplace(record.serial, &add_atom(record));
        add_connections(by_serial);
        check_joints();
    }

private:
    // A CONECT record: the atom whose serial number columns 7-11 hold, bonded to those of columns
    // 12-16, 17-21, 22-26 and 27-31; kept with its line until the atoms are read.
    void read_connections(std::string_view line)
    {
        const int atom = serial_number(line, 7);
        for (int first = 12; first <= 27; first += 5)
            if (!trimmed(columns(line, first, first + 4)).empty())
                connections_.push_back({atom, serial_number(line, first), lines_.line_number()});
    }

    static int serial_number(std::string_view line, int first)
    {
        const std::string_view field = trimmed(columns(line, first, first + 4));
        double number = 0;
        if (!to_number(field, number) || number != std::floor(number))
            throw Text("The atom serial number '") + text_of(field) + "' in columns " + Text(first) + "-" +
                Text(first + 4) + " of the CONECT record is not a whole number.";
        return static_cast<int>(number);
    }

    // The bonds of the CONECT records, each once (records name a bond from both of its atoms).
    // Distances then find the others. A record that names an atom the file does not hold loses
    // that bond alone, and the user is told where; one naming an atom of a left-out alternate
    // location, or itself, adds nothing.
    void add_connections(const std::map<int, Atom*>& by_serial)
    {
        int missing = 0, first_line = 0, first_serial = 0;
        for (const Connection& c : connections_) {
            const auto a = by_serial.find(c.atom), b = by_serial.find(c.partner);
            if (a == by_serial.end() || b == by_serial.end()) {
                const int serial = a == by_serial.end() ? c.atom : c.partner;
                if (serials_.count(serial) > 0)
                    continue;
                if (missing++ == 0)
                    first_line = c.line, first_serial = serial;
                continue;
            }
            if (a->second != b->second && !a->second->bound_with(*b->second, nullptr))
                file_.add_bond(*a->second, *b->second, Order("Single"));
        }
        if (missing > 0)
            user().warning(lines_.file_name() + ", line " + Text(first_line) + ": the CONECT record names atom " +
                           Text(first_serial) + ", which the file does not hold; " +
                           (missing == 1 ? Text("that bond was") : Text(missing) + " such bonds were") +
                           " left out, the file's other bonds read.");
    }

    void read_remark(std::string_view line)
    {
        if (line.find(Pdb_file::charge_remark()) == 0) {
            charges_ = true;
            return;
        }
        Pdb_file::Joint_record record = joint_record(line);
        if (record.atoms[0] != 0) {
            joints_.push_back(record);
            joint_lines_.push_back(lines_.line_number());
        }
    }

    // Kept until the atoms are read: whether the cell is a simulation cell depends on them too.
    void read_box(std::string_view line)
    {
        Cell cell;
        for (int i = 0; i < 3; ++i)
            if (!to_number(trimmed(columns(line, 7 + 9 * i, 15 + 9 * i)), cell.edges[i]) ||
                !to_number(trimmed(columns(line, 34 + 7 * i, 40 + 7 * i)), cell.angles[i]))
                return;
        cell.group = text_of(trimmed(columns(line, 56, 66)));
        cell.z = leading_integer(columns(line, 67, 70));
        cell_ = cell;
    }

    // The cell of a simulation is the model's periodic box; a placeholder, a crystal's unit cell
    // and a cell its molecules do not fit in as a periodic system are not, and the user is told
    // which cell was left out and why, or the edges of the box taken.
    void apply_cell()
    {
        if (!cell_)
            return;
        const Cell& cell = *cell_;
        const Text said = lines_.file_name() + ": the CRYST1 cell " + cell.text();
        const Text refusal = cell_refusal(cell);
        if (refusal.size() > 0) {
            // A crystal's cell and a placeholder are what most files hold: no cause for a warning.
            const Text text = said + " " + refusal + "; the model gets no periodic box.";
            if (cell.simulation_cell_in_form())
                user().warning(text);
            else
                user().info(text);
            return;
        }
        file_.set_box(cell.edges[0], cell.edges[1], cell.edges[2]);
        user().info(said + " is the model's periodic box.");
    }

    // Why the cell is no simulation cell of the atoms read, or empty.
    Text cell_refusal(const Cell& cell) const
    {
        if (std::max({cell.edges[0], cell.edges[1], cell.edges[2]}) <= largest_placeholder)
            return "is a placeholder, not a simulation cell";
        if (cell.group != "P 1" || cell.z > 1)
            return "is a crystal's unit cell, not a simulation cell";
        for (double angle : cell.angles)
            if (std::abs(angle - 90) > 1e-3)
                return "is not rectangular";
        const Spanning widest = widest_molecule(cell);
        if (widest.gap < closest_image)
            return "cannot hold the model as a periodic system: " + widest.molecule + " spans " +
                   fixed(widest.extent, 2) + " Å along " + axis_names[widest.axis] + ", within " + Text(closest_image) +
                   " Å of its own image";
        return "";
    }

    // The molecule that comes nearest to its own image along an axis: the span of its atoms
    // there and the gap the cell leaves. A chain's amino acids, caps and nucleotides are one
    // molecule; any other residue is one alone.
    Spanning widest_molecule(const Cell& cell) const
    {
        Spanning widest;
        std::size_t first = 0;
        for (std::size_t i = 1; i <= records_.size(); ++i) {
            if (i < records_.size() && same_molecule(records_[first], records_[i - 1], records_[i]))
                continue;
            for (int axis = 0; axis < 3; ++axis) {
                double low = records_[first].place(axis), high = low;
                for (std::size_t k = first; k < i; ++k) {
                    low = std::min(low, records_[k].place(axis));
                    high = std::max(high, records_[k].place(axis));
                }
                const double gap = cell.edges[axis] - (high - low);
                if (gap < widest.gap) {
                    const Text from = records_[first].where(), to = records_[i - 1].where();
                    widest = {from == to ? from : from + " to " + to, high - low, gap, axis};
                }
            }
            first = i;
        }
        return widest;
    }

    static bool same_molecule(const Atom_record& first, const Atom_record& last, const Atom_record& next)
    {
        if (next.chain != last.chain || next.segment != last.segment)
            return false;
        const bool same_residue = next.residue_number == last.residue_number && next.insertion == last.insertion &&
                                  next.residue_name == last.residue_name;
        return same_residue || (in_chain(first.residue_name) && in_chain(next.residue_name));
    }

    Atom_record atom_record(std::string_view line) const
    {
        Atom_record record;
        const std::string_view name_field = columns(line, 13, 16);
        record.element = Pdb_file::element_from_name(name_field);
        element_from_columns(columns(line, 77, 78), record.element);
        if (line.size() < 54)
            throw Text("The atom record ends at column ") + Text(int(line.size())) +
                " before its coordinates in columns 31-54 end.";
        record.x = coordinate(columns(line, 31, 38));
        record.y = coordinate(columns(line, 39, 46));
        record.z = coordinate(columns(line, 47, 54));
        record.name = first_word(name_field);
        record.residue_name = residue_name_of(line);
        record.residue_number = leading_integer(columns(line, 23, 26));
        record.chain = columns(line, 22, 22);
        record.chain_id = chain_id_of(record.chain);
        record.insertion = columns(line, 27, 27);
        record.segment = std::string(trimmed(columns(line, 73, 76)));
        record.serial = leading_integer(columns(line, 7, 11));
        const std::string_view alternate = columns(line, 17, 17);
        record.alternate = alternate.empty() ? ' ' : alternate[0];
        double occupancy;
        if (to_number(trimmed(columns(line, 55, 60)), occupancy))
            record.occupancy = occupancy;
        const std::string_view charge_field = trimmed(columns(line, 61, 66));
        if (charges_ && !charge_field.empty()) {
            if (!to_number(charge_field, record.charge))
                throw Text("The charge '") + text_of(charge_field) + "' in columns 61-66 is not a number.";
            record.has_charge = true;
        }
        return record;
    }

    Atom& add_atom(const Atom_record& record)
    {
        Atom& atom = *file_.add_atom(record.element);
        auto* attributes = new Pdb_attributes;
        atom.kit().set_pdb_attributes(attributes);
        attributes->set_residue_name(record.residue_name);
        attributes->set_name(record.name);
        attributes->set_residue_number(record.residue_number);
        attributes->set_chain_id(record.chain_id);
        attributes->set_segment(record.segment.c_str());
        attributes->set_number(record.serial);
        atom.set_position_raw(record.x, record.y, record.z);
        if (record.has_charge)
            atom.set_charge(record.charge);
        residue_of(record).add_atom(atom);
        ++atom_count_;
        return atom;
    }

    // Residues by chain, number and insertion code, their records together or apart (hydrogens
    // written after the heavy atoms). A name met again under a key that is not the last record's
    // starts a new residue: a program counting past 9999 starts its numbers again.
    Residue& residue_of(const Atom_record& record)
    {
        const Residue_key key{record.chain, record.residue_number, record.insertion};
        if (last_residue_ != nullptr && key == last_key_) {
            last_residue_->names.insert(record.name);
            return *last_residue_->residue;
        }
        File_residue*& found = residues_[key];
        if (found == nullptr || !found->names.insert(record.name).second) {
            residue_list_.push_back({file_.add_residue(), {record.name}});
            residue_list_.back().residue->set_local_id(Text(record.residue_number));
            found = &residue_list_.back();
        }
        last_key_ = key;
        last_residue_ = found;
        return *found->residue;
    }

    void check_joints() const
    {
        for (std::size_t i = 0; i < joints_.size(); ++i) {
            std::vector<int> numbers(joints_[i].atoms, joints_[i].atoms + 3);
            numbers.insert(numbers.end(), joints_[i].members.begin(), joints_[i].members.end());
            for (int number : numbers)
                if (number < 1 || number > atom_count_)
                    throw lines_.broken_at(joint_lines_[i], Text("The joint remark names atom ") + Text(number) +
                                                                ", but the file holds atoms 1 to " + Text(atom_count_) +
                                                                ".");
        }
    }

    Model_file& file_;
    Line_source lines_;
    std::vector<Pdb_file::Joint_record>& joints_;
    std::vector<int> joint_lines_;
    std::vector<Atom_record> records_;
    using Residue_key = std::tuple<std::string, int, std::string>;
    struct File_residue {
        Residue* residue;
        std::set<Text> names;
    };
    std::deque<File_residue> residue_list_;
    std::map<Residue_key, File_residue*> residues_;
    Residue_key last_key_;
    File_residue* last_residue_ = nullptr;
    bool charges_ = false;
    int atom_count_ = 0;
    std::optional<Cell> cell_;
    // The bonds of the CONECT records by serial numbers, with their lines, and the serial numbers
    // of the first model's atoms.
    struct Connection {
        int atom, partner, line;
    };
    std::vector<Connection> connections_;
    std::set<int> serials_;
};

// Places text into the 80 columns of a line, from the 1-based column on.
void place(std::string& line, int column, const Text& text)
{
    const std::string value = text.c_str();
    if (line.size() < column - 1 + value.size())
        line.resize(column - 1 + value.size(), ' ');
    line.replace(column - 1, value.size(), value);
}

// Right-aligned to end in the column.
void place_right(std::string& line, int last_column, const Text& text)
{
    place(line, std::max(1, last_column - text.size() + 1), text);
}

// The cell of a periodic model, as the reader takes it back: right angles, space group P 1.
Text cryst1_line(const Box& box)
{
    Text line = "CRYST1";
    for (double edge : {box.a_length(), box.b_length(), box.c_length()})
        line += right(fixed(edge, 3), 9);
    for (int k = 0; k < 3; ++k)
        line += right(fixed(90, 2), 7);
    return line + " " + left("P 1", 11) + right("1", 4);
}

// The residue an atom is written in, and its name there when the atom brings none.
struct Written_residue {
    Text name;
    int number = -1;
    // The atom names of a water outside residues (O, H1, H2), as its template names them.
    bool water = false;
};

// A molecule outside residues becomes a residue of its own, numbered after the model's
// residues, so that a reread types it: a water as HOH, a lone atom (an ion) by its element.
Written_residue molecule_residue(const Molecule& molecule, int number)
{
    Written_residue written{"", number, false};
    const Text symbol = molecule.atom(0).element().symbol();
    if (molecule.atom_count() == 1 && symbol.size() <= 2) {
        written.name = symbol.upper();
    } else if (molecule.atom_count() == 3) {
        int oxygens = 0, hydrogens = 0;
        for (int i = 0; i < 3; ++i) {
            oxygens += molecule.atom(i).element() == 8;
            hydrogens += molecule.atom(i).element() == 1;
        }
        if (oxygens == 1 && hydrogens == 2)
            written = {"HOH", number, true};
    }
    return written;
}

class Pdb_writer
{
public:
    Pdb_writer(Model& model, const Text& file_name) : model_(model), out_(file_name) {}

    void write()
    {
        Numbering_kept kept(model_, model_, model_);
        Residue_numerator residues(static_cast<Residue_group&>(model_));
        out_.line(Pdb_file::charge_remark());
        const Boundary_conditions& conditions = model_.kit().boundary_conditions();
        if (conditions.is_box())
            out_.line(cryst1_line(conditions.box()));
        for (int i = 0; i < model_.atom_count(); ++i)
            out_.line(atom_line(model_.atom(i), i));
        out_.finish();
    }

private:
    // The residue of an atom outside the model's residues: that of its molecule; none for an
    // atom outside molecules.
    const Written_residue& loose_residue(const Atom& atom)
    {
        static const Written_residue none;
        const Molecule* molecule = atom.kit().molecule();
        if (molecule == nullptr || molecule->atom_count() == 0)
            return none;
        auto found = loose_.find(molecule);
        if (found == loose_.end())
            found = loose_.emplace(molecule, molecule_residue(*molecule, next_loose_number())).first;
        return found->second;
    }

    int next_loose_number() { return model_.residue_count() + ++loose_count_; }

    // The name of a water's atom in the template: O, then H1 and H2 in the molecule's order.
    static Text water_atom_name(const Atom& atom)
    {
        if (atom.element() != 1)
            return "O";
        const Molecule& molecule = *atom.kit().molecule();
        for (int i = 0; i < molecule.atom_count(); ++i)
            if (molecule.atom(i).element() == 1)
                return &molecule.atom(i) == &atom ? "H1" : "H2";
        return "H";
    }

    Text atom_line(const Atom& atom, int i)
    {
        const Atom_kit& kit = atom.kit();
        const Text symbol = atom.element().symbol();
        Pdb_attributes attributes = kit.has_pdb_attributes() ? kit.pdb() : Pdb_attributes();
        if (kit.has_fine_type()) {
            const char* name = fine_type_names().name_in(kit.fine_type_index(), "PDB2");
            if (name == nullptr)
                name = fine_type_names().name_in(kit.fine_type_index(), "PDB");
            if (name != nullptr)
                attributes.set_name(name);
        }
        Text residue_name = attributes.residue_name();
        const Residue* residue = kit.residue();
        if (residue != nullptr && residue != &Residue::none()) {
            if (residue->has_alias())
                residue_name = residue->alias().upper();
            // The number read stays: adding a model renumbers the residues it holds.
            if (!kit.has_pdb_attributes() || attributes.residue_number() < 0)
                attributes.set_residue_number(residue->local_id().to_int());
        } else if (!kit.has_pdb_attributes()) {
            const Written_residue& written = loose_residue(atom);
            residue_name = written.name;
            attributes.set_residue_number(written.number);
            if (written.water)
                attributes.set_name(water_atom_name(atom));
            else if (written.name == symbol.upper())
                attributes.set_name(written.name);
        }
        const Text& name = attributes.name();
        const bool standard = is_standard_residue(residue_name) && name.size() > 0;
        std::string line(80, ' ');
        place(line, 1, standard ? "ATOM" : "HETATM");
        // Serial and residue numbers start again past their columns' reach, as other programs
        // write them: a wider number would spill into the record name or the chain.
        place_right(line, 11, Text((i + 1) % 100000));
        if (name.size() == 0)
            place_right(line, 14, symbol);
        else if (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '*' || name[0] == '\'' ||
                 name.size() >= 4)
            place(line, 13, name);
        else
            place(line, 14, name);
        place(line, 18, residue_name);
        place(line, 22, chain_letter(attributes.chain_id()));
        if (attributes.residue_number() >= 0)
            place_right(line, 26, Text(attributes.residue_number() % 10000));
        place_right(line, 38, fixed(atom.x(), 3));
        place_right(line, 46, fixed(atom.y(), 3));
        place_right(line, 54, fixed(atom.z(), 3));
        if (const double charge = atom.charge(model_.kit().atom_settings); charge != 0)
            place_right(line, 66, fixed(charge, 3));
        place(line, 73, attributes.segment());
        place_right(line, 78, symbol);
        return line.c_str();
    }

    Model& model_;
    Line_sink out_;
    std::map<const Molecule*, Written_residue> loose_;
    int loose_count_ = 0;
};

} // namespace

Pdb_file::Pdb_file(Model* model) : Model_file(model)
{
    add_extension("pdb");
    add_extension("ent");
}

const Text& Pdb_file::format_name() const
{
    static const Text name = "Protein Data Bank";
    return name;
}

const char* Pdb_file::charge_remark() { return "REMARK   0 TIDEWELL PARTIAL CHARGES IN COLUMNS 61-66"; }

Element Pdb_file::element_from_name(std::string_view name)
{
    // The ions of CHARMM's names, whose files leave the element columns empty.
    static const std::map<std::string_view, const char*> ions = {
        {"SOD", "Na"}, {"POT", "K"}, {"CLA", "Cl"}, {"CAL", "Ca"}, {"CES", "Cs"}, {"LIT", "Li"}, {"RUB", "Rb"}};
    if (const auto ion = ions.find(trimmed(name)); ion != ions.end())
        return Element(ion->second);
    const char c1 = name.size() > 0 ? name[0] : ' ';
    const char c2 = name.size() > 1 ? name[1] : ' ';
    const char c3 = name.size() > 2 ? name[2] : ' ';
    // A two-letter symbol written as such one column in (" Cl "), as some programs write ions.
    if (std::isspace(static_cast<unsigned char>(c1)) && std::isupper(static_cast<unsigned char>(c2)) &&
        std::islower(static_cast<unsigned char>(c3)) && Element::is_element(std::string{c2, c3}.c_str()))
        return Element(std::string{c2, c3}.c_str());
    if (std::isspace(static_cast<unsigned char>(c1))) {
        const std::string symbol(1, c2);
        if (std::string_view("CHNO").find(c2) == std::string_view::npos && !Element::is_element(symbol.c_str()))
            return Element();
        return Element(symbol.c_str());
    }
    if (std::isalpha(static_cast<unsigned char>(c1))) {
        if (c1 == 'H')
            return Element("H");
        const std::string symbol{c1, char(std::tolower(static_cast<unsigned char>(c2)))};
        return Element::is_element(symbol.c_str()) ? Element(symbol.c_str()) : Element();
    }
    if (std::string_view("'*123").find(c1) != std::string_view::npos && c2 == 'H')
        return Element("H");
    return Element();
}

void Pdb_file::read(const Text& file_name)
{
    joint_records_.clear();
    Pdb_reader(*this, file_name, joint_records_).read();
}

namespace
{

std::function<void()>& follow_up()
{
    static std::function<void()> follow_up;
    return follow_up;
}

} // namespace

void Pdb_file::set_follow_up(std::function<void()> action) { follow_up() = std::move(action); }

void Pdb_file::finish_transfer(Model& target, int first_atom)
{
    Model_file::finish_transfer(target, first_atom);
    auto atom = [&](int number) -> Atom& { return target.atom(first_atom + number - 1); };
    for (const Joint_record& record : joint_records_) {
        Arbitrary_atom_group* side = record.members.empty() ? new All_atoms(target) : new Arbitrary_atom_group;
        for (int member : record.members)
            side->add(atom(member));
        Atom& a1 = atom(record.atoms[0]);
        Atom& a2 = atom(record.atoms[1]);
        Atom& a3 = atom(record.atoms[2]);
        if (record.fixed)
            target.kit().rigid_body().add_fixed_joint(
                new Fixed_joint(new Point_3D_impl(a1.position()), new Point_3D_impl(a2.position()),
                                new Point_3D_impl(a3.position()), &a1, &a2, &a3, side));
        else
            target.kit().rigid_body().add_float_joint(new Float_joint(&a1, &a2, &a3, side));
    }
    joint_records_.clear();
    if (follow_up() && target.atom_count() > first_atom)
        run_for_user(follow_up());
}

void Pdb_file::write(bool)
{
    check_file_name();
    Pdb_writer(model(), file_name()).write();
}

} // namespace CX
