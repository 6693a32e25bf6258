/*
 * Compares the energy terms with known values, first one by one at simple geometries, then summed
 * over an ethane molecule. The single terms are computed both by the classes with literal
 * parameters and by the general classes, and both must meet the same number. Ethane also checks
 * how many terms of each kind are derived from its bonds. Two further tests do nothing but
 * construct and delete a force field.
 */
#include "interactions/amber_energy.h"

#include "forcefield/force_field.h"

#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "testing/test.h"

#include <memory>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace CX
{

namespace
{

// Owns the atoms of one test. Each atom sits behind its own pointer, so references returned by
// add() stay valid while the vector grows; the object must outlive every term that refers to its
// atoms.
struct Atoms {
    std::vector<std::unique_ptr<Atom_impl>> atoms;

    Atom& add(const char* element, const char* type, double x, double y, double z)
    {
        atoms.push_back(std::make_unique<Atom_impl>(Element(element)));
        Atom& atom = *atoms.back();
        atom.kit().set_mm_type(type);
        atom.set_x(x);
        atom.set_y(y);
        atom.set_z(z);
        return atom;
    }
};

} // namespace

class Amber_energy_test : public Test
{
public:
    Amber_energy_test() : Test("correctness") {}

    void run() override
    {
        single_terms();
        end_sub_test();
        ethane();
        end_sub_test();
    }

private:
    // The hand-made references and the general term classes agree at simple geometries.
    void single_terms()
    {
        Atoms s;
        Atom& a = s.add("C", "CT", 0, 0, 0);
        Atom& b = s.add("C", "CT", 1, 0, 0);
        Atom& c = s.add("H", "HC", 1, 1, 0);
        // The atoms are 1 apart and the rest length is 1.526, hence 310 · 0.526².
        CX_CHECK_EQUAL(85.76956, Bond_energy_CT_CT_amber(a, b).value(), 1e-6);
        CX_CHECK_EQUAL(85.76956, AMBER_bond_energy(a, b, 310, 1.526).value(), 1e-6);
        // The angle at b is π/2, about 0.3403 below the rest angle, and 50 · 0.3403² is about
        // 5.79.
        CX_CHECK_EQUAL(5.79153869369479, Angle_energy_CT_CT_HC_amber(a, b, c).value(), 1e-6);
        CX_CHECK_EQUAL(5.79153869369479, AMBER_angle_energy(a, b, c, 50, 1.9111355309278335).value(), 1e-6);
        // At r = 1 both powers are 1, so the energy is simply A − B.
        CX_CHECK_EQUAL(1042404.618455812, Van_der_Waals_energy_CT_CT_amber(a, b).value(), 1e-6);
        CX_CHECK_EQUAL(1042404.618455812, AMBER_Van_der_Waals_energy(a, b, 1043080.2307033, 675.61224748799).value(),
                       1e-6);
        Atoms t;
        Atom& h1 = t.add("H", "HC", 0, 1, 0);
        Atom& c1 = t.add("C", "CT", 0, 0, 0);
        Atom& c2 = t.add("C", "CT", 1, 0, 0);
        Atom& h2 = t.add("H", "HC", 1, 1, 1);
        // The dihedral is 45°, so the term is (cos 135° + 1) · 1.4 / 9, about 0.04556.
        CX_CHECK_EQUAL(0.0455611665950794, Torsion_energy_HC_CT_CT_HC_amber(h1, c1, c2, h2).value(), 1e-6);
        // The positive sign matters here: it fixes the sense of rotation, which the cosine in the
        // torsion energy cannot show.
        CX_CHECK_EQUAL(std::numbers::pi / 4, dihedral_angle(h1, c1, c2, h2), 1e-12);
        // Minimum and zero of the CT-CT references follow the distance itself.
        b.set_x(1.526);
        CX_CHECK_EQUAL(0, Bond_energy_CT_CT_amber(a, b).value(), 1e-12);
        b.set_x(3.816);
        CX_CHECK_EQUAL(-0.1094, Van_der_Waals_energy_CT_CT_amber(a, b).value(), 1e-12);
        // A disabled term computes but adds nothing.
        AMBER_bond_energy off(a, b, 310, 1.0);
        off.set_enabled(false);
        CX_CHECK(off.value() == 0 && off.compute() > 0);
    }

    // Ethane with the installed AMBER94 parameters.
    void ethane()
    {
        Atoms s;
        Arbitrary_atom_group atoms;
        // The carbons must stay at places 0 and 1, because the bond list below refers to atoms by
        // their order here.
        for (const auto& [element, type, x, y, z] :
             std::vector<std::tuple<const char*, const char*, double, double, double>>{
                 {"C", "CT", -0.7810696, -0.6815369, -0.02689989},
                 {"C", "CT", -0.7810696, 0.8584631, -0.02689989},
                 {"H", "HC", 0.006169164, -1.044866, -0.6874654},
                 {"H", "HC", -0.602613, -1.044866, 0.98515},
                 {"H", "HC", -1.746755, -1.044874, -0.3783805},
                 {"H", "HC", -1.808733, 1.221792, -0.02689989},
                 {"H", "HC", -0.2672464, 1.221792, 0.8630875},
                 {"H", "HC", -0.2672352, 1.2218, -0.9168776}})
            atoms.add(s.add(element, type, x, y, z));
        std::vector<std::unique_ptr<Default_bond>> bond_objects;
        Arbitrary_bond_group bonds;
        for (const auto& [p, q] :
             std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {1, 6}, {1, 7}}) {
            bond_objects.push_back(std::make_unique<Default_bond>(atoms.atom(p), atoms.atom(q), Order(1)));
            bonds.add(*bond_objects.back());
        }
        // Declared before the energy, so it is destroyed after it; the energy keeps a pointer to
        // it.
        Force_field force_field("AMBER94");
        AMBER_energy energy(atoms, bonds, &force_field);
        // Each carbon has four neighbours and so six angles, 12 in all; the nine torsions all turn
        // about the C-C bond.
        CX_CHECK(energy.bond_count() == 7 && energy.angle_count() == 12 && energy.torsion_count() == 9);
        // Of the 28 atom pairs 7 are bonded and 12 share a neighbour. The remaining 9 are
        // hydrogens on different carbons, all 1-4 pairs, so the plain list is empty.
        CX_CHECK(energy.Van_der_Waals_count() == 0 && energy.scaled_Van_der_Waals_count() == 9);
        // The C-C length is 1.54, and 310 · 0.014² = 0.06076 already accounts for the sum; the C-H
        // bonds add next to nothing.
        CX_CHECK_EQUAL(0.06076, energy.bond_energy(), 1e-5);
        CX_CHECK_EQUAL(0.000128842, energy.angle_energy(), 1e-7);
        // The methyl groups stand about 20° from eclipsed, so each torsion gives about (cos 60° +
        // 1) · 1.4 / 9 = 0.2333, and nine give 2.1.
        CX_CHECK_EQUAL(2.10002, energy.torsion_energy(), 1e-5);
        CX_CHECK_EQUAL(0.266372, energy.Van_der_Waals_energy(), 1e-5);
        CX_CHECK_EQUAL(2.427278, energy.value(), 1e-5);
        // The bonds are destroyed here while their atoms still exist; no energy is evaluated after
        // this.
        bond_objects.clear();
    }
};

// Builds the installed AMBER94 force field, reading its definition and every parameter file it
// names, and releases it again: the run fails only if that throws (a missing definition file
// only warns, and the run still passes).
class Force_field_build_test : public Test
{
public:
    Force_field_build_test() : Test("correctness") {}

    void run() override
    {
        // If the constructor throws, new frees the storage and the member stays null.
        force_field_ = new Force_field("AMBER94");
        delete force_field_;
        force_field_ = nullptr;
    }

private:
    Force_field* force_field_ = nullptr;
};

// Adds nothing of its own and runs the inherited build under another type.
class AMBER_interactions_test : public Force_field_build_test
{
};

class Covalent_interactions_test : public Force_field_build_test
{
};

namespace
{
// The base Force_field_build_test has no object here, so its run() is reached only through the two
// derived tests.
Amber_energy_test amber_energy_test;
AMBER_interactions_test AMBER_interactions;
Covalent_interactions_test Covalent_interactions;
}

} // namespace CX
