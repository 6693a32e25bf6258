// The force-field interaction set evaluated term by term over the atom and bond
// records: bond stretching, angle bending, proper and improper torsions, a
// flexible three-site water model, and Lennard-Jones and Coulomb pairs
// (332.0636 kcal·Å/(mol·e²)) with the force field's rules for bonded
// neighbours. Energies in kcal/mol, forces in kcal/(mol·Å). Water model: Morse
// O-H stretching with harmonic couplings, after Toukan and Rahman, Phys. Rev. B
// 31, 2643 (1985); waters typed as the force field's own water (TIP3P, W. L.
// Jorgensen et al., J. Chem. Phys. 79, 926 (1983)) take its harmonic stretch and
// bend instead, flexible.
#pragma once

#include "core/function_ref.h"
#include "interactions/common_interactions.h"
#include "nonbonded/group_cache.h"

#include <vector>

namespace CX
{

class Force_field;
struct Torsion_term;

// The force field's own water: harmonic O-H stretches K_OH (r − r0)² and an H-O-H bend
// K_HOH (θ − θ0)² (kcal/mol; Å, radians), from its HW-OW and HW-OW-HW parameters.
struct Harmonic_water {
    double K_OH = 0, r0 = 0, K_HOH = 0, theta0 = 0;
};

class Conventional_interactions : public Bond_group_cache, public Common_interactions
{
public:
    explicit Conventional_interactions(Model* model);

    double potential() override;
    void zero_forces() override;
    void add_force() override;
    Text name() const override { return "Conventional"; }
    // The long-range Lennard-Jones correction of a periodic model (kcal/mol,
    // atm); 0 and 0 without a box.
    void LJ_correction(double& energy, double& pressure) override;
    Common_interactions* new_for(Model* model) override { return new Conventional_interactions(model); }
    Common_interactions* clone() override { return new Conventional_interactions(model); }

    // The record-level interface; derived classes replace the non-bonded pair
    // sums.
    virtual int atom_count();
    virtual int bond_count();
    virtual void atom_energy(Atom_record& a);
    virtual void bond_energy(Bond_record& b);
    virtual void nonbonded_energy(Atom_record& a);
    virtual void angle_energy(Atom_record& centre);
    // Task 0 adds the energy of the water molecule of this oxygen, any other task
    // its forces.
    virtual void water_term(Atom_record& oxygen, int task);
    virtual void improper_energy(Atom_record& centre);
    virtual void stretch_energy(Bond_record& b);
    virtual void torsion_energy(Bond_record& b);
    virtual void add_atom_force(Atom_record& a);
    virtual void add_bond_force(Bond_record& b);
    virtual void nonbonded_force(Atom_record& a);
    virtual void angle_force(Atom_record& centre, Force_field& ff);
    virtual void improper_force(Atom_record& centre);
    virtual void stretch_force(Bond_record& b);
    virtual void torsion_force(Bond_record& b);
    // Applies a task to the marked neighbours of lower index than theirs: 0
    // nothing, 1 pair_energy, 2 pair_force, 3 pair_relation. Relations: 2 (1-2),
    // 3 (1-3), 4 (1-4).
    virtual void for_neighbours(Atom_record& a, int task);
    virtual void pair_energy(Atom_record& a, Atom_record& b, int relation);
    virtual void pair_force(Atom_record& a, Atom_record& b, int relation);
    virtual void pair_relation(Atom_record&, Atom_record&, int) {}
    // Marks the atoms within three bonds (the nearest relation wins) and zeroes
    // their factor.
    virtual void mark_neighbours(Atom_record& a);
    virtual void clear_visited();

    // The Coulomb constant of the plain pair sums (kcal·Å/(mol·e²)).
    virtual double coulomb_constant() const { return 332.0636; }

    void update_water_well_depth();
    void update_water_limit_factor();

    // Water model: reference lengths (Å), the O-H length beyond which the Morse
    // term turns harmonic, the Morse steepness (1/Å) and well depth, and the
    // force constants (kcal/mol/Å²).
    double ReqvOH = 1.0;
    double ReqvHH = 1.633;
    double RlimOH = 1.3;
    double rho = 2.566;
    double a;
    double D;
    double b;
    double c;
    double d;
    double limit_factor;
    double half_b;
    // Whether the waters typed as the force field's water keep its terms; off once the program's
    // own model is set for the model (set_flexible_water_parameters), which then holds for every
    // water.
    bool typed_waters_keep_force_field = true;
    // The records whose neighbour marks are set during one atom's non-bonded
    // evaluation, each once; a flat list reused from atom to atom.
    std::vector<Atom_record*> visited;

protected:
    // The record of a bonded neighbour.
    static Atom_record& record(Atom& atom) { return *record_of(atom); }
    // Add the force of an angle term with derivative dE/dθ (kcal/(mol·rad)) at the centre to the
    // records' force part k, and its virial; nothing for collinear atoms.
    void add_angle_force(Atom_record& i, Atom_record& centre, Atom_record& j, double dE_dtheta, int k);
    // Adds a term's forces f[i] on atoms[i] to force part k, and its virial.
    void add_term_forces(Atom_record* const* atoms, int count, const Triple* f, const double virial[4], int k);
    // The stretching constant and length of a bond, generic under ad hoc values where the force
    // field has none; false when the water model stands for the bond.
    bool stretch_parameters(const Bond_record& r, double& K, double& r0);
    // The force field's water terms for the water of this oxygen when it is typed as the force
    // field's water and keeps its terms; null for the program's own model.
    const Harmonic_water* force_field_water(const Atom_record& oxygen);
    // The terms of the force field's water where the tables hold them, else null.
    const Harmonic_water* harmonic_water_terms();
    // The energy of the water molecule O, H1, H2: the force field's terms where given, else the
    // program's model; with a virial (scalar, x, y, z) also adds its forces to the records'
    // stretch_slot and its virial to virial. Touches these three records alone, so that
    // molecules apart can be evaluated at once.
    double water_molecule_terms(Atom_record& O, Atom_record& H1, Atom_record& H2, double* virial,
                                const Harmonic_water* force_field = nullptr) const;
    // The records of one water molecule's sites, and whether it is typed as the force field's
    // water.
    struct Water_molecule {
        int oxygen, hydrogen_1, hydrogen_2;
        bool typed = false;
    };
    // The forces of water_molecule_terms for count molecules of the records, with their virial
    // added molecule by molecule: the same sums, the arithmetic of several molecules of one model
    // in lanes, up to widest_lanes (8 takes AVX-512 where the processor has it). The typed
    // molecules take the force field's terms where given.
    void water_molecule_forces(Atom_record* records, const Water_molecule* molecules, int count, double* virial,
                               const Harmonic_water* force_field = nullptr, int widest_lanes = 8) const;
    // The force field's water terms last looked up.
    Harmonic_water harmonic_water_;
    // Builds the records unless a holder keeps them, and discards them at the
    // end.
    class Records_scope
    {
    public:
        explicit Records_scope(Conventional_interactions& set) : Records_scope(set, true) {}
        // Builds the records only when `wanted` and no hold has them already.
        Records_scope(Conventional_interactions& set, bool wanted) : set_(set), own_(wanted && !set.held)
        {
            if (!own_)
                return;
            set_.cache();
            set_.cache_bonds();
        }
        Records_scope(const Records_scope&) = delete;
        Records_scope& operator=(const Records_scope&) = delete;
        ~Records_scope()
        {
            if (own_)
                set_.discard();
        }
        // Writes the forces to the atoms when this scope built the records.
        void flush()
        {
            if (own_)
                set_.flush_forces();
        }

    private:
        Conventional_interactions& set_;
        bool own_;
    };
};

// The force field's water terms of the molecule O, H1, H2, as water_molecule_terms gives them.
double harmonic_water_molecule(const Harmonic_water& k, Atom_record& O, Atom_record& H1, Atom_record& H2,
                               double* virial);
// The valence angle at the centre (radians) of record positions.
double valence_angle(const Triple& a, const Triple& centre, const Triple& b);
// A periodic dihedral term V (1 + cos(n φ − phase)) of positions p[0..3], φ the signed dihedral
// in (−π, π], given the cosine and sine of the phase: its energy (φ = 0 where a plane is
// degenerate), and its forces and virial as
// below, false when a plane's normal is shorter than the square root of the double tolerance.
double periodic_dihedral_energy(const Triple p[4], double V, int n, double cos_phase, double sin_phase);
bool periodic_dihedral_forces(const Triple p[4], double V, int n, double cos_phase, double sin_phase, Triple f[4],
                              double virial[4]);
// The forces of one bonded term and its virial (scalar, x, y, z: Σ d·F over the term's forces, d
// measured from one of its atoms, as they sum to zero). An angle i-centre-j with derivative dE/dθ:
// forces on i, j and the centre, false when the three are collinear; a harmonic stretch K (r − r0)²
// on its first and second atom. A null virial is left out.
bool angle_forces(const Triple& i, const Triple& centre, const Triple& j, double dE_dtheta, Triple f[3],
                  double virial[4]);
void stretch_forces(const Triple& first, const Triple& second, double K, double r0, Triple f[2], double virial[4]);
// Σ d·F per axis of forces on positions d measured from a point of their term, and their sum;
// nothing for a null virial.
void term_virial(const Triple* d, const Triple* f, int count, double virial[4]);
// Calls apply (i, k, K, θ0) for each angle i-centre-k of two atoms bound to the centre, in bond
// order, with the force field's parameters, or under ad hoc values generic ones (none at metal
// centres).
void for_each_angle(Force_field& ff, Atom_record& centre,
                    Function_ref<void(Atom_record& i, Atom_record& k, double K, double theta0)> apply);
// Calls apply (atoms I, J, K, L, term) for every torsion term about the bond J-K whose barrier is
// not negligible, generic under ad hoc values when J or K has no type.
void for_each_torsion(Force_field& ff, Bond_record& bond,
                      Function_ref<void(Atom_record* atoms[4], const Torsion_term& term)> apply);
// Calls apply (atoms b0, b1, C, bk, V, n) for the impropers of a centre with three or four bound
// atoms.
void for_each_improper(Force_field& ff, Atom_record& centre,
                       Function_ref<void(Atom_record* atoms[4], double V, double n)> apply);

} // namespace CX
