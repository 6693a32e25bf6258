// The records that the host hands to the GPU force kernels and the arrays they point to: a wire
// format shared by the host compiler and nvcc, so every offset is fixed and checked here.
// Addresses are 64-bit; lengths in Å, charges in e, forces in kcal/(mol·Å).
#pragma once

#include <cstddef>
#include <cstdint>

namespace CX
{

struct Cuda_out;

// One atom as the kernels read it.
struct Atom_d {
    float x, y, z;
    float charge;
    float Born_radius;
    float Born_volume; // the atom's free volume, its weight in the Born-radius force
    int part;          // atoms of different parts are coupled by the λ factors
    int unused;
};

// A force, and in w the derivative of the generalized-Born energy by the atom's Born radius.
struct Force_d {
    float x, y, z, w;
};

// One partner of a pair list, or one cell of the pair table. A negative A switches it off.
struct Pair_entry_d {
    int partner;
    float A; // coefficient of r⁻¹²
    float B; // coefficient of r⁻⁶
    int unused;
};

// The input record of every kernel. "_h" arrays are in host memory (pinned where the manager
// allocates them so), "_d" arrays and the record's own copy self_d in device memory. The 2-D
// lists are pitched: row r of a list starts r·pitch bytes after its first row.
struct Cuda_in {
    Cuda_in* self_d;
    std::uint8_t index_mode; // non-zero: the pair-table kernels
    std::uint8_t unused_9[7];
    Pair_entry_d* pair_table_h; // capacity × capacity entries, (i, j) at i·capacity + j
    Pair_entry_d* pair_table_d;
    void* reserved_16;
    void* reserved_20;
    float box_length_y; // edges of the periodic box along y and z (Å)
    float box_length_z;
    int pair_table_size_h;
    int pair_table_size_d;
    Atom_d* atoms_h;
    Atom_d* atoms_d;
    unsigned n;        // atom count
    int capacity;      // atom records allocated, the cache's placeholder records included
    int* list_atoms_d; // per listed pair block (column), the index of its atom
    int* list_atoms_h;
    int* water_atoms_d; // per water block (column), the index of its oxygen
    int* water_atoms_h;
    int* water_list_d; // partner oxygens, one column per water block, -1 for an empty place
    int* water_list_h;
    Pair_entry_d* pair_list_d; // one column per listed pair block
    Pair_entry_d* pair_list_h;
    int pair_list_rows;
    unsigned listed_atoms;
    int water_list_rows;
    unsigned waters;
    int pair_list_pitch_d;
    int pair_list_pitch_h;
    int water_list_pitch_d;
    int water_list_pitch_h;
    float box_length;      // edge of the periodic box along x (Å); 0 without a box
    float cutoff;          // Å
    float coulomb_factor;  // 332.05382 / dielectric constant
    float inverse_coulomb; // 1 / 332.05382
    float GB_factor;       // −166.02691 · (1 − 1/78.3)
    float F;
    float inverse_F;
    float a; // constants of the Born-radius kernel
    float b;
    int box;              // non-zero: the periodic kernels
    int generalized_Born; // non-zero: the generalized-Born kernels
    float Born_shift;     // Å², added to r² in the Born-radius kernel
    int group_count;      // passes per thread of the list and water kernels
    float marker;         // 123.0
    float A_OO, B_OO, A_OH, B_OH, A_HH, B_HH;
    float lambda_q;
    float lambda_12;
    float lambda_6;
    int unused_276;
    Cuda_out* out_d;
    Force_d* forces_h;
    Force_d* forces_d;
    Force_d* force_parts_d; // force_part_rows rows of capacity records
    int force_part_rows;
    int force_parts_pitch;
};

struct Cuda_out {
    float virial;                       // Σ r²·(F/r) over the pairs of the list and water kernels
    float sentinel;                     // 456.0
    float virial_x, virial_y, virial_z; // its parts Σ dx²·(F/r), …
    float reserved[4];
    float scratch[100];
};

// The layout is the same for host and device code; an address is 8 bytes. Written for a
// 64-bit host: the older 32-bit form of the records (236 and 436 bytes) is gone.
static_assert(sizeof(void*) == 8, "The GPU records are laid out for 64-bit addresses.");
static_assert(sizeof(Atom_d) == 32 && sizeof(Force_d) == 16 && sizeof(Pair_entry_d) == 16);
static_assert(sizeof(Cuda_out) == 436 && offsetof(Cuda_out, virial_x) == 8 && offsetof(Cuda_out, scratch) == 36);
static_assert(offsetof(Cuda_in, index_mode) == 8 && offsetof(Cuda_in, pair_table_h) == 16 &&
              offsetof(Cuda_in, reserved_20) == 40 && offsetof(Cuda_in, box_length_y) == 48 &&
              offsetof(Cuda_in, pair_table_size_h) == 56 && offsetof(Cuda_in, atoms_h) == 64 &&
              offsetof(Cuda_in, n) == 80 && offsetof(Cuda_in, list_atoms_d) == 88 &&
              offsetof(Cuda_in, pair_list_h) == 144 && offsetof(Cuda_in, pair_list_rows) == 152 &&
              offsetof(Cuda_in, water_list_pitch_h) == 180 && offsetof(Cuda_in, box_length) == 184 &&
              offsetof(Cuda_in, b) == 216 && offsetof(Cuda_in, Born_shift) == 228 && offsetof(Cuda_in, marker) == 236 &&
              offsetof(Cuda_in, A_OO) == 240 && offsetof(Cuda_in, lambda_6) == 272 && offsetof(Cuda_in, out_d) == 280 &&
              offsetof(Cuda_in, force_parts_d) == 304 && offsetof(Cuda_in, force_parts_pitch) == 316 &&
              sizeof(Cuda_in) == 320);

} // namespace CX
