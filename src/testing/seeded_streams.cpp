/*
 * Enters a seeded worker context's scope at construction; at destruction leaves it before
 * delivering.
 */
#include "testing/seeded_streams.h"

namespace CX
{

Seeded_streams::Seeded_streams(std::uint32_t seed) : context_(seed) { scope_.emplace(context_); }

Seeded_streams::~Seeded_streams()
{
    scope_.reset();
    context_.deliver();
}

} // namespace CX
