// Random streams of a test's own: while a Seeded_streams lives, standard_normal() and the
// thermostats' deviates on this thread come from generators started from the given seed, so a
// statistical test draws the same numbers whatever ran before it in the process.
#pragma once

#include "core/worker_context.h"

#include <cstdint>
#include <optional>

namespace CX
{

// The streams are a Worker_context's: until the object ends, the thread's messages and log
// records are held, and they reach the user and the log, in order, when it ends.
class Seeded_streams
{
public:
    explicit Seeded_streams(std::uint32_t seed);
    Seeded_streams(const Seeded_streams&) = delete;
    Seeded_streams& operator=(const Seeded_streams&) = delete;
    ~Seeded_streams();

private:
    Worker_context context_;
    std::optional<Worker_context::Scope> scope_;
};

} // namespace CX
