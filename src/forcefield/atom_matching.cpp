#include "forcefield/atom_matching.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/triple.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/cleaner.h"
#include "model/format_attributes.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecular_detector.h"
#include "model/residue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace CX
{

namespace
{

// How many problems the report and a refusal spell out.
constexpr std::size_t named_problems = 8;

// The names other programs give water and ions, by the templates' names (PDB residue names).
const std::map<Text, Text>& residue_aliases()
{
    static const std::map<Text, Text> aliases = {
        {"WAT", "HOH"}, {"SOL", "HOH"}, {"TIP3", "HOH"}, {"TIP", "HOH"}, {"T3P", "HOH"}, {"H2O", "HOH"},
        {"SOD", "NA"},  {"NA+", "NA"},  {"POT", "K"},    {"K+", "K"},    {"CLA", "CL"},  {"CL-", "CL"},
        {"CAL", "CA"},  {"CA2", "CA"},  {"MG2", "MG"},   {"ZN2", "ZN"},  {"LIT", "LI"},  {"CES", "CS"}};
    return aliases;
}

bool is_water(const Text& name) { return name == "HOH"; }

// A single-atom template: a monatomic ion.
bool is_ion(const Text& name)
{
    const std::vector<Fine_type::Template_atom>& atoms = Fine_type::template_atoms(name);
    return atoms.size() == 1 && !is_water(name);
}

// The atom's PDB name; the asterisk of older nucleotide names (C5*) read as the prime (C5').
Text pdb_name(const Atom& atom)
{
    const Text& name = atom.kit().pdb().name();
    if (std::string_view(name.c_str()).find('*') == std::string_view::npos)
        return name;
    std::string primed = name.c_str();
    std::replace(primed.begin(), primed.end(), '*', '\'');
    return primed.c_str();
}

// The atoms of one residue of the file, in file order.
struct File_residue {
    Text name; // the template's name for it: aliases of water and ions resolved, upper case
    Text file_name;
    int number = 0;
    int chain = -1;
    Text segment;
    std::vector<Atom*> atoms;

    // "ALA A 12", "HOH 301", "PHE 99 PROB": the residue as the file names it, with its segment.
    Text where() const { return residue_place(file_name, chain, number, segment); }
};

class File_residues
{
public:
    explicit File_residues(Model& model)
    {
        std::map<std::tuple<const Residue*, int, Text, int, Text>, int> index;
        for (int i = 0; i < model.atom_count(); ++i) {
            Atom& atom = model.atom(i);
            if (!atom.kit().has_pdb_attributes())
                continue;
            const Pdb_attributes& pdb = atom.kit().pdb();
            const Residue* residue = atom.kit().residue();
            if (residue == &Residue::none())
                residue = nullptr;
            const auto key =
                std::tuple(residue, pdb.chain_id(), pdb.segment(), pdb.residue_number(), pdb.residue_name());
            const auto [found, added] = index.emplace(key, int(residues.size()));
            if (added) {
                const Text upper = pdb.residue_name().upper();
                const auto alias = residue_aliases().find(upper);
                residues.push_back({alias == residue_aliases().end() ? upper : alias->second,
                                    pdb.residue_name(),
                                    pdb.residue_number(),
                                    pdb.chain_id(),
                                    pdb.segment(),
                                    {}});
            }
            residues[found->second].atoms.push_back(&atom);
            residue_of[&atom] = found->second;
        }
    }

    // The atom of the residue with that PDB name, or null.
    static Atom* named(const File_residue& residue, const char* name)
    {
        for (Atom* atom : residue.atoms)
            if (pdb_name(*atom) == name)
                return atom;
        return nullptr;
    }

    // Whether the named atom of residue r is bonded to an atom of the element outside r (and
    // not among the atoms about to go).
    bool bonded_out(int r, const char* name, int element) const
    {
        const Atom* atom = named(residues[r], name);
        if (atom == nullptr)
            return false;
        for (int i = 0; i < atom->bound_count(); ++i) {
            const Atom& other = atom->bound(i);
            if (gone.count(&other))
                continue;
            const auto found = residue_of.find(&other);
            if (other.element() == element && (found == residue_of.end() || found->second != r))
                return true;
        }
        return false;
    }

    std::vector<File_residue> residues;
    std::unordered_map<const Atom*, int> residue_of;
    std::set<const Atom*> gone;
};

bool has_atom(const File_residue& residue, const char* name) { return File_residues::named(residue, name); }

// The histidine's form by the hydrogens of its ring nitrogens; without any, the name's own
// form, else the commoner tautomer HIE.
Text histidine_form(const File_residue& residue)
{
    const bool delta = has_atom(residue, "HD1"), epsilon = has_atom(residue, "HE2");
    if (delta || epsilon)
        return delta && epsilon ? "HIP" : delta ? "HID" : "HIE";
    static const std::map<Text, Text> named = {{"HID", "HID"}, {"HSD", "HID"}, {"HIP", "HIP"}, {"HSP", "HIP"}};
    const auto found = named.find(residue.name);
    return found == named.end() ? Text("HIE") : found->second;
}

Text residue_form(const File_residues& file, int r)
{
    const File_residue& residue = file.residues[r];
    static const std::set<Text> histidines = {"HIS", "HID", "HIE", "HIP", "HSD", "HSE", "HSP"};
    if (histidines.count(residue.name))
        return histidine_form(residue);
    if (residue.name == "CYS" || residue.name == "CYX")
        return file.bonded_out(r, "SG", 16) ? "CYX" : "CYS";
    return residue.name;
}

// The database name of a nucleotide ("DA", "RU"), or empty for a residue that is none: DNA by
// DA, DC, DG, DT (and the database's DA5, DA3, DAN ...), RNA by RA ... or by A, C, G, U with an O2'.
Text nucleotide_base(const File_residue& residue)
{
    const std::string name = residue.name.c_str();
    if (Fine_type::is_nucleotide_template(residue.name))
        return name.substr(0, 2).c_str();
    if (name.size() != 1 || std::string_view("ACGTU").find(name[0]) == std::string_view::npos)
        return "";
    const bool ribose = has_atom(residue, "O2'") && name != "T";
    return (std::string(ribose ? "R" : "D") + name).c_str();
}

// The template of a nucleotide: its 5' end (no phosphate bonded to the strand before it), 3' end
// (its O3' bonded to no next phosphate), or both; a 5' phosphate has no template.
Text nucleotide_template(const File_residues& file, int r, const Text& base, Matching_report& report)
{
    const File_residue& residue = file.residues[r];
    const bool phosphate = has_atom(residue, "P");
    const bool start = !phosphate || !file.bonded_out(r, "P", 8);
    const bool end = !file.bonded_out(r, "O3'", 15);
    if (start && phosphate) {
        report.unknown.push_back("residue " + residue.where() + ": a 5' phosphate, no template");
        return "";
    }
    const Text name = base + (start && end ? "N" : start ? "5" : end ? "3" : "");
    if (Fine_type::template_residue_names().count(name) == 0) {
        report.unknown.push_back("residue " + residue.where() + ": not in the templates");
        return "";
    }
    return name;
}

// The template of the residue: its form with N or C in front at a charged chain end, the ends
// of nucleic-acid strands; empty when the templates have none.
Text template_of(const File_residues& file, int r, Matching_report& report)
{
    const Text base = nucleotide_base(file.residues[r]);
    if (base.size() > 0)
        return nucleotide_template(file, r, base, report);
    const Text form = residue_form(file, r);
    const std::set<Text>& known = Fine_type::template_residue_names();
    const bool chain = known.count("N" + form) == 1 && known.count("C" + form) == 1;
    const bool start = chain && has_atom(file.residues[r], "N") && !file.bonded_out(r, "N", 6);
    const bool end = chain && has_atom(file.residues[r], "C") && !file.bonded_out(r, "C", 7);
    const File_residue& residue = file.residues[r];
    if (start && end) {
        report.unknown.push_back("residue " + residue.where() + ": a free amino acid (both chain ends), no template");
        return "";
    }
    const Text name = start ? "N" + form : end ? "C" + form : form;
    if (known.count(name) == 0) {
        report.unknown.push_back("residue " + residue.where() + ": not in the templates");
        return "";
    }
    report.N_termini += start;
    report.C_termini += end;
    return name;
}

// The template's name for an atom that CHARMM and NAMD files name otherwise (HN for H, HT1-3
// and proline's HN1-2 on an N terminus, OT1 and OT2 for O and OXT, serine's and cysteine's HG1
// for HG); the name itself for any other. Tried after the name itself: the templates' own names
// win.
Text charmm_name(const Text& name, const Text& template_name)
{
    static const std::map<Text, Text> names = {{"HN", "H"},   {"HT1", "H1"}, {"HT2", "H2"}, {"HT3", "H3"},
                                               {"HN1", "H1"}, {"HN2", "H2"}, {"OT1", "O"},  {"OT2", "OXT"}};
    if (const auto found = names.find(name); found != names.end())
        return found->second;
    const std::string residue = template_name.c_str();
    const bool hydroxyl = residue.size() >= 3 &&
                          (residue.substr(residue.size() - 3) == "SER" || residue.substr(residue.size() - 3) == "CYS");
    return hydroxyl && name == "HG1" ? Text("HG") : name;
}

// The fine type of the atom by its name in the template; water and ions are known by their
// elements, whatever their atom names (OW, OH2, HW1, SOD).
const Text* fine_type_in(const Text& template_name, const Atom& atom)
{
    if (is_water(template_name) || is_ion(template_name)) {
        for (const Fine_type::Template_atom& known : Fine_type::template_atoms(template_name))
            if (known.element == atom.element())
                return &known.fine_type;
        return nullptr;
    }
    const std::map<Text, Text>& by_name = Fine_type::fine_type_of_pdb_name();
    const Text name = pdb_name(atom);
    auto found = by_name.find(name + "-" + template_name);
    if (found == by_name.end())
        found = by_name.find(charmm_name(name, template_name) + "-" + template_name);
    return found == by_name.end() ? nullptr : &found->second;
}

// The heavy atoms of the template that the residue lacks, by their PDB names.
std::vector<Text> missing_heavy_atoms(const File_residue& residue, const Text& template_name)
{
    std::set<Text> present;
    for (const Atom* atom : residue.atoms)
        if (const Text* type = fine_type_in(template_name, *atom))
            present.insert(*type);
    std::vector<Text> missing;
    for (const Fine_type::Template_atom& known : Fine_type::template_atoms(template_name))
        if (!known.hydrogen() && present.count(known.fine_type) == 0)
            missing.push_back(known.pdb_name);
    return missing;
}

// "ALA A 12: CB, OXT missing (a chain end: its C is bonded to no next residue)".
Text incomplete_text(const File_residue& residue, const Text& template_name, const std::vector<Text>& missing)
{
    Text text = residue.where() + ":";
    for (std::size_t i = 0; i < missing.size(); ++i)
        text += (i == 0 ? " " : ", ") + missing[i];
    text += " missing";
    const bool chain_end = template_name.size() == 4 && template_name[0] == 'C' &&
                           std::find(missing.begin(), missing.end(), Text("OXT")) != missing.end();
    return chain_end ? text + " (a chain end: its C is bonded to no next residue)" : text;
}

// Types the residue by the template unless it lacks heavy atoms: an incomplete residue stays
// untyped and is listed.
void type_residue(const File_residue& residue, const Text& name, Matching_report& report)
{
    const std::vector<Text> missing = missing_heavy_atoms(residue, name);
    if (!missing.empty()) {
        report.incomplete.push_back(incomplete_text(residue, name, missing));
        return;
    }
    const std::map<Text, double>& Qint = Fine_type::Qint_of();
    std::vector<std::pair<Atom*, const Text*>> typed;
    for (Atom* atom : residue.atoms) {
        const Text* type = fine_type_in(name, *atom);
        if (type == nullptr) {
            report.unknown.push_back("atom " + atom->kit().pdb().name() + " of " + residue.where() +
                                     ": not in the template " + name);
            continue;
        }
        typed.emplace_back(atom, type);
    }
    for (const auto& [atom, type] : typed) {
        atom->kit().set_fine_type(type->c_str());
        const auto charge = Qint.find(*type);
        if (charge != Qint.end())
            atom->kit().set_Qint(charge->second);
    }
    report.typed += int(typed.size());
    report.nucleotides += Fine_type::is_nucleotide_template(name);
    report.waters += is_water(name);
    report.ions += is_ion(name);
}

// Lists the bonds that distances gave a water or an ion beyond its template's: an ion bonds to
// nothing, a water's oxygen to its own hydrogens alone.
void list_foreign_bonds(const File_residues& file, int r, std::set<Bond*>& bonds)
{
    for (Atom* atom : file.residues[r].atoms)
        for (int i = 0; i < atom->bound_count(); ++i) {
            const Atom& other = atom->bound(i);
            const auto found = file.residue_of.find(&other);
            const bool own = found != file.residue_of.end() && found->second == r;
            const bool water_bond = own && (atom->element() == 8) != (other.element() == 8);
            if (!water_bond)
                bonds.insert(&atom->bond(i));
        }
}

} // namespace

Text Removal::text() const
{
    Text out = Text(atoms) + (atoms == 1 ? " atom" : " atoms") + " that no template types";
    for (std::size_t i = 0; i < residues.size() && i < named_problems; ++i)
        out += (i == 0 ? " (" : ", ") + residues[i];
    out += residues.size() > named_problems ? ", ...)" : residues.empty() ? "" : ")";
    out += ".";
    for (const Text& residue : reformed)
        out += "\n" + residue;
    for (const Text& residue : refused)
        out += "\n" + residue;
    return out;
}

namespace
{

// The atom's residue in the file, or -1.
int residue_index(const File_residues& file, const Atom& atom)
{
    const auto found = file.residue_of.find(&atom);
    return found == file.residue_of.end() ? -1 : found->second;
}

// The new form of a residue that loses a bonded atom: its template without that bond, or
// why it has none. A missing OXT is allowed: it is added.
struct Reform {
    int residue = -1;
    Text template_name;
    bool add_OXT = false;
    std::vector<Atom*> atoms; // the residue's atoms that stay
    Atom* C = nullptr;        // where an OXT is added: the carboxyl C, and the OXT's place
    Triple OXT_place;
};

// "Remove unknowns" worked out before anything goes: the untyped atoms, the residues that
// are bonded to them and their forms without them.
class Removal_plan
{
public:
    explicit Removal_plan(Model& model) : file_(model)
    {
        std::set<Text> named;
        for (int i = 0; i < model.atom_count(); ++i) {
            Atom& atom = model.atom(i);
            if (atom.kit().has_fine_type())
                continue;
            atoms_.push_back(&atom);
            file_.gone.insert(&atom);
            const int r = residue_index(file_, atom);
            const Text where = r >= 0 ? file_.residues[r].where() : Text("atoms without PDB names");
            if (named.insert(where).second)
                removal.residues.push_back(where);
        }
        removal.atoms = int(atoms_.size());
        std::set<int> touched;
        for (const Atom* atom : atoms_)
            for (int i = 0; i < atom->bound_count(); ++i) {
                const Atom& other = atom->bound(i);
                const int r = residue_index(file_, other);
                if (!file_.gone.count(&other) && r >= 0)
                    touched.insert(r);
            }
        for (int r : touched)
            reform(r);
    }

    // Removes the atoms, gives the touched residues their forms (and their OXT); the number
    // of atoms removed.
    int carry_out(Model& model)
    {
        {
            Cleaner cleaner(model);
            for (Atom* atom : atoms_)
                cleaner.atoms.add(atom);
        }
        const std::map<Text, double>& Qint = Fine_type::Qint_of();
        for (Reform& reform : reforms_) {
            if (reform.add_OXT)
                add_OXT(model, reform);
            for (Atom* atom : reform.atoms) {
                const Text* type = fine_type_in(reform.template_name, *atom);
                atom->kit().set_fine_type(type->c_str());
                const auto charge = Qint.find(*type);
                atom->kit().set_Qint(charge == Qint.end() ? 0.0 : charge->second);
            }
        }
        Molecular_detector(model).detect();
        return removal.atoms;
    }

    Removal removal;

private:
    void reform(int r)
    {
        const File_residue& residue = file_.residues[r];
        Matching_report scratch;
        const Text name = template_of(file_, r, scratch);
        if (name.size() == 0) {
            removal.refused.push_back(residue.where() +
                                      " would have no form of its own without them: " + scratch.unknown.back());
            return;
        }
        Reform reform{r, name, false, {}, nullptr, {}};
        for (Atom* atom : residue.atoms) {
            if (file_.gone.count(atom))
                continue;
            if (fine_type_in(name, *atom) == nullptr) {
                removal.refused.push_back(residue.where() + " would have no form of its own without them: its atom " +
                                          atom->kit().pdb().name() + " is not in the template " + name);
                return;
            }
            reform.atoms.push_back(atom);
        }
        const std::vector<Text> missing = missing_heavy_atoms(residue, name);
        reform.add_OXT = missing.size() == 1 && missing[0] == "OXT" && File_residues::named(residue, "C") &&
                         File_residues::named(residue, "CA") && File_residues::named(residue, "O");
        if (!missing.empty() && !reform.add_OXT) {
            removal.refused.push_back(incomplete_text(residue, name, missing));
            return;
        }
        if (reform.add_OXT) {
            reform.C = File_residues::named(residue, "C");
            reform.OXT_place = OXT_place(residue);
        }
        if (name != template_name_of(residue))
            removal.reformed.push_back(residue.where() + " becomes " + form_text(name) + ".");
        reforms_.push_back(reform);
    }

    static Text template_name_of(const File_residue& residue)
    {
        for (const Atom* atom : residue.atoms)
            if (atom->kit().has_fine_type()) {
                const std::string type = atom->kit().fine_type();
                return type.substr(0, type.find('_')).c_str();
            }
        return "";
    }

    static Text form_text(const Text& name)
    {
        const char last = name[name.size() - 1];
        if (name.size() == 4 && name[0] == 'N')
            return "a chain start (" + name + ")";
        if (name.size() == 4 && name[0] == 'C')
            return "a chain end (" + name + ", with an OXT where it lacks one)";
        if (name.size() == 3 && (last == '5' || last == '3'))
            return Text("a strand's ") + (last == '5' ? "5'" : "3'") + " end (" + name + ")";
        return name;
    }

    // The carboxylate's second oxygen, in the plane of CA, C and O, 1.25 Å from C.
    static Triple OXT_place(const File_residue& residue)
    {
        const auto at = [&](const char* name) {
            const Atom& atom = *File_residues::named(residue, name);
            return Triple{atom.x(), atom.y(), atom.z()};
        };
        const Triple C = at("C"), to_CA = at("CA") - C, to_O = at("O") - C;
        const Triple away = -((1 / to_CA.length()) * to_CA + (1 / to_O.length()) * to_O);
        return C + (1.25 / away.length()) * away;
    }

    static void add_OXT(Model& model, Reform& reform)
    {
        Atom& C = *reform.C;
        const Triple& place = reform.OXT_place;
        Default_builder builder;
        Atom& oxygen = *builder.add_atom(model, Element("O"));
        oxygen.set_position_raw(place.x, place.y, place.z);
        auto* pdb = new Pdb_attributes;
        pdb->set_name("OXT");
        pdb->set_residue_name(C.kit().pdb().residue_name());
        pdb->set_residue_number(C.kit().pdb().residue_number());
        pdb->set_chain_id(C.kit().pdb().chain_id());
        pdb->set_segment(C.kit().pdb().segment());
        oxygen.kit().set_pdb_attributes(pdb);
        Residue* residue = C.kit().residue();
        if (residue != nullptr && residue != &Residue::none())
            residue->add_atom(oxygen);
        builder.add_bond(model, C, oxygen, Order("Single"));
        reform.atoms.push_back(&oxygen);
    }

    File_residues file_;
    std::vector<Atom*> atoms_;
    std::vector<Reform> reforms_;
};

void append_list(Text& out, const Text& title, const std::vector<Text>& items, std::size_t shown)
{
    if (items.empty())
        return;
    out += (out.size() > 0 ? "\n" : "") + title;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i)
        out += "\n  " + items[i];
    if (items.size() > shown)
        out += "\n  ... and " + Text(int(items.size() - shown)) + " more";
}

} // namespace

Text Matching_report::kinds() const
{
    const std::pair<int, const char*> counts[] = {
        {N_termini, "chain start"},  {C_termini, "chain end"}, {disulfides, "disulfide bridge"},
        {nucleotides, "nucleotide"}, {waters, "water"},        {ions, "ion"}};
    Text out;
    for (const auto& [count, kind] : counts)
        if (count > 0)
            out += Text(out.size() > 0 ? ", " : "") + Text(count) + " " + kind + (count == 1 ? "" : "s");
    return out;
}

Text Matching_report::text() const
{
    const Text found = kinds();
    Text out = Text(typed) + " atoms typed by their PDB names" + (found.size() > 0 ? " (" + found + ")" : Text());
    if (removed > 0)
        out += ", " + Text(removed) + " untyped atoms removed";
    if (hydrogens > 0)
        out += ", " + Text(hydrogens) + " hydrogens added";
    out += ".";
    const Text listed = problems(named_problems);
    return listed.size() > 0 ? out + "\n" + listed : out;
}

Text Matching_report::problems(std::size_t shown) const
{
    Text out;
    append_list(out,
                Text(int(unknown.size())) + (unknown.size() == 1 ? " name" : " names") +
                    " unknown to the residue templates:",
                unknown, shown);
    append_list(out,
                Text(int(incomplete.size())) + (incomplete.size() == 1
                                                    ? " residue lacks heavy atoms of its template:"
                                                    : " residues lack heavy atoms of their templates:"),
                incomplete, shown);
    return out;
}

namespace Atom_matching
{

void fill_tables()
{
    static bool filled = false;
    if (filled)
        return;
    if (!Fine_type::exists("NALA_N")) {
        const Text file = force_field_folder() + "FineType.cxm";
        std::unique_ptr<Model> types(new Model_impl);
        if (!types->load(file, "auto detect") || !Fine_type::exists("NALA_N"))
            throw Text("The fine atom types of the residue templates could not be read from ") + file + ".";
    }
    Fine_type::fill_residue_tables((force_field_folder() + "prototype.cxm").c_str());
    if (Fine_type::template_residue_names().empty())
        throw Text("No residue template was read from ") + force_field_folder() + "prototype.cxm.";
    filled = true;
}

Matching_report pdb_types(Model& model)
{
    fill_tables();
    Matching_report report;
    const File_residues file(model);
    int bridged = 0;
    std::set<Bond*> foreign;
    for (int r = 0; r < int(file.residues.size()); ++r) {
        const Text name = template_of(file, r, report);
        if (name.size() > 0)
            type_residue(file.residues[r], name, report);
        if (is_water(name) || is_ion(name))
            list_foreign_bonds(file, r, foreign);
        bridged += residue_form(file, r) == "CYX";
    }
    report.disulfides = bridged / 2;
    if (!foreign.empty()) {
        Cleaner cleaner(model);
        for (Bond* bond : foreign)
            cleaner.bonds.add(bond);
        cleaner.clean();
        Molecular_detector(model).detect();
    }
    return report;
}

int untyped_count(Model& model)
{
    int count = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        count += !model.atom(i).kit().has_fine_type();
    return count;
}

Removal removal_of(Model& model)
{
    fill_tables();
    return Removal_plan(model).removal;
}

int remove_unknowns(Model& model)
{
    fill_tables();
    Removal_plan plan(model);
    if (!plan.removal.refused.empty())
        throw Text("No atom was removed: ") + plan.removal.text();
    return plan.carry_out(model);
}

Matching_report match_pdb(Model& model)
{
    Matching_report report = pdb_types(model);
    report.removed = remove_unknowns(model);
    report.hydrogens = add_hydrogens(model);
    return report;
}

std::vector<Text> fractional_charges(Model& model)
{
    const auto not_whole = [](double q) { return std::abs(q - std::round(q)) > 1e-4; };
    double net = 0;
    std::map<const Residue*, double> charges;
    std::vector<const Residue*> order;
    const Atom_settings& settings = model.kit().atom_settings;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        net += atom.charge(settings);
        const Residue* residue = atom.kit().residue();
        if (charges.emplace(residue, 0.0).second)
            order.push_back(residue);
        charges[residue] += atom.charge(settings);
    }
    std::vector<Text> fractional;
    if (!not_whole(net))
        return fractional;
    for (const Residue* residue : order) {
        if (!not_whole(charges[residue]))
            continue;
        Text where = "atoms in no residue";
        if (residue != nullptr && residue != &Residue::none()) {
            const Atom& first = residue->atom(0);
            where =
                first.kit().has_pdb_attributes() ? residue_place(first.kit().pdb()) : "residue " + residue->local_id();
        }
        char charge[32];
        std::snprintf(charge, sizeof charge, "%+.4f", charges[residue]);
        fractional.push_back(where + " (" + charge + ")");
    }
    return fractional;
}

namespace
{

// The atoms whose fine type the model's force field does not map (an ion it has no parameters
// for, a nucleotide under OPLS-AA): "ZN of ZN A 101 (ion_Zn)".
std::vector<Text> without_force_field_type(Model& model)
{
    std::vector<Text> atoms;
    if (!model.kit().has_parts())
        return atoms;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom_kit& kit = model.atom(i).kit();
        if (!kit.has_fine_type() || kit.has_mm_type())
            continue;
        Text where =
            kit.has_pdb_attributes() ? kit.pdb().name() + " of " + residue_place(kit.pdb()) : "atom " + Text(i + 1);
        atoms.push_back(where + " (" + kit.fine_type() + ")");
    }
    return atoms;
}

} // namespace

Matching_report prepare_for_run(Model& model, const Text& what)
{
    Matching_report report = pdb_types(model);
    const auto refuse = [&](const Text& reason, const Text& all) {
        Logger::instance() << what + ": " + all + "\n";
        throw Text(what) + " " + reason + "\nThe whole list is in the log " + report_prefix() + "_log.txt.";
    };
    if (!report.unknown.empty() || !report.incomplete.empty())
        refuse("cannot be typed by the residue templates; no atom was removed. Remove or complete these "
               "residues, or give their atoms types in a model file:\n" +
                   report.problems(named_problems),
               report.problems(std::size_t(-1)));
    report.hydrogens = add_hydrogens(model);
    const auto refuse_listed = [&](const Text& reason, const Text& title, const std::vector<Text>& items) {
        Text first, all;
        append_list(first, title, items, named_problems);
        append_list(all, title, items, items.size());
        refuse(reason + "\n" + first, all);
    };
    const std::vector<Text> untyped = without_force_field_type(model);
    if (!untyped.empty())
        refuse_listed("holds atoms the force field " + model.kit().force_field().name + " has no type for.",
                      "Atoms without a type of the force field:", untyped);
    const std::vector<Text> fractional = fractional_charges(model);
    if (!fractional.empty())
        refuse_listed("has a net charge that is not whole.", "Residues whose charge is not whole:", fractional);
    return report;
}

} // namespace Atom_matching

} // namespace CX
