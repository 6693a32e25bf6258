// Completing atoms with hydrogens: how many each atom wants (its residue template, else the
// valence of its element) and where they go: X-H lengths by element, directions from the
// centre's shape (tetrahedral, trigonal, linear) and the atoms bound to it, rotatable groups
// (OH, SH, NH3+, CH3) staggered and turned away from the atoms around them.
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/triple.h"
#include "forcefield/atom_matching.h"
#include "forcefield/bonded_typing.h"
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
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <unordered_map>

namespace CX
{

namespace
{

constexpr double degree = std::numbers::pi / 180;
// A rotatable group keeps its staggered place unless an atom comes closer than this (Å).
constexpr double clear_enough = 2.2;
// Farther atoms do not count in the clearance of a place (Å).
constexpr double reach = 3.0;

Triple position_of(const Atom& atom) { return {atom.x(), atom.y(), atom.z()}; }

Triple unit(const Triple& v)
{
    const double length = v.length();
    return length > 0 ? (1 / length) * v : v;
}

// The point turned right-handedly by angle (radians) about the axis through the centre.
Triple turned(const Triple& point, const Triple& axis, const Triple& centre, double angle)
{
    if (axis.squared_length() == 0)
        return point;
    const Triple k = unit(axis);
    const Triple v = point - centre;
    const double c = std::cos(angle), s = std::sin(angle);
    return centre + (c * v + s * cross(k, v) + (dot(k, v) * (1 - c)) * k);
}

// A unit vector normal to v.
Triple normal_to(const Triple& v)
{
    const Triple u = unit(v);
    return unit(cross(u, std::abs(u.x) < 0.6 ? Triple{1, 0, 0} : Triple{0, 1, 0}));
}

// X-H bond lengths (Å) by the element of X.
double bond_length(const Atom& centre)
{
    if (centre.element() == 7)
        return 1.01;
    if (centre.element() == 8)
        return 0.96;
    if (centre.element() == 16)
        return 1.34;
    return 1.09;
}

enum class Shape { linear, trigonal, tetrahedral };

bool has_multiple_bond(const Atom& atom)
{
    for (int i = 0; i < atom.bound_count(); ++i) {
        const int order = atom.bond(i).order().value();
        if (order == 0 || order >= 2) // aromatic, double, triple ...
            return true;
    }
    return false;
}

// A nitrogen next to a double or aromatic bond shares its lone pair (amides, anilines): planar.
bool conjugated(const Atom& atom)
{
    if (has_multiple_bond(atom))
        return true;
    for (int i = 0; i < atom.bound_count(); ++i)
        if (has_multiple_bond(atom.bound(i)))
            return true;
    return false;
}

// The shape of the centre's bonds and lone pairs, from the number of atoms it will carry. The
// nitrogens of the residue templates with three partners are all planar (amides, guanidinium,
// rings).
Shape shape_of(const Atom& atom, int partners, bool templated)
{
    if (atom.element() == 8 || atom.element() == 16)
        return Shape::tetrahedral;
    if (atom.element() == 6)
        return partners <= 2 ? Shape::linear : partners == 3 ? Shape::trigonal : Shape::tetrahedral;
    if (atom.element() == 7 && partners == 2)
        return Shape::trigonal;
    if (atom.element() == 7 && partners == 3)
        return templated || conjugated(atom) ? Shape::trigonal : Shape::tetrahedral;
    return Shape::tetrahedral;
}

// The angle X-centre-H (degrees) at a centre with one bound atom X.
double angle_to_partner(const Atom& centre, Shape shape)
{
    if (shape == Shape::linear)
        return 180;
    if (shape == Shape::trigonal)
        return 120;
    if (centre.element() == 8)
        return 108.5;
    if (centre.element() == 16)
        return 96;
    return 109.4712206;
}

using Positions = std::vector<Triple>;

// Points of the model and of the hydrogens added, in cells, for the distance to the nearest atom
// that a place would have.
class Point_cells
{
public:
    explicit Point_cells(const Model& model)
    {
        for (int i = 0; i < model.atom_count(); ++i)
            add(position_of(model.atom(i)), &model.atom(i));
    }

    void add(const Triple& p, const Atom* atom)
    {
        cells_[key(p)].push_back(int(points_.size()));
        points_.push_back(p);
        owners_.push_back(atom);
        index_[atom] = int(points_.size()) - 1;
    }

    void move(const Atom* atom, const Triple& p)
    {
        const int i = index_.at(atom);
        std::vector<int>& old = cells_[key(points_[i])];
        old.erase(std::find(old.begin(), old.end(), i));
        points_[i] = p;
        cells_[key(p)].push_back(i);
    }

    // The distance from p to the nearest point not owned by the centre or an atom bound to it;
    // reach when none is nearer.
    double clearance(const Triple& p, const Atom& centre) const
    {
        double nearest = reach;
        const long long x = cell(p.x), y = cell(p.y), z = cell(p.z);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto found = cells_.find(key(x + dx, y + dy, z + dz));
                    if (found == cells_.end())
                        continue;
                    for (int i : found->second)
                        if (!excluded(*owners_[i], centre))
                            nearest = std::min(nearest, (points_[i] - p).length());
                }
        return nearest;
    }

private:
    static bool excluded(const Atom& owner, const Atom& centre)
    {
        if (&owner == &centre)
            return true;
        for (int i = 0; i < centre.bound_count(); ++i)
            if (&centre.bound(i) == &owner)
                return true;
        return false;
    }
    static long long cell(double v) { return (long long)std::floor(v / reach); }
    static long long key(long long x, long long y, long long z)
    {
        return (x & 0x1fffff) | ((y & 0x1fffff) << 21) | ((z & 0x1fffff) << 42);
    }
    static long long key(const Triple& p) { return key(cell(p.x), cell(p.y), cell(p.z)); }

    std::vector<Triple> points_;
    std::vector<const Atom*> owners_;
    std::unordered_map<const Atom*, int> index_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

// The hydrogens one centre is to get: how many, their shape and length, and whether the group
// can turn about the bond to the centre's single partner.
struct Group {
    Atom* centre;
    int count;
    Shape shape;
    double length;
    int partners;                  // bound atoms before the group was added
    const Atom* partner = nullptr; // the one bound atom, where there is one
    bool rotatable() const { return partner != nullptr && shape == Shape::tetrahedral; }
};

// The template water's hydrogens (the kernels folder's "H2O.cxm": its oxygen first), relative
// to its oxygen.
Positions water_template()
{
    static Positions hydrogens;
    if (!hydrogens.empty())
        return hydrogens;
    const Text file = kernels_folder() + "H2O.cxm";
    const std::unique_ptr<Model> water(prototype<Model>().clone());
    if (!water->load(file, "auto detect"))
        throw Text("The water template " + file + " could not be read.");
    if (water->atom_count() < 3 || water->atom(0).element() != Element("O") ||
        water->atom(1).element() != Element("H") || water->atom(2).element() != Element("H"))
        throw Text("The water template " + file + " must hold its oxygen first, then its two hydrogens.");
    const Triple O = position_of(water->atom(0));
    hydrogens = {position_of(water->atom(1)) - O, position_of(water->atom(2)) - O};
    return hydrogens;
}

// A lone oxygen or sulphur: the template water's hydrogens (at their own length on oxygen), in
// twelve orientations.
std::vector<Positions> lone_pair_sets(const Group& group)
{
    const Triple B = position_of(*group.centre);
    const Positions template_hydrogens = water_template();
    const std::pair<Triple, double> turns[] = {{{1, 0, 0}, 0},   {{1, 0, 0}, 90},  {{1, 0, 0}, 180}, {{1, 0, 0}, 270},
                                               {{0, 1, 0}, 90},  {{0, 1, 0}, 180}, {{0, 1, 0}, 270}, {{0, 0, 1}, 90},
                                               {{0, 0, 1}, 180}, {{0, 0, 1}, 270}, {{1, 1, 1}, 120}, {{1, 1, 1}, 240}};
    std::vector<Positions> sets;
    for (const auto& [axis, angle] : turns) {
        Positions set;
        for (const Triple& h : template_hydrogens) {
            const Triple d = group.centre->element() == 8 ? h : group.length * unit(h);
            set.push_back(turned(B + d, axis, B, angle * degree));
        }
        sets.push_back(set);
    }
    return sets;
}

// The atom that sets the turn of a group on the centre's partner: a partner of that partner,
// a heavy one first.
const Atom* reference_of(const Atom& partner, const Atom& centre)
{
    const Atom* found = nullptr;
    for (int i = 0; i < partner.bound_count(); ++i) {
        const Atom& other = partner.bound(i);
        if (&other == &centre)
            continue;
        if (other.element() != 1)
            return &other;
        if (found == nullptr)
            found = &other;
    }
    return found;
}

// A centre with one partner: places on a cone about the bond, at azimuths counted from the
// reference atom (azimuth 0 eclipses it). Tetrahedral groups stand staggered (60, 180, 300°; 0,
// 120, 240° on a planar partner), planar ones in the partner's plane (0, 180°). Every choice of
// places for the count is a set; a rotatable group adds its turns in steps of 10°.
std::vector<Positions> cone_sets(const Group& group, bool with_turns)
{
    const Atom& centre = *group.centre;
    const Atom& partner = *group.partner;
    const Triple B = position_of(centre), q = position_of(partner);
    const Triple axis = unit(B - q);
    const Atom* reference = reference_of(partner, centre);
    Triple e1 = reference ? position_of(*reference) - q : Triple{};
    e1 = e1 - dot(e1, axis) * axis;
    e1 = e1.squared_length() > 1e-8 ? unit(e1) : normal_to(axis);
    const Triple e2 = cross(axis, e1);
    const double cone = (180 - angle_to_partner(centre, group.shape)) * degree;
    const auto place = [&](double azimuth) {
        const double a = azimuth * degree;
        return B + group.length * (std::cos(cone) * axis + std::sin(cone) * (std::cos(a) * e1 + std::sin(a) * e2));
    };
    if (group.shape == Shape::linear)
        return {{B + group.length * axis}};
    std::vector<double> azimuths = {0, 180};
    if (group.shape == Shape::tetrahedral)
        azimuths = partner.bound_count() == 3 ? std::vector<double>{0, 120, 240} : std::vector<double>{60, 180, 300};
    const int places = int(azimuths.size());
    std::vector<Positions> sets;
    // Every choice of count places out of the cone's, as bit masks in increasing order.
    for (int mask = 0; mask < (1 << places); ++mask) {
        if (std::popcount(unsigned(mask)) != group.count)
            continue;
        Positions set;
        for (int i = 0; i < places; ++i)
            if (mask & (1 << i))
                set.push_back(place(azimuths[i]));
        sets.push_back(set);
    }
    if (with_turns && group.rotatable())
        for (int turn = 10; turn < 360; turn += 10) {
            Positions set;
            for (int i = 0; i < group.count; ++i)
                set.push_back(place(azimuths[i] + turn));
            sets.push_back(set);
        }
    return sets;
}

// A centre with two or three partners: the free places of its shape, every choice of them for
// the count.
std::vector<Positions> fixed_sets(const Group& group)
{
    const Atom& centre = *group.centre;
    const Triple B = position_of(centre);
    std::vector<Triple> u;
    for (int i = 0; i < centre.bound_count(); ++i)
        u.push_back(unit(position_of(centre.bound(i)) - B));
    Triple sum;
    for (const Triple& v : u)
        sum += v;
    std::vector<Triple> places;
    if (u.size() == 2 && group.shape == Shape::tetrahedral) {
        const Triple b = unit(-sum), p = unit(cross(u[0], u[1]));
        const double half = std::acos(-1.0 / 3) / 2;
        places = {std::cos(half) * b + std::sin(half) * p, std::cos(half) * b - std::sin(half) * p};
    } else if (u.size() == 2 && group.shape == Shape::trigonal) {
        places = {sum.squared_length() > 1e-8 ? unit(-sum) : normal_to(u[0])};
    } else if (u.size() == 3 && group.shape == Shape::tetrahedral) {
        if (sum.squared_length() > 1e-4)
            places = {unit(-sum)};
        else
            places = {unit(cross(u[1] - u[0], u[2] - u[0])), -unit(cross(u[1] - u[0], u[2] - u[0]))};
    }
    std::vector<Positions> sets;
    if (group.count == int(places.size()) || (places.size() == 2 && group.count == 1)) {
        for (std::size_t first = 0; first + group.count <= places.size(); ++first) {
            Positions set;
            for (int i = 0; i < group.count; ++i)
                set.push_back(B + group.length * places[first + i]);
            sets.push_back(set);
            if (group.count == int(places.size()))
                break;
        }
    }
    return sets;
}

// The sets of places the group may take, the preferred first; none where no rule covers it.
std::vector<Positions> candidate_sets(const Group& group, bool with_turns)
{
    const int partners = group.partners;
    if (partners == 0)
        return group.count == 2 && (group.centre->element() == 8 || group.centre->element() == 16)
                   ? lone_pair_sets(group)
                   : std::vector<Positions>{};
    if (partners == 1)
        return cone_sets(group, with_turns);
    return fixed_sets(group);
}

double clearance_of(const Positions& set, const Atom& centre, const Point_cells& cells)
{
    double nearest = reach;
    for (const Triple& p : set)
        nearest = std::min(nearest, cells.clearance(p, centre));
    return nearest;
}

// The set with the most room; the finer turns of a rotatable group are tried only when no
// staggered set has room enough.
Positions best_places(const Group& group, const Point_cells& cells)
{
    std::vector<Positions> sets = candidate_sets(group, false);
    if (sets.empty())
        return {};
    const auto best_of = [&](const std::vector<Positions>& candidates) {
        std::size_t best = 0;
        double room = -1;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double clearance = clearance_of(candidates[i], *group.centre, cells);
            if (clearance > room + 1e-9) {
                room = clearance;
                best = i;
            }
        }
        return std::pair(candidates[best], room);
    };
    auto [places, room] = best_of(sets);
    if (room < clear_enough && group.rotatable())
        places = best_of(candidate_sets(group, true)).first;
    return places;
}

// A new hydrogen on the parent, in the parent's residue, with the fine type's integer charge
// and PDB record when it has a fine type.
Atom& add_hydrogen(Model& model, Atom& parent, const Triple& at, const Text& fine_type)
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
        pdb->set_segment(from.segment());
        hydrogen.kit().set_pdb_attributes(pdb);
    }
    builder.add_bond(model, parent, hydrogen, Order("Single"));
    return hydrogen;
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

// The template's hydrogen fine types of the atom that its hydrogens do not carry yet.
std::vector<Text> missing_types(const Atom& atom, const std::vector<Text>& wanted)
{
    std::vector<Text> missing = wanted;
    for (int i = 0; i < atom.bound_count(); ++i) {
        const Atom& bound = atom.bound(i);
        if (bound.element() != 1 || !bound.kit().has_fine_type())
            continue;
        const auto found = std::find(missing.begin(), missing.end(), Text(bound.kit().fine_type()));
        if (found != missing.end())
            missing.erase(found);
    }
    return missing;
}

int hydrogen_count(const Atom& atom)
{
    int count = 0;
    for (int i = 0; i < atom.bound_count(); ++i)
        count += atom.bound(i).element() == 1;
    return count;
}

// Places the group's hydrogens; the new atoms.
std::vector<Atom*> place_group(Model& model, const Group& group, const std::vector<Text>& fine_types,
                               Point_cells& cells)
{
    const Positions places = best_places(group, cells);
    std::vector<Atom*> added;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Text type = fine_types.empty() ? Text() : fine_types[std::min(i, fine_types.size() - 1)];
        Atom& hydrogen = add_hydrogen(model, *group.centre, places[i], type);
        cells.add(places[i], &hydrogen);
        added.push_back(&hydrogen);
    }
    return added;
}

Group group_of(Atom& atom, int count, bool templated)
{
    const int partners = atom.bound_count();
    return {&atom,
            count,
            shape_of(atom, partners + count, templated),
            bond_length(atom),
            partners,
            partners == 1 ? &atom.bound(0) : nullptr};
}

} // namespace

namespace Atom_matching
{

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
    if (n <= 0)
        return 0;
    if (!fine_types.empty())
        fill_tables();
    Point_cells cells(model);
    return int(place_group(model, group_of(atom, n, false), fine_types, cells).size());
}

int add_hydrogens(Model& model)
{
    // Only atoms with fine types have templates to read.
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).kit().has_fine_type()) {
            fill_tables();
            break;
        }
    const std::map<Text, int>& counts = Fine_type::hydrogen_count_of();
    const std::map<Text, std::vector<Text>>& types = Fine_type::hydrogen_types_of();
    Point_cells cells(model);
    struct Placed {
        Group group;
        std::vector<Atom*> hydrogens;
    };
    std::vector<Placed> rotatable;
    const int count = model.atom_count();
    int added = 0;
    for (int i = 0; i < count; ++i) {
        Atom& atom = model.atom(i);
        if (atom.element() == 1)
            continue;
        const auto wanted = atom.kit().has_fine_type() ? counts.find(atom.kit().fine_type()) : counts.end();
        const bool templated = wanted != counts.end();
        const int missing = templated ? wanted->second - hydrogen_count(atom) : free_valence(atom);
        if (missing <= 0)
            continue;
        std::vector<Text> fine_types;
        if (templated) {
            const auto named = types.find(wanted->first);
            if (named != types.end())
                fine_types = missing_types(atom, named->second);
        }
        const Group group = group_of(atom, missing, templated);
        std::vector<Atom*> placed = place_group(model, group, fine_types, cells);
        added += int(placed.size());
        if (group.rotatable() && !placed.empty())
            rotatable.push_back({group, placed});
    }
    // The groups placed early now see the hydrogens placed after them: each turns once more.
    for (Placed& placed : rotatable) {
        const Positions places = best_places(placed.group, cells);
        for (std::size_t i = 0; i < places.size() && i < placed.hydrogens.size(); ++i) {
            placed.hydrogens[i]->set_position_raw(places[i].x, places[i].y, places[i].z);
            cells.move(placed.hydrogens[i], places[i]);
        }
    }
    Molecular_detector(model).detect();
    if (model.kit().has_parts()) {
        const Text force_field = model.kit().force_field().name;
        model.kit().set_force_field(force_field);
        if (type_by_bonds(model) > 0)
            model.kit().notify(Model_event::types_changed);
    }
    return added;
}

} // namespace Atom_matching

} // namespace CX
