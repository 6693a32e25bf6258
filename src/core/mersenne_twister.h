// The MT19937 pseudo-random generator (M. Matsumoto and T. Nishimura, "Mersenne twister: a
// 623-dimensionally equidistributed uniform pseudo-random number generator", ACM TOMACS 8,
// 3-30, 1998), with the published seedings, a seed from the random device, and Gaussian
// deviates by the polar method.
#pragma once

#include <cstdint>

namespace CX
{

class Mersenne_twister
{
public:
    static constexpr int state_size = 624;

    // Seeded with the reference generator's default seed 5489 until seeded otherwise.
    Mersenne_twister() { seed(5489u); }
    explicit Mersenne_twister(std::uint32_t s) { seed(s); }

    // The published single-number initialisation.
    void seed(std::uint32_t s);
    // The published array initialisation.
    void seed_by_array(const std::uint32_t words[], int count);
    // 624 words from "/dev/urandom"; without the device, a seed from the time and the clock.
    void seed();
    // Regenerates the whole state.
    void reload();
    // The next 32-bit output.
    std::uint32_t next();
    // A uniform integer from 0 to n, both included.
    std::uint32_t integer(std::uint32_t n);
    // A normal deviate of the given mean and standard deviation (Marsaglia's polar method).
    double gaussian(double mean, double deviation);
    // The seed of the time-based fallback: the bytes of the calendar time and of the processor
    // clock folded together, mixed with a process-wide call count so that generators seeded
    // within one clock tick still differ.
    static std::uint32_t hash(std::int64_t time, std::uint32_t clock);

private:
    // The single-number initialisation of the state, without regenerating it.
    void fill(std::uint32_t s);

    std::uint32_t state_[state_size];
    int next_; // index of the word the next draw tempers
    int left_; // words left before the state must be regenerated
};

// A standard normal deviate from the process-wide generator of initial conditions, seeded
// with the fixed value 156416 so that runs started the same way draw the same velocities;
// inside a Worker_context, from the context's own generator.
double standard_normal();

// The process-wide generator of random orientations, seeded from the random device.
Mersenne_twister& orientation_generator();

} // namespace CX
