// Reading the native format. Every row error is thrown as a Text that Line_source turns into
// "File <name> is broken at line <n>:" and the reason.
#include "formats/corvex_file.h"

#include "core/logger.h"
#include "core/system_of_units.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "formats/text_lines.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecular_detector.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "simulation/md_simulator.h"

#include <cmath>

namespace CX
{

namespace
{

// Columns are matched by their place in the row, so an optional one can be dropped only together
// with what follows it; a "-" keeps the place of a column without a value when later ones are
// given.
const char* const atom_format = "Format of atom data line should be:\n[ID] [Element] <X> <Y> <Z> <Q> [Type] [Mol] "
                                "[Res] [Flag] [R*] [Epsilon] [Mass] [Comment]";

// "-" or nothing: no value.
bool is_set(const Text& word) { return word.size() > 0 && word != "-"; }

// A force-field name from a file names a folder entry: plain names only.
bool is_plain_name(const Text& name)
{
    // ".." holds no slash, so the two dot names need their own comparison; a name such as "../x"
    // already fails on the slash. An empty name passes here, and the @Force_field branch treats it
    // as no name.
    const std::string text = name.c_str();
    return text.find('/') == std::string::npos && text.find('\\') == std::string::npos && text != "." && text != "..";
}

// While a reading runs: its lines; the answer about unknown fine types is refuse outside it.
template <class Answer>
struct Reading_guard {
    // Both arguments are references to members of the reader, so the guard's writes change the
    // reader itself, and the reader has to outlive the guard.
    Reading_guard(Line_source*& lines, Line_source& source, Answer& answer) : lines_(lines), answer_(answer)
    {
        lines_ = &source;
    }
    ~Reading_guard()
    {
        // Runs on a thrown row error too. Without it lines_ would keep pointing at the dead local
        // Line_source, and the next read() on the same object would stop at its "reading already"
        // check.
        lines_ = nullptr;
        answer_ = Answer::refuse;
    }
    Line_source*& lines_;
    Answer& answer_;
};

} // namespace

Corvex_file::Corvex_file(Model* model) : Model_file(model) { add_extension("cxm"); }

const Text& Corvex_file::format_name() const
{
    // Static because the caller gets a reference, which must stay valid after the call.
    static const Text name = "Corvex";
    return name;
}

// Runs one file through the reader: each line goes to read_line, which either handles an @ record
// or passes the row to the reader of the current table. Whatever needs the complete file, such as
// molecule detection and torsions, waits for finish_reading. Errors thrown by a line get the file
// name and line number here.
void Corvex_file::read(const Text& file_name)
{
    // The ID maps and flags of a reading are members, so a second read() started inside the first
    // would wipe them halfway.
    CX_REQUIRE(lines_ == nullptr, "The file object is reading already.");
    // State is cleared at the start and not at the end, so results such as the torsions can still
    // be fetched after read() returns; the maps of the previous file must not resolve IDs of this
    // one.
    torsions_.clear();
    atom_ids_.clear();
    molecule_ids_.clear();
    residue_ids_.clear();
    refused_fine_types_.clear();
    unknown_fine_types_ = Answer::ask;
    end_reached_ = molecules_missing_ = residues_seen_ = false;
    temperature_.reset();
    pressure_.reset();
    table_ = nullptr;
    Line_source lines(file_name);
    // Declared after the Line_source, so it is destroyed first: lines_ is null again before the
    // source it points to goes away.
    Reading_guard guard(lines_, lines, unknown_fine_types_);
    std::string_view line;
    bool empty = true;
    // The flag is tested before a line is fetched, so nothing after the @End line is read.
    while (!end_reached_ && lines.next(line)) {
        if (line.empty() || line[0] == '#' || is_blank(line))
            continue;
        empty = false;
        try {
            read_line(line);
        } catch (const Text& reason) {
            throw lines.broken(reason);
        }
    }
    // Tested before finish_reading, which would otherwise report a file of blank lines and #
    // comments as cut short.
    if (empty)
        throw Text("File ") + file_name + " is empty: it holds no model.";
    finish_reading();
}

void Corvex_file::read_line(std::string_view line)
{
    // line[0] needs a line that is not empty; read() has skipped those. table_ changes only at the
    // next @Table line, so rows after a record such as @Model still go to the table opened before
    // it.
    if (line[0] == '@')
        read_record(line);
    else if (table_ == nullptr)
        throw text_of(line) + "\nA data row before the first @Table line.";
    else
        (this->*table_)(line);
}

void Corvex_file::finish_reading()
{
    // Comes first, so a file without its @End line gets no molecule detection, residue collection
    // or torsions.
    if (!end_reached_)
        throw lines_->broken_at(lines_->line_number(), "The file ends before its @End line: it is cut short.");
    Text unknown;
    // Refused types were gathered during the reading, which gives one warning for the file instead
    // of one per atom.
    for (const Text& type : refused_fine_types_)
        unknown += Text(" ") + type;
    if (unknown.size() > 0)
        user().warning(Text("Unknown fine atom types in ") + lines_->file_name() +
                       ", left without a fine type:" + unknown);
    // A single atom without a molecule ID is enough to start the detection. It has to precede the
    // loop over molecules below, which collects residues from the molecules that exist by then.
    if (molecules_missing_)
        Molecular_detector(model()).detect();
    if (residues_seen_)
        for (int i = 0; i < model().molecule_count(); ++i)
            model().molecule(i).collect_residues();
    // Conformation files carry torsions without atoms: there is nothing to set them on.
    if (model().atom_count() > 0)
        torsions_.apply(model());
}

void Corvex_file::read_record(std::string_view line)
{
    Words words(line);
    std::string_view keyword;
    words.word(keyword);
    Model_kit& kit = model().kit();
    if (keyword == "@Table") {
        // Gets the whole line for error messages and the words already moved past the keyword, so
        // that the table's name comes next.
        read_table(line, words);
    } else if (keyword == "@Model") {
    } else if (keyword == "@Alias" || keyword == "@Short_alias") {
        const Text name = text_of(trimmed(words.rest()));
        keyword == "@Alias" ? kit.set_alias(name) : kit.set_short_alias(name);
    } else if (keyword == "@Comment_line") {
        // Cut from the line itself: only leading spaces are dropped and inner spacing stays. With
        // nothing but spaces after the keyword, the model keeps the comment line it had.
        std::string_view rest = line.substr(keyword.size());
        std::size_t start = rest.find_first_not_of(' ');
        if (start != std::string_view::npos)
            kit.set_comment_line(text_of(rest.substr(start)));
    } else if (keyword == "@Force_field") {
        Text name;
        if (words.word(name) && !is_plain_name(name))
            throw text_of(line) + "\nThe force field should be named by a plain name.";
        force_field_name = name;
        // A blank name counts as no force field; finish_transfer then types the atoms by the one
        // the target already has.
        if (is_blank(name.c_str()))
            force_field_name.reset();
    } else if (keyword == "@Box") {
        double a, b, c;
        if (!words.number(a) || !words.number(b) || !words.number(c))
            throw text_of(line) + "\nFormat of box line should be:\n@Box <a> <b> <c>";
        set_box(a, b, c);
    } else if (keyword == "@Temperature" || keyword == "@Pressure") {
        double value;
        if (!words.number(value))
            throw text_of(line) + "\n" + text_of(keyword) + " should be followed by a number.";
        // The two records share their parsing but not their limits: 0 K is accepted and -1 K is
        // not, while a pressure may be negative as long as its value in pascal is finite.
        const bool temperature = keyword == "@Temperature";
        // The pressure is kept in pascal, 1e5 times the number in atm.
        if (temperature ? value < 0 : !std::isfinite(value / atm_per_pascal))
            throw text_of(line) + "\n" + text_of(keyword) + (temperature ? " is below 0 K." : " is out of range.");
        (temperature ? temperature_ : pressure_) = value;
    } else if (keyword == "@End") {
        end_reached_ = true;
        user().status(kit.comment_line());
    } else {
        throw Text("'") + text_of(line) + "' - is not a Corvex Record Type Indicator.";
    }
}

void Corvex_file::read_table(std::string_view record_line, Words& words)
{
    // Kept: the lines read next take the place of the one a view shows.
    const std::string line(record_line);
    std::string_view name;
    words.word(name);
    const std::string table_name(name);
    // Points the view at the local copy, because the view from words shows the record line, which
    // the next calls replace.
    name = table_name;
    // The two header lines (the column types, then the names) are read and not interpreted,
    // but for the names of MM_types.
    std::string_view header;
    std::string names_line;
    // Takes the first two lines that are neither blank nor # comments as headers, whatever they
    // hold, so a table must have both. names_line is overwritten on the second pass and ends up
    // with the column names.
    for (int i = 0; i < 2; ++i)
        while (lines_->next(header))
            if (!header.empty() && header[0] != '#' && !is_blank(header)) {
                names_line = header;
                break;
            }
    // The keys are views of string literals, so they stay valid for the life of the static map.
    // Tables mapped to ignore_row are listed because a name not found here rejects the whole file;
    // their rows are passed over.
    static const std::map<std::string_view, Row_reader> readers = {
        {"Atoms", &Corvex_file::read_atom_row},
        {"Bonds", &Corvex_file::read_bond_row},
        {"Residues", &Corvex_file::read_residue_row},
        {"Joints", &Corvex_file::read_joint_row},
        {"Restraints", &Corvex_file::read_restraint_row},
        {"Monitor_distance", &Corvex_file::read_distance_monitor_row},
        {"Monitor_angle", &Corvex_file::read_angle_monitor_row},
        {"Monitor_torsion", &Corvex_file::read_torsion_monitor_row},
        {"Torsion_types", &Corvex_file::read_torsion_type_row},
        {"Torsions", &Corvex_file::read_torsion_row},
        {"MM_types", &Corvex_file::read_mm_type_row},
        {"Distances", &Corvex_file::ignore_row},
        {"Angles", &Corvex_file::ignore_row},
        {"Dihedrals", &Corvex_file::ignore_row},
        {"Groups", &Corvex_file::ignore_row},
    };
    auto found = readers.find(name);
    if (found == readers.end())
        throw Text("'") + text_of(line) + "' - is not a Corvex Record Type Indicator.";
    // The schemes must be known before the first row arrives, since read_mm_type_row pairs its
    // values with them by position.
    if (name == "MM_types")
        read_mm_types_header(line, names_line);
    table_ = found->second;
}

// Every name after the first becomes a scheme, in column order: "Fine_type A B" gives the schemes
// A and B, and each row then holds one name and value pair for A and one for B.
void Corvex_file::read_mm_types_header(std::string_view line, std::string_view names_line)
{
    Words names(names_line);
    std::string_view first;
    if (!names.word(first) || first != "Fine_type")
        throw text_of(line) + "\nFirst column in 'MM_types' table should be 'Fine_type'.";
    // Cleared per table, as a second MM_types table brings its own columns.
    schemes_.clear();
    Text scheme;
    while (names.word(scheme))
        schemes_.push_back(scheme);
}

// Throws instead of returning null, so callers use the result unchecked. It finds only atoms whose
// rows came earlier, so the Atoms table must precede tables that refer to atoms. The position only
// numbers the ID in the message.
Atom& Corvex_file::atom_of(std::string_view row, const Text& id, int position) const
{
    auto found = atom_ids_.find(id);
    if (found == atom_ids_.end())
        throw text_of(row) + "\nAtom with ID" + Text(position) + " '" + id + "' does not found.";
    return *found->second;
}

void Corvex_file::set_fine_type(Atom& atom, const Text& type)
{
    // The order of the test matters: a known type raises no question, and an accepted unknown one
    // is registered before it is set on the atom. A refused type leaves the atom without one.
    if (Fine_type::exists(type.c_str()) || accepts_unknown_fine_type(type))
        atom.kit().set_fine_type(type.c_str());
}

// The user is asked at most once per file: the first unknown type turns ask into accept or refuse,
// and later ones follow that answer.
bool Corvex_file::accepts_unknown_fine_type(const Text& type)
{
    if (unknown_fine_types_ == Answer::ask) {
        // Stays false when question() throws, so a user who can't be asked counts as having
        // refused.
        bool yes = false;
        try {
            yes = user().question("'" + type +
                                  "' is unknown fine atom type.\nDo you want to accept all unknown type from this "
                                  "file?\n\nThe list of accepted types will be in the Information->Log panel.");
        } catch (const Flaw&) {
            // A user who cannot be asked (the console) keeps the file's atoms without these types.
        }
        unknown_fine_types_ = yes ? Answer::accept : Answer::refuse;
    }
    if (unknown_fine_types_ == Answer::refuse) {
        refused_fine_types_.insert(type);
        return false;
    }
    Fine_type::add(type.c_str());
    Logger::instance() << "Temporary fine atom type   " + type + "\n";
    return true;
}

// Atoms from first_atom to the end of the target are the ones just read; those before it were
// there already. The force field is loaded only when the file names another than the target has;
// otherwise the new atoms just get types from the present one.
void Corvex_file::finish_transfer(Model& target, int first_atom)
{
    Model_kit& kit = target.kit();
    if (!kit.has_parts()) {
        Model_file::finish_transfer(target, first_atom);
        return;
    }
    set_simulation_conditions(kit);
    if (force_field_name && *force_field_name != kit.force_field().name)
        load_force_field(target, first_atom);
    else
        type_atoms(target, first_atom);
}

void Corvex_file::load_force_field(Model& target, int first_atom)
{
    // The Q column holds the charges the atoms read must keep: a force field's mapping would
    // replace them by its own.
    std::vector<double> charges;
    // Saved by offset from first_atom: with first_atom 10, atom 12 has its charge in charges[2].
    // This holds only if the base class's transfer keeps the number and order of the atoms.
    for (int i = first_atom; i < target.atom_count(); ++i)
        charges.push_back(target.atom(i).own_charge());
    Model_file::finish_transfer(target, first_atom);
    for (int i = first_atom; i < target.atom_count(); ++i)
        target.atom(i).set_charge(charges[i - first_atom]);
}

void Corvex_file::type_atoms(Model& target, int first_atom)
{
    // The force field's name serves as the scheme under which read_mm_type_row stored the names,
    // so the lookup turns a fine type into this force field's type.
    const Text force_field = target.kit().force_field().name;
    for (int i = first_atom; i < target.atom_count(); ++i) {
        Atom_kit& kit = target.atom(i).kit();
        if (!kit.has_fine_type())
            continue;
        // With null as the fallback, a fine type that has no name in this force field leaves the
        // atom's MM type as it was.
        if (const char* type = Fine_type::name_in(kit.fine_type(), force_field.c_str(), nullptr))
            kit.set_mm_type(type);
    }
}

void Corvex_file::set_simulation_conditions(Model_kit& kit) const
{
    // A model without simulators drops the temperature and pressure of the file.
    if (!kit.parts().has_simulators())
        return;
    // Both simulators get the same conditions, and a value the file did not give leaves their
    // setting alone.
    for (MD_simulator_impl* simulator : {&kit.md_simulator(), &kit.second_simulator()}) {
        if (temperature_) {
            Temperature_unit temperature;
            temperature.set(*temperature_, Temperature_unit::name(Temperature_unit::K));
            simulator->set_desired_temperature(temperature);
        }
        if (pressure_) {
            Pressure_unit pressure;
            // The file's number is in atm; the division gives pascal, and AKMA_units then converts
            // that to the unit the simulator takes.
            pressure.set(*pressure_ / atm_per_pascal, Pressure_unit::name(Pressure_unit::Pa));
            simulator->set_desired_pressure(AKMA_units().pressure(pressure));
        }
    }
}

void Corvex_file::read_atom_row(std::string_view row)
{
    Words words(row);
    // The "-" defaults stand for columns the row does not reach, so a short row and one with
    // explicit dashes are treated alike.
    Text id = "-", symbol = "-", type = "-", mol = "-", res = "-", flag = "-", r, epsilon, mass;
    double x, y, z, q, qint = 0;
    if (!words.word(id) || !words.word(symbol) || !words.number(x) || !words.number(y) || !words.number(z) ||
        !words.number(q))
        throw text_of(row) + "\n" + atom_format;
    // Each && chain stops at the first missing column. For "1 C 0 0 0 0.1 CT" the type is CT,
    // while the molecule and residue stay "-" and no Qint is set. R*, epsilon and mass are read
    // only to step past them to the comment.
    const bool has_qint = words.word(type) && words.word(mol) && words.word(res) && words.number(qint);
    const bool complete = has_qint && words.word(flag) && words.word(r) && words.word(epsilon) && words.word(mass);
    const std::string_view comment = complete ? words.rest() : std::string_view();
    if (symbol == "-")
        symbol = "Unknown";
    // This check and the next one for duplicate IDs come before add_atom, so a rejected row adds
    // no atom.
    if (!Element::is_element(symbol.c_str()))
        throw text_of(row) + "\n'" + symbol + "' is unknown element.\n" + atom_format;
    if (atom_ids_.count(id) > 0)
        throw text_of(row) + "\nAtom ID '" + id + "' already exist.";
    Atom& atom = *add_atom(Element(symbol.c_str()));
    atom.set_comment(id);
    atom_ids_[id] = &atom;
    atom.set_position_raw(x, y, z);
    atom.set_charge(q);
    Atom_kit& kit = atom.kit();
    if (has_qint)
        kit.set_Qint(qint);
    if (is_set(type))
        set_fine_type(atom, type);
    if (is_set(mol)) {
        // A reference to the map's slot: an ID seen for the first time gives a null pointer there,
        // and the new molecule is stored through it for later atoms with the same ID.
        Molecule*& molecule = molecule_ids_[mol];
        if (molecule == nullptr) {
            molecule = add_molecule();
            molecule->set_name(mol);
        }
        molecule->add_atom(atom);
    } else {
        molecules_missing_ = true;
    }
    if (is_set(res)) {
        residues_seen_ = true;
        Residue*& residue = residue_ids_[res];
        // The Residues table uses the same map, so either table may come first and both reach the
        // same residue.
        if (residue == nullptr) {
            residue = add_residue();
            residue->set_local_id(res);
        }
        residue->add_atom(atom);
    }
    // Letters are searched for, not compared, so "sf" both selects and freezes the atom; the
    // default "-" does neither.
    const std::string flags = flag.c_str();
    if (flags.find('s') != std::string::npos)
        model().kit().selection().select(atom, true);
    if (flags.find('f') != std::string::npos)
        kit.set_frozen(true);
    if (!comment.empty())
        kit.set_file_comment(text_of(comment));
}

// Unlike the tables that use atom_of, a bond with an unknown atom is only warned about and
// skipped, and the rest of the file is read on.
void Corvex_file::read_bond_row(std::string_view row)
{
    Words words(row);
    Text id1, id2, letter = "-", r = "-", force = "-";
    if (!words.word(id1) || !words.word(id2))
        throw text_of(row) + "\nFormat of bond data line should be:\n<ID1> <ID2> [Order] [R-eqv] [Force] [Comment]";
    const bool complete = words.word(letter) && words.word(r) && words.word(force);
    const std::string_view comment = complete ? words.rest() : std::string_view();
    for (const auto& [id, position] : {std::pair{id1, 1}, std::pair{id2, 2}})
        if (atom_ids_.count(id) == 0) {
            user().warning(text_of(row) + "\nAtom with ID" + Text(position) + " '" + id + "' does not found.");
            return;
        }
    // A row without its order is a single bond.
    Order order = Order('s');
    // "-" or a missing order never reaches order_of and keeps the single bond; a word it does not
    // know rejects the file.
    if (is_set(letter) && !order_of(letter.c_str(), order))
        throw text_of(row) + "\n'" + letter +
            "' is no bond order: a letter of a, s, d, t, 4-8, m, u, y, n or a word "
            "such as Single.";
    // Indexing inserts nothing here, since the loop above has found both IDs.
    Bond& bond = *add_bond(*atom_ids_[id1], *atom_ids_[id2], order);
    if (!comment.empty())
        bond.kit().set_comment(text_of(comment));
}

void Corvex_file::read_residue_row(std::string_view row)
{
    Words words(row);
    Text id, alias = "-", short_alias = "-", name = "-";
    if (!words.word(id))
        throw text_of(row) + "\nFormat of residue data line should be:\n<ID> [Alias] [Short] [Name] [Comment]";
    const bool complete = words.word(alias) && words.word(short_alias) && words.word(name);
    const Text comment = complete ? text_of(words.rest()) : Text("-");
    Residue*& residue = residue_ids_[id];
    // The residue exists already if an atom row named it; otherwise this row creates it without
    // atoms. Columns given as "-" leave its values untouched.
    if (residue == nullptr)
        residue = add_residue();
    if (is_set(alias))
        residue->set_alias(alias);
    if (is_set(short_alias))
        residue->set_short_alias(short_alias);
    if (is_set(name))
        residue->set_name(name);
    if (is_set(comment))
        residue->set_comment_line(comment);
}

void Corvex_file::read_joint_row(std::string_view row)
{
    Words words(row);
    Text ids[3], residue_id = "-";
    if (!words.word(ids[0]) || !words.word(ids[1]) || !words.word(ids[2]))
        throw text_of(row) + "\nFormat of joint data line should be:\n<ID1> <ID2> <ID3> [ResID] [Comment]";
    // The result is ignored because the column is optional: residue_id then keeps its "-" and the
    // joint belongs to no residue.
    words.word(residue_id);
    const Text comment = text_of(words.rest());
    Atom& a1 = atom_of(row, ids[0], 1);
    Atom& a2 = atom_of(row, ids[1], 2);
    Atom& a3 = atom_of(row, ids[2], 3);
    Residue* residue = nullptr;
    if (is_set(residue_id)) {
        // Uses find, as indexing would put a null residue into the map for an unknown ID. The
        // residue must have appeared in an earlier atom or residue row.
        auto found = residue_ids_.find(residue_id);
        if (found == residue_ids_.end())
            throw text_of(row) + "\nResidue with ID '" + residue_id + "' does not found.";
        residue = found->second;
    }
    // Created only after all lookups have succeeded, so a row with a bad ID adds no joint.
    Joint& joint = *add_joint(a1, a2, a3);
    if (is_set(comment))
        joint.comment = comment;
    if (residue != nullptr)
        residue->add_joint(joint);
}

void Corvex_file::read_restraint_row(std::string_view row)
{
    Words words(row);
    Text id1, id2, type;
    double length, force_constant;
    if (!words.word(id1) || !words.word(id2) || !words.word(type) || !words.number(length) ||
        !words.number(force_constant))
        throw text_of(row) + "\nFormat of restraint line should be:\n<ID1> <ID2> <Type> <R-eqv> <Force> [Comment]";
    Atom& a1 = atom_of(row, id1, 1);
    Atom& a2 = atom_of(row, id2, 2);
    add_distance_restraint(a1, a2, type, length, force_constant);
}

void Corvex_file::read_distance_monitor_row(std::string_view row)
{
    Words words(row);
    Text ids[2];
    if (!words.word(ids[0]) || !words.word(ids[1]))
        throw text_of(row) + "\nFormat of Monitor_distance line should be:\n<ID1> <ID2> [Comment]";
    // Looked up in its own statement because C++ leaves the order of evaluating arguments open:
    // with both IDs unknown, the message names the first. The angle and torsion monitors do the
    // same.
    Atom& a1 = atom_of(row, ids[0], 1);
    add_distance_monitor(a1, atom_of(row, ids[1], 2));
}

void Corvex_file::read_angle_monitor_row(std::string_view row)
{
    Words words(row);
    Text ids[3];
    if (!words.word(ids[0]) || !words.word(ids[1]) || !words.word(ids[2]))
        throw text_of(row) + "\nFormat of Monitor_angle line should be:\n<ID1> <ID2> <ID3> [Comment]";
    Atom& a1 = atom_of(row, ids[0], 1);
    Atom& a2 = atom_of(row, ids[1], 2);
    add_angle_monitor(a1, a2, atom_of(row, ids[2], 3));
}

void Corvex_file::read_torsion_monitor_row(std::string_view row)
{
    Words words(row);
    Text ids[4];
    if (!words.word(ids[0]) || !words.word(ids[1]) || !words.word(ids[2]) || !words.word(ids[3]))
        throw text_of(row) + "\nFormat of Monitor_torsion line should be:\n<ID1> <ID2> <ID3> <ID4> [Comment]";
    Atom& a1 = atom_of(row, ids[0], 1);
    Atom& a2 = atom_of(row, ids[1], 2);
    Atom& a3 = atom_of(row, ids[2], 3);
    add_torsion_monitor(a1, a2, a3, atom_of(row, ids[3], 4));
}

void Corvex_file::read_torsion_type_row(std::string_view row)
{
    Words words(row);
    Text names[5];
    for (Text& name : names)
        if (!words.word(name))
            throw text_of(row) + "\nFormat of Torsion_types data line should be:\n<Torsion_type> <Fine_type1> "
                                 "<Fine_type2> <Fine_type3> <Fine_type4> [Comment]";
    // The first word names the torsion and the other four are the fine types along it, as in "psi
    // N CA C N".
    add_torsion_type(names[0], names[1], names[2], names[3], names[4]);
}

void Corvex_file::read_torsion_row(std::string_view row)
{
    Words words(row);
    Text name, residue_id = "-";
    double degrees;
    if (!words.word(name) || !words.number(degrees))
        throw text_of(row) + "\nFormat of Torsions data line should be:\n<Torsion_type> <Value> [Residue_ID] [Comment]";
    words.word(residue_id);
    // Torsions are only collected here, in radians: -139 degrees is stored as about -2.426.
    // finish_reading applies them once all atoms are known, so this table may come before the
    // atoms.
    torsions_.add(name, degrees * 0.017453292519943295, residue_id);
}

void Corvex_file::read_mm_type_row(std::string_view row)
{
    Words words(row);
    Text fine_type;
    if (!words.word(fine_type))
        throw text_of(row) + "\nFormat of MM_types data line should be:\n<Fine_type> [<name> <value>] ...";
    // Types defined by this table are added without the question that unknown types in atom rows
    // raise.
    if (!Fine_type::exists(fine_type.c_str()))
        Fine_type::add(fine_type.c_str());
    // The pairs end at the row's end or at the first value that is not a number.
    for (const Text& scheme : schemes_) {
        // With schemes A and B, the row "X a - b 2" maps X to a with no_value in A and to b with 2
        // in B. A row that ends early keeps the pairs already mapped.
        Text name, value_word;
        double value = Fine_type::no_value;
        if (!words.word(name) || !words.word(value_word) ||
            (value_word != "-" && !to_number(value_word.c_str(), value)))
            return;
        Fine_type::map(fine_type.c_str(), name.c_str(), value, scheme.c_str());
    }
}

} // namespace CX
