/*
 * Compares identities by token; a failed cast counts as unequal.
 */
#include "core/id.h"

namespace CX
{

bool Default_id::equals(const ID& other) const
{
    const auto* id = dynamic_cast<const Default_id*>(&other);
    return id != nullptr && id->token_ == token_;
}

} // namespace CX
