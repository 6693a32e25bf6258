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
    case 0:
    case 13:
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
    case 13:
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

Level_forces::Pair Level_forces::kick_pair(Hint h, int n) const
{
    auto filled = [&](Buffer b) -> const Level_buffer* {
        const Level_buffer& buffer = buffers_[b];
        if (buffer.empty())
            return nullptr;
        CX_REQUIRE(buffer.size() == n, "Level forces of another atom count.");
        return &buffer;
    };
    switch (h) {
    case 0:
        return {filled(B0), nullptr, 1.0};
    case 1:
        return {filled(B4), filled(B2), -1.0};
    case 2:
        return {filled(B2), nullptr, 1.0};
    case 3:
        return {filled(B3), filled(B2), -1.0};
    case 4:
        return {filled(B4), filled(B3), -1.0};
    case 5:
        return {filled(B5), filled(B4), -1.0};
    case 6:
        return {filled(B6), filled(B5), -1.0};
    case 7:
        return {filled(B7), filled(B6), -1.0};
    case 8:
        return {filled(B8), filled(B7), -1.0};
    case 13:
        return {filled(B4), filled(B0), 1.0};
    default:
        return {nullptr, nullptr, 1.0};
    }
}

} // namespace CX
