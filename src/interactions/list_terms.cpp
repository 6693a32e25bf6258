// The bonded term lists of the pair-list interaction: water oxygens, harmonic and metal-centre
// angles, torsions and the 1-2, 1-3 and 1-4 pairs, built from the bond graph and evaluated
// without walking it; and the all-pairs table.
#include "interactions/list_interactions.h"

#include "core/dbc.h"
#include "core/thread_team.h"
#include "core/tolerances.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

// add_bonded_terms divides this by the force field's dielectric before it multiplies a pair's
// charges.
constexpr double coulomb = 332.05382;
const double sqrt_tolerance = std::sqrt(tolerance_double);

// Compares the element with each number from 0 upwards and returns the first match. An element
// that matches none gives 0, which metal_constants has no case for, so it ends in the default set
// there.
int atomic_number(const Element& element)
{
    for (int z = 0; z < Element::row_count; ++z)
        if (element == z)
            return z;
    return 0;
}

// Only K and the ratios e / u and d / u reach a metal angle term, so u acts as a common divisor of
// the other two. At Z = 72, u = 0.01 turns e = 0.2 and d = 3 into 20 and 300.
struct Metal_constants {
    double K, u, e, d;
};

// The angular constants at a transition-metal centre of atomic number Z, with first and second
// neighbours of atomic numbers first and second.
Metal_constants metal_constants(int Z, int first, int second)
{
    // Few centres look at the neighbours at all: 56, 40 and 46 test first for F, and 44 tests
    // both. The caller passes the neighbours in bond order, so first is the one with the lower
    // bond number.
    constexpr int F = 9, O = 8, N = 7, C = 6;
    switch (Z) {
    case 20:
        return {150, 1, 0.3, 0.3};
    case 38:
        return {110, 1, 0.264, 0.58};
    case 56:
        return {100, 1, 0.07, first == F ? 0.485 : 0.71};
    case 88:
        return {100, 1, 0.1, 1};
    case 39:
        return {800, 1, 0.79, 1};
    case 21:
    case 71:
    case 103:
        return {100, 1, 0, 2};
    case 22:
        return {800, 1, 0.79, 0.4};
    case 40:
        return first == F ? Metal_constants{400, 0.52, 1.5, 2} : Metal_constants{100, 1, 1.5, 2};
    case 72:
        return {100, 0.01, 0.2, 3};
    case 104:
        return {800, 1, 2, 3};
    case 23:
    case 41:
    case 73:
    case 105:
        return {100, 1, 0, 4};
    case 24:
        return {900, 1, 0.8, 0.8};
    case 42:
        return {400, 1, 0.4, 3};
    case 74:
        return {150, 1, 0.2, 4.4};
    case 106:
        return {400, 1, 0, 5};
    case 25:
    case 43:
    case 75:
    case 107:
        return {100, 1, 0, 3};
    case 26:
        return {250, 1, 1, 0};
    // The steps build on one another and their order matters. With first = O and second = F, the
    // start {300, 1, 0.1, 1} becomes {1000, 6, 0.6, 0.5} through the second neighbour and then
    // {1000, 16, 1.6, -0.5} through the first. With F on both sides it ends at {1000, 11, 1.1, 0}.
    case 44: {
        Metal_constants m{300, 1, 0.1, 1};
        if (first == F)
            m = {1000, 6, 0.6, 0.5};
        if (second == F)
            m = {1000, m.u + 5, m.e + 0.5, m.d - 0.5};
        for (int element : {O, N, C})
            if (first == element)
                m = {1000, m.u + 10, m.e + 1, m.d - 1};
        return m;
    }
    case 76:
        return {400, 1, 0.2, 3};
    case 108:
        return {250, 1, 0, 2};
    case 27:
    case 45:
    case 77:
    case 109:
        return {100, 1, 0, 1};
    case 28:
        return {300, 1, 0, 1};
    case 46:
        return first == F ? Metal_constants{1000, 0.66, 0.22, 0.44} : Metal_constants{500, 1, 0, 1};
    case 78:
        return {400, 1, 0.2, 1};
    case 110:
        return {100, 1, 3, 2};
    case 30:
        return {1020, 1, 0.1, 0};
    case 48:
        return {1120, 1, 0.1, 0};
    case 80:
        return {1700, 1, 0.1, 0};
    case 112:
        return {2000, 1, 0.1, 0};
    }
    // Every Z without a case of its own gets this set, including the 0 of an unmatched element.
    return {800, 1, 0.79, 0.85};
}

// Type 0 marks an untyped atom. Without the first test, a force field whose water oxygen type is 0
// would turn every untyped atom into a water oxygen.
bool is_water_oxygen(int type) { return type != 0 && type == water_oxygen_type(); }

// The metal angle term's energy and its derivative by the angle θ (radians).
double metal_angle(const List_interactions::Metal_angle_term& t, double theta, double& dE_dtheta)
{
    // Dividing by norm makes W exactly 1 at θ = 0, whatever V and U are. The energy is lowest,
    // about -K, where W = 0 (y = z = 1), and rises to about -0.707 K where W is 1 or -1.
    const double c = std::cos(theta), s = std::sin(theta);
    const double norm = 1 + t.V + t.U;
    const double W = (1 + t.V * c + t.U * (3 * c * c - 1) / 2) / norm;
    const double dW = -s * (t.V + 3 * t.U * c) / norm;
    // The tolerance keeps y above zero when W reaches 1 or -1, as it does for a zero angle; y is a
    // divisor in the derivative below.
    const double y = std::sqrt(1 - W * W + tolerance_double);
    const double z = std::sqrt((1 + y) / 2);
    dE_dtheta = t.K * W * dW / (4 * z * y);
    return -t.K * z;
}

// The lowest and the highest atom of a water molecule.
template <class Molecule>
int first_atom_of(const Molecule& m)
{
    return std::min({m.oxygen, m.hydrogen_1, m.hydrogen_2});
}
template <class Molecule>
int last_atom_of(const Molecule& m)
{
    return std::max({m.oxygen, m.hydrogen_1, m.hydrogen_2});
}

} // namespace

// ---- angles and water ----

void List_interactions::add_water_atom(Atom_record& oxygen) { water_atoms.push_back(oxygen.index); }

void List_interactions::make_angle_lists()
{
    // A plan is checked only by the lengths of its lists. New lists of the same lengths would pass
    // that check with the old record numbers still in the plan, so whoever refills a list must
    // drop the plans first.
    term_plans_.clear();
    water_atoms.clear();
    angle_terms.clear();
    metal_angle_terms.clear();
    Force_field& ff = force_field();
    for (int c = 0; c < atom_count(); ++c) {
        Atom_record& centre = records[c];
        // A water oxygen gets no angle term here, because its molecule is computed as a unit by
        // the water terms. Its stretches are left out of the bond list below for the same reason.
        if (is_water_oxygen(centre.type)) {
            add_water_atom(centre);
            continue;
        }
        const Atom& atom = *centre.atom;
        if (atom.element().is_transition_metal()) {
            const int Z = atomic_number(atom.element());
            // One term for each unordered pair of neighbours: six neighbours give 15 terms.
            for (int p = 0; p < atom.bound_count(); ++p)
                for (int q = p + 1; q < atom.bound_count(); ++q) {
                    const Metal_constants m = metal_constants(Z, atomic_number(atom.bound(p).element()),
                                                              atomic_number(atom.bound(q).element()));
                    metal_angle_terms.push_back({record_of(atom.bound(p))->index, c, record_of(atom.bound(q))->index,
                                                 m.K, m.e / m.u, m.d / m.u});
                }
        }
        // A metal centre comes through here as well, so it can have harmonic terms beside its
        // metal terms. An angle without found parameters leaves no term unless ad hoc parameters
        // are allowed.
        for_each_angle(ff, centre, [&](Atom_record& i, Atom_record& k, double K, double theta0) {
            if (ff.found || ff.ad_hoc_parameters)
                angle_terms.push_back({i.index, c, k.index, K, theta0});
        });
    }
    // Must follow the loop, since it builds the water molecules from the water_atoms collected
    // there.
    make_local_term_lists();
}

void List_interactions::make_local_term_lists()
{
    water_molecules_.clear();
    improper_terms_.clear();
    stretched_bonds_.clear();
    std::vector<bool> taken(records.size(), false);
    // Stays true as long as no atom belongs to two water molecules. Once one does,
    // add_bonded_terms gives up the molecule runs and takes the waters one by one on the calling
    // thread.
    waters_apart_ = true;
    auto take = [&](int index) {
        waters_apart_ = waters_apart_ && !taken[index];
        taken[index] = true;
    };
    for (int w : water_atoms) {
        const Atom& oxygen = *records[w].atom;
        // Without two bound atoms there is no molecule to list; beyond two, only the first two
        // count as the hydrogens.
        if (oxygen.bound_count() < 2)
            continue;
        // A zero here means there is no such fine type, and no molecule is then marked as typed.
        const int typed = Fine_type::water_oxygen();
        const Water_molecule m{w, record_of(oxygen.bound(0))->index, record_of(oxygen.bound(1))->index,
                               typed != 0 && oxygen.kit().fine_type_index() == typed};
        for (int index : {m.oxygen, m.hydrogen_1, m.hydrogen_2})
            take(index);
        water_molecules_.push_back(m);
    }
    // In order means that each molecule's atoms all lie before those of the next. Molecules at 0-2
    // and 3-5 are in order; {0, 1, 5} and {3, 4, 6} are not, since 5 >= 3. The threads may clear
    // atom ranges cut at a molecule's first atom only if this holds.
    waters_in_order_ =
        std::ranges::adjacent_find(water_molecules_, [](const Water_molecule& a, const Water_molecule& b) {
            return last_atom_of(a) >= first_atom_of(b);
        }) == water_molecules_.end();
    Force_field& ff = force_field();
    for (int c = 0; c < atom_count(); ++c)
        for_each_improper(ff, records[c], [&](Atom_record* atoms[4], double V, double n) {
            // The centre is stored as the third atom, and term_atom and evaluate_term keep that
            // position.
            improper_terms_.push_back({atoms[0]->index, atoms[1]->index, c, atoms[3]->index, V, static_cast<int>(n)});
        });
    stretch_constants_.clear();
    missing_stretches_.clear();
    for (int b = 0; b < bond_count(); ++b) {
        const Bond_record& r = bond_records[b];
        if (is_water_oxygen(r.first->type) || is_water_oxygen(r.second->type))
            continue;
        // stretch_constants_ runs parallel to stretched_bonds_: entry t of both belongs to the
        // same bond. A bond without stored parameters still takes a place with K = 0, so that the
        // numbering holds, and add_bonded_terms fills that place before each evaluation.
        if (const Bond_parameters* bond = ff.stored_bond(r.first->type, r.second->type)) {
            stretch_constants_.push_back({bond->K, bond->r0});
        } else {
            // The size is taken before the bond is appended, so it is the very position the bond
            // gets.
            missing_stretches_.push_back(static_cast<int>(stretched_bonds_.size()));
            stretch_constants_.push_back({0, 0});
        }
        stretched_bonds_.push_back(b);
    }
}

void List_interactions::metal_angle_energy()
{
    // Energy only: the derivative is thrown away here, and the forces of the same terms come from
    // kind 1 in evaluate_term.
    double sum = 0;
    for (const Metal_angle_term& t : metal_angle_terms) {
        double unused;
        sum += metal_angle(t, valence_angle(records[t.i].position(), records[t.j].position(), records[t.k].position()),
                           unused);
    }
    angle_bending += sum;
    E += sum;
}

// ---- torsions ----

void List_interactions::make_torsion_list()
{
    term_plans_.clear();
    torsion_terms.clear();
    Force_field& ff = force_field();
    for (int b = 0; b < bond_count(); ++b)
        for_each_torsion(ff, bond_records[b], [&](Atom_record* atoms[4], const CX::Torsion_term& term) {
            // The cosine and sine of the phase are stored so that the force evaluation needs no
            // trigonometry for it. The divider is kept apart and applied to the barrier only at
            // evaluation.
            torsion_terms.push_back({atoms[0]->index, atoms[1]->index, atoms[2]->index, atoms[3]->index, term.divider,
                                     term.periodicity, term.V, term.phase, std::cos(term.phase), std::sin(term.phase)});
        });
}

// ---- bonded pairs ----

void List_interactions::make_bonded_pair_lists()
{
    term_plans_.clear();
    pairs_12.clear();
    pairs_13.clear();
    pairs_14.clear();
    // The marks set around one atom must be gone before the next atom's walk begins, so the three
    // calls belong together in this order.
    for (int i = 0; i < atom_count(); ++i) {
        mark_neighbours(records[i]);
        for_neighbours(records[i], 3);
        clear_visited();
    }
}

void List_interactions::pair_relation(Atom_record& a, Atom_record& b, int relation)
{
    const Force_field& ff = force_field();
    double A = 0, B = 0;
    // The generic constants serve only where ad hoc parameters are allowed and at least one atom
    // is untyped. In all other cases the table decides, for type 0 too. A and B are copied into
    // the pair, so a later change of the table shows only after the lists are rebuilt.
    if (!ff.ad_hoc_parameters || (a.type != 0 && b.type != 0)) {
        A = ff.pair_table[a.type][b.type].A;
        B = ff.pair_table[a.type][b.type].B;
    } else {
        Force_field::generic_Van_der_Waals_pair(*a.atom, *b.atom, A, B);
    }
    const Bonded_pair pair{a.index, b.index, A, B};
    // The relation is the second number of the 1-2, 1-3 or 1-4 pair, not the count of bonds
    // between the atoms.
    switch (relation) {
    case 2:
        pairs_12.push_back(pair);
        return;
    case 3:
        pairs_13.push_back(pair);
        return;
    case 4:
        pairs_14.push_back(pair);
        return;
    }
    CX_FLAW("Unknown dist.");
}

// ---- the listed terms on the team ----

namespace
{

// The kinds are numbered 0 angle, 1 metal angle, 2 improper, 3 torsion, 4, 5 and 6 the 1-4, 1-3
// and 1-2 pairs, 7 stretch; kind k is bit k of a kinds mask. term_atoms is the number of atoms,
// and so of forces, per term, and term_slot the part of the atom record they are added to. A new
// kind needs an entry in both arrays and a case in the switches below.
constexpr int kind_count = 8;
constexpr int term_atoms[kind_count] = {3, 3, 4, 4, 2, 2, 2, 2};
constexpr int term_slot[kind_count] = {bend_slot,    bend_slot,    improper_slot, torsion_slot,
                                       torsion_slot, torsion_slot, torsion_slot,  stretch_slot};

} // namespace

const std::vector<List_interactions::Bonded_pair>& List_interactions::pair_list(int kind) const
{
    // Valid for kinds 4 to 6 only; any other number would silently yield the 1-2 pairs, so callers
    // deal with the other kinds first.
    return kind == 4 ? pairs_14 : kind == 5 ? pairs_13 : pairs_12;
}

int List_interactions::term_count(int kind) const
{
    switch (kind) {
    case 0:
        return static_cast<int>(angle_terms.size());
    case 1:
        return static_cast<int>(metal_angle_terms.size());
    case 2:
        return static_cast<int>(improper_terms_.size());
    case 3:
        return static_cast<int>(torsion_terms.size());
    case 7:
        return static_cast<int>(stretched_bonds_.size());
    default:
        return static_cast<int>(pair_list(kind).size());
    }
}

// An angle's forces go to i, k and the centre j, in that order.
int List_interactions::term_atom(int kind, int term, int atom) const
{
    switch (kind) {
    case 0: {
        const Angle_term& t = angle_terms[term];
        return atom == 0 ? t.i : atom == 1 ? t.k : t.j;
    }
    case 1: {
        const Metal_angle_term& t = metal_angle_terms[term];
        return atom == 0 ? t.i : atom == 1 ? t.k : t.j;
    }
    case 2: {
        const Improper_term& t = improper_terms_[term];
        const int at[4] = {t.b0, t.b1, t.centre, t.bk};
        return at[atom];
    }
    case 3: {
        const Torsion_term& t = torsion_terms[term];
        const int at[4] = {t.i, t.j, t.k, t.l};
        return at[atom];
    }
    case 7: {
        const Bond_record& b = bond_records[stretched_bonds_[term]];
        return (atom == 0 ? b.first : b.second)->index;
    }
    default: {
        const Bonded_pair& p = pair_list(kind)[term];
        return atom == 0 ? p.i : p.j;
    }
    }
}

// The lists are made anew by the starts alone; a plan lives until then (or until a list of its
// kinds changes its length, as tests do).
const List_interactions::Term_plan& List_interactions::term_plan(unsigned kinds)
{
    // Only the lengths of the requested kinds are compared, so a plan outlives changes to lists it
    // does not use.
    for (const Term_plan& plan : term_plans_) {
        bool current = plan.kinds == kinds;
        for (int k = 0; k < kind_count && current; ++k)
            current = (kinds & (1u << k)) == 0 || plan.counts[k] == term_count(k);
        if (current)
            return plan;
    }
    // Drops the outdated plan of this mask, so that at most one plan per mask is kept. The
    // returned reference points into term_plans_ and may become invalid when a later call builds
    // or drops a plan.
    std::erase_if(term_plans_, [kinds](const Term_plan& plan) { return plan.kinds == kinds; });
    Term_plan plan;
    plan.kinds = kinds;
    for (int k = 0; k < kind_count; ++k) {
        // Running sums over the kinds; a kind not asked for has count 0 and an empty range. With 2
        // angles and 1 torsion, first_term goes from 0 to 2 after the angles and 3 after the
        // torsion, and first_force from 0 to 6 and then 10.
        plan.counts[k] = kinds & (1u << k) ? term_count(k) : 0;
        plan.first_term[k + 1] = plan.first_term[k] + plan.counts[k];
        plan.first_force[k + 1] = plan.first_force[k] + plan.counts[k] * term_atoms[k];
    }
    // Each record's forces in the order of their index: kind, term, atom of the term.
    const auto for_each_force = [&](auto apply) {
        for (int k = 0; k < kind_count; ++k)
            for (int t = 0; t < plan.counts[k]; ++t)
                for (int a = 0; a < term_atoms[k]; ++a)
                    apply(term_atom(k, t, a), plan.first_force[k] + t * term_atoms[k] + a, term_slot[k]);
    };
    // The atoms in record order: each share of the threads' sum then writes neighbouring records.
    std::vector<int> place(records.size(), -1), counts;
    for_each_force([&](int record, int, int) {
        CX_REQUIRE(record >= 0 && record < static_cast<int>(records.size()),
                   "The term lists are out of date; rebuild them.");
        place[record] = 0;
    });
    for (int record = 0; record < static_cast<int>(records.size()); ++record)
        if (place[record] == 0) {
            plan.end = record + 1;
            place[record] = static_cast<int>(plan.atoms.size());
            plan.atoms.push_back(record);
            counts.push_back(0);
        }
    for_each_force([&](int record, int, int) { ++counts[place[record]]; });
    plan.force_atoms.resize(plan.first_force[kind_count]);
    for_each_force([&](int record, int force, int) { plan.force_atoms[force] = record; });
    // Forces on records 7, 2 and 7 give atoms {2, 7}, counts {1, 2} and start {0, 1, 3}: the
    // entries of atom a lie from start[a] up to start[a + 1].
    plan.start.assign(plan.atoms.size() + 1, 0);
    for (std::size_t a = 0; a < plan.atoms.size(); ++a)
        plan.start[a + 1] = plan.start[a] + counts[a];
    std::vector<int> next(plan.start.begin(), plan.start.end() - 1);
    plan.entries.resize(plan.start.back());
    // Force number and slot share one integer, the slot in the low three bits, so slots must stay
    // below 8. Force 5 in slot 3 is stored as 43; 43 & 7 gives back 3 and 43 >> 3 gives 5.
    for_each_force([&](int record, int force, int slot) { plan.entries[next[place[record]]++] = force * 8 + slot; });
    term_plans_.push_back(std::move(plan));
    return term_plans_.back();
}

void List_interactions::evaluate_term(const Term_plan& plan, int kind, int t, double coulomb_k,
                                      const double scales[3][4], double virial[4])
{
    // Each term writes only its own stretch of term_forces_, so threads can evaluate different
    // terms without locking.
    Triple* f = term_forces_.data() + plan.first_force[kind] + t * term_atoms[kind];
    const int* atoms = plan.force_atoms.data() + plan.first_force[kind] + t * term_atoms[kind];
    const auto at = [&](int atom) { return records[atoms[atom]].position(); };
    bool done = true;
    switch (kind) {
    case 0: {
        const Angle_term& a = angle_terms[t];
        const Triple i = at(0), k = at(1), j = at(2);
        // The derivative of K (θ - θ0)², which has no factor one half; hence the 2.
        done = angle_forces(i, j, k, 2 * a.K * (valence_angle(i, j, k) - a.theta0), f, virial);
        break;
    }
    case 1: {
        const Triple i = at(0), k = at(1), j = at(2);
        double dE_dtheta;
        metal_angle(metal_angle_terms[t], valence_angle(i, j, k), dE_dtheta);
        done = angle_forces(i, j, k, dE_dtheta, f, virial);
        break;
    }
    case 2: {
        const Improper_term& m = improper_terms_[t];
        const Triple p[4] = {at(0), at(1), at(2), at(3)};
        // The phase is fixed at 180 degrees, given as its cosine -1 and sine 0.
        done = periodic_dihedral_forces(p, m.V, m.n, -1, 0, f, virial);
        break;
    }
    case 3: {
        const Torsion_term& m = torsion_terms[t];
        const Triple p[4] = {at(0), at(1), at(2), at(3)};
        done = periodic_dihedral_forces(p, m.barrier / m.divisor, m.periodicity, m.cos_phase, m.sin_phase, f, virial);
        break;
    }
    case 7: {
        const std::array<double, 2>& c = stretch_constants_[t];
        if (c[0] == 0)
            done = false;
        else
            stretch_forces(at(0), at(1), c[0], c[1], f, virial);
        break;
    }
    default: {
        const Bonded_pair& p = pair_list(kind)[t];
        const Atom_record& i = records[p.i];
        const Atom_record& j = records[p.j];
        const double* scale = scales[kind - 4];
        // Only the 1-2 row has a value in scale[3], the force field's R_shift. If it is not zero,
        // pairs with an atom of a single bond exert no force.
        if (scale[3] != 0 && (i.atom->bound_count() == 1 || j.atom->bound_count() == 1)) {
            done = false;
            break;
        }
        const Triple d = i.position() - j.position();
        // The small addend keeps the divisions finite when two atoms coincide.
        const double r2 = d.squared_length() + 1e-8;
        const double r = std::sqrt(r2);
        const double r6 = r2 * r2 * r2;
        // s is -(dE/dr) / r for E = A / r¹² - B / r⁶ plus the Coulomb term, so s times d is the
        // force on i. With r = 1, A = B = 1, no charges and unit scales, s = 12 - 6 = 6, which
        // pushes the atoms apart. scale[1] acts on A alone, on top of scale[0].
        const double s = scale[0] * (12 * scale[1] * p.A / (r6 * r6 * r2) - 6 * p.B / (r6 * r2)) +
                         scale[2] * coulomb_k * i.charge * j.charge / (r2 * r);
        f[0] = s * d;
        f[1] = -(s * d);
        if (virial) {
            virial[0] = s * r2;
            virial[1] = s * d.x * d.x;
            virial[2] = s * d.y * d.y;
            virial[3] = s * d.z * d.z;
        }
    }
    }
    // The arrays keep the values of the previous evaluation, so a term without a result must write
    // zeros or its old forces would be added again.
    if (!done) {
        std::fill(f, f + term_atoms[kind], Triple{});
        if (virial)
            std::fill(virial, virial + 4, 0.0);
    }
}

// Fixed runs of water molecules and of terms, each with a virial of its own, summed run by run
// in order: the virial does not depend on the thread count. Water runs are short, so that the
// threads' runs end close to where their atom shares do.
constexpr int molecules_per_run = 32;
constexpr int terms_per_run = 128;

unsigned List_interactions::plan_kinds(unsigned kinds)
{
    const Force_field& ff = force_field();
    // Pairs the force field excludes are dropped from the mask, and so is the water bit, because
    // waters run outside the plan. Requests that differ only in those bits share one plan.
    for (const auto& [excluded, kind] :
         {std::pair{ff.exclude_14, pair_14_kind}, {ff.exclude_13, pair_13_kind}, {ff.exclude_12, pair_12_kind}})
        if (excluded)
            kinds &= ~kind;
    return kinds & ~water_kind;
}

void List_interactions::add_bonded_terms(unsigned kinds)
{
    // The request to clear holds for one call. It is taken before any return, so it cannot carry
    // over to the next evaluation.
    const Atom_force_parts* clear = std::exchange(clear_with_terms_, nullptr);
    const Force_field& ff = force_field();
    const bool waters = (kinds & water_kind) != 0;
    const int molecules = waters && waters_apart_ ? static_cast<int>(water_molecules_.size()) : 0;
    const Term_plan& plan = term_plan(plan_kinds(kinds));
    const int terms = plan.first_term[kind_count];
    const int threads = loop_threads(3 * molecules + terms);
    // The threads' tasks clear their atoms' parts as they go, where each water's forces then land
    // on atoms its own task cleared.
    const bool tasks_clear =
        clear && threads > 1 && !(waters && !waters_apart_) && (molecules == 0 || waters_in_order_);
    if (clear && !tasks_clear)
        zero_forces(*clear);
    if (waters && !waters_apart_)
        for (int w : water_atoms)
            water_term(records[w], 1);
    if (terms == 0 && molecules == 0)
        return;
    run_water_terms_ = typed_waters_keep_force_field ? harmonic_water_terms() : nullptr;
    // Looked up at every evaluation as ever: the lookup counts and reports the problem, or gives
    // the ad hoc constants.
    if (plan.counts[7] > 0)
        for (int t : missing_stretches_) {
            double K, r0;
            stretch_parameters(bond_records[stretched_bonds_[t]], K, r0);
            stretch_constants_[t] = {K, r0};
        }
    // The rows follow kinds 4, 5 and 6, as evaluate_term picks them by kind - 4. The columns scale
    // the whole van der Waals force, its A part and the electrostatics; the last one is the switch
    // for singly bonded atoms.
    const double scales[3][4] = {
        {ff.scale_14_Van_der_Waals, ff.scale_14_Van_der_Waals_A, ff.scale_14_electrostatic, 0.0},
        {ff.scale_13_Van_der_Waals, ff.scale_13_Van_der_Waals_A, ff.scale_13_electrostatic, 0.0},
        {ff.scale_12_Van_der_Waals, ff.scale_12_Van_der_Waals_A, ff.scale_12_electrostatic, ff.R_shift}};
    const double coulomb_k = coulomb / ff.dielectric;
    term_forces_.resize(plan.first_force[kind_count]);
    term_virials_.resize(terms);
    // Rounded up: 70 molecules make 3 runs of 32, 32 and 6, and 300 terms make 3 runs of 128, 128
    // and 44. The water runs come first in run_virials_, the term runs after them.
    const int water_runs = (molecules + molecules_per_run - 1) / molecules_per_run;
    run_virials_.resize(water_runs + (terms + terms_per_run - 1) / terms_per_run);
    if (threads == 1) {
        // One thread adds each term's forces as it comes: the same order on every atom, without a
        // second pass.
        for (int run = 0; run < water_runs; ++run)
            add_water_run(run, molecules);
        evaluate_terms(plan, 0, terms, true, coulomb_k, scales);
    } else {
        add_terms_on_threads(plan, threads, molecules, coulomb_k, scales, tasks_clear ? clear : nullptr);
    }
    if (terms_virial_)
        add_run_virials(water_runs, terms);
}

void List_interactions::add_water_run(int run, int molecules)
{
    double virial[4] = {};
    const int first = run * molecules_per_run, count = std::min(molecules - first, molecules_per_run);
    water_molecule_forces(records.data(), water_molecules_.data() + first, count, virial, run_water_terms_,
                          list_settings.widest_kernel_lanes);
    // Overwrites the run's place, so nothing is left of an earlier evaluation and no clearing is
    // needed.
    std::copy(virial, virial + 4, run_virials_[run].begin());
}

// The tasks follow the atom shares of the step's other atom loops, which the same threads take
// from work to work: each water run goes with the share of its first oxygen, so that a thread
// finds its atoms' records in its own cache, and each task takes the same part of every kind's
// terms, whose atoms then lie near one another. Where asked, a task first clears the parts of the
// atoms from its first water's to the next task's first water's (the first task from atom 0, the
// last to the end; its atom share where there are no waters): the term forces reach the records
// only after every task has run.
void List_interactions::add_terms_on_threads(const Term_plan& plan, int threads, int molecules, double coulomb_k,
                                             const double scales[3][4], const Atom_force_parts* clear)
{
    const int n = atom_count(), tasks = loop_shares(n, threads);
    const int water_runs = (molecules + molecules_per_run - 1) / molecules_per_run;
    // Filled with water_runs, so that the extra last entry closes the final task. With runs whose
    // first oxygens are 0, 96, 192 and 288 and shares that start at atoms 0, 150 and 300, it
    // becomes {0, 2, 4, 4}: the third task gets no water.
    water_start_.assign(tasks + 1, water_runs);
    for (int s = 0, run = 0; s < tasks; ++s) {
        const int first_atom = loop_share(n, s, tasks, threads).first;
        while (run < water_runs && water_molecules_[run * molecules_per_run].oxygen < first_atom)
            ++run;
        water_start_[s] = run;
    }
    const auto cleared_from = [&](int s) {
        if (s == 0 || water_runs == 0)
            return loop_share(n, s, tasks, threads).first;
        // The cut is the molecule's lowest atom, not its oxygen, since a hydrogen may come first
        // in the records. A task without a water of its own starts at n and clears nothing.
        return water_start_[s] < water_runs ? first_atom_of(water_molecules_[water_start_[s] * molecules_per_run]) : n;
    };
    run_tasks(tasks, threads, [&](int s, int) {
        if (clear)
            zero_parts(*clear, cleared_from(s), cleared_from(s + 1));
        for (int run = water_start_[s]; run < water_start_[s + 1]; ++run)
            add_water_run(run, molecules);
        for (int k = 0; k < kind_count; ++k) {
            const auto [first, end] = loop_share(plan.counts[k], s, tasks, threads);
            evaluate_terms(plan, plan.first_term[k] + first, plan.first_term[k] + end, false, coulomb_k, scales);
        }
    });
    // Starts only after all tasks are done, when no part is still to be cleared. Each index owns
    // one record, so no two threads write to the same one, and the order of the entries fixes the
    // order of the sum for any number of threads.
    for_each_index(static_cast<int>(plan.atoms.size()), threads, [&](int a) {
        Atom_record& r = records[plan.atoms[a]];
        for (int e = plan.start[a]; e < plan.start[a + 1]; ++e)
            r.part(plan.entries[e] & 7) += term_forces_[plan.entries[e] >> 3];
    });
}

// The terms' virials in fixed runs, each summed in order, then the runs in order: the virial
// does not depend on the thread count.
void List_interactions::add_run_virials(int water_runs, int terms)
{
    for (int first = 0, run = water_runs; first < terms; first += terms_per_run, ++run) {
        std::array<double, 4>& v = run_virials_[run];
        v = {};
        for (int term = first; term < std::min(terms, first + terms_per_run); ++term)
            for (int k = 0; k < 4; ++k)
                v[k] += term_virials_[term][k];
    }
    double sum[4] = {};
    for (const std::array<double, 4>& v : run_virials_)
        for (int k = 0; k < 4; ++k)
            sum[k] += v[k];
    add_to_virial(sum[0], sum[1], sum[2], sum[3]);
}

void List_interactions::evaluate_terms(const Term_plan& plan, int first, int end, bool add, double coulomb_k,
                                       const double scales[3][4])
{
    int kind = 0;
    for (int term = first; term < end; ++term) {
        // Steps over kinds without terms too. The terms come in rising order, so kind never has to
        // go back.
        while (term >= plan.first_term[kind + 1])
            ++kind;
        const int t = term - plan.first_term[kind];
        evaluate_term(plan, kind, t, coulomb_k, scales, terms_virial_ ? term_virials_[term].data() : nullptr);
        const int at = plan.first_force[kind] + t * term_atoms[kind];
        // Without add the forces stay in term_forces_ for the second pass of add_terms_on_threads.
        for (int a = 0; add && a < term_atoms[kind]; ++a)
            records[plan.force_atoms[at + a]].part(term_slot[kind]) += term_forces_[at + a];
    }
}

// ---- the all-pairs table ----

void List_interactions::make_pair_table()
{
    if (!list_settings.use_atom_pair_lists)
        return;
    make_list(1000000.0);
    Records_scope scope(*this);
    before_pair_table();
    const Force_field& ff = force_field();
    const int n = atom_count();
    pair_table.assign(static_cast<std::size_t>(n) * n, Pair_table_entry{});
    pair_table_size = n;
    // The constants of the wildcard pair serve as the sign of a missing entry: a pair with the
    // same A and B counts as having no parameters. Only the first such pair is reported for each
    // table.
    const Van_der_Waals_pair star = ff.pair_table[Micro_object_type::wildcard][Micro_object_type::wildcard];
    bool untyped = false, missing = false;
    for (int i = 0; i < n; ++i) {
        Atom_record& a = records[i];
        mark_neighbours(a);
        untyped = untyped || (!ff.ad_hoc_parameters && a.type == 0);
        for (int j = 0; j < n; ++j) {
            const Atom_record& b = records[j];
            const Van_der_Waals_pair& p = ff.pair_table[a.type][b.type];
            // Row i, column j: with n = 3, atoms 1 and 2 meet at entry 5. The index is computed as
            // size_t because n squared passes the range of int from 46341 atoms on. The zero on
            // the diagonal keeps an atom from acting on itself through the product of factors.
            pair_table[static_cast<std::size_t>(i) * n + j] = {j, static_cast<float>(p.A), static_cast<float>(p.B),
                                                               i == j ? 0.0f : static_cast<float>(a.factor * b.factor)};
            if (!ff.ad_hoc_parameters && !missing && p.A == star.A && p.B == star.B) {
                missing = true;
                user().warning(Text("No van der Waals parameters for types '") +
                               Micro_object_type::instance().name(b.type) + "' and '" +
                               Micro_object_type::instance().name(a.type) + "'.");
            }
        }
        for_neighbours(a, 0);
        clear_visited();
    }
    // Reported once after the loop, however many atoms are untyped.
    if (untyped)
        user().warning("Undefined atom type.");
}

} // namespace CX
