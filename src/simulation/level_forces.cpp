/*
 * Keeps the forces of each level in buffers and combines them into the force of a kick.
 * Level_table decides both which buffer an evaluation fills and which one or two a kick reads, so
 * evaluations and kicks meet only through the buffers.
 */
#include "simulation/level_forces.h"

#include "core/dbc.h"

namespace CX
{

void Level_buffer::resize(int n)
{
    // Entries already present keep their old values, so a refill must set every atom.
    x.resize(n);
    y.resize(n);
    z.resize(n);
}

namespace
{
[[noreturn]] void wrong_hint(const char* where) { CX_FLAW(Text(where) + " - Wrong hint"); }
} // namespace

Level_forces::Buffer Level_forces::pair_buffer(Force_level h, const char* where)
{
    const Level_row* row = level_row(h);
    if (!row || row->full == refused)
        wrong_hint(where);
    return row->full;
}

Level_forces::Buffer Level_forces::switched_buffer(Force_level h, const char* where)
{
    const Level_row* row = level_row(h);
    if (!row || row->switched == refused)
        wrong_hint(where);
    return row->switched;
}

Level_buffer& Level_forces::refill(Buffer b, int n)
{
    buffers_[b].resize(n);
    return buffers_[b];
}

Level_forces::Kick_force Level_forces::kick_force(Force_level h, int n) const
{
    auto filled = [&](Buffer b) -> const Level_buffer* {
        const Level_buffer& buffer = buffers_[b];
        if (buffer.empty())
            return nullptr;
        CX_REQUIRE(buffer.size() == n, "Level forces of another atom count.");
        return &buffer;
    };
    const Level_row* row = level_row(h);
    if (!row || row->kick_first == none)
        return {};
    const Buffer first = row->kick_first, second = row->kick_second;
    // The sign belongs to the second buffer: level 1 kicks with +B4 if only B4 is filled, and with
    // −B2 if only B2 is.
    const double sign = row->kick_sign;
    Kick_force force;
    const Level_buffer* a = filled(first);
    const Level_buffer* b = second == none ? nullptr : filled(second);
    // Either buffer alone is the force, the second with its sign.
    if (a && b)
        force.set(a, b, sign);
    else if (a)
        force.set(a, nullptr, 1.0);
    else if (b)
        force.set(b, nullptr, sign);
    return force;
}

void Level_forces::Kick_force::set(const Level_buffer* a, const Level_buffer* b, double sign)
{
    // Borrowed pointers: a refill that reallocates a buffer leaves them dangling, so take the
    // Kick_force again afterwards.
    ax_ = a->x.data(), ay_ = a->y.data(), az_ = a->z.data();
    if (b)
        bx_ = b->x.data(), by_ = b->y.data(), bz_ = b->z.data();
    sign_ = sign;
}

} // namespace CX
