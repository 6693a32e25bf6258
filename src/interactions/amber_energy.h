// Energy terms in the AMBER functional forms, evaluated one term at a time from the live
// geometry, apart from the interaction sets: the references of the force-field tests.
// Positions in Å, angles in radians, energies in the parameters' units (kcal/mol for AMBER94).
// W. D. Cornell et al., J. Am. Chem. Soc. 117, 5179 (1995).
#pragma once

#include "core/dbc.h"
#include "forcefield/force_field.h"
#include "model/measure.h"

#include <deque>

namespace CX
{

class Atom;
class Atom_group;
class Bond_group;

class Method
{
};

class Energy : public Function, public Method, public Disabling
{
public:
    // The energy while enabled, else 0.
    double value() override { return is_enabled() ? compute() : 0; }
    virtual double compute() = 0;
};

class Bond_energy : public Energy
{
};
class Angle_energy : public Energy
{
};
class Dihedral_energy : public Energy
{
};
class Van_der_Waals_Energy : public Energy
{
};

// K (r − r0)².
class AMBER_bond_energy : public Bond_energy
{
public:
    AMBER_bond_energy(Atom& a, Atom& b, double K, double r0) : length_(a, b), K_(K), r0_(r0) {}
    double compute() override;

private:
    Bond_length length_;
    double K_;
    double r0_;
};

// K (θ − θ0)², θ at the vertex b.
class AMBER_angle_energy : public Angle_energy
{
public:
    AMBER_angle_energy(Atom& a, Atom& b, Atom& c, double K, double theta0) : angle_(a, b, c), K_(K), theta0_(theta0) {}
    double compute() override;

private:
    Valent_angle angle_;
    double K_;
    double theta0_;
};

// Σ (cos(n φ − phase) + 1) V / divider over the record's terms; 0 without a record.
class AMBER_torsion_energy : public Dihedral_energy
{
public:
    AMBER_torsion_energy(Atom& a, Atom& b, Atom& c, Atom& d, const std::vector<Torsion_term>* terms)
        : terms_(terms), angle_(a, b, c, d)
    {
    }
    double compute() override;

private:
    const std::vector<Torsion_term>* terms_;
    Torsion_angle angle_;
};

// A/r¹² − B/r⁶ from the squared distance.
class AMBER_Van_der_Waals_energy : public Van_der_Waals_Energy
{
public:
    AMBER_Van_der_Waals_energy(Atom& a, Atom& b, double A, double B);
    double compute() override;

private:
    double A_;
    double B_;
    Length length_;
};

class AMBER_Van_der_Waals_scaled_energy : public AMBER_Van_der_Waals_energy
{
public:
    AMBER_Van_der_Waals_scaled_energy(Atom& a, Atom& b, double A, double B, double scale)
        : AMBER_Van_der_Waals_energy(a, b, A, B), scale_(scale)
    {
    }
    double compute() override { return AMBER_Van_der_Waals_energy::compute() * scale_; }

private:
    double scale_;
};

// Every bond, angle, torsion and van der Waals term of a group of atoms and bonds (1-2 and
// 1-3 pairs left out, 1-4 pairs scaled); no electrostatics, no impropers. The force field
// must outlive it.
class AMBER_energy : public Energy, public DbC
{
public:
    AMBER_energy(Atom_group& atoms, Bond_group& bonds, Force_field* force_field);
    double bond_energy();
    double angle_energy();
    double torsion_energy();
    // Plain terms, then the scaled 1-4 terms.
    double Van_der_Waals_energy();
    double compute() override;

    int bond_count() const { return static_cast<int>(bonds_.size()); }
    int angle_count() const { return static_cast<int>(angles_.size()); }
    int torsion_count() const { return static_cast<int>(torsions_.size()); }
    int Van_der_Waals_count() const { return static_cast<int>(Van_der_Waals_.size()); }
    int scaled_Van_der_Waals_count() const { return static_cast<int>(scaled_.size()); }

private:
    void add_bond_terms(Bond_group& bonds);
    void add_atom_terms(Atom_group& atoms);

    Force_field* force_field_;
    // Destroyed in reverse order: the scaled terms first, the bond terms last.
    std::deque<AMBER_bond_energy> bonds_;
    std::deque<AMBER_angle_energy> angles_;
    std::deque<AMBER_torsion_energy> torsions_;
    std::deque<AMBER_Van_der_Waals_energy> Van_der_Waals_;
    std::deque<AMBER_Van_der_Waals_scaled_energy> scaled_;
};

// Hand-made references with fixed AMBER parameters of the types CT and HC.
double dihedral_angle(const Atom& a, const Atom& b, const Atom& c, const Atom& d);

class Bond_energy_CT_CT_amber : public Bond_energy
{
public:
    Bond_energy_CT_CT_amber(Atom& a, Atom& b) : a_(a), b_(b) {}
    double compute() override;

private:
    Atom& a_;
    Atom& b_;
};

class Angle_energy_CT_CT_HC_amber : public Angle_energy
{
public:
    Angle_energy_CT_CT_HC_amber(Atom& a, Atom& b, Atom& c) : a_(a), b_(b), c_(c) {}
    double compute() override;

private:
    Atom& a_;
    Atom& b_;
    Atom& c_;
};

class Torsion_energy_HC_CT_CT_HC_amber : public Dihedral_energy
{
public:
    Torsion_energy_HC_CT_CT_HC_amber(Atom& a, Atom& b, Atom& c, Atom& d) : a_(a), b_(b), c_(c), d_(d) {}
    double compute() override;

private:
    Atom& a_;
    Atom& b_;
    Atom& c_;
    Atom& d_;
};

class Van_der_Waals_energy_CT_CT_amber : public Van_der_Waals_Energy
{
public:
    Van_der_Waals_energy_CT_CT_amber(Atom& a, Atom& b) : a_(a), b_(b) {}
    double compute() override;

private:
    Atom& a_;
    Atom& b_;
};

} // namespace CX
