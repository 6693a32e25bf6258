// The one registered factory of working kits' parts.
#include "model/kit_parts.h"

#include <memory>
#include <utility>

namespace CX
{

namespace
{

// Built on the first call, so another file's static initialiser can register a factory whatever
// the order of initialisation.
std::unique_ptr<Kit_parts_factory>& registered_factory()
{
    static std::unique_ptr<Kit_parts_factory> factory;
    return factory;
}

} // namespace

Kit_parts_factory* kit_parts_factory() { return registered_factory().get(); }

void register_kit_parts_factory(Kit_parts_factory* factory) { registered_factory().reset(factory); }

Kit_parts_factory_scope::Kit_parts_factory_scope(Kit_parts_factory* factory)
    : replaced_(std::exchange(registered_factory(), std::unique_ptr<Kit_parts_factory>(factory)))
{
}

// Deletes the factory registered at this moment, so nested scopes must end in reverse order.
Kit_parts_factory_scope::~Kit_parts_factory_scope() { registered_factory() = std::move(replaced_); }

} // namespace CX
