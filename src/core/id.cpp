#include "core/id.h"

#include "core/prototype_repository.h"
#include "core/registrations.h"

namespace CX
{

namespace
{
// Every atom and bond takes its identity from this prototype, so it comes first.
const Registration identity_prototype(core_prototype_registrations(), Start_place::identity, "identity",
                                      [] { adopt_prototype<ID>(new Default_id); });
} // namespace

bool Default_id::equals(const ID& other) const
{
    const auto* id = dynamic_cast<const Default_id*>(&other);
    return id != nullptr && id->token_ == token_;
}

} // namespace CX
