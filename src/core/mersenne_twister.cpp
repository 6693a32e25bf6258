/*
 * Produces pseudo-random 32-bit words with the Mersenne Twister and shapes them into bounded
 * integers and normal deviates. Each way of seeding fills the state and ends in reload(), which
 * renews the whole block; next() then hands the words out one by one and calls reload() when none
 * are left. Two generators are shared: a fixed-seed one for normal deviates outside worker
 * contexts, and one seeded from the system for orientations.
 */
#include "core/mersenne_twister.h"
#include "core/worker_context.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace CX
{

namespace
{

const int middle_distance = 397;
const std::uint32_t twist_matrix = 0x9908b0dfu;
const double largest_output = 4294967295.0;

std::atomic<std::uint32_t> hash_count{0};

// twist(0x80000000, 1) joins to 0x80000001, halves to 0x40000000 and, as v is odd, yields
// 0xd908b0df.
std::uint32_t twist(std::uint32_t u, std::uint32_t v)
{
    const std::uint32_t y = (u & 0x80000000u) | (v & 0x7fffffffu);
    return (y >> 1) ^ ((v & 1u) ? twist_matrix : 0u);
}

// Folds the bytes of a value, least significant first, as h = h * 257 + byte.
std::uint32_t fold_bytes(std::uint64_t value, int bytes)
{
    std::uint32_t h = 0;
    for (int i = 0; i < bytes; ++i)
        h = h * 257u + static_cast<std::uint32_t>((value >> (8 * i)) & 0xffu);
    return h;
}

// A uniform number from -1 to 1, both ends included.
double symmetric_uniform(Mersenne_twister& generator) { return 2 * (generator.next() / largest_output) - 1; }

} // namespace

void Mersenne_twister::seed(std::uint32_t s)
{
    fill(s);
    reload();
}

void Mersenne_twister::fill(std::uint32_t s)
{
    state_[0] = s;
    for (int i = 1; i < state_size; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + std::uint32_t(i);
}

void Mersenne_twister::seed_by_array(const std::uint32_t words[], int count)
{
    fill(19650218u);
    int i = 1;
    int j = 0;
    // Runs long enough to use every word and touch the whole state; count must be at least 1,
    // since words[0] is read at once.
    for (int k = count > state_size ? count : state_size; k > 0; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + words[j] + std::uint32_t(j);
        if (++i >= state_size) {
            state_[0] = state_[state_size - 1];
            i = 1;
        }
        if (++j >= count)
            j = 0;
    }
    for (int k = state_size - 1; k > 0; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - std::uint32_t(i);
        if (++i >= state_size) {
            state_[0] = state_[state_size - 1];
            i = 1;
        }
    }
    // Keeps the state from being all zero, which would yield zeros for ever.
    state_[0] = 0x80000000u;
    reload();
}

void Mersenne_twister::seed()
{
    std::uint32_t words[state_size];
    if (std::FILE* device = std::fopen("/dev/urandom", "rb")) {
        const bool complete = std::fread(words, sizeof words[0], state_size, device) == std::size_t(state_size);
        std::fclose(device);
        if (complete) {
            seed_by_array(words, state_size);
            return;
        }
    }
    seed(hash(static_cast<std::int64_t>(std::time(nullptr)), static_cast<std::uint32_t>(std::clock())));
}

void Mersenne_twister::reload()
{
    // Renewed in place and in rising order: later steps read words already renewed, as the
    // recurrence needs.
    for (int i = 0; i < state_size; ++i)
        state_[i] = state_[(i + middle_distance) % state_size] ^ twist(state_[i], state_[(i + 1) % state_size]);
    next_ = 0;
    left_ = state_size;
}

std::uint32_t Mersenne_twister::next()
{
    if (left_ == 0)
        reload();
    --left_;
    std::uint32_t y = state_[next_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
}

std::uint32_t Mersenne_twister::integer(std::uint32_t n)
{
    // Sets all bits below the highest one of n: 5 becomes 7, so draws of 6 and 7 are repeated,
    // which favours no result as a remainder would.
    std::uint32_t mask = n;
    for (int shift = 1; shift < 32; shift *= 2)
        mask |= mask >> shift;
    std::uint32_t x;
    do
        x = next() & mask;
    while (x > n);
    return x;
}

double Mersenne_twister::gaussian(double mean, double deviation)
{
    double x, y, r;
    // The point must lie inside the unit circle; r = 0 would break the logarithm and the division.
    do {
        x = symmetric_uniform(*this);
        y = symmetric_uniform(*this);
        r = x * x + y * y;
    } while (r >= 1 || r == 0);
    return mean + x * std::sqrt(-2 * std::log(r) / r) * deviation;
}

std::uint32_t Mersenne_twister::hash(std::int64_t time, std::uint32_t clock)
{
    const std::uint32_t h1 = fold_bytes(static_cast<std::uint64_t>(time), 8);
    const std::uint32_t h2 = fold_bytes(clock, 4);
    // The counter gives different seeds to calls within one clock tick.
    return (h1 + hash_count++) ^ h2;
}

double standard_normal()
{
    // Parallel work draws from its worker's own generator.
    if (Worker_context* worker = worker_context())
        return worker->normals().gaussian(0, 1);
    static Mersenne_twister generator(156416u);
    return generator.gaussian(0, 1);
}

Mersenne_twister& orientation_generator()
{
    static Mersenne_twister generator = [] {
        Mersenne_twister g;
        g.seed();
        return g;
    }();
    return generator;
}

} // namespace CX
