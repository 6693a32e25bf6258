/*
 * Reads and writes HyperChem molecule files. The reader acts on each line's keyword and keeps a
 * current molecule and residue; atoms enter the model at once, but the bonds they list wait until
 * the molecule ends, since a partner may come later in the file. The writer forms its molecules
 * from the bonds, numbers the atoms of each from 1 and prints them residue by residue. Faults are
 * thrown as Text, to which the reading loop adds the line, or as Bond_fault, which already names
 * its own.
 */
#include "formats/hyperchem_file.h"

#include "core/user.h"
#include "forcefield/force_field.h"
#include "formats/text_lines.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/atom_types.h"
#include "model/bond.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "model/residue.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CX
{

namespace
{

// The names understood in a forcefield line. The keys are views of literals, so a word of the line
// is looked up without a copy. Both amber94 and amber96 give AMBER94.
const std::map<std::string_view, const char*> force_fields_read = {
    {"amber94", "AMBER94"},   {"amber96", "AMBER94"},   {"amber99", "AMBER99"}, {"bio+", "CHARMM19"},
    {"charmm22", "CHARMM22"}, {"charmm27", "CHARMM27"}, {"opls", "OPLS"},
};

const char* const atom_format = "Format of atom line should be:\natom <at#> <name> <element> <type> <flags> <charge> "
                                "<x> <y> <z> <cn> <nbor# nbor-bond> ...";

// A bond to an atom its molecule lacks, already named by the line that lists it: the line being
// read when it is found must not name it again.
struct Bond_fault {
    // The finished message with its line, as broken_at() makes it; read() throws it on as a plain
    // Text.
    Text message;
};

// A bond as an atom record lists it, made when its molecule is complete.
struct Listed_bond {
    Atom* atom;
    int atom_number;
    // Counted from 1 within the molecule, and not checked against its size before make_bonds().
    int partner;
    char letter;
    // Kept because the bond is judged when the reader has already moved on to a later line.
    int line;
};

// One molecule being read: its atoms by HyperChem number and the bonds they list.
class Molecule_reader
{
public:
    Molecule_reader(Molecule& molecule, const Line_source& lines) : molecule_(molecule), lines_(lines) {}
    Molecule& molecule() { return molecule_; }
    int atom_count() const { return int(atoms_.size()); }

    // Takes over an atom line after its coordinates: the number of neighbours, then a number and a
    // letter for each. Bonds are only noted here.
    void add(Atom& atom, int number, Words& words)
    {
        // Numbers must run 1, 2, 3 without a gap, because make_bonds() finds atom n at atoms_[n -
        // 1].
        if (number != atom_count() + 1)
            throw Text("Internal error: atom numbers inconsistency.");
        atoms_.push_back(&atom);
        int cn = 0;
        if (!words.integer(cn))
            throw Text(atom_format);
        if (cn < 0 || cn > 12)
            throw Text("The number of covalently bound atoms (cn) should be from 0 to 12.");
        // After the coordinates "2 2 s 3 d" notes two bonds, to atom 2 with s and to atom 3 with
        // d. Too few pairs are an error; words after the last pair are not looked at.
        for (int i = 0; i < cn; ++i) {
            int partner;
            std::string_view letter;
            if (!words.integer(partner) || !words.word(letter))
                throw Text(atom_format);
            if (letter.size() != 1 || std::string_view("sdta").find(letter[0]) == std::string_view::npos)
                throw Text("Bond type cannot be other then s, d, t or a.");
            listed_.push_back({&atom, number, partner, letter[0], lines_.line_number()});
        }
    }

    // Each bond is made once, from the lower-numbered of its atoms; a bond of an atom with itself,
    // or one listed twice, is refused as every reader refuses it.
    void make_bonds(Model_file& file)
    {
        for (const Listed_bond& bond : listed_) {
            // Tested before the skip below, so a number out of range is reported from whichever
            // atom lists it.
            if (bond.partner < 1 || bond.partner > atom_count())
                throw Bond_fault{lines_.broken_at(bond.line, Text("Bound atom number ") + Text(bond.partner) +
                                                                 " is out of range 1-" + Text(atom_count()) + ".")};
            // The record of the lower-numbered atom supplies the bond and its letter. Equal
            // numbers pass, so that a bond of an atom with itself reaches add_bond().
            if (bond.atom_number > bond.partner)
                continue;
            try {
                file.add_bond(*bond.atom, *atoms_[bond.partner - 1], Order(bond.letter));
            } catch (const Text& reason) {
                // Thrown as a Bond_fault, since read_lines() would add the current line, such as
                // that of endmol, to a Text.
                throw Bond_fault{lines_.broken_at(bond.line, Text("Atom ") + Text(bond.atom_number) + ", bound atom " +
                                                                 Text(bond.partner) + ": " + reason)};
            }
        }
        listed_.clear();
    }

private:
    Molecule& molecule_;
    // Borrowed from Hyperchem_reader, which declares its lines before the current molecule and so
    // destroys them after it.
    const Line_source& lines_;
    // Atom number n stands at index n - 1.
    std::vector<Atom*> atoms_;
    std::vector<Listed_bond> listed_;
};

// Checks the words of an atom line before the atom is made, so that a line refused here adds
// nothing to the model. It throws the bare reason; read_lines() adds the place.
void check_atom(int number, const Text& name, const Text& symbol, const Text& type, const Text& flags)
{
    const std::string n = name.c_str();
    if (number < 1)
        throw Text("Atom number should be more then 0.");
    if (n.size() > 4)
        throw Text("Atom name should have up to four characters.");
    if (n.find_first_of("'\"") != std::string::npos)
        throw Text("Atom name cannot contain quotes.");
    if (!Element::is_element(symbol.c_str()))
        throw Text("Don't chemical element symbol.");
    if (type.size() > 4)
        throw Text("Atom type should have up to four characters.");
    if (std::string(flags.c_str()).find_first_not_of("hixs-") != std::string::npos)
        throw Text("Atom flags cannot contain characters other then 'hixs-'.");
}

class Hyperchem_reader
{
public:
    Hyperchem_reader(Model_file& file, const Text& file_name, std::optional<Text>& force_field)
        : file_(file), lines_(file_name), force_field_(force_field)
    {
    }

    void read()
    {
        // Unwrapped outside the loop of read_lines(), so the message does not get a second line
        // number.
        try {
            read_lines();
        } catch (const Bond_fault& fault) {
            throw fault.message;
        }
    }

private:
    void read_lines()
    {
        std::string_view line;
        while (lines_.next(line)) {
            try {
                read_line(line);
            } catch (const Text& reason) {
                throw lines_.broken(reason + "\n'" + text_of(line) + "'");
            }
        }
        // A file may end without endmol; the last molecule still gets its bonds. After an endmol
        // this does nothing.
        end_molecule();
    }

    // Blank lines and unknown keywords, such as the "sys 0" that the writer puts out, are passed
    // over.
    void read_line(std::string_view line)
    {
        Words words(line);
        std::string_view keyword;
        if (!words.word(keyword))
            return;
        if (keyword[0] == ';') {
            user().status(text_of(line.substr(1)));
        } else if (keyword == "mol") {
            // Must come before the new molecule replaces the current one, whose noted bonds would
            // be lost if its endmol is missing.
            end_molecule();
            current_ = std::make_unique<Molecule_reader>(*file_.add_molecule(), lines_);
        } else if (keyword == "endmol") {
            end_molecule();
        } else if (keyword == "res") {
            start_residue(words);
        } else if (keyword == "endres") {
            residue_ = nullptr;
        } else if (keyword == "forcefield") {
            std::string_view name;
            words.word(name);
            // An unknown name is passed over without a message, and of several known ones the last
            // counts.
            auto found = force_fields_read.find(name);
            if (found != force_fields_read.end())
                force_field_ = Text(found->second);
        } else if (keyword == "atom") {
            read_atom(words);
        } else if (keyword == "box") {
            read_box(words);
        }
    }

    // "box <a> <b> <c>": the edges (Å) of a periodic box.
    void read_box(Words& words)
    {
        double a, b, c;
        if (!words.number(a) || !words.number(b) || !words.number(c))
            throw Text("A box line should be: box <a> <b> <c>, the box's edges in Å.");
        file_.set_box(a, b, c);
    }

    void start_residue(Words& words)
    {
        // The number is read only to get to the alias behind it. Both results are ignored on
        // purpose: a bare "res" still starts a residue.
        int number = 0;
        Text alias;
        words.integer(number);
        words.word(alias);
        residue_ = file_.add_residue();
        // The writer puts "-" for a residue without a short alias, so it is not taken as a name.
        if (alias.size() > 0 && alias != "-")
            residue_->set_alias(alias);
    }

    void end_molecule()
    {
        // Between molecules there is nothing to finish, so endmol followed by mol or by the end of
        // the file is in order.
        if (current_)
            current_->make_bonds(file_);
        current_.reset();
        // A residue does not run on into the next molecule, even when its endres is missing.
        residue_ = nullptr;
    }

    void read_atom(Words& words)
    {
        int number;
        Text name, symbol, type, flags;
        double charge, x, y, z;
        if (!words.integer(number) || !words.word(name) || !words.word(symbol) || !words.word(type) ||
            !words.word(flags) || !words.number(charge) || !words.number(x) || !words.number(y) || !words.number(z))
            throw Text(atom_format);
        check_atom(number, name, symbol, type, flags);
        // Tested before add_atom(), so that no atom is made without a molecule to hold it.
        if (!current_)
            throw Text("Current molecule should exist.");
        Atom& atom = *file_.add_atom(Element(symbol.c_str()));
        atom.set_charge(charge);
        atom.set_position_raw(x, y, z);
        Hyperchem_attributes& attributes = atom.kit().hyperchem();
        attributes.set_number(number);
        attributes.set_name(name);
        attributes.set_type(type);
        attributes.set_flags(flags);
        // The type is stored twice, in the HyperChem record and as the atom's force-field type;
        // write_atom() prefers the latter.
        atom.kit().set_mm_type(type.c_str());
        current_->molecule().add_atom(atom);
        if (residue_ != nullptr)
            residue_->add_atom(atom);
        // Comes last because it reads on in the same line, where the neighbours follow the
        // coordinates.
        current_->add(atom, number, words);
    }

    Model_file& file_;
    Line_source lines_;
    // Refers to the file object's own field, which keeps its value unless a known force field is
    // named.
    std::optional<Text>& force_field_;
    std::unique_ptr<Molecule_reader> current_;
    Residue* residue_ = nullptr;
};

// The atom's HyperChem record, or the defaults of one for an atom that never had one.
const Hyperchem_attributes& hyperchem_of(const Atom_kit& kit)
{
    // One constant record serves all atoms without their own, so writing adds no record to them.
    static const Hyperchem_attributes defaults(nullptr);
    return kit.has_hyperchem_attributes() ? kit.hyperchem() : defaults;
}

// The atom's name: its PDB name, else its fine type's PDB name, else its HyperChem name.
Text atom_name(const Atom& atom)
{
    const Atom_kit& kit = atom.kit();
    if (kit.has_pdb_attributes() && kit.pdb().name().size() > 0)
        return kit.pdb().name();
    // A fine type without a PDB name gives null, and the HyperChem name is used.
    if (kit.has_fine_type())
        if (const char* name = fine_type_names().name_in(kit.fine_type_index(), "PDB"))
            return name;
    return hyperchem_of(kit).name();
}

// The letter for an atom line. Orders that the reader's four letters cannot express come out as s,
// so the caller must leave out bonds of order 'y' beforehand.
char bond_letter(const Order& order)
{
    if (order == Order('n'))
        CX_FLAW("No order of bond.");
    const char letter = order.letter();
    return letter == 'd' || letter == 't' || letter == 'a' ? letter : 's';
}

// The force-field line of the model's force field; none for a force field HyperChem does not name.
Text force_field_line(Model& model)
{
    // AMBER96 is written as amber94 and therefore comes back as AMBER94.
    static const std::map<std::string, const char*> written = {
        {"AMBER94", "amber94"}, {"AMBER96", "amber94"},   {"AMBER99", "amber99"},   {"OPLS", "opls"},
        {"CHARMM19", "bio+"},   {"CHARMM22", "charmm22"}, {"CHARMM27", "charmm27"},
    };
    // Without parts there is no force field to ask, and a fixed line is written.
    if (!model.kit().has_parts())
        return "forcefield amber94";
    auto found = written.find(model.kit().force_field().name.c_str());
    return found == written.end() ? Text() : Text("forcefield ") + found->second;
}

// The atoms of each bonded cluster, in the order of the model, the clusters in the order of
// their first atom; the atoms are numbered (Atom_numerator). The writer's molecules: HyperChem bonds join atoms of one
// molecule only, and the model's own molecules may be stale; they are left as they are.
std::vector<std::vector<int>> bonded_clusters(Model& model)
{
    // A disjoint-set forest: each entry points towards the first atom of its cluster, and at the
    // start every atom is a cluster by itself.
    std::vector<int> root(std::size_t(model.atom_count()));
    for (std::size_t i = 0; i < root.size(); ++i)
        root[i] = int(i);
    // Walks up to the root and links each atom it passes to its grandparent, which shortens later
    // walks.
    const auto find = [&](int i) {
        while (root[std::size_t(i)] != i)
            i = root[std::size_t(i)] = root[std::size_t(root[std::size_t(i)])];
        return i;
    };
    for (int i = 0; i < model.bond_count(); ++i) {
        const Bond& bond = model.bond(i);
        // write_atom() leaves out the same bonds. The two must agree, or an atom could list a
        // neighbour in another molecule.
        if (bond.order() == Order('y'))
            continue;
        const int a = find(bond.atom(0).kit().number()), b = find(bond.atom(1).kit().number());
        // The smaller root wins, so a root is its cluster's first atom. Bonds 2-5 and then 5-1 set
        // root[5] to 2 and root[2] to 1.
        root[std::size_t(std::max(a, b))] = std::min(a, b);
    }
    std::vector<std::vector<int>> clusters;
    std::map<int, std::size_t> cluster_of_root;
    for (int i = 0; i < model.atom_count(); ++i) {
        // A root seen for the first time gets the next free place, a known one keeps its own. Four
        // atoms with the single bond 0-2 give {0, 2}, {1} and {3}.
        auto [place, added] = cluster_of_root.try_emplace(find(i), clusters.size());
        if (added)
            clusters.emplace_back();
        clusters[place->second].push_back(i);
    }
    return clusters;
}

class Hyperchem_writer
{
public:
    Hyperchem_writer(Model& model, const Text& file_name) : model_(model), file_name_(file_name), out_(file_name) {}

    void write(bool with_comments)
    {
        const Text& comment = model_.kit().comment_line();
        if (!is_blank(comment.c_str())) {
            out_.line(Text("; ") + comment);
            out_.line(";");
        }
        const Text force_field = force_field_line(model_);
        if (force_field.size() > 0)
            out_.line(force_field);
        out_.line("sys 0");
        const Boundary_conditions& conditions = model_.kit().boundary_conditions();
        if (conditions.is_box()) {
            const Box& box = conditions.box();
            out_.line("box " + shortest(box.a_length()) + " " + shortest(box.b_length()) + " " +
                      shortest(box.c_length()));
        }
        if (with_comments)
            out_.line("; atom <at#> <name> <element> <type> <flags> <charge> <x> <y> <z> <bonds> <nbor# nbor-bond>");
        // Needed before bonded_clusters(), which like write_atom() uses an atom's number as its
        // index in the model.
        Atom_numerator numbered(model_);
        const std::vector<std::vector<int>> clusters = bonded_clusters(model_);
        numbers_.assign(std::size_t(model_.atom_count()), 0);
        for (std::size_t i = 0; i < clusters.size(); ++i)
            write_molecule(clusters[i], int(i + 1));
        out_.finish();
        if (moved_ > 0)
            user().warning(file_name_ +
                           " lists the atoms molecule by molecule and residue by residue, as HyperChem "
                           "files do: " +
                           Text(moved_) + " of " + Text(model_.atom_count()) +
                           " atoms stand at other places than in the model, and a model read from it has them "
                           "in the file's order.");
    }

private:
    // Residues of the molecule in the order of their first atom, then the atoms in none; atoms
    // keep the model's order within each.
    void write_molecule(const std::vector<int>& atoms, int number)
    {
        // Keeps the order of first appearance, which the map, sorted by address, does not. Both
        // are local to one molecule, so a residue spread over two clusters gets a block in each.
        std::vector<Residue*> residues;
        std::map<Residue*, std::vector<int>> residue_atoms;
        std::vector<int> loose;
        for (int index : atoms) {
            Residue* residue = model_.atom(index).kit().residue();
            if (residue == nullptr || residue == &Residue::none()) {
                loose.push_back(index);
                continue;
            }
            if (residue_atoms.count(residue) == 0)
                residues.push_back(residue);
            residue_atoms[residue].push_back(index);
        }
        // All atoms are numbered before the first is written, since a bond may name an atom
        // further down. The order must be that of the writing loops below, so that the file's
        // numbers run without gaps as the reader demands.
        int n = 0;
        for (Residue* residue : residues)
            for (int index : residue_atoms[residue])
                numbers_[std::size_t(index)] = ++n;
        for (int index : loose)
            numbers_[std::size_t(index)] = ++n;
        out_.line(Text("mol ") + Text(number));
        for (std::size_t r = 0; r < residues.size(); ++r) {
            const Residue& residue = *residues[r];
            // A missing or longer alias is written as "-", which the reader takes as none.
            const bool short_alias = residue.has_alias() && residue.alias().size() <= 4;
            out_.line(Text("res ") + Text(int(r + 1)) + " " + (short_alias ? residue.alias() : Text("-")) + " 0 - -");
            for (int index : residue_atoms[residues[r]])
                write_atom(index);
            out_.line(Text("endres ") + Text(int(r + 1)));
        }
        for (int index : loose)
            write_atom(index);
        out_.line(Text("endmol ") + Text(number));
    }

    void write_atom(int index)
    {
        // written_ is the place in the file, counted from 0. Atoms written in the order 0, 2, 1
        // leave the first in place and count two as moved.
        moved_ += index != written_++;
        const Atom& atom = model_.atom(index);
        const Atom_kit& kit = atom.kit();
        const Hyperchem_attributes& attributes = hyperchem_of(kit);
        const Text type = kit.has_mm_type() ? Text(kit.mm_type()) : attributes.type();
        Text row = Text("atom ") + Text(numbers_[std::size_t(index)]) + " " + atom_name(atom) + " " +
                   atom.element().symbol() + " " + type + " " + attributes.flags();
        for (double value : {atom.charge(model_.kit().atom_settings), atom.x(), atom.y(), atom.z()})
            row += Text(" ") + general(value, 6);
        // Collected apart from the row, because the count stands before the pairs and is known
        // only when the skipped bonds are left out.
        Text bonds;
        int count = 0;
        for (int k = 0; k < atom.bound_count(); ++k) {
            const Order order = atom.bond(k).order();
            if (order == Order('y'))
                continue;
            ++count;
            // The neighbour's index in the model is turned into its number in the molecule; being
            // in the same cluster, it has been numbered already.
            bonds +=
                Text(" ") + Text(numbers_[std::size_t(atom.bound(k).kit().number())]) + " " + Text(bond_letter(order));
        }
        out_.line(row + " " + Text(count) + bonds);
    }

    Model& model_;
    Text file_name_;
    Line_sink out_;
    int written_ = 0, moved_ = 0;
    // The HyperChem number of each atom of the model, by its index, within its molecule.
    std::vector<int> numbers_;
};

} // namespace

Hyperchem_file::Hyperchem_file(Model* model) : Model_file(model) { add_extension("hin"); }

const Text& Hyperchem_file::format_name() const
{
    static const Text name = "HyperChem";
    return name;
}

void Hyperchem_file::read(const Text& file_name) { Hyperchem_reader(*this, file_name, force_field_name).read(); }

void Hyperchem_file::write(bool with_comments)
{
    // Checked before the writer's Line_sink is made for that name.
    check_file_name();
    Hyperchem_writer(model(), file_name()).write(with_comments);
}

} // namespace CX
