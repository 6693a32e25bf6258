// Writing the native format: the model's records, then its tables in fixed columns. Every
// empty word column is written as "-", so that reading does not shift the columns after it.
#include "formats/corvex_file.h"

#include "core/system_of_units.h"
#include "forcefield/force_field.h"
#include "formats/text_lines.h"
#include "interactions/composite_interaction.h"
#include "interactions/restraints.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/numerators.h"
#include "model/residue.h"
#include "monitors/monitor.h"
#include "simulation/md_simulator.h"

#include <set>
#include <vector>

namespace CX
{

namespace
{

// Written only when comments are asked for. An entry is one line of the file and has to be empty
// or begin with "#", or reading would take it for a record or a data row.
const char* const format_help[] = {
    "# Comments (#) and empty lines are ignored.",
    "# Keyword begins with '@'.",
    "# '@' must be the first character in line.",
    "",
    "# @Model [name] [multiple mode]",
    "#",
    "# Multiple modes:",
    "# separate\t    - models in different windows (default).",
    "# merge \t    - combine to previous one.",
    "# conformation\t- other conformation of privious model.",
    "#                 Many conformations consist of trajectory.",
    "#",
};

// The first entries explain tables in general, since this text precedes the first table of the
// file. The rule about "-" for items without a value is the one that word() carries out for the
// rows.
const char* const atoms_help[] = {
    "# @Table <type> [options] [comments]",
    "#",
    "# First  string define programming types of colunns.",
    "# Second string define logical types of colunns.",
    "# Other  strings consist of table records.",
    "# ",
    "",
    "",
    "# @Table Atoms [count]",
    "#",
    "# Count - number of atoms (optional, for memory reservation only)",
    "#",
    "# X Y Z Q are obligatory columns.",
    "# ID and Element should have a value or '-'.",
    "# All others are optional but if some column item has a value then all preceding ",
    "# items should have a value or '-'.",
    "#",
    "# Column 'Qint' conteins part of the integer charge attributed to the residue.",
    "# This part is proportionally reduced when you use the \"reduced charges\" mode.",
    "#",
    "# Column 'Flag':",
    "# s\t     - selected",
    "# f\t     - frozen",
    "#",
    "# Column 'ID' conteins unique atom identifier. ",
    "# Usually that is an atom number but it can be any unique word.",
    "#",
    "# Column 'Type' conteins \"fine atom type\". ",
    "# \"Fine type\" is a most specific atom type avalable. ",
    "# Every atom has one \"fine type\" but can have many especial molecular mechanic ",
    "# types accordin to rules of differnt force fields. \"Fine type\" can be converted",
    "# to molecular mechanics type in a unique fashion but not in opposite direction.",
    "#",
};

const char* const bonds_help[] = {
    "# @Table Bonds [count]",
    "#",
    "# If force constants defined then they overwrite default force field constants.",
    "#",
};

const char* const residues_help[] = {
    "# @Table Residues [count]",
    "#",
    "# This is an optional table for residues types setup.",
    "#",
};

// Goes out only together with the Joints table, which a model without joints does not get.
const char* const joints_help[] = {
    "# @Table Joints",
    "#",
    "# Define three atoms for connecting during the polimer chain building.",
    "# First  atoms (stub atoms) will be deleted. ",
    "# Second atoms (terminal atoms) will form new bond.",
    "# Third  atoms (directional atoms) defines torsional angle.",
    "#",
};

// "-" for an empty word, so that the columns after it keep their places.
Text word(const Text& text) { return is_blank(text.c_str()) ? Text("-") : text; }

// Four decimals when they give the charge back exactly, else all the digits it needs: a charge
// read back is the charge saved.
Text charge_text(double charge)
{
    // The text is read back and compared exactly. -0.834 becomes "-0.8340", which gives the same
    // number and is kept; 0.41712 becomes "0.4171", which does not, so the longer "0.41712" is
    // written.
    const Text four = fixed(charge, 4);
    double read = 0;
    return to_number(four.c_str(), read) && read == charge ? four : shortest(charge);
}

// Writes one file per object, through write(). The table methods depend on their order: atoms()
// stores the row number of an atom in its kit and its comment, and the bonds, joints, monitors and
// restraints written later name their atoms by these numbers.
class Corvex_writer
{
public:
    // The file name serves only to open the output; the name in the @Model line is taken from the
    // kit.
    Corvex_writer(Model& model, bool with_comments, const Text& file_name)
        : model_(model), with_comments_(with_comments), out_(file_name)
    {
    }

    void write()
    {
        // Writing overwrites atom comments, residue ids and molecule names with numbers. This
        // guard gives the model its own words back at the end of the scope. It is declared before
        // the numerators, so it is destroyed after them, and also when an exception ends the
        // writing.
        Numbering_kept kept(model_, model_, model_);
        // The casts pick the view of the model that is to be numbered. Both objects come before
        // any table, because the atom rows already quote the residue id and the molecule name.
        Residue_numerator residues(static_cast<Residue_group&>(model_));
        Molecular_numerator molecules(static_cast<Molecular_group&>(model_));
        line("# Corvex format (*.cxm).");
        line("");
        help(format_help);
        records();
        help(atoms_help);
        atoms();
        help(bonds_help);
        bonds();
        if (model_.residue_count() > 0) {
            help(residues_help);
            residue_table();
        }
        if (model_.joint_count() > 0) {
            help(joints_help);
            joints();
        }
        monitors();
        // The kit is asked for its interactions only when it has parts. The table heading appears
        // as soon as there is an additional interaction of any kind, even if no row follows.
        if (model_.kit().has_parts() && model_.kit().interaction().additional().size() > 0)
            restraints();
        // Reading refuses a file without this line, which is how a file cut short is recognised,
        // so it must come after the last table.
        line("@End");
        line("");
        out_.finish();
    }

private:
    void line(const Text& text) { out_.line(text); }

    // Taking the array by reference lets the compiler supply its length, so the help texts need
    // neither a count nor an end mark.
    template <std::size_t n>
    void help(const char* const (&lines)[n])
    {
        if (with_comments_)
            for (const char* text : lines)
                line(text);
    }

    // The help line does not depend on the value: a commented file also shows the records that the
    // model leaves empty. The keyword brings its own padding, which lines up the values.
    void record(const char* help_line, const char* keyword, const Text& value)
    {
        if (with_comments_)
            line(help_line);
        if (value.size() > 0)
            line(keyword + value);
    }

    // The empty lines are written whether or not the records between them are, so a model without
    // a box gets two in a row. The test compares this layout literally.
    void records()
    {
        const Model_kit& kit = model_.kit();
        if (kit.file_name().size() > 0)
            line(Text("@Model        ") + kit.file_name());
        record("# @Comment_line <text>", "@Comment_line ", kit.comment_line());
        record("# @Alias <name>", "@Alias        ", kit.alias());
        record("# @Short_alias <name>", "@Short_alias  ", kit.short_alias());
        if (with_comments_) {
            line("# @Force_field <name>");
            line("#");
            line("# Use force field described in 'ForceField' folder (optional).");
        }
        // A model whose kit has no parts names no force field; in a commented file the help lines
        // above stand alone then.
        if (model_.kit().has_parts())
            line(Text("@Force_field  ") + model_.kit().force_field().name);
        line("");
        if (kit.boundary_conditions().is_box()) {
            const Box& box = kit.boundary_conditions().box();
            line(Text("@Box  ") + general(box.a_length(), 15) + "  " + general(box.b_length(), 15) + "  " +
                 general(box.c_length(), 15));
        }
        line("");
        simulation_conditions();
    }

    // The desired temperature (K) and pressure (atm) of the model's simulator.
    void simulation_conditions()
    {
        Model_kit& kit = model_.kit();
        // Leaves before md_simulator() is called when the kit has no simulators. The file then
        // lacks both records, and reading it leaves the settings of the target as they are.
        if (!kit.has_parts() || !kit.parts().has_simulators())
            return;
        MD_simulator_impl& simulator = kit.md_simulator();
        const double kelvin = simulator.desired_temperature().value(Temperature_unit::name(Temperature_unit::K));
        Pressure_unit pressure;
        // The simulator holds its pressure in AKMA units; it goes through pascals to atmospheres.
        // 101325 Pa comes out as 0.99999669. Fifteen digits are enough to keep the value but hide
        // the rounding noise of the conversions.
        AKMA_units().set_pressure(pressure, simulator.desired_pressure());
        const double atm = pressure.value(Pressure_unit::name(Pressure_unit::Pa)) * Corvex_file::atm_per_pascal;
        line(Text("@Temperature  ") + general(kelvin, 15));
        line(Text("@Pressure     ") + general(atm, 15));
        line("");
    }

    void atoms()
    {
        line(Text("@Table Atoms  ") + Text(model_.atom_count()));
        line("str  str double     double     double     double str            str str double  str  double double   "
             "double str");
        line("ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  "
             "Mass   Comment");
        for (int i = 0; i < model_.atom_count(); ++i) {
            Atom& atom = model_.atom(i);
            // Both places get the index because the later tables use both: bonds() reads the
            // number, while joints, monitors and restraints read the comment. Without this step
            // they would name atoms by words that the ID column does not contain.
            atom.kit().set_number(i);
            atom.set_comment(Text(i));
            line(atom_row(atom, i));
        }
        line("");
    }

    // Builds a row of fixed columns, each closed by a space, so that a value wider than its column
    // still stays apart from the next one. Only the comment at the end may be missing or hold
    // spaces.
    Text atom_row(const Atom& atom, int i) const
    {
        const Atom_kit& kit = atom.kit();
        Text row = left(Text(i), 4) + " " + left(atom.element().symbol(), 2) + " ";
        // Five decimals, so coordinates are stored to the nearest 0.00001: 0.7572 is written as
        // 0.75720.
        for (double value : {atom.x(), atom.y(), atom.z()})
            row += right(fixed(value, 5), 10) + " ";
        // The Q column holds the full partial charge, whatever the reduced-charges setting.
        row += right(charge_text(atom.own_charge()), 7) + " ";
        row += left(word(kit.has_fine_type() ? Text(kit.fine_type()) : Text()), 14) + " ";
        // An atom in no molecule, or in one with a blank name, gets "-"; the residue column works
        // the same way.
        row += right(word(kit.molecule() != nullptr ? kit.molecule()->name() : Text()), 3) + " ";
        row += right(word(kit.residue() != nullptr ? kit.residue()->local_id() : Text()), 3) + " ";
        // Four decimals without the exactness check that the charge gets: 0.25 comes back as it
        // was, a finer value comes back rounded.
        row += right(fixed(kit.Qint(), 4), 7) + " ";
        // Gives "s", "f", "sf" for an atom that is both selected and frozen, or nothing, which
        // word() turns into "-".
        Text flag = Text(kit.is_selected() ? "s" : "") + (kit.is_frozen() ? "f" : "");
        row += right(word(flag), 4) + " " + right("-", 6) + " " + right("-", 8) + " " + right("-", 6) + " ";
        // The atom's own comment goes first. The molecular mechanics type takes its place only in
        // a commented file, as a hint for a human reader, so a plain file does not gain comments
        // that the model lacks.
        if (!is_blank(kit.file_comment().c_str()))
            row += right(kit.file_comment(), 6);
        else if (with_comments_ && kit.has_mm_type())
            row += kit.mm_type();
        return row;
    }

    void bonds()
    {
        line(Text("@Table Bonds  ") + Text(model_.bond_count()));
        line("str  str  str   double   double   str");
        line("ID1  ID2 Order R-eqv    Force    Comment");
        for (int i = 0; i < model_.bond_count(); ++i) {
            const Bond& bond = model_.bond(i);
            // A row has room for two atoms, so a bond with another number of them is left out;
            // this also makes atom(0) and atom(1) below valid.
            if (bond.atom_count() != 2)
                continue;
            const Atom& a = bond.atom(0);
            const Atom& b = bond.atom(1);
            // The atoms are named by the numbers that atoms() stored. Equilibrium length and force
            // are put out as "-", which holds their columns open before the comment.
            Text row = right(Text(a.kit().number()), 4) + " " + right(Text(b.kit().number()), 4) + " " +
                       right(Text(bond.order().letter()), 4) + " " + right("-", 8) + " " + right("-", 8) + " ";
            // A comment of the bond is written as it is. Otherwise a commented file names the
            // order and the elements, such as "Single O-H", and a plain file leaves the column
            // empty.
            if (!is_blank(bond.kit().comment().c_str()))
                row += bond.kit().comment();
            else if (with_comments_)
                row += right(bond.order().name(), 8) + " " + a.element().symbol() + "-" + b.element().symbol();
            line(row);
        }
        line("");
    }

    void residue_table()
    {
        line(Text("@Table Residues  ") + Text(model_.residue_count()));
        line("str  str   str   str       str");
        line("ID   Alias Short Name      Comment");
        for (int i = 0; i < model_.residue_count(); ++i) {
            const Residue& residue = model_.residue(i);
            // The id is the one given by the numerator, the same word that the atom rows quote.
            // The comment line stands last because it may have several words, as in "water two
            // words".
            line(right(residue.local_id(), 4) + " " + right(word(residue.alias()), 5) + " " +
                 right(word(residue.short_alias()), 5) + " " + right(word(residue.name()), 10) + " " +
                 residue.comment_line());
        }
        line("");
    }

    void joints()
    {
        line("@Table Joints");
        line("str  str  str  str   str");
        line("ID1  ID2  ID3  ResID Comment");
        // Holds addresses, not atoms, so that two joints between the same atoms are still told
        // apart. Joints of residues are written first, with the residue's id, and noted here; the
        // second loop writes the remaining ones, so a joint of a residue is not repeated as a
        // loose one.
        std::set<const Joint*> written;
        for (int i = 0; i < model_.residue_count(); ++i) {
            const Residue& residue = model_.residue(i);
            for (int k = 0; k < residue.joint_count(); ++k) {
                const Joint& joint = residue.joint(k);
                line(joint_atoms(joint) + right(residue.local_id(), 4) + " " + joint.comment);
                written.insert(&joint);
            }
        }
        for (int i = 0; i < model_.joint_count(); ++i)
            if (written.count(&model_.joint(i)) == 0)
                line(joint_atoms(model_.joint(i)));
        // A row of a loose joint ends after its atoms, since the next word would be read as a
        // residue id.
        line("");
    }

    // The distance, angle and torsion monitors of the kit, a table per kind in the kit's order;
    // other monitors are not stored.
    void monitors()
    {
        // Ties the class name of a monitor to its table, the word for the help text and the two
        // header lines. The number of ID columns in the header has to match the number of atoms of
        // that kind.
        static const struct {
            const char* kind;
            const char* table;
            const char* quantity;
            const char* types;
            const char* names;
        } tables[] = {
            {"Collect_distance", "Monitor_distance", "distances", "str  str  str", "ID1  ID2  Comment"},
            {"Collect_angle", "Monitor_angle", "angles", "str  str  str  str", "ID1  ID2  ID3  Comment"},
            {"Collect_torsion", "Monitor_torsion", "torsions", "str  str  str  str  str",
             "ID1  ID2  ID3  ID4  Comment"},
        };
        for (const auto& table : tables) {
            // Collected before anything is written, because the count belongs in the first line of
            // the table and a kind without monitors gets no table at all. A monitor without an
            // atom group has no identifiers to write and is passed over.
            std::vector<Collect_quantity*> found;
            Array_of_own<Monitor>& all = model_.kit().monitors();
            for (int i = 0; i < all.size(); ++i)
                if (all.at(i).class_name() == table.kind)
                    if (auto* monitor = dynamic_cast<Collect_quantity*>(&all.at(i)); monitor && monitor->group())
                        found.push_back(monitor);
            if (found.empty())
                continue;
            if (with_comments_) {
                line(Text("# @Table ") + table.table + " [count]");
                line("#");
                line(Text("# This is an optional table for monitoring the ") + table.quantity + " between atoms.");
                line("#");
            }
            line(Text("@Table ") + table.table + "  " + Text(int(found.size())));
            line(table.types);
            line(table.names);
            for (Collect_quantity* monitor : found) {
                Text row;
                // The atom comments hold the row numbers since atoms() ran. The title follows them
                // in the Comment column.
                for (int k = 0; k < monitor->group()->atom_count(); ++k)
                    row += left(monitor->group()->atom(k).comment(), 4) + " ";
                line(row + left(monitor->title(), 4) + " ");
            }
            line("");
        }
    }

    // The distance restraints among the additional interactions; other kinds are not stored.
    void restraints()
    {
        line("@Table Restraints  ");
        line("str  str  str   double   double   str");
        line("ID1  ID2  Type  R-eqv    Force    Comment");
        Array_of_own<Interaction>& additional = model_.kit().interaction().additional();
        for (int i = 0; i < additional.size(); ++i)
            if (auto* restraint = dynamic_cast<Distance_restraint*>(&additional.at(i)))
                line(left(restraint->first().comment(), 4) + " " + left(restraint->second().comment(), 4) + " " +
                     left("line", 5) + " " + left(fixed(restraint->length(), 4), 8) + " " +
                     left(fixed(restraint->force_constant(), 4), 8) + " ");
        line("");
    }

    // Needs all three atom pointers to be set, and atoms() to have run, because it takes the
    // identifiers from the atom comments.
    static Text joint_atoms(const Joint& joint)
    {
        return right(joint.atom_1->comment(), 4) + " " + right(joint.atom_2->comment(), 4) + " " +
               right(joint.atom_3->comment(), 4) + " ";
    }

    // Not const, since writing numbers the model for a while.
    Model& model_;
    bool with_comments_;
    Line_sink out_;
};

} // namespace

void Corvex_file::write(bool with_comments)
{
    // Comes before the writer is given the name, so that a wrong file name is refused before any
    // output is begun.
    check_file_name();
    Corvex_writer(model(), with_comments, file_name()).write();
}

} // namespace CX
