// Allocation failures as the user reads them: the program's operator new takes its memory here,
// and a request that fails leaves its size and the operation in progress for the message
// "Out of memory while <operation> (<size>).", and frees a reserve kept for that message and the
// orderly end that follows.
#pragma once

#include "core/text.h"

#include <cstddef>

namespace CX
{

// The operation in progress for the length of a scope, named for the message of an allocation
// failure ("reading the model file water.cxm"); scopes nest, the innermost names the failure.
class Operation_scope
{
public:
    explicit Operation_scope(const Text& operation);
    Operation_scope(const Operation_scope&) = delete;
    Operation_scope& operator=(const Operation_scope&) = delete;
    ~Operation_scope();
    const Text& operation() const { return operation_; }

private:
    Text operation_;
    Operation_scope* outer_;
    bool main_thread_;
};

// The calling thread's innermost scope; null outside any.
const Operation_scope* innermost_operation();

// For its length, a thread without scopes of its own names its failures by another thread's
// operation: a team's thread by that of the thread whose work it runs.
class Operation_on_behalf
{
public:
    explicit Operation_on_behalf(const Operation_scope* operation);
    Operation_on_behalf(const Operation_on_behalf&) = delete;
    Operation_on_behalf& operator=(const Operation_on_behalf&) = delete;
    ~Operation_on_behalf();

private:
    const Operation_scope* outer_;
};

// Memory for operator new: the size asked (bytes), or std::bad_alloc after the failure is noted.
void* allocate(std::size_t size);
void* allocate(std::size_t size, std::size_t alignment);
void release(void* memory) noexcept;

// Keeps a reserve of that many bytes, which a failure frees. Called once at start-up.
void keep_allocation_reserve(std::size_t size);
// After a failure has been reported: the next failure is noted anew, and the reserve is taken
// again when there is memory for it.
void restore_allocation_reserve() noexcept;
// Test tooling: operator new refuses a request that would take what it holds beyond the cap
// (bytes) above what it held when the cap was set, as an exhausted allocator does; 0 lifts it.
void set_allocation_cap(std::size_t bytes);

// "Out of memory while <operation> (<size>).": the failure noted last ("Out of memory (<size>)."
// when no operation was named, "Out of memory." when none was noted).
Text out_of_memory_message();
// "1.5 GB", "340 MB", "12 kB", "100 bytes".
Text byte_size_text(double bytes);

} // namespace CX
