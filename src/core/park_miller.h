// The minimal standard generator of Park and Miller with a Bays-Durham shuffle, and normal
// deviates by the polar method (W. H. Press et al., Numerical Recipes in C, 2nd ed., 7.1-7.2):
// the stream of the rescaling thermostats' deviates.
#pragma once

#include <cstdint>

namespace CX
{

class Park_Miller
{
public:
    // A negative seed starts the stream from its magnitude, any other from 1 (as the published
    // routine does); the shuffle table is filled on the first draw.
    explicit Park_Miller(std::int32_t seed = 0) : seed_(seed) {}

    // Uniform on (0, 1): 0 and 1 are never drawn.
    double uniform();
    // A standard normal deviate.
    double gaussian();

private:
    void advance();

    std::int32_t seed_;
    std::int32_t output_ = 0;
    std::int32_t table_[32] = {};
    double saved_ = 0;
    bool has_saved_ = false;
};

// The process-wide stream, started from 1; inside a Worker_context, the context's own.
Park_Miller& thermostat_deviates();

} // namespace CX
