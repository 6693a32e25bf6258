/*
 * Draws uniform numbers from a multiplicative sequence shuffled through a table, and turns pairs
 * of them into normal deviates. Each object carries its whole state, so the order of calls on it
 * decides the results. A worker thread's context supplies its own stream; otherwise all callers
 * share one.
 */
#include "core/park_miller.h"

#include "core/worker_context.h"

#include <algorithm>
#include <cmath>

namespace CX
{

void Park_Miller::advance()
{
    // Since 2147483647 = 127773 * 16807 + 2836, this split gives 16807 * seed modulo 2147483647
    // without overflowing 32 bits.
    const std::int32_t k = seed_ / 127773;
    seed_ = 16807 * (seed_ - k * 127773) - 2836 * k;
    if (seed_ < 0)
        seed_ += 2147483647;
}

double Park_Miller::uniform()
{
    if (seed_ <= 0 || output_ == 0) {
        seed_ = std::max(1, -seed_);
        // The first eight values only warm up the sequence; the last 32 fill the table from the
        // top down.
        for (int j = 39; j >= 0; --j) {
            advance();
            if (j < 32)
                table_[j] = seed_;
        }
        output_ = table_[0];
    }
    advance();
    // Dividing by 2^26 maps an output below 2^31 to an index from 0 to 31.
    const int j = output_ / 67108864;
    output_ = table_[j];
    table_[j] = seed_;
    return std::min(output_ * (1.0 / 2147483647), 1 - 3 * std::pow(2.0, -53));
}

double Park_Miller::gaussian()
{
    if (has_saved_) {
        has_saved_ = false;
        return saved_;
    }
    double w1, w2, rho;
    // Points outside the unit circle are redrawn, as is the origin, where the logarithm and the
    // division fail.
    do {
        w1 = 2 * uniform() - 1;
        w2 = 2 * uniform() - 1;
        rho = w1 * w1 + w2 * w2;
    } while (rho >= 1 || rho == 0);
    const double f = std::sqrt(-2 * std::log(rho) / rho);
    saved_ = w1 * f;
    has_saved_ = true;
    return w2 * f;
}

Park_Miller& thermostat_deviates()
{
    if (Worker_context* worker = worker_context())
        return worker->thermostat_deviates();
    static Park_Miller generator;
    return generator;
}

} // namespace CX
