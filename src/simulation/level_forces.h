// Level_forces: the forces of each level of a multiple-time-step split kept between
// evaluations (B0 bonded, B2 to B8 non-bonded pair lists; kcal/(mol·Å)), which evaluation
// fills which buffer, and which force a kick of each level applies. Shared by every subject.
// B0 takes an atom's bonded force slots (stretch_slot to improper_slot) and the pair-list buffers
// its pair_slot, so all forces at once (all_levels, B4 + B0) are the sum of the five slots: none
// lost, none counted twice.
#pragma once

#include "simulation/atom_loops.h"
#include "simulation/md_subject.h"

#include <array>
#include <vector>

namespace CX
{

// One force vector per atom, as three arrays.
struct Level_buffer {
    std::vector<double> x, y, z;

    int size() const { return static_cast<int>(x.size()); }
    bool empty() const { return x.empty(); }
    // Keeps the capacity: the buffers are refilled every step without allocating.
    void resize(int n);
    void set(int i, double fx, double fy, double fz)
    {
        x[i] = fx;
        y[i] = fy;
        z[i] = fz;
    }
};

class Level_forces
{
public:
    // none: the evaluation keeps nothing; refused: the level has no such evaluation.
    enum Buffer { B0, B2, B3, B4, B5, B6, B7, B8, buffer_count, none = -1, refused = -2 };

    // The buffer that F(h) fills with the pair-list forces (level_table); none for the bonded level
    // (B0) and all levels (both B4 and B0); throws Flaw "<where> - Wrong hint" for a level without
    // that evaluation.
    static Buffer pair_buffer(Force_level h, const char* where);
    // The buffer that F(h, R, S) fills; none for all levels (evaluated, nothing kept).
    static Buffer switched_buffer(Force_level h, const char* where);

    Level_buffer& operator[](Buffer b) { return buffers_[b]; }
    const Level_buffer& operator[](Buffer b) const { return buffers_[b]; }
    // The buffer resized to n entries, ready to be filled.
    Level_buffer& refill(Buffer b, int n);

    // The force of a kick of one level on each atom: a buffer, or the sum of two, one of them
    // taken with a sign.
    class Kick_force
    {
    public:
        // Whether the level kicks at all.
        bool kicks() const { return ax_ != nullptr; }
        // The arrays of the force on each axis (0, 1, 2): first + sign · second, or sign · first
        // where there is no second (null).
        const double* first(int axis) const { return axis == 0 ? ax_ : axis == 1 ? ay_ : az_; }
        const double* second(int axis) const { return axis == 0 ? bx_ : axis == 1 ? by_ : bz_; }
        double sign() const { return sign_; }
        // The same arrays and sign: the same force on every atom.
        bool operator==(const Kick_force&) const = default;
        void at(int i, double& fx, double& fy, double& fz) const
        {
            if (bx_) {
                fx = ax_[i] + sign_ * bx_[i];
                fy = ay_[i] + sign_ * by_[i];
                fz = az_[i] + sign_ * bz_[i];
            } else {
                fx = sign_ * ax_[i];
                fy = sign_ * ay_[i];
                fz = sign_ * az_[i];
            }
        }

    private:
        friend class Level_forces;
        // The buffers' arrays themselves: the step's passes read them for every atom.
        void set(const Level_buffer* a, const Level_buffer* b, double sign);
        const double *ax_ = nullptr, *ay_ = nullptr, *az_ = nullptr;
        const double *bx_ = nullptr, *by_ = nullptr, *bz_ = nullptr;
        double sign_ = 1.0;
    };

    // The force of a kick of level h on n atoms (level_table): 0: B0; 1: B4 − B2; 2: B2;
    // 3: B3 − B2; 4: B4 − B3; 5 to 8: B(h) − B(h−1); all levels: B4 + B0. Other levels kick
    // nothing. A buffer never filled counts as zero; one filled for another atom count is a
    // broken contract.
    Kick_force kick_force(Force_level h, int n) const;
    // Calls add(i, fx, fy, fz) for i = 0 .. n-1 with the force of a kick of level h, on up to
    // threads threads: add must touch atom i alone. Nothing for a level that kicks nothing.
    template <class Add>
    void for_each_kick_force(Force_level h, int n, Add add, int threads = 1) const;

private:
    std::array<Level_buffer, buffer_count> buffers_;
};

// The form of a level's pair list in a subject: flat records, 32-partner blocks, or the
// interaction set's own list (all levels at once).
enum class List_form { records, blocks, set_own };

// What a subject does for each level, in one place: the list it builds and walks (levels 0 and 1
// share the lists of 2 and 4), whether list(h, skin) builds that list whole and which level's list
// list(h, R, skin) cuts it from, the buffers that F(h) and F(h, R, S) fill, and the force of its
// kick: first + kick_sign · second (no first: no kick; a buffer never filled counts as zero).
struct Level_row {
    Force_level level;
    Force_level list;
    List_form form;
    bool built_whole;
    // not_cut where list(h, R, skin) is refused.
    Force_level cut_from;
    Level_forces::Buffer full, switched;
    Level_forces::Buffer kick_first, kick_second;
    double kick_sign;
};

// No level's list is cut from the set's own list.
constexpr Force_level not_cut = all_levels;

// clang-format off
inline constexpr Level_row level_table[force_level_count] = {
    // level      list      form                 whole  cut from  full                  switched              kick: first, second, sign
    {bonded_level, level_2,  List_form::records,  false, level_4,  Level_forces::none,    Level_forces::refused, Level_forces::B0, Level_forces::none, -1},
    {level_1,      level_4,  List_form::blocks,   true,  not_cut,  Level_forces::B4,      Level_forces::refused, Level_forces::B4, Level_forces::B2,   -1},
    {level_2,      level_2,  List_form::records,  false, level_3,  Level_forces::refused, Level_forces::B2,      Level_forces::B2, Level_forces::none, -1},
    {level_3,      level_3,  List_form::records,  false, level_4,  Level_forces::refused, Level_forces::B3,      Level_forces::B3, Level_forces::B2,   -1},
    {level_4,      level_4,  List_form::blocks,   true,  level_5,  Level_forces::B4,      Level_forces::B4,      Level_forces::B4, Level_forces::B3,   -1},
    {level_5,      level_5,  List_form::blocks,   true,  level_6,  Level_forces::B5,      Level_forces::B5,      Level_forces::B5, Level_forces::B4,   -1},
    {level_6,      level_6,  List_form::blocks,   false, level_7,  Level_forces::B6,      Level_forces::B6,      Level_forces::B6, Level_forces::B5,   -1},
    {level_7,      level_7,  List_form::blocks,   false, level_8,  Level_forces::B7,      Level_forces::B7,      Level_forces::B7, Level_forces::B6,   -1},
    {level_8,      level_8,  List_form::blocks,   true,  not_cut,  Level_forces::B8,      Level_forces::refused, Level_forces::B8, Level_forces::B7,   -1},
    {level_9,      level_9,  List_form::records,  false, level_10, Level_forces::refused, Level_forces::B2,      Level_forces::none, Level_forces::none, -1},
    {level_10,     level_10, List_form::records,  false, level_11, Level_forces::refused, Level_forces::B3,      Level_forces::none, Level_forces::none, -1},
    {level_11,     level_11, List_form::records,  false, level_12, Level_forces::refused, Level_forces::B4,      Level_forces::none, Level_forces::none, -1},
    {level_12,     level_12, List_form::blocks,   true,  not_cut,  Level_forces::B5,      Level_forces::refused, Level_forces::none, Level_forces::none, -1},
    {all_levels,   all_levels, List_form::set_own, true, not_cut,  Level_forces::none,    Level_forces::none,    Level_forces::B4, Level_forces::B0,   1},
};
// clang-format on

constexpr bool rows_in_level_order()
{
    for (int h = 0; h < force_level_count; ++h)
        if (level_table[h].level != h)
            return false;
    return true;
}
static_assert(rows_in_level_order());

// The row of level h; null for a number that names no level.
constexpr const Level_row* level_row(Force_level h)
{
    return h >= 0 && h < force_level_count ? &level_table[h] : nullptr;
}

template <class Add>
void Level_forces::for_each_kick_force(Force_level h, int n, Add add, int threads) const
{
    const Kick_force force = kick_force(h, n);
    if (!force.kicks())
        return;
    for_atoms(n, threads, [&force, &add](int i) {
        double fx, fy, fz;
        force.at(i, fx, fy, fz);
        add(i, fx, fy, fz);
    });
}

} // namespace CX
