/*
 * Checks the term-by-term interaction set against independent references: forces against the
 * change of the energy, torsion energies against dihedrals taken by inverse cosine, and pair sums
 * against formulas written out by hand. The sub-tests build small molecules, choose a force field,
 * then either evaluate through potential() or step through building, using and discarding the
 * records themselves. Energies of single terms are read from the set after potential() has run.
 * Force field changes are made through the model's kit, so they act on the sets of that model.
 */
#include "interactions/conventional_interactions.h"

#include "core/tolerances.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/list_interactions.h"
#include "interactions/test_support/finite_differences.h"
#include "interactions/test_support/test_kit_parts.h"
#include "testing/test.h"

#include <cmath>
#include <numbers>

namespace CX
{

namespace
{

// The signed dihedral a-b-c-d (radians, in (−π, π], 0 when a plane is degenerate) by the inverse
// cosine: a reference apart from the terms' own form.
double signed_dihedral(const Triple& a, const Triple& b, const Triple& c, const Triple& d)
{
    // Both normals are taken along the chain, so their angle is 0 for eclipsed ends and π for
    // opposite ones. With a, b, c, d at (0,0,0), (1,0,0), (1,1,0), (1,1,1) they are (0,0,1) and
    // (1,0,0): cosine 0, hence π/2.
    const Triple bc = c - b;
    const Triple nA = cross(b - a, bc);
    const Triple nB = cross(bc, d - c);
    const double norms = nA.length() * nB.length();
    // Three collinear atoms give a zero normal; returning here avoids dividing by it.
    if (norms <= 1.1920928955078125e-07)
        return 0;
    const double cosine = dot(nA, nB) / norms;
    // Rounding can push the cosine just past ±1, where acos gives NaN. Exactly opposite ends
    // return +π, which keeps −π out of the range.
    if (cosine <= -1)
        return std::numbers::pi;
    if (cosine >= 1)
        return 0;
    const double phi = std::acos(cosine);
    // acos gives the size alone; the sign comes from whether nA × nB points along the central bond
    // or against it.
    return dot(cross(nA, nB), bc) < 0 ? -phi : phi;
}

} // namespace

class Conventional_interactions_test : public Test
{
public:
    Conventional_interactions_test() : Test("correctness") {}

    // The sub-tests share no model or set, so none depends on what an earlier one left behind.
    void run() override
    {
        Test_models models;
        forces_of_every_term();
        end_sub_test();
        torsions_of_any_phase();
        end_sub_test();
        neighbour_rules();
        end_sub_test();
        records_and_water_edges();
        end_sub_test();
        dihedral_geometry();
        end_sub_test();
    }

private:
    void check_forces(Model& model, Conventional_interactions& set, const char* what)
    {
        // The energy and the forces go in as callables to be evaluated on the same set. Forces are
        // zeroed before each add_force, so that one evaluation does not pile onto the last.
        const Force_mismatch worst = compare_forces(
            model, [&] { return set.potential(); },
            [&] {
                set.zero_forces();
                set.add_force();
            });
        CX_CHECK_MSG(Text(what) + ": atom " + Text(worst.atom) + " component " + Text(worst.component) + " force " +
                         Text(worst.force, 12) + " difference " + Text(worst.difference, 12),
                     forces_agree(worst));
    }

    // Each term alone and all together: the force is minus the gradient of the
    // energy.
    void forces_of_every_term()
    {
        for (const char* field : {"AMBER94", "OPLS"}) {
            Model_impl model;
            model.kit().set_force_field(field);
            add_methylacetamide(model);
            add_waters(model);
            Conventional_interactions set(&model);
            // Fills the term energies read below. Requiring each to be non-zero shows that the
            // molecule exercises the term, so the force check cannot pass merely because a term is
            // absent. The two pair sums may have either sign.
            set.potential();
            CX_CHECK(set.bond_stretching_energy() > 0 && set.angle_bending_energy() > 0);
            CX_CHECK(set.torsional_energy() > 0 && set.improper_torsional_energy() > 0);
            CX_CHECK(set.water_energy() > 0 && set.Van_der_Waals_energy() != 0 && set.electrostatic_energy() != 0);
            check_forces(model, set, field);
        }
        // The 1-2 and 1-3 pairs included with their own factors and the shift rule.
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        Force_field& ff = model.kit().force_field();
        // Lifting the exclusions lets bonded and 1-3 pairs into the sums. The unequal factors make
        // a force that uses another factor than its energy stand out.
        ff.exclude_12 = ff.exclude_13 = false;
        ff.scale_12_electrostatic = 0.3;
        ff.scale_13_Van_der_Waals = 0.7;
        ff.scale_13_Van_der_Waals_A = 0.2;
        add_methylacetamide(model);
        Conventional_interactions set(&model);
        check_forces(model, set, "all neighbour pairs");
        // Changed with the set already built and the neighbour factors above still in force, so
        // the second check covers the shift together with them.
        ff.R_shift = 0.5;
        check_forces(model, set, "shifted 1-2 pairs");
    }

    // Every periodicity and phase, in both sets, also where the dihedral is at or near 0 and 180
    // degrees (the hydrogens 3 and 4 eclipsed with and opposite to hydrogen 2), where an angle from
    // its cosine loses precision: the energy is that of the signed dihedral and the force its
    // gradient.
    void torsions_of_any_phase()
    {
        struct Geometry {
            const char* name;
            Triple h3, h4;
        };
        // Seen along the C-C axis, hydrogen 2 lies at (y, z) = (1.0, 0.1). Hydrogen 3 at (1.0,
        // 0.1001) is about 1e-4 radians from eclipsing it, so the cosine differs from 1 by only
        // about 5e-9.
        const Geometry geometries[] = {{"staggered", {1.9, 0.3, 0.95}, {1.9, 0.6, -0.8}},
                                       {"near 0 and 180 degrees", {1.9, 1.0, 0.1001}, {1.9, -1.0, -0.0999}},
                                       {"at 0 and 180 degrees", {1.9, 1.0, 0.1}, {1.9, -1.0, -0.1}}};
        for (const Geometry& g : geometries) {
            Model_impl model;
            model.kit().set_force_field("AMBER94");
            // Hydrogens 2 and 5 sit on carbon 0, 3 and 4 on carbon 1, which gives four H-C-C-H
            // torsions about one bond. The zero charges keep Coulomb terms out.
            add_molecule(model,
                         {{"C", "CT", 0, 0, 0, 0},
                          {"C", "CT", 1.53, 0, 0, 0},
                          {"H", "HC", -0.4, 1.0, 0.1, 0},
                          {"H", "HC", g.h3.x, g.h3.y, g.h3.z, 0},
                          {"H", "HC", g.h4.x, g.h4.y, g.h4.z, 0},
                          {"H", "HC", -0.4, -0.5, 0.9, 0}},
                         {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {0, 5}});
            Force_field& ff = model.kit().force_field();
            const int HC = Micro_object_type::instance().index("HC");
            const int CT = Micro_object_type::instance().index("CT");
            for (int n = 1; n <= 6; ++n)
                for (double phase : {0.0, std::numbers::pi, 0.7}) {
                    // The expected sum takes the 2 as a divisor of the barrier 1.3, so a dihedral
                    // contributes between 0 and 1.3. At φ = 0 and phase 0 it is 1.3 · 2 / 2 = 1.3.
                    const std::vector<Torsion_term> terms = {{2, n, 1.3, phase}};
                    std::vector<Torsion_term>* stored = nullptr;
                    // The pointer handed back leads to the table's own entry; assigning through it
                    // replaces the term left by the previous n and phase.
                    ff.torsion_table.set({HC, CT, CT, HC}, terms, &stored);
                    *stored = terms;
                    // The four terms of this geometry, from the signed dihedrals.
                    double expected = 0;
                    for (int h : {2, 5})
                        for (int k : {3, 4}) {
                            const Atom& a = model.atom(h);
                            const Atom& d = model.atom(k);
                            // The two carbon positions are repeated here as literals and must stay
                            // equal to those given to add_molecule.
                            const double phi =
                                signed_dihedral({a.x(), a.y(), a.z()}, {0, 0, 0}, {1.53, 0, 0}, {d.x(), d.y(), d.z()});
                            expected += 1.3 * (1 + std::cos(n * phi - phase)) / 2;
                        }
                    const Text what = Text(g.name) + ", torsion n = " + Text(n) + " phase " + Text(phase);
                    Conventional_interactions conventional(&model);
                    List_interactions listed(&model);
                    // The cast gives both pointers one type, as the braced list needs; the virtual
                    // calls still reach the derived set.
                    for (Conventional_interactions* set :
                         {&conventional, static_cast<Conventional_interactions*>(&listed)}) {
                        set->potential();
                        CX_CHECK_EQUAL(set->torsional_energy(), expected, 1e-6);
                        check_forces(model, *set, (what + " " + set->name()).c_str());
                    }
                }
        }
    }

    // Bonded atoms, 1-3 and 1-4 neighbours: which pairs the plain sum and the
    // neighbour terms take.
    void neighbour_rules()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        // In this chain 0-1, 1-2 and 2-3 are bonded pairs, 0-2 and 1-3 are 1-3 pairs, and 0-3
        // alone is three bonds apart.
        add_molecule(model,
                     {{"C", "CT", 0, 0, 0, 0.2},
                      {"C", "CT", 1.5, 0, 0, -0.1},
                      {"C", "CT", 2.0, 1.4, 0, 0.3},
                      {"C", "CT", 3.5, 1.4, 0.3, -0.4}},
                     {{0, 1}, {1, 2}, {2, 3}});
        Force_field& ff = model.kit().force_field();
        Conventional_interactions set(&model);
        set.potential();
        // Only the 1-4 pair (0, 3) remains, with the 1-4 factors.
        const Van_der_Waals_pair p =
            ff.pair_table[model.atom(0).kit().mm_type_index()][model.atom(3).kit().mm_type_index()];
        // The squared distance is 12.25 + 1.96 + 0.09 = 14.3, plus an offset of 1e-8 that the
        // set's pair sums carry too. Without it the energies would differ by more than the 1e-12
        // tolerance.
        const double r2 = model.atom(0).position().squared_distance(model.atom(3).position()) + 1e-8;
        const double r6 = r2 * r2 * r2;
        // The A factor scales the repulsive part alone, the general 1-4 factor then both parts.
        CX_CHECK_EQUAL(set.Van_der_Waals_energy(),
                       (p.A * ff.scale_14_Van_der_Waals_A / (r6 * r6) - p.B / r6) * ff.scale_14_Van_der_Waals, 1e-12);
        CX_CHECK_EQUAL(set.electrostatic_energy(), 332.0636 * 0.2 * -0.4 * ff.scale_14_electrostatic / std::sqrt(r2),
                       1e-12);
        // A three-membered ring: the ring neighbours are 1-2, never 1-3.
        Model_impl ring;
        ring.kit().set_force_field("AMBER94");
        add_molecule(ring, {{"C", "CT", 0, 0, 0, 0.5}, {"C", "CT", 1.5, 0, 0, -0.5}, {"C", "CT", 0.75, 1.3, 0, 0.1}},
                     {{0, 1}, {1, 2}, {2, 0}});
        // Each ring pair is bonded and also two bonds apart through the third atom. With 1-3 pairs
        // let in, a pair wrongly marked 1-3 would add energy, so the zeros below show that the
        // nearer relation wins.
        ring.kit().force_field().exclude_13 = false;
        Conventional_interactions ring_set(&ring);
        ring_set.potential();
        CX_CHECK_EQUAL(ring_set.Van_der_Waals_energy(), 0, 1e-15);
        CX_CHECK_EQUAL(ring_set.electrostatic_energy(), 0, 1e-15);
        // Marks and factors are cleared after each atom.
        set.cache();
        // Calling a record-level method directly needs the atom and bond records built first and
        // discarded afterwards.
        set.cache_bonds();
        set.nonbonded_energy(set.records[0]);
        bool clean = set.visited.empty();
        // A mark or zeroed factor left behind would alter the next atom's pair sum. Records with a
        // negative index stand for no atom, so their factor is not tested.
        for (const Atom_record& r : set.records)
            clean = clean && (r.flags & Atom_record::neighbour_marks) == 0 && (r.index < 0 || r.factor == 1.0);
        CX_CHECK(clean);
        set.discard();
    }

    void records_and_water_edges()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_waters(model);
        Conventional_interactions set(&model);
        set.cache();
        // Records 0 to 5 belong to the atoms. Record 6 is a filler, placed far away and with index
        // −1.
        CX_CHECK(set.records.size() == 9u && set.records[6].x == 123456789.0 && set.records[6].index == -1);
        CX_CHECK(record_of(model.atom(2)) == &set.records[2]);
        // The total written back is the sum of the parts.
        set.records[0].force_1 = {1, 0, 0};
        // Parts 1 and 5 hold (1, 0, 0) and (0, 2, 0), so the atom must receive (1, 2, 0).
        set.records[0].force_5 = {0, 2, 0};
        set.flush_forces();
        CX_CHECK(model.atom(0).kit().force().x() == 1 && model.atom(0).kit().force().y() == 2 &&
                 model.atom(0).kit().force().z() == 0);
        set.discard();
        CX_CHECK(record_of(model.atom(2)) == nullptr);
        // Giving the records back in one pass leaves the atoms and bonds as storing the
        // positions, flushing the forces and discarding one after the other do.
        set.cache();
        set.cache_bonds();
        const double y1 = model.atom(1).y();
        // Only x is altered, so the unchanged y shows that the other coordinates survive. Parts 3
        // and 5 add up to (1, 0, 4) and must also arrive separately, with the untouched part 1 at
        // zero.
        set.records[1].x = 7;
        set.records[1].force_3 = {0, 0, 4};
        set.records[1].force_5 = {1, 0, 0};
        set.store_and_discard();
        Atom_kit& kit = model.atom(1).kit();
        CX_CHECK(model.atom(1).x() == 7 && model.atom(1).y() == y1);
        CX_CHECK(kit.force().x() == 1 && kit.force().z() == 4 && kit.force_part(3).z() == 4 &&
                 kit.force_part(5).x() == 1 && kit.force_part(1).squared_length() == 0);
        CX_CHECK(set.records.empty() && set.bond_records.empty() && record_of(model.atom(1)) == nullptr &&
                 model.bond(0).kit().cache_record() == nullptr);
        // Bonds to a water oxygen have no stretching term: the water model stands
        // for them.
        set.potential();
        CX_CHECK_EQUAL(set.bond_stretching_energy(), 0, 1e-15);
        CX_CHECK(set.water_energy() > 0);
        // The water energy is continuous at RlimOH, also for another O-H reference
        // length.
        set.ReqvOH = 0.9572;
        // The limit factor depends on the reference length and has to be recomputed after ReqvOH
        // changes, before the next evaluation.
        set.update_water_limit_factor();
        Atom& h = model.atom(4);
        const double x_at_limit = model.atom(3).x() + set.RlimOH;
        // Puts the hydrogen 1e-9 Å inside, then outside, the limit of 1.3 Å. The distance equals
        // the x offset only while the oxygen lies at y = 4.5, z = 0.
        h.set_position_raw(x_at_limit - 1e-9, 4.5, 0);
        const double below = set.potential();
        h.set_position_raw(x_at_limit + 1e-9, 4.5, 0);
        CX_CHECK_EQUAL(set.potential(), below, 1e-6);
        CX_CHECK(set.name() == "Conventional");
    }

    void dihedral_geometry()
    {
        const double pi = std::numbers::pi;
        CX_CHECK_EQUAL(signed_dihedral({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}), pi / 2, 1e-12);
        CX_CHECK_EQUAL(signed_dihedral({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, -1}), -pi / 2, 1e-12);
        // A flat trans chain must give +π, the closed end of the range.
        CX_CHECK_EQUAL(signed_dihedral({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}), pi, 1e-12);
        // The first three points are collinear, so the early return must give exactly 0.
        CX_CHECK_EQUAL(signed_dihedral({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}), 0, 1e-100);
        CX_CHECK_EQUAL(valence_angle({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), pi / 2, 1e-15);
    }
};

namespace
{
Conventional_interactions_test conventional_interactions_test;
}

} // namespace CX
