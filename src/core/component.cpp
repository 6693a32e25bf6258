/*
 * Starts a component with three empty parts and resets them last to first.
 */
#include "core/component.h"

namespace CX
{

Default_component::Default_component() : first_(no_part<DbC>()), builder_(no_part<Builder>()), third_(no_part<DbC>()) {}

Default_component::~Default_component()
{
    third_.reset();
    builder_.reset();
    first_.reset();
}

} // namespace CX
