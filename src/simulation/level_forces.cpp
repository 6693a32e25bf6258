#include "simulation/level_forces.h"

#include "core/dbc.h"

namespace CX
{

void Level_buffer::resize(int n)
{
    x.resize(n);
    y.resize(n);
    z.resize(n);
}

namespace
{
[[noreturn]] void wrong_hint(const char* where) { CX_FLAW(Text(where) + " - Wrong hint"); }
} // namespace

Level_forces::Buffer Level_forces::pair_buffer(Hint h, const char* where)
{
    switch (h) {
    case bonded_level:
    case all_levels:
        return none;
    case 1:
    case 4:
        return B4;
    case 5:
    case 12:
        return B5;
    case 6:
        return B6;
    case 7:
        return B7;
    case 8:
        return B8;
    default:
        wrong_hint(where);
    }
}

Level_forces::Buffer Level_forces::switched_buffer(Hint h, const char* where)
{
    switch (h) {
    case 2:
    case 9:
        return B2;
    case 3:
    case 10:
        return B3;
    case 4:
    case 11:
        return B4;
    case 5:
        return B5;
    case 6:
        return B6;
    case 7:
        return B7;
    case all_levels:
        return none;
    default:
        wrong_hint(where);
    }
}

Level_buffer& Level_forces::refill(Buffer b, int n)
{
    buffers_[b].resize(n);
    return buffers_[b];
}

Level_forces::Kick_force Level_forces::kick_force(Hint h, int n) const
{
    auto filled = [&](Buffer b) -> const Level_buffer* {
        const Level_buffer& buffer = buffers_[b];
        if (buffer.empty())
            return nullptr;
        CX_REQUIRE(buffer.size() == n, "Level forces of another atom count.");
        return &buffer;
    };
    // The buffers of the level's kick: the first, and the second with its sign.
    Buffer first = none, second = none;
    double sign = -1.0;
    switch (h) {
    case bonded_level:
        first = B0;
        break;
    case 1:
        first = B4, second = B2;
        break;
    case 2:
        first = B2;
        break;
    case 3:
        first = B3, second = B2;
        break;
    case 4:
        first = B4, second = B3;
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        first = static_cast<Buffer>(B5 + (h - 5)), second = static_cast<Buffer>(B4 + (h - 5));
        break;
    case all_levels:
        first = B4, second = B0, sign = 1.0;
        break;
    default:
        return {};
    }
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
    ax_ = a->x.data(), ay_ = a->y.data(), az_ = a->z.data();
    if (b)
        bx_ = b->x.data(), by_ = b->y.data(), bz_ = b->z.data();
    sign_ = sign;
}

} // namespace CX
