// The pair lists of the non-bonded terms: one atom's 32-partner chunk (Pair_block), the flat
// two-partner record (Pair_record), the entry of the all-pairs table, and the process-wide
// switches that the pair-list kernels read. A and B are the Lennard-Jones coefficients of a pair
// (energy A/r¹² − B/r⁶, kcal/mol with r in Å).
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace CX
{

struct Pair_entry {
    int partner;
    // Coefficient of r⁻¹²; a negative value marks the slot as empty.
    float A;
    // Coefficient of r⁻⁶.
    float B;
};

struct Pair_block {
    static constexpr int capacity = 32;

    // Every slot an empty self-reference {atom, -1, 0}: a kernel may walk the block at once.
    explicit Pair_block(int atom);
    // The working blank of the list builders: atom and every partner -1, A -1, B 0. A walker
    // that stops at the first partner -1 reads only the filled slots; kernels need valid
    // partners in every slot.
    void clear();

    int atom;
    Pair_entry entries[capacity];

private:
    // Unwritten: only for the blocks a list grows by, which its builder writes over.
    Pair_block() = default;
    template <class>
    friend struct Unwritten_growth;
};

// An allocator that leaves what a vector grows by unwritten where the type allows it: a list of
// millions of pairs built on many threads was otherwise cleared block by block on one, for as long
// as the threads took to copy their blocks in.
template <class T>
struct Unwritten_growth : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unwritten_growth<U>;
    };
    Unwritten_growth() = default;
    template <class U>
    Unwritten_growth(const Unwritten_growth<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Arguments>
    void construct(U* p, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Arguments>(arguments)...);
    }
};

struct Pair_record {
    // Both slots empty self-references.
    explicit Pair_record(int atom);

    int atom;
    int partner_1;
    float A1;
    float B1;
    int partner_2;
    float A2;
    float B2;
};

struct Pair_table_entry {
    int partner = 0;
    float A = 0;
    float B = 0;
    // The product of the two atoms' pair factors; 0 for an atom with itself.
    float factor = 0;
};

using Pair_blocks = std::vector<Pair_block, Unwritten_growth<Pair_block>>;
using Pair_records = std::vector<Pair_record>;

// The atoms' positions at a list's build (x, y, z of each atom in turn, Å) and what a rule for the
// list's moves measured of them, once for all the steps until the next build: below 0 while it is
// not measured. Whoever writes the positions sets it below 0 again.
struct List_positions {
    std::vector<double> x;
    double measured = -1;
};

// The most lanes the environment lets the packed kernels take: TIDEWELL_KERNEL_LANES when it is 2
// or 4, so that a run can be timed as on a processor without AVX-512; else 8.
int kernel_lanes_of_environment();
// Whether the processor has AVX-512 and the environment lets loops take it (loops whose results are
// the same in any lanes).
bool avx512_lanes_allowed();

// How an interaction set evaluates its pair lists: the set owns one and hands it to the lists and
// kernels it makes.
struct Pair_list_settings {
    // Off: the pair-list kernels and list operations do nothing and the per-atom path is used.
    bool use_atom_pair_lists = true;
    // On: the long-range force runs the packed kernels (up to widest_kernel_lanes) instead of the
    // scalar ones.
    bool use_SSE2 = true;
    // The most lanes of the packed kernels: 8 uses AVX-512 where the processor has it, 4 at most
    // AVX2 (as on processors without AVX-512), 2 neither.
    int widest_kernel_lanes = kernel_lanes_of_environment();
};

// The nearest whole number, halves away from zero: trunc(x + 0.5) for x ≥ 0, trunc(x − 0.5)
// below.
double anint(double x);

} // namespace CX
