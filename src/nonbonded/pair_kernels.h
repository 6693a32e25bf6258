// The pair-list force kernels: the long-range non-bonded force over pair blocks (scalar and
// packed forms) and the switched short-range force over pair blocks and pair records,
// each for every periodic-image convention; beside them a plain reference kernel, the oracle the
// fast ones are tested against. Kernels add forces (kcal/(mol·Å)) and, for the long-range force,
// the pair virial (kcal/mol). The energy walk sums the pair energies whose gradients the
// long-range kernels give, in the same packed lanes; where both are wanted one walk gives both.
//
// Pair force of atoms i, j at distance r (Å, r² softened by 1e-6), coefficients A, B:
//   Lennard-Jones  6 (2A/r⁶ − B) / r⁸ · d
//   Coulomb        k q_i q_j (1/r³ − 1/Rc³) · d,  k = 332.05382 / ε,
// the Coulomb term of a reaction field with a conducting boundary (ε_RF = ∞), whose energy and force both vanish
// at the cut-off Rc (I. G. Tironi et al., J. Chem. Phys. 102, 5451 (1995)). Switching functions of the short-range
// force: the cubic 1 − 3η² + 2η³ in η = (r² − Rin²)/(R² − Rin²), and the degree-11 polynomial
// (1 − t)⁶ (1 + 6t + 21t² + 56t³ + 126t⁴ + 252t⁵) in t = (r − Rin)/w with five vanishing
// derivatives at both ends (Rin = R − w).
#pragma once

#include "nonbonded/pair_list.h"

#include <vector>

namespace CX
{

class User;

// Position (Å) and charge (e) of one atom, packed so that a partner is one memory access.
struct Kernel_atom {
    double x = 0, y = 0, z = 0, q = 0;
};

struct Kernel_force {
    double x = 0, y = 0, z = 0, unused = 0;
};

struct Kernel_virial {
    double total = 0, x = 0, y = 0, z = 0;
};

inline void add_to(Kernel_virial& sum, const Kernel_virial& v)
{
    sum.total += v.total, sum.x += v.x, sum.y += v.y, sum.z += v.z;
}

// Sums of the pair energies of a list (kcal/mol): Lennard-Jones A/r¹² − B/r⁶ truncated unshifted, as in the water
// walks (a pair crossing Rc moves the energy by A/Rc¹² − B/Rc⁶, seen by no force and no barostat, which read the
// virial), reaction-field Coulomb k q_i q_j (1/r)(1 − 1.5 r/Rc + 0.5 (r/Rc)³) within Rc, and the induction estimate
// V = −(α_i q_j² + α_j q_i²)/r⁶ of those pairs; between molecules, Lennard-Jones less V, Coulomb and V (V uncut).
struct Pair_energies {
    double Lennard_Jones = 0, coulomb = 0, induction = 0;
    double apart_van_der_Waals = 0, apart_coulomb = 0, apart_induction = 0;
};

inline void add_to(Pair_energies& sum, const Pair_energies& e)
{
    sum.Lennard_Jones += e.Lennard_Jones, sum.coulomb += e.coulomb, sum.induction += e.induction;
    sum.apart_van_der_Waals += e.apart_van_der_Waals, sum.apart_coulomb += e.apart_coulomb,
        sum.apart_induction += e.apart_induction;
}

// What the energy walk reads of an atom besides its kernel atom: its polarisability α (Å³, its
// share of the induction estimate) and a number that only atoms of its molecule share.
struct Energy_atom {
    double polarisability = 0;
    int molecule = 0;
};

// The atoms a kernel reads and the forces it adds to, in atom-index order, and the per-thread
// force buffers, virials and energies of threaded calls (kept between calls: no allocation per step).
class Kernel_atoms
{
public:
    void resize(int count);
    int count() const { return static_cast<int>(atoms.size()); }
    void zero_forces();

    std::vector<Kernel_atom> atoms;
    std::vector<Kernel_force> forces;
    // Each thread's forces, left zeroed by the sum of a threaded call: a thread then writes only
    // the lines its pairs reach, instead of clearing the whole array first.
    std::vector<std::vector<Kernel_force>> thread_forces;
    bool thread_forces_zero = false;
    std::vector<Kernel_virial> thread_virials;
    std::vector<Pair_energies> thread_energies;
};

// The minimum-image formulas of the kernels by the number a run's settings store them as, d one
// component of a displacement and L the box edge along it: none; the nearest image by rounding
// d/L; one edge added or taken off past ±L/2, tested by sign or by magnitude; d − L·trunc(2d/L),
// once or twice; the nearest image by truncation after an offset.
enum Image_mode : int {
    no_image,
    nearest_rounded,
    edge_by_sign,
    edge_by_magnitude,
    folded,
    folded_twice,
    nearest_offset,
    image_modes
};

// Whether a mode gives every displacement its nearest image.
constexpr bool takes_nearest_image(int mode) { return mode == nearest_rounded || mode == nearest_offset; }

// Everything a kernel call depends on besides its list.
struct Kernel_setup {
    // The force-field cut-off Rm (Å) and relative permittivity.
    double cutoff = 100000020.0;
    double dielectric = 1.0;
    // A rectangular periodic box with these edges (Å); the cut-off is limited to half the
    // shortest edge.
    bool box = false;
    double edge[3] = {0, 0, 0};
    // The image formula, and the offset of nearest_offset; other values add nothing.
    Image_mode image_mode = nearest_offset;
    double image_offset = 2000.0;
    // Threads that share a call; 1 runs on the calling thread alone.
    int threads = 1;
    // The most lanes packed kernels run: eight where the processor has AVX-512, four where it has
    // AVX2 and FMA, else (and below 4) two.
    int widest_lanes = 8;
    // Called every 64 blocks by single-threaded long-force kernels to keep the interface alive.
    User* clock = nullptr;

    // The cut-off Rc (Å): Rm, limited to half the shortest box edge.
    double effective_cutoff() const
    {
        double Rc = cutoff;
        if (box)
            for (double L : edge)
                Rc = L / 2 < Rc ? L / 2 : Rc;
        return Rc;
    }
};

// Makes the setup periodic in the box with cell vectors a, b, c (Å). The kernels' images are taken
// per axis, so only a rectangular box aligned with the axes is accepted; any other throws a Text
// that says so, rather than giving wrong forces.
void set_periodic_box(Kernel_setup& setup, const double a[3], const double b[3], const double c[3]);

enum class Switch_group { cutoff, cubic, degree_11 };

// The switched forces a run's settings choose by number: none, the plain cut-off (2 to 4 act as
// it does), the cubic switch or the switch of degree 11.
enum Switch_kind : int { no_switch = 0, cutoff_switch = 1, cubic_switch = 5, degree_11_switch = 6 };

// The switch group of a switch kind; false for no_switch and every value not named above save 2 to
// 4 (no switched force).
bool switch_group_of(Switch_kind switch_kind, Switch_group& group);

// The kernels choose by the setup's box and image mode; a mode past the last adds nothing. All three
// return whether a kernel ran. A list that names an atom index outside the atoms, in any slot,
// throws a Flaw; the forces of that call are then incomplete.
bool add_long_force(bool packed, const Kernel_setup& setup, Kernel_atoms& atoms, const Pair_blocks& blocks,
                    Kernel_virial& virial);
bool add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_blocks& blocks);
bool add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_records& records);

// Adds the energies of the non-empty entries of the blocks to sums, at the nearest image in a box
// (nearest_rounded) whatever the setup's image mode; runs on the calling thread, calling the
// setup's clock every 64 blocks. A list that names an atom outside the atoms throws a Flaw; sums
// are then unchanged.
void add_pair_energies(const Kernel_setup& setup, const Kernel_atoms& atoms, const std::vector<Energy_atom>& extra,
                       const Pair_blocks& blocks, Pair_energies& sums);

// The long-range force of add_long_force (packed) with its virial, and the pair energies of
// add_pair_energies, in one walk over the blocks when both are wanted for the same positions.
// The forces are add_long_force's at the setup's image mode; the energies take that image too,
// which is the nearest image of add_pair_energies for no box and for nearest_rounded and
// nearest_offset (their images differ only for a displacement of exactly half an edge). With one
// thread and the same lanes, forces and energies are those of the two separate walks to the last
// bit. Threaded like add_long_force. Returns false, adding nothing, for the other image modes. A
// list that names an atom outside the atoms throws a Flaw; forces, virial and sums are then
// incomplete.
bool add_long_force_and_energies(const Kernel_setup& setup, Kernel_atoms& atoms, const std::vector<Energy_atom>& extra,
                                 const Pair_blocks& blocks, Kernel_virial& virial, Pair_energies& sums);

// The places sift_pairs writes for each block: a slot number for every slot, and room for one
// lane group past the last, which a compressing store may write.
constexpr int sift_places = Pair_block::capacity + 8;

// The near pairs of blocks [first, last): for each block n, the numbers of its filled slots whose
// pair lies within reach (Å, of the distance softened as the kernels soften it) at the setup's
// image, in slot order, from kept[(n − first) × sift_places] on, and their count at
// counts[n − first]. The setup must have no box or take the nearest image. Runs on the calling
// thread. Returns false where a block names an atom outside the atoms: that block keeps nothing.
bool sift_pairs(const Kernel_setup& setup, const Kernel_atoms& atoms, const Pair_blocks& blocks, long first, long last,
                double reach, int* kept, int* counts);

// The plain per-pair forms, written straight from the formulas, for tests.
namespace Reference_kernel
{
// One axis of a displacement d (Å) in a box of edge L under an image mode.
double image(int mode, double d, double L, double offset);
// The switching factor at softened squared distance r2, outer radius R, width w.
double switch_factor(Switch_group group, double r2, double R, double w);
void add_long_force(const Kernel_setup& setup, Kernel_atoms& atoms, const Pair_blocks& blocks, Kernel_virial& virial);
void add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_blocks& blocks);
void add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_records& records);
} // namespace Reference_kernel

} // namespace CX
