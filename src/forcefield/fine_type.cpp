/*
 * Keeps two process-wide tables, both built on first use: a registry that interns fine type names
 * as integers with their names and values per scheme, and residue tables derived from a model of
 * templates. A fine type has to be registered with add() before map() or name_in() accepts it, and
 * mapped before the residue tables are filled, because the fill reads the PDB names through
 * name_in(). The fill goes over the atoms twice, first for hydrogens, charges and PDB names, then
 * for force field names that may take only the keys still free. The accessors hand out references
 * and pointers into the tables, not copies.
 */
#include "forcefield/fine_type.h"

#include "core/dbc.h"
#include "core/user.h"
#include "model/aminoacid_name.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/residue.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace CX
{

namespace
{

struct Mapping {
    Text name;
    double value = Fine_type::no_value;
};

// names and indices are inverses of each other. Index 0 belongs to "-", so count, the next free
// index, starts at 1. "-" has no entry in schemes, so name_in() raises a flaw for it.
class Fine_type_impl
{
public:
    Fine_type_impl()
    {
        names[0] = "-";
        indices["-"] = 0;
    }

    std::map<int, Text> names;
    std::map<Text, int> indices;
    int count = 1;
    std::map<Text, std::map<Text, Mapping>> schemes;
    std::set<Text> force_field_names;
};

Fine_type_impl& table()
{
    static Fine_type_impl fine_types;
    return fine_types;
}

// Schemes listed here name atoms rather than parameters, so map() keeps them out of the list of
// force fields.
bool is_convention(const Text& scheme)
{
    return scheme == "PDB" || scheme == "PDB2" || scheme == "SYBYL" || scheme == "Name";
}

struct Residue_tables {
    std::map<Text, Text> hydrogen_type_of;
    std::map<Text, std::vector<Text>> hydrogen_types_of;
    std::map<Text, int> hydrogen_count_of;
    std::map<Text, double> Qint_of;
    std::map<Text, Text> fine_type_of_pdb_name;
    std::set<Text> residue_names;
    std::map<Text, std::vector<Fine_type::Template_atom>> template_atoms;
    // The first residue met of each name: the caps recur in every template.
    std::map<Text, const Residue*> first_residue;
};

Residue_tables& residue_tables()
{
    static Residue_tables tables;
    return tables;
}

// The model stays in memory after loading, and its atom count tells fill_residue_tables() whether
// the load has been done.
Model& template_model()
{
    static std::unique_ptr<Model> model(new Model_impl);
    return *model;
}

// Residue names of the polymers whose templates name their atoms as PDB files
// do: the amino acids by their three-letter codes, and the nucleotides. The
// templates of proteins add the caps, the histidines by their protonated
// nitrogens (HID, HIE, HIP), the cysteine of a disulfide bridge (CYX) and the
// charged termini of each: N or C before the name (NALA, CHIE).
bool is_amino_acid_form(const Text& name)
{
    static const std::set<Text> forms = {"HID", "HIE", "HIP", "CYX"};
    return name.size() == 3 && (Aminoacid_name::is_aminoacid(name) || forms.count(name.upper()) == 1);
}

bool is_polymer_residue_name(const Text& name)
{
    static const std::set<Text> others = {"A",   "C",   "G",  "I", "T",  "U",  "dA", "dC", "dG", "dT", "ACE",
                                          "NME", "HOH", "NA", "K", "CL", "MG", "CA", "ZN", "LI", "RB", "CS"};
    if (others.count(name) == 1 || is_amino_acid_form(name) || Fine_type::is_nucleotide_template(name))
        return true;
    const Text upper = name.upper();
    // The length is tested first, so upper[0] is not read from an empty name. "NALA" loses its N
    // and is accepted as "ALA", "CHIE" as "HIE".
    return name.size() == 4 && (upper[0] == 'N' || upper[0] == 'C') && is_amino_acid_form(Text(upper.c_str() + 1));
}

void add_template_atom(Atom& atom, Residue_tables& tables)
{
    const Text type = atom.kit().fine_type();
    int hydrogens = 0;
    for (int i = 0; i < atom.bound_count(); ++i)
        if (atom.bound(i).element() == 1) {
            ++hydrogens;
            // Each bonded hydrogen overwrites the one before, so the last in bond order stays: HA3
            // for a carbon that carries HA2 and HA3.
            tables.hydrogen_type_of[type] = atom.bound(i).kit().fine_type();
            // A fine type can occur in several templates. Restarting the list at the first
            // hydrogen of each atom keeps two carbons with two hydrogens each from leaving a list
            // of four.
            if (hydrogens == 1)
                tables.hydrogen_types_of[type].clear();
            tables.hydrogen_types_of[type].push_back(atom.bound(i).kit().fine_type());
        }
    // Written for atoms without hydrogens as well, so a count of 0 can be told from an unknown
    // fine type.
    tables.hydrogen_count_of[type] = hydrogens;
    tables.Qint_of[type] = atom.kit().Qint();
    Residue* residue = atom.kit().residue();
    // The tables below are keyed by the residue name in the PDB attributes, so a polymer atom that
    // lacks them gets them here, in upper case: "dA" is filed as "DA".
    if (!atom.kit().has_pdb_attributes() && residue && residue->has_name() &&
        is_polymer_residue_name(residue->name())) {
        auto* pdb = new Pdb_attributes;
        pdb->set_residue_name(residue->name().upper());
        atom.kit().set_pdb_attributes(pdb);
    }
    if (!atom.kit().has_pdb_attributes())
        return;
    const Text& residue_name = atom.kit().pdb().residue_name();
    tables.residue_names.insert(residue_name);
    // emplace() leaves an existing entry alone, so this yields the first residue met with the
    // name. Only its atoms go into template_atoms; otherwise a cap such as ACE would be listed
    // once per template that contains it. The stored pointer is compared but not followed.
    const auto first = tables.first_residue.emplace(residue_name, residue).first;
    if (first->second == residue) {
        const char* pdb_name = Fine_type::name_in(type.c_str(), "PDB", nullptr);
        tables.template_atoms[residue_name].push_back({type, pdb_name ? pdb_name : "", atom.element()});
    }
    for (const char* convention : {"PDB", "PDB2"})
        if (const char* pdb_name = Fine_type::name_in(type.c_str(), convention, nullptr))
            tables.fine_type_of_pdb_name[Text(pdb_name) + "-" + residue_name] = type;
}

// The names that molecular-dynamics packages write (the force field's own atom
// names: HB1/HB2, OC1/OC2, HH31) where no PDB name of the residue is the same.
void add_force_field_names(Model& templates, Residue_tables& tables)
{
    // This has to be a pass of its own after all PDB names are in. emplace() does not replace a
    // key, so a PDB name wins over an equal force field name even when its atom comes later in the
    // model.
    for (int i = 0; i < templates.atom_count(); ++i) {
        Atom_kit& kit = templates.atom(i).kit();
        if (!kit.has_pdb_attributes() || !kit.has_fine_type())
            continue;
        if (const char* name = Fine_type::name_in(kit.fine_type(), "Name", nullptr))
            tables.fine_type_of_pdb_name.emplace(Text(name) + "-" + kit.pdb().residue_name(), kit.fine_type());
    }
}

} // namespace

namespace Fine_type
{

bool exists(const char* name) { return table().indices.count(name ? name : "") == 1; }

int water_oxygen()
{
    // Kept once found: a registered fine type keeps its index.
    static std::atomic<int> found = 0;
    // index() raises a flaw for an unknown name, so exists() is asked first. While the type is
    // missing, each call looks again.
    if (found == 0 && exists("water_O"))
        found = index("water_O");
    return found;
}

int index(const char* name)
{
    const Text key = name ? name : "";
    const auto found = table().indices.find(key);
    if (found == table().indices.end())
        CX_FLAW("No Fine_type - " + key);
    return found->second;
}

// The pointer stays valid when more types are added, as map nodes do not move and a registered
// name is not changed.
const char* name(int index)
{
    const auto found = table().names.find(index);
    if (found == table().names.end())
        CX_FLAW("No Fine_type - " + Text(index));
    return found->second.c_str();
}

// An unknown fine type is a flaw, but a known one without a name in the scheme gives null. value
// is left untouched when the mapping carries no_value, so callers can preset a fallback: 7 stays
// 7.
const char* name_in(const char* fine_type, const char* scheme, double* value)
{
    const Text key = fine_type ? fine_type : "";
    const auto found = table().schemes.find(key);
    if (found == table().schemes.end())
        CX_FLAW("No Fine_type - " + key);
    const auto mapping = found->second.find(scheme);
    if (mapping == found->second.end())
        return nullptr;
    if (value && mapping->second.value != no_value)
        *value = mapping->second.value;
    return mapping->second.name.c_str();
}

void map(const char* fine_type, const char* name, double value, const char* scheme)
{
    // Besides finding an earlier mapping, this call raises the flaw for an unregistered fine type,
    // before operator[] below could create an entry for it. An equal name returns silently and
    // keeps the first value.
    const char* existing = name_in(fine_type, scheme, nullptr);
    if (existing) {
        if (Text(existing) != name)
            user().warning("Can not map '" + Text(fine_type) + "' to '" + name + "'.\nFine_type '" + fine_type +
                           "' already was mapped to '" + scheme + "' as '" + existing + "'.");
        return;
    }
    table().schemes[fine_type][scheme] = {name, value};
    if (!is_convention(scheme))
        table().force_field_names.insert(scheme);
}

void force_fields(std::vector<Text>& names)
{
    for (const Text& name : table().force_field_names)
        names.push_back(name);
}

void add(const char* name)
{
    Fine_type_impl& t = table();
    if (t.indices.count(name))
        CX_FLAW("Fine_type '" + Text(name) + "' already exist.");
    t.names[t.count] = name;
    t.indices[name] = t.count;
    // Creates an empty set of mappings, by which name_in() knows the type exists and returns null
    // instead of raising a flaw.
    t.schemes[name];
    ++t.count;
}

void fill_residue_tables(const char* template_file)
{
    Model& templates = template_model();
    if (templates.atom_count() > 0)
        return;
    templates.load(template_file, "auto detect");
    fill_residue_tables_from(templates);
}

// Adds to what the tables hold without clearing them, so several models can contribute. Filling
// twice from one model would append its template atoms again.
void fill_residue_tables_from(Model& templates)
{
    Residue_tables& tables = residue_tables();
    for (int i = 0; i < templates.atom_count(); ++i)
        add_template_atom(templates.atom(i), tables);
    add_force_field_names(templates, tables);
}

const std::map<Text, Text>& hydrogen_type_of() { return residue_tables().hydrogen_type_of; }
const std::map<Text, std::vector<Text>>& hydrogen_types_of() { return residue_tables().hydrogen_types_of; }
const std::set<Text>& template_residue_names() { return residue_tables().residue_names; }
const std::map<Text, int>& hydrogen_count_of() { return residue_tables().hydrogen_count_of; }
const std::map<Text, double>& Qint_of() { return residue_tables().Qint_of; }
const std::map<Text, Text>& fine_type_of_pdb_name() { return residue_tables().fine_type_of_pdb_name; }

bool is_nucleotide_template(const Text& name)
{
    const std::string n = name.c_str();
    // The length is checked before any character is read. "DA5" passes with 5 as its end, D as its
    // sugar and A as its base.
    return (n.size() == 2 || (n.size() == 3 && std::string_view("53N").find(n[2]) != std::string_view::npos)) &&
           (n[0] == 'D' || n[0] == 'R') && std::string_view("ACGTU").find(n[1]) != std::string_view::npos;
}

const std::vector<Template_atom>& template_atoms(const Text& residue_name)
{
    // A static empty list lets the function return a reference for an unknown residue too.
    static const std::vector<Template_atom> none;
    const auto found = residue_tables().template_atoms.find(residue_name);
    return found == residue_tables().template_atoms.end() ? none : found->second;
}

} // namespace Fine_type

} // namespace CX
