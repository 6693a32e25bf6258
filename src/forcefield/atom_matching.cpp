#include "forcefield/atom_matching.h"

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

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace CX
{

namespace
{

// How many unknown names the report spells out.
constexpr std::size_t named_unknowns = 8;

// The atoms of one residue of the file, in file order.
struct File_residue {
    Text name;
    int number = 0;
    std::vector<Atom*> atoms;
};

class File_residues
{
public:
    explicit File_residues(Model& model)
    {
        std::map<std::tuple<const Residue*, int, int, Text>, int> index;
        for (int i = 0; i < model.atom_count(); ++i) {
            Atom& atom = model.atom(i);
            if (!atom.kit().has_pdb_attributes())
                continue;
            const Pdb_attributes& pdb = atom.kit().pdb();
            const Residue* residue = atom.kit().residue();
            if (residue == &Residue::none())
                residue = nullptr;
            const auto key = std::tuple(residue, pdb.chain_id(), pdb.residue_number(), pdb.residue_name());
            const auto [found, added] = index.emplace(key, int(residues.size()));
            if (added)
                residues.push_back({pdb.residue_name().upper(), pdb.residue_number(), {}});
            residues[found->second].atoms.push_back(&atom);
            residue_of[&atom] = found->second;
        }
    }

    // The atom of the residue with that PDB name, or null.
    static Atom* named(const File_residue& residue, const char* name)
    {
        for (Atom* atom : residue.atoms)
            if (atom->kit().pdb().name() == name)
                return atom;
        return nullptr;
    }

    // Whether the named atom of residue r is bonded to an atom of the element outside r.
    bool bonded_out(int r, const char* name, int element) const
    {
        const Atom* atom = named(residues[r], name);
        if (atom == nullptr)
            return false;
        for (int i = 0; i < atom->bound_count(); ++i) {
            const Atom& other = atom->bound(i);
            const auto found = residue_of.find(&other);
            if (other.element() == element && (found == residue_of.end() || found->second != r))
                return true;
        }
        return false;
    }

    std::vector<File_residue> residues;
    std::unordered_map<const Atom*, int> residue_of;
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

// The template of the residue: its form with N or C in front at a charged chain end; empty
// when the templates have none.
Text template_of(const File_residues& file, int r, Matching_report& report)
{
    const Text form = residue_form(file, r);
    const std::set<Text>& known = Fine_type::template_residue_names();
    const bool chain = known.count("N" + form) == 1 && known.count("C" + form) == 1;
    const bool start = chain && has_atom(file.residues[r], "N") && !file.bonded_out(r, "N", 6);
    const bool end = chain && has_atom(file.residues[r], "C") && !file.bonded_out(r, "C", 7);
    const File_residue& residue = file.residues[r];
    const Text where = residue.name + " " + Text(residue.number);
    if (start && end) {
        report.unknown.push_back("residue " + where + ": a free amino acid (both chain ends), no template");
        return "";
    }
    const Text name = start ? "N" + form : end ? "C" + form : form;
    if (known.count(name) == 0) {
        report.unknown.push_back("residue " + where + ": not in the templates");
        return "";
    }
    report.N_termini += start;
    report.C_termini += end;
    return name;
}

void type_residue(const File_residue& residue, const Text& name, Matching_report& report)
{
    const std::map<Text, Text>& by_name = Fine_type::fine_type_of_pdb_name();
    const std::map<Text, double>& Qint = Fine_type::Qint_of();
    for (Atom* atom : residue.atoms) {
        const Text& atom_name = atom->kit().pdb().name();
        const auto found = by_name.find(atom_name + "-" + name);
        if (found == by_name.end()) {
            report.unknown.push_back("atom " + atom_name + " of " + residue.name + " " + Text(residue.number) +
                                     ": not in the template " + name);
            continue;
        }
        atom->kit().set_fine_type(found->second.c_str());
        const auto charge = Qint.find(found->second);
        if (charge != Qint.end())
            atom->kit().set_Qint(charge->second);
        ++report.typed;
    }
}

Triple position_of(const Atom& atom) { return {atom.x(), atom.y(), atom.z()}; }

Triple unit(const Triple& v)
{
    const double length = v.length();
    return length > 0 ? (1 / length) * v : v;
}

// The point turned right-handedly by angle (radians) about the axis through the centre; a
// zero axis leaves it where it is.
Triple turned(const Triple& point, const Triple& axis, const Triple& centre, double angle)
{
    if (axis.squared_length() == 0)
        return point;
    const Triple k = unit(axis);
    const Triple v = point - centre;
    const double c = std::cos(angle), s = std::sin(angle);
    return centre + (c * v + s * cross(k, v) + (dot(k, v) * (1 - c)) * k);
}

// Geometry of the placed hydrogens: lengths in Å, angles in radians (from degrees with π
// taken as 3.14, as the drawing tools have always placed them).
constexpr double hydrogen_length = 1.08;
constexpr double one_on_one = 1.8491111111111114;
constexpr double trigonal = 2.0933333333333333;
constexpr double first_of_three = 1.9101666666666668;
constexpr double crossed_pair = 1.57;
// Where the first hydrogen starts: the prototype atom's place moved by (0.001, 0, 0).
constexpr Triple start_offset{0.001, 0, 0};

// The axis about which a hydrogen on the bond from B to q is turned off the bond: normal to the
// plane of B, q and the starting point R. When the three lie on one line that plane is undefined,
// and turning about a zero axis would leave the hydrogen on the bond; any normal of the bond
// serves then.
Triple turning_axis(const Triple& B, const Triple& R, const Triple& q)
{
    const Triple axis = cross(B - R, B - q);
    if (axis.squared_length() > 1e-12 * (B - R).squared_length() * (B - q).squared_length())
        return axis;
    const Triple bond = unit(q - B);
    const Triple across = std::abs(bond.x) < 0.6 ? Triple{1, 0, 0} : Triple{0, 1, 0};
    return cross(bond, across);
}

// The two hydrogens of the template water (the kernels folder's "H2O.cxm": its oxygen first,
// then its hydrogens), the water moved so that its oxygen lies on B.
std::vector<Triple> water_template_hydrogens(const Triple& B)
{
    const Text file = kernels_folder() + "H2O.cxm";
    const std::unique_ptr<Model> water(prototype<Model>().clone());
    if (!water->load(file, "auto detect"))
        throw Text("The water template " + file + " could not be read.");
    if (water->atom_count() < 3 || water->atom(0).element() != Element("O") ||
        water->atom(1).element() != Element("H") || water->atom(2).element() != Element("H"))
        throw Text("The water template " + file + " must hold its oxygen first, then its two hydrogens.");
    const Triple O = position_of(water->atom(0));
    return {B + (position_of(water->atom(1)) - O), B + (position_of(water->atom(2)) - O)};
}

// The positions of n hydrogens on an atom at B with the bound atoms q; none where no rule
// covers the case.
std::vector<Triple> hydrogen_positions(const Atom& atom, int n)
{
    const Triple B = position_of(atom), R = start_offset;
    const int v = atom.bound_count();
    std::vector<Triple> q;
    for (int i = 0; i < v; ++i)
        q.push_back(position_of(atom.bound(i)));
    // An sp centre (one neighbour across a triple bond) is linear: the hydrogen goes opposite.
    if (n == 1 && v == 1 && atom.bond(0).order() == Order("Triple"))
        return {B + hydrogen_length * unit(B - q[0])};
    if (n == 1 && v == 1) {
        const Triple h = B + hydrogen_length * unit(q[0] - B);
        return {turned(h, turning_axis(B, R, q[0]), B, one_on_one)};
    }
    if (n == 1 && v >= 2) {
        Triple h;
        for (const Triple& qi : q)
            h += unit(B - qi);
        if (h.squared_length() < 0.0001)
            h = cross(B - q[0], B - q[1]);
        return {B + hydrogen_length * unit(h)};
    }
    if (n == 2 && v == 0)
        return water_template_hydrogens(B);
    if (n == 2 && v == 1) {
        const Atom& neighbour = atom.bound(0);
        Triple m{123456789, 987654321, 246897531};
        if (neighbour.bound_count() > 1)
            m = position_of(&neighbour.bound(0) == &atom ? neighbour.bound(1) : neighbour.bound(0));
        const Triple u = B + unit(q[0] - B);
        const Triple axis = cross(B - q[0], B - m);
        return {turned(u, axis, B, trigonal), turned(u, axis, B, -trigonal)};
    }
    if (n == 2 && v == 2) {
        const Triple d0 = hydrogen_length * unit(B - q[0]), d1 = hydrogen_length * unit(B - q[1]);
        return {turned(B + d0, d0 + d1, B, crossed_pair), turned(B + d1, d0 + d1, B, crossed_pair)};
    }
    if (n == 3 && v == 1) {
        const Triple h = turned(B + hydrogen_length * unit(q[0] - B), turning_axis(B, R, q[0]), B, first_of_three);
        return {h, turned(h, B - q[0], B, trigonal), turned(h, B - q[0], B, -trigonal)};
    }
    return {};
}

// A new hydrogen on the parent, in the parent's residue, with the fine type's integer charge
// and PDB record when it has a fine type.
void add_hydrogen(Model& model, Atom& parent, const Triple& at, const Text& fine_type)
{
    Default_builder builder;
    Atom& hydrogen = *builder.add_atom(model, Element("H"));
    hydrogen.set_position_raw(at.x, at.y, at.z);
    if (fine_type.size() > 0) {
        hydrogen.kit().set_fine_type(fine_type.c_str());
        const auto charge = Fine_type::Qint_of().find(fine_type);
        if (charge != Fine_type::Qint_of().end())
            hydrogen.kit().set_Qint(charge->second);
    }
    Residue* residue = parent.kit().residue();
    if (residue != nullptr && residue != &Residue::none())
        residue->add_atom(hydrogen);
    if (parent.kit().has_pdb_attributes() && fine_type.size() > 0) {
        const Pdb_attributes& from = parent.kit().pdb();
        auto* pdb = new Pdb_attributes;
        const char* name = Fine_type::name_in(fine_type.c_str(), "PDB", nullptr);
        pdb->set_name(name ? name : "H");
        pdb->set_residue_name(from.residue_name());
        pdb->set_residue_number(from.residue_number());
        pdb->set_chain_id(from.chain_id());
        hydrogen.kit().set_pdb_attributes(pdb);
    }
    builder.add_bond(model, parent, hydrogen, Order("Single"));
}

bool carries_hydrogen(const Atom& atom)
{
    for (int i = 0; i < atom.bound_count(); ++i)
        if (atom.bound(i).element() == 1)
            return true;
    return false;
}

// Hydrogens the atom calls for by its element and the valence of its bonds.
int free_valence(const Atom& atom)
{
    static const std::map<int, int> valence = {{6, 4}, {7, 3}, {8, 2}, {16, 2}};
    for (const auto& [element, target] : valence)
        if (atom.element() == element)
            return target - Atom_matching::bond_order_sum(atom);
    return 0;
}

} // namespace

Text Matching_report::text() const
{
    Text out = Text(typed) + " atoms typed by their PDB names (" + Text(N_termini) + " chain starts, " +
               Text(C_termini) + " chain ends, " + Text(disulfides) + " disulfide bridges)";
    if (removed > 0)
        out += ", " + Text(removed) + " untyped atoms removed";
    if (hydrogens > 0)
        out += ", " + Text(hydrogens) + " hydrogens added";
    out += ".";
    if (unknown.empty())
        return out;
    out += "\n" + Text(int(unknown.size())) + " names unknown to the residue templates:";
    for (std::size_t i = 0; i < unknown.size() && i < named_unknowns; ++i)
        out += "\n  " + unknown[i];
    if (unknown.size() > named_unknowns)
        out += "\n  ...";
    return out;
}

namespace Atom_matching
{

void fill_tables()
{
    if (!Fine_type::exists("NALA_N")) {
        const Text file = force_field_folder() + "FineType.cxm";
        std::unique_ptr<Model> types(new Model_impl);
        if (!types->load(file, "auto detect") || !Fine_type::exists("NALA_N"))
            throw Text("The fine atom types of the residue templates could not be read from ") + file + ".";
    }
    Fine_type::fill_residue_tables((force_field_folder() + "prototype.cxm").c_str());
    if (Fine_type::template_residue_names().empty())
        throw Text("No residue template was read from ") + force_field_folder() + "prototype.cxm.";
}

Matching_report pdb_types(Model& model)
{
    Matching_report report;
    const File_residues file(model);
    int bridged = 0;
    for (int r = 0; r < int(file.residues.size()); ++r) {
        const Text name = template_of(file, r, report);
        if (name.size() > 0)
            type_residue(file.residues[r], name, report);
        bridged += residue_form(file, r) == "CYX";
    }
    report.disulfides = bridged / 2;
    return report;
}

int untyped_count(Model& model)
{
    int count = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        count += !model.atom(i).kit().has_fine_type();
    return count;
}

int remove_hydrogens(Model& model)
{
    Cleaner cleaner(model);
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).element() == 1)
            cleaner.atoms.add(&model.atom(i));
    const int count = cleaner.atoms.size();
    cleaner.clean();
    return count;
}

int remove_unknowns(Model& model)
{
    Cleaner cleaner(model);
    for (int i = 0; i < model.atom_count(); ++i)
        if (!model.atom(i).kit().has_fine_type())
            cleaner.atoms.add(&model.atom(i));
    const int count = cleaner.atoms.size();
    cleaner.clean();
    return count;
}

int bond_order_sum(const Atom& atom)
{
    double sum = 0;
    for (int i = 0; i < atom.bound_count(); ++i) {
        const int order = atom.bond(i).order().value();
        sum += order == 0 ? 1.5 : order >= 1 && order <= 8 ? order : 1;
    }
    return int(sum + 0.6);
}

int place_hydrogens(Model& model, Atom& atom, int n, const std::vector<Text>& fine_types)
{
    const std::vector<Triple> positions = hydrogen_positions(atom, n);
    for (std::size_t i = 0; i < positions.size(); ++i)
        add_hydrogen(model, atom, positions[i],
                     fine_types.empty() ? Text() : fine_types[std::min(i, fine_types.size() - 1)]);
    return int(positions.size());
}

int add_hydrogens(Model& model)
{
    const std::map<Text, int>& counts = Fine_type::hydrogen_count_of();
    const std::map<Text, std::vector<Text>>& types = Fine_type::hydrogen_types_of();
    const int count = model.atom_count();
    int added = 0;
    for (int i = 0; i < count; ++i) {
        Atom& atom = model.atom(i);
        if (carries_hydrogen(atom))
            continue;
        const auto wanted = atom.kit().has_fine_type() ? counts.find(atom.kit().fine_type()) : counts.end();
        if (wanted == counts.end()) {
            added += place_hydrogens(model, atom, free_valence(atom), {});
        } else if (wanted->second > 0) {
            const auto named = types.find(wanted->first);
            added += place_hydrogens(model, atom, wanted->second,
                                     named == types.end() ? std::vector<Text>() : named->second);
        }
    }
    Molecular_detector(model).detect();
    if (model.kit().has_parts()) {
        const Text force_field = model.kit().force_field().name;
        model.kit().set_force_field(force_field);
    }
    return added;
}

Matching_report match_pdb(Model& model)
{
    fill_tables();
    Matching_report report = pdb_types(model);
    report.removed = remove_unknowns(model);
    report.hydrogens = add_hydrogens(model);
    return report;
}

} // namespace Atom_matching

} // namespace CX
