// Readable run-time type names ("CX::Model*") for messages and registry keys.
#pragma once

#include "core/text.h"

#include <typeinfo>

namespace CX
{

Text type_name(const std::type_info& type);

} // namespace CX
