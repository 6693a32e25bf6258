// The energy and force evaluation of the pair-list interaction: potential, add_force, the
// bonded-only forces, the non-bonded pair terms over the own list with the coupling factors
// and the induction split, and the Sheffield implicit-solvation term.
#include "interactions/list_interactions.h"

#include "core/profiler.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace CX
{

namespace
{

// In kcal·Å/(mol·e²). Half of it, 166.02691, times (1 − 1/78.3) gives the size of k_S below, so
// the two constants have to change together.
constexpr double coulomb = 332.05382;
// The Sheffield factor: −166.027 (1 − 1/78.3) kcal·Å/(mol·e²).
constexpr double k_S = -163.90651523627074;
const char* const list_failure =
    "List_interactions:\nCan not make atoms pair list.\nPossible reason is a lack of memory.";
const char* const evaluation_failure = "List_interactions: Unknown exception.";

// Both the pointer and the number must agree: records that share a Molecule but differ in number
// count as different molecules.
bool same_molecule(const Atom_record& a, const Atom_record& b)
{
    return a.molecule == b.molecule && a.molecule_number == b.molecule_number;
}

// One listed pair as the evaluation sees it: the two records, the separation i − j at its
// nearest image, the softened r², and the coefficients after the coupling factors.
struct Listed_pair {
    // References into records, so a Listed_pair is good only during the apply call and while
    // records is not resized.
    Atom_record& i;
    Atom_record& j;
    Triple d;
    double r2;
    double A, B, charge_factor;
};

} // namespace

// Calls apply (Listed_pair) for every non-empty entry of the own list.
template <class Apply>
void List_interactions::for_listed_pairs(Apply apply)
{
    double edge[3];
    const bool box = box_edges(edge);
    const int count = static_cast<int>(records.size());
    const auto pair = [&](Atom_record& i, int partner, double A, double B) {
        // The partner index comes from a list that may have been made for other atoms, so it is
        // checked before it is used to index records.
        CX_REQUIRE(partner >= 0 && partner < count, "The pair list is out of date; rebuild it.");
        Atom_record& j = records[partner];
        Triple d = i.position() - j.position();
        if (box) {
            d.x = nearest_image(d.x, edge[0]);
            d.y = nearest_image(d.y, edge[1]);
            d.z = nearest_image(d.z, edge[2]);
        }
        // Only pairs between different parts are scaled: lambda_12 acts on A, lambda_6 on B and
        // lambda_q on the charge product. Pairs within one part keep the factor 1.
        const bool coupled = i.part_number != j.part_number;
        // The added 1e-6 keeps r² above zero, so that the divisions by r and r⁶ in the callers
        // stay finite even for two atoms at the same place.
        apply(Listed_pair{i, j, d, d.squared_length() + 1e-6, (coupled ? lambda_12 : 1.0) * A,
                          (coupled ? lambda_6 : 1.0) * B, coupled ? lambda_q : 1.0});
    };
    if (holds_all_pairs(own_list)) {
        // One comparison of the atom counts covers the first index of every pair here, which is
        // not checked singly as block.atom is below.
        CX_REQUIRE(all_pairs_.atom_count() <= count, "The pair list is out of date; rebuild it.");
        all_pairs_.for_each_pair([&](int i, int j, double A, double B) { pair(records[i], j, A, B); });
        return;
    }
    for (const Pair_block& block : own_list) {
        user().clock();
        CX_REQUIRE(block.atom >= 0 && block.atom < count, "The pair list is out of date; rebuild it.");
        // A negative A marks an empty entry, whose partner must not be looked up.
        for (const Pair_entry& e : block.entries)
            if (e.A >= 0)
                pair(records[block.atom], e.partner, e.A, e.B);
    }
}

// ---- whole evaluations ----

// A standalone evaluation (not held by a lock), or one whose lists were made for other atoms,
// makes every list anew for the current atoms.
double List_interactions::potential()
{
    zero_terms();
    // Optional so that the scope can be opened inside the first try, where a failure is reported
    // as a list failure, and still stay open through the second, where the terms read the records.
    std::optional<Records_scope> scope;
    try {
        scope.emplace(*this);
        refresh_lists();
    } catch (...) {
        report_evaluation_failure(list_failure);
        throw;
    }
    try {
        calc_nonbonded_energy();
        for (int i = 0; i < atom_count(); ++i)
            atom_energy(records[i]);
        metal_angle_energy();
        for (int i = 0; i < bond_count(); ++i)
            bond_energy(bond_records[i]);
    } catch (...) {
        report_evaluation_failure(evaluation_failure);
        throw;
    }
    return E;
}

void List_interactions::add_force()
{
    {
        Records_scope scope(*this);
        refresh_lists();
        try {
            before_nonbonded_force();
            profiler().add_to_other();
            add_bonded_forces();
            calc_nonbonded_force();
        } catch (...) {
            report_evaluation_failure(evaluation_failure);
            throw;
        }
        // Reached only when every term has succeeded: an exception above leaves without this
        // flush. The inner braces close the scope before the clock call that follows.
        scope.flush();
    }
    user().clock();
}

// Without pair lists the per-record forms already cover water, angles, impropers and bonded pairs;
// only the metal angles and torsions come from the lists then.
void List_interactions::add_bonded_forces()
{
    try {
        if (list_settings.use_atom_pair_lists) {
            add_bonded_terms(every_term_kind);
        } else {
            add_bonded_terms(metal_angle_kind);
            for (int i = 0; i < atom_count(); ++i)
                add_atom_force(records[i]);
            profiler().lap(profiler().add_atom_force);
            add_bonded_terms(torsion_kind);
            for (int b = 0; b < bond_count(); ++b)
                add_bond_force(bond_records[b]);
        }
        profiler().lap(profiler().add_bond_force);
    } catch (...) {
        report_evaluation_failure(evaluation_failure);
        throw;
    }
}

// ---- per-record terms ----

void List_interactions::atom_energy(Atom_record& a)
{
    // Must agree with the same test in calc_nonbonded_energy, which skips the own list when pair
    // lists are off. The base form then covers the pairs of the atom; with lists on, only bonded
    // terms are left to do here.
    if (!list_settings.use_atom_pair_lists) {
        Conventional_interactions::atom_energy(a);
        return;
    }
    mark_neighbours(a);
    for_neighbours(a, 1);
    clear_visited();
    angle_energy(a);
    improper_energy(a);
}

void List_interactions::add_atom_force(Atom_record& a)
{
    // add_bonded_forces calls this only with pair lists off, so from there the base form is the
    // one that runs.
    if (!list_settings.use_atom_pair_lists) {
        Conventional_interactions::add_atom_force(a);
        return;
    }
    improper_force(a);
}

// Only the stretch: add_bonded_forces has already taken the torsions from their list, and adding
// them here as well would count them twice.
void List_interactions::add_bond_force(Bond_record& b) { stretch_force(b); }

// ---- non-bonded pairs over the own list ----

void List_interactions::calc_nonbonded_energy()
{
    // Stands before the early return because the solvation term runs over all atoms itself and
    // needs no pair list.
    if (solvation_settings.Sheffield_runs())
        sheffield_energy();
    if (!list_settings.use_atom_pair_lists)
        return;
    // Needed by every branch below: the comparison with the kept walk, the kernels and the coupled
    // sum all read energy_atoms_.
    gather_energy_atoms();
    Pair_energies sums;
    if (uncoupled()) {
        Kernel_setup setup = kernel_setup();
        setup.image_mode = nearest_rounded;
        setup.clock = &user();
        gather_kernel_atoms();
        // If the last force walk also summed the energies for exactly these atoms, this setup and
        // this build of the list, its sums are taken and no pair is walked again.
        if (walked_pairs_.matches(kernel_atoms_, energy_atoms_, setup, own_list_builds_))
            sums = walked_pairs_.energies;
        else if (holds_all_pairs(own_list))
            all_pairs_walk_.add_energies(setup, all_pairs_, kernel_atoms_, energy_atoms_, sums);
        else
            add_pair_energies(setup, kernel_atoms_, energy_atoms_, own_list, sums);
    } else {
        add_coupled_pair_energies(sums);
    }
    // Asks the next force walk over the own list to sum energies too. In a run that alternates
    // force and potential at the same positions, each potential after the first can then reuse the
    // walk before it.
    walked_pairs_.asked = true;
    // The listed B already holds the induction correction: E counts the Lennard-Jones energy once
    // and the report splits it.
    Van_der_Waals += sums.Lennard_Jones - sums.induction;
    electrostatic += sums.coulomb;
    induction += sums.induction;
    E += sums.Lennard_Jones + sums.coulomb;
    intermolecular_1 += sums.apart_van_der_Waals;
    intermolecular_2 += sums.apart_coulomb;
    intermolecular_3 += sums.apart_induction;
}

// Energies come along only while they are asked between force walks: a run that never asks for
// them does not pay for their terms at every step.
bool List_interactions::long_force_of(bool packed, const Kernel_setup& setup, const Pair_blocks& blocks,
                                      Kernel_virial& virial)
{
    // Energies are summed along only for the own list, in packed mode, without coupling factors
    // and when potential has asked since the last such walk. Otherwise the forces are computed
    // alone.
    if (&blocks != &own_list || !packed || !walked_pairs_.asked || !uncoupled())
        return add_long_force_of(packed, setup, blocks, virial);
    // The request is used up and the old result dropped before the walk starts, so that an
    // exception or the fallback below cannot leave half-made sums marked as valid.
    walked_pairs_.asked = false;
    walked_pairs_.valid = false;
    gather_energy_atoms();
    walked_pairs_.energies = {};
    if (holds_all_pairs(blocks))
        all_pairs_walk_.add_force(setup, all_pairs_, kernel_atoms_, virial, &energy_atoms_, &walked_pairs_.energies);
    else if (!add_long_force_and_energies(setup, kernel_atoms_, energy_atoms_, blocks, virial, walked_pairs_.energies))
        return CX::add_long_force(packed, setup, kernel_atoms_, blocks, virial);
    walked_pairs_.keep(kernel_atoms_, energy_atoms_, setup, own_list_builds_);
    return true;
}

bool List_interactions::add_long_force_of(bool packed, const Kernel_setup& setup, const Pair_blocks& blocks,
                                          Kernel_virial& virial)
{
    if (holds_all_pairs(blocks)) {
        all_pairs_walk_.add_force(setup, all_pairs_, kernel_atoms_, virial);
        return true;
    }
    // A negative count means that note_list_build has never seen this list; it is then walked
    // whole. For a counted list, near_pairs_ supplies the list to walk, and the count is passed on
    // so that a rebuild can be told from an unchanged list.
    const long builds = builds_of(blocks);
    const Pair_blocks& walked = builds < 0 ? blocks : near_pairs_.of(blocks, builds, setup, kernel_atoms_);
    return CX::add_long_force(packed, setup, kernel_atoms_, walked, virial);
}

void List_interactions::note_list_build(const Pair_blocks& list)
{
    // Lists are known by their address, so a list copied or moved elsewhere starts a count of its
    // own. The first build counts as 1, which keeps every noted list apart from the −1 of
    // builds_of.
    for (auto& [built, builds] : list_builds_)
        if (built == &list) {
            ++builds;
            return;
        }
    list_builds_.emplace_back(&list, 1);
}

long List_interactions::builds_of(const Pair_blocks& list) const
{
    for (const auto& [built, builds] : list_builds_)
        if (built == &list)
            return builds;
    return -1;
}

namespace
{

bool same_setup(const Kernel_setup& a, const Kernel_setup& b)
{
    // The edges are compared only when both setups have a box, as they carry no meaning without
    // one.
    return a.cutoff == b.cutoff && a.dielectric == b.dielectric && a.box == b.box &&
           (!a.box || std::equal(a.edge, a.edge + 3, b.edge));
}

} // namespace

bool List_interactions::Walked_pairs::matches(const Kernel_atoms& now, const std::vector<Energy_atom>& now_extra,
                                              const Kernel_setup& now_setup, long builds) const
{
    auto same_atom = [](const Kernel_atom& a, const Kernel_atom& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.q == b.q;
    };
    auto same_extra = [](const Energy_atom& a, const Energy_atom& b) {
        return a.polarisability == b.polarisability && a.molecule == b.molecule;
    };
    // Cheap tests come first, and the atoms are compared only if they pass. Equality is exact: the
    // smallest move or change of charge calls for a new walk. The four-iterator form of std::equal
    // also compares lengths, so a different number of atoms simply fails to match.
    return valid && builds == list_builds && same_setup(setup, now_setup) &&
           std::equal(atoms.begin(), atoms.end(), now.atoms.begin(), now.atoms.end(), same_atom) &&
           std::equal(extra.begin(), extra.end(), now_extra.begin(), now_extra.end(), same_extra);
}

void List_interactions::Walked_pairs::keep(const Kernel_atoms& now, const std::vector<Energy_atom>& now_extra,
                                           const Kernel_setup& now_setup, long builds)
{
    // Copies rather than references, since the gathered atoms are overwritten by the next
    // evaluation. valid is set last: if a copy throws, the result stays unusable.
    atoms = now.atoms;
    extra = now_extra;
    setup = now_setup;
    list_builds = builds;
    valid = true;
}

// Each record's polarisability when its own charge is below the threshold, else 0, and a number
// per molecule.
void List_interactions::gather_energy_atoms()
{
    const Force_field& ff = force_field();
    // Squared so that the threshold applies to the size of the charge, whatever its sign.
    const double c2 = ff.I_second * ff.I_second;
    const double r_star = ff.type_Van_der_Waals[Micro_object_type::wildcard].R;
    // Sets every entry to zero and gives the array its length, which number_molecules relies on
    // when it writes the molecule numbers into it.
    energy_atoms_.assign(records.size(), Energy_atom{});
    number_molecules();
    for (int i = 0; i < atom_count(); ++i) {
        const Atom_record& r = records[i];
        double R = ff.type_Van_der_Waals[r.type].R;
        // A type whose radius equals the wildcard's is taken to have no radius of its own, and
        // with ad hoc parameters it gets the generic one for its class. The epsilon returned with
        // it is not used.
        if (ff.ad_hoc_parameters && R == r_star) {
            double epsilon;
            Force_field::generic_Van_der_Waals(Force_field::generic_class(*r.atom), R, epsilon);
        }
        energy_atoms_[i].polarisability = r.charge * r.charge < c2 ? ff.I * R * R * R : 0.0;
    }
}

// Numbers the runs of records of one molecule, then gives the runs of a molecule that is not
// contiguous the number of its first run, by sorting the runs by molecule: no allocation once the
// buffers have grown.
void List_interactions::number_molecules()
{
    // For records of molecules P P Q P the runs are 0, 1 and 2, and the entries first get 0 0 1 2.
    // Sorting brings runs 0 and 2 of P together, run 2 takes the number 0, and the entries end as
    // 0 0 1 0.
    molecule_runs_.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Atom_record& r = records[i];
        if (i == 0 || !same_molecule(r, records[i - 1]))
            molecule_runs_.push_back({r.molecule, r.molecule_number, static_cast<int>(molecule_runs_.size())});
        energy_atoms_[i].molecule = static_cast<int>(molecule_runs_.size()) - 1;
    }
    auto before = [](const Molecule_run& a, const Molecule_run& b) {
        // std::less gives a total order even for pointers to unrelated objects, which a plain <
        // does not promise. The run number breaks ties, so the earliest run of a molecule leads
        // its group.
        return std::less<const Molecule*>()(a.molecule, b.molecule) ||
               (a.molecule == b.molecule && (a.number < b.number || (a.number == b.number && a.run < b.run)));
    };
    std::sort(molecule_runs_.begin(), molecule_runs_.end(), before);
    run_numbers_.resize(molecule_runs_.size());
    for (std::size_t k = 0; k < molecule_runs_.size(); ++k) {
        const Molecule_run& run = molecule_runs_[k];
        const bool same =
            k > 0 && run.molecule == molecule_runs_[k - 1].molecule && run.number == molecule_runs_[k - 1].number;
        // The run before in sorted order already has its final number, so the first run's number
        // passes down the whole group. The order of the pointers therefore does not affect the
        // result.
        run_numbers_[run.run] = same ? run_numbers_[molecule_runs_[k - 1].run] : run.run;
    }
    for (Energy_atom& a : energy_atoms_)
        a.molecule = run_numbers_[a.molecule];
}

// The pair energies with the coupling factors of pairs between parts, one pair at a time.
void List_interactions::add_coupled_pair_energies(Pair_energies& sums)
{
    const Force_field& ff = force_field();
    const double Rc = pair_cutoff();
    const double k = coulomb / ff.dielectric;
    for_listed_pairs([&](const Listed_pair& p) {
        const double r = std::sqrt(p.r2);
        const double x = r / Rc;
        const double r6 = p.r2 * p.r2 * p.r2;
        const bool inside = p.A >= 0 && p.r2 < Rc * Rc;
        const double E_LJ = inside ? p.A / (r6 * r6) - p.B / r6 : 0;
        // The last factor brings the Coulomb energy smoothly to zero at the cut-off: for x = 0.5
        // it is 1 − 2.75 · 0.25 = 0.3125, and for x = 1 it is 1 − 1 = 0.
        const double E_C = inside ? p.charge_factor * k * p.i.charge * p.j.charge / r * (1 + (x * x - 3) * x / 2) : 0;
        // Each atom's polarisability goes with the square of the other's charge, so the term is
        // never positive for polarisabilities that are not negative, and is zero when both are
        // zero.
        const double V = -(energy_atoms_[p.i.index].polarisability * p.j.charge * p.j.charge +
                           energy_atoms_[p.j.index].polarisability * p.i.charge * p.i.charge) /
                         r6;
        sums.Lennard_Jones += E_LJ;
        sums.coulomb += E_C;
        sums.induction += inside ? V : 0;
        if (!same_molecule(p.i, p.j)) {
            sums.apart_van_der_Waals += E_LJ - V;
            sums.apart_coulomb += E_C;
            sums.apart_induction += V;
        }
    });
}

// Without coupling factors the pair force is the long-range kernel's with the nearest image.
void List_interactions::calc_nonbonded_force()
{
    profiler().add_to_other();
    if (solvation_settings.Sheffield_runs())
        add_sheffield_forces();
    if (!list_settings.use_atom_pair_lists)
        return;
    if (uncoupled()) {
        Kernel_setup setup = kernel_setup();
        // The same image mode as in calc_nonbonded_energy, so that energies kept from this walk
        // stand for what that function would compute.
        setup.image_mode = nearest_rounded;
        gather_kernel_atoms();
        Kernel_virial virial;
        long_force_of(list_settings.use_SSE2, setup, own_list, virial);
        scatter_kernel_forces();
        add_to_virial(virial.total, virial.x, virial.y, virial.z);
    } else {
        const Force_field& ff = force_field();
        const double Rc = pair_cutoff();
        const double k = coulomb / ff.dielectric;
        for_listed_pairs([&](const Listed_pair& p) {
            if (p.r2 >= Rc * Rc)
                return;
            const double r6 = p.r2 * p.r2 * p.r2;
            // The force divided by the distance, from the same energy as
            // add_coupled_pair_energies: 12A/r¹⁴ − 6B/r⁸, and for the charges 1/r³ − 1/Rc³, which
            // vanishes at the cut-off. With A = B = 1, no charges and r² = 1 it is 6. A change in
            // one function needs the matching change in the other.
            const double s =
                6 * (2 * p.A / r6 - p.B) / (r6 * p.r2) +
                p.charge_factor * k * p.i.charge * p.j.charge * (1 / (p.r2 * std::sqrt(p.r2)) - 1 / (Rc * Rc * Rc));
            p.i.add_force(pair_slot, s * p.d);
            p.j.add_force(pair_slot, -(s * p.d));
            add_to_virial(s * p.r2, s * p.d.x * p.d.x, s * p.d.y * p.d.y, s * p.d.z * p.d.z);
        });
    }
    profiler().add_to_full_nonbonded_force();
}

// ---- the Sheffield implicit-solvation term ----

template <class Apply>
void List_interactions::for_sheffield_pairs(Apply apply)
{
    const Force_field& ff = force_field();
    const int n = atom_count();
    std::vector<double> R(n);
    // Sheffield_R_H is the least radius used, so types with a very small or zero radius still get
    // a finite self term when it is positive.
    for (int i = 0; i < n; ++i)
        R[i] = std::max(solvation_settings.Sheffield_R_H, ff.type_Van_der_Waals[records[i].type].R);
    for (int i = 0; i < n; ++i) {
        user().clock();
        // Each atom is first paired with itself, then with the atoms after it: three atoms give 3
        // self calls and 3 pairs. The callers know a self call by the two references naming one
        // record. Separations are plain differences, with neither nearest image nor cut-off.
        apply(records[i], records[i], Triple(), R[i], R[i]);
        for (int j = i + 1; j < n; ++j)
            apply(records[i], records[j], records[i].position() - records[j].position(), R[i], R[j]);
    }
}

void List_interactions::sheffield_energy()
{
    const double a = solvation_settings.Sheffield_a, b = solvation_settings.Sheffield_b;
    double sum = 0;
    for_sheffield_pairs([&](Atom_record& i, Atom_record& j, const Triple& d, double Ri, double Rj) {
        if (&i == &j) {
            // The self term counts once, while each pair below is visited once and so carries the
            // factor 2 of a full double sum.
            sum += k_S * i.charge * i.charge / std::sqrt(a * Ri * Ri + 1e-6);
            return;
        }
        // Far apart, D2 grows as b times the squared distance; close together it tends to a · Ri ·
        // Rj, which keeps the energy of overlapping atoms finite.
        const double D2 = b * (d.squared_length() + 1e-6) + a * Ri * Rj + 1e-6;
        sum += 2 * k_S * i.charge * j.charge / std::sqrt(D2);
    });
    solvation_2 += sum;
    E += sum;
}

void List_interactions::add_sheffield_forces()
{
    const double a = solvation_settings.Sheffield_a, b = solvation_settings.Sheffield_b;
    for_sheffield_pairs([&](Atom_record& i, Atom_record& j, const Triple& d, double Ri, double Rj) {
        // The self term does not depend on positions, so it gives no force.
        if (&i == &j)
            return;
        const double D2 = b * (d.squared_length() + 1e-6) + a * Ri * Rj + 1e-6;
        // The derivative of 2 · k_S · qi · qj / √D2: D2 changes by 2b · d, and the 2 cancels the
        // half from the root, leaving the single b. D2 must therefore stay the same expression as
        // in sheffield_energy.
        const double s = 2 * k_S * i.charge * j.charge * b / (D2 * std::sqrt(D2));
        i.add_force(pair_slot, s * d);
        j.add_force(pair_slot, -(s * d));
    });
}

} // namespace CX
