// Demangled type names.
#include "core/type_name.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace CX
{

Text type_name(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free; a nonzero status falls back
    // to the raw name.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? Text(name.get()) : Text(type.name());
}

} // namespace CX
