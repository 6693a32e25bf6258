// Generic ("ad hoc") force-field parameters: classes of atoms by element, bond
// count and bond orders, and per-class radii, angles and van der Waals values
// that stand in for missing ones.
#include "forcefield/force_field.h"

#include "model/atom.h"
#include "model/bond.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace CX
{

namespace
{

struct Generic_values {
    double radius;  // Å
    double angle;   // degrees
    double R;       // Å
    double epsilon; // kcal/mol
};

// The row number is the class number, 0 to 38. The functions below, element_classes and the class
// sets name these numbers, so a row inserted in the middle would shift the classes after it. Row 0
// is the fallback for an atom that fits no class.
const Generic_values generic_values[] = {
    {0, 90.0001234, 2.0, 0.1},      {0.33, 180, 1.487, 0.0157},      {0.33, 180, 0.2, 0.01},
    {0.51, 90, 1.487, 0.0157},      {0.88, 109.471, 2.01, 0.095},    {0.79, 120, 2.01, 0.095},
    {0.77, 109.471, 1.908, 0.1094}, {0.7, 120, 1.908, 0.086},        {0.67, 120, 1.908, 0.086},
    {0.602, 180, 1.908, 0.086},     {0.702, 106.7, 1.83105, 0.0774}, {0.65, 120, 1.83105, 0.0774},
    {0.615, 120, 1.83105, 0.0774},  {0.556, 180, 1.83105, 0.0774},   {0.66, 104.51, 1.7023, 0.0957},
    {0.66, 120, 1.7023, 0.0957},    {0.56, 120, 1.7023, 0.0957},     {0.528, 180, 1.7023, 0.0957},
    {0.611, 180, 1.736, 0.0725},    {1.047, 109.471, 2.195, 0.31},   {0.937, 109.471, 2.135, 0.31},
    {0.89, 93.3, 2.075, 0.32},      {1.04, 92.1, 2.015, 0.344},      {0.997, 180, 1.97515, 0.2833},
    {1.21, 109.471, 2.195, 0.4},    {1.21, 109.471, 2.135, 0.4},     {1.21, 92.1, 2.075, 0.41},
    {1.21, 90.6, 2.015, 0.43},      {1.167, 180, 1.975, 0.37},       {1.39, 109.471, 2.295, 0.55},
    {1.373, 109.471, 2.235, 0.55},  {1.432, 91.6, 2.175, 0.55},      {1.28, 90.3, 2.115, 0.57},
    {1.36, 180, 2.075, 0.51},       {1.86, 90, 1.572, 0.5},          {1.94, 90, 1.736, 0.05},
    {1.285, 90, 2.27, 0.055},       {1.33, 109.471, 2.27, 0.055},    {0, 90.0001234, 0.0001, 0.1},
};

constexpr int class_count = sizeof(generic_values) / sizeof(generic_values[0]);

const Generic_values& values_of(int generic_class)
{
    // A number outside the table, negative or past 38, takes row 0 instead of reading beyond the
    // array.
    return generic_values[generic_class >= 0 && generic_class < class_count ? generic_class : 0];
}

// Element rows of the classes that depend on the element alone.
struct Element_class {
    int element;
    int generic_class;
};

// Hydrogen, boron, carbon, nitrogen and oxygen are absent because their class depends on their
// bonds. An element in neither place, such as copper, gets class 0.
const Element_class element_classes[] = {
    {9, 18},  {13, 19}, {14, 20}, {15, 21}, {16, 22}, {17, 23}, {31, 24}, {32, 25}, {33, 26}, {34, 27},  {35, 28},
    {49, 29}, {50, 30}, {51, 31}, {52, 32}, {53, 33}, {11, 34}, {20, 35}, {26, 36}, {30, 37}, {124, 38},
};

// Aromatic is 0, so orders must be compared for equality; by size an aromatic bond would rank
// below a single one.
constexpr int aromatic = 0, single = 1, double_bond = 2, triple = 3;

int order_of(const Bond& bond) { return bond.order().value(); }

bool has_order(const Atom& atom, int order)
{
    for (int i = 0; i < atom.bound_count(); ++i)
        if (order_of(atom.bond(i)) == order)
            return true;
    return false;
}

bool has_double_or_aromatic(const Atom& atom) { return has_order(atom, double_bond) || has_order(atom, aromatic); }

// Only the first neighbour decides, and a hydrogen without bonds must return before bound(0) is
// read.
int hydrogen_class(const Atom& atom)
{
    if (atom.bound_count() == 0)
        return 1;
    const Element neighbour = atom.bound(0).element();
    if (neighbour == 8 || neighbour == 7 || neighbour == 16)
        return 2;
    return neighbour == 5 ? 3 : 1;
}

// Aromatic is asked before double, so a three-bonded carbon with both gets 7. Two bonds give 9 for
// two double bonds or a triple one; a single and a double bond, like three single ones, give 0.
int carbon_class(const Atom& atom)
{
    switch (atom.bound_count()) {
    case 4:
        return 6;
    case 3:
        return has_order(atom, aromatic) ? 7 : has_order(atom, double_bond) ? 8 : 0;
    case 2:
        return (order_of(atom.bond(0)) == double_bond && order_of(atom.bond(1)) == double_bond) ||
                       has_order(atom, triple)
                   ? 9
                   : 0;
    default:
        return 0;
    }
}

bool next_to_double_or_aromatic(const Atom& atom)
{
    for (int i = 0; i < atom.bound_count(); ++i)
        if (has_double_or_aromatic(atom.bound(i)))
            return true;
    return false;
}

int nitrogen_class(const Atom& atom)
{
    const int n = atom.bound_count();
    if (n == 4)
        return 10;
    if (n == 1)
        return 13;
    if (n != 3 && n != 2)
        return 0;
    if (has_order(atom, aromatic))
        return 11;
    if (has_order(atom, double_bond))
        return 12;
    // Here the nitrogen itself has neither a double nor an aromatic bond, so one found on a
    // neighbour leads to another atom. An amide nitrogen thus gets 11, and with it the trigonal
    // torsions and a planar improper.
    return n == 3 && next_to_double_or_aromatic(atom) ? 11 : 10;
}

int oxygen_class(const Atom& atom)
{
    switch (atom.bound_count()) {
    case 2:
        return has_double_or_aromatic(atom) ? 15 : 14;
    case 1:
    case 3:
        return 16;
    default:
        return 0;
    }
}

bool in(int generic_class, std::span<const int> set)
{
    return std::find(set.begin(), set.end(), generic_class) != set.end();
}

// Classes of tetrahedral centres, trigonal centres, two-bonded O, S, Se and Te,
// and the centres that keep their neighbours in a plane.
constexpr int tetrahedral[] = {4, 6, 10, 14, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 31, 32};
constexpr int trigonal[] = {7, 8, 11, 12};
constexpr int two_bonded_chalcogen[] = {14, 22, 27, 32};
// Holds 15 and 16 besides the trigonal classes: such oxygens get an improper, but no generic
// torsion across a single bond.
constexpr int planar_centres[] = {7, 8, 11, 12, 15, 16};

} // namespace

int Force_field::generic_class(const Atom& atom)
{
    const Element element = atom.element();
    if (element == 1)
        return hydrogen_class(atom);
    if (element == 5)
        return atom.bound_count() == 4 ? 4 : atom.bound_count() == 3 ? 5 : 0;
    if (element == 6)
        return carbon_class(atom);
    if (element == 7)
        return nitrogen_class(atom);
    if (element == 8)
        return oxygen_class(atom);
    for (const Element_class& each : element_classes)
        if (element == each.element)
            return each.generic_class;
    return 0;
}

void Force_field::generic_Van_der_Waals_pair(const Atom& atom1, const Atom& atom2, double& A, double& B)
{
    const Generic_values& v1 = values_of(generic_class(atom1));
    const Generic_values& v2 = values_of(generic_class(atom2));
    // The radii add up to the distance of the minimum, while the depths take their geometric mean.
    // Classes 6 and 1 give 1.908 + 1.487 = 3.395 Å and √(0.1094 · 0.0157) ≈ 0.0414 kcal/mol.
    const Van_der_Waals_pair pair = pair_of_minimum(v1.R + v2.R, std::sqrt(v1.epsilon * v2.epsilon));
    A = pair.A;
    B = pair.B;
}

// When it returns false, V and periodicity keep the caller's values, unlike generic_torsion, which
// sets its results either way.
bool Force_field::generic_improper(const Atom& central, double& V, double& periodicity)
{
    if (!in(generic_class(central), planar_centres))
        return false;
    V = 20.0;
    periodicity = 2.0;
    return true;
}

// A double or aromatic bond gets V = 12 whatever the classes at its ends. A single bond is judged
// by the pair of classes; a tetrahedral centre beside a trigonal one has no term unless it is a
// two-bonded chalcogen. Failure gives divider 1 and V 0, with phase π and periodicity 2.
bool Force_field::generic_torsion(const Bond& central, int& divider, double& V, double& phase, int& periodicity)
{
    const Atom& P = central.atom(0);
    const Atom& Q = central.atom(1);
    // Counts the pairs of outer atoms around the bond: 3 · 3 = 9 for two four-bonded carbons. An
    // end without other neighbours would make it 0, so it is held at 1 or more.
    divider = std::max(1, (P.bound_count() - 1) * (Q.bound_count() - 1));
    const int order = order_of(central);
    const int cP = generic_class(P), cQ = generic_class(Q);
    phase = std::numbers::pi;
    periodicity = 2;
    if (order == double_bond || order == aromatic) {
        V = 12.0;
        return true;
    }
    if (order == single) {
        if (in(cP, tetrahedral) && in(cQ, tetrahedral)) {
            V = 1.4;
            phase = 0.0;
            // These chalcogen classes are also in tetrahedral. Periodicity is 2 only if both ends
            // are among them, as in O–O; O–C keeps 3.
            periodicity = in(cP, two_bonded_chalcogen) && in(cQ, two_bonded_chalcogen) ? 2 : 3;
            return true;
        }
        if (in(cP, trigonal) && in(cQ, trigonal)) {
            V = 10.0;
            return true;
        }
        if ((in(cP, two_bonded_chalcogen) && in(cQ, trigonal)) || (in(cQ, two_bonded_chalcogen) && in(cP, trigonal))) {
            V = 1.0;
            return true;
        }
    }
    divider = 1;
    V = 0.0;
    return false;
}

double Force_field::generic_radius(int generic_class) { return values_of(generic_class).radius; }

// In degrees, whereas the phase from generic_torsion is in radians.
double Force_field::generic_angle(int generic_class) { return values_of(generic_class).angle; }

void Force_field::generic_Van_der_Waals(int generic_class, double& R, double& epsilon)
{
    R = values_of(generic_class).R;
    epsilon = values_of(generic_class).epsilon;
}

} // namespace CX
