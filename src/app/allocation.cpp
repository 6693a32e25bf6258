// The program's operator new and delete: memory from core/allocation.h, so that a failed request
// reaches the user as a message naming what ran out, not as "std::bad_alloc".
#include "core/allocation.h"

#include <new>

// The result is passed on unchecked: a new expression takes what this form returns as non-null, so
// a failure has to leave CX::allocate as an exception.
void* operator new(std::size_t size) { return CX::allocate(size); }
void* operator new[](std::size_t size) { return CX::allocate(size); }
// Chosen by the compiler for types aligned more strictly than the default for new: a type declared
// alignas(64) arrives here with alignment 64. std::align_val_t is a scoped enum, hence the
// explicit cast.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return CX::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return CX::allocate(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program through std::terminate, so
    // whatever type is thrown becomes the null that callers of the nothrow form test for.
    try {
        return CX::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return CX::allocate(size, static_cast<std::size_t>(alignment));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, alignment, nothrow);
}

// Each form of delete hands over the pointer alone, dropping size and alignment, so CX::release
// has to manage without them for blocks from either overload of CX::allocate.
void operator delete(void* memory) noexcept { CX::release(memory); }
void operator delete[](void* memory) noexcept { CX::release(memory); }
void operator delete(void* memory, std::size_t) noexcept { CX::release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { CX::release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { CX::release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { CX::release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { CX::release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { CX::release(memory); }
// A delete expression does not pick the nothrow forms; the language calls them when a constructor
// throws inside new (std::nothrow), to give the block back.
void operator delete(void* memory, const std::nothrow_t&) noexcept { CX::release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { CX::release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { CX::release(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { CX::release(memory); }
