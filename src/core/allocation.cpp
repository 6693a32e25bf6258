// The program's memory for operator new, with the notes an allocation failure leaves.
#include "core/allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <thread>

#include <sys/mman.h>

namespace CX
{

namespace
{

thread_local Operation_scope* innermost = nullptr;
// The operation a thread without scopes of its own works for.
thread_local const Operation_scope* on_behalf_of = nullptr;
// The main thread's innermost scope, for a failure on a thread that has neither.
std::atomic<Operation_scope*> innermost_of_main{nullptr};
const std::thread::id main_thread = std::this_thread::get_id();

std::atomic<std::size_t> cap{0};
std::atomic<long long> held{0};
void* reserve = nullptr;
std::size_t reserve_size = 0;

// The last failure, written without allocating: there may be no memory left for that.
std::atomic_flag noting = ATOMIC_FLAG_INIT;
char failed_operation[512] = "";
double failed_size = -1;

// The first failure is the one the user is told of: those that follow it, while it is being
// reported, leave its notes alone.
bool noted = false;

void note_failure(std::size_t size)
{
    while (noting.test_and_set(std::memory_order_acquire)) {
    }
    const Operation_scope* scope = innermost ? innermost : on_behalf_of ? on_behalf_of : innermost_of_main.load();
    if (!noted) {
        std::snprintf(failed_operation, sizeof failed_operation, "%s", scope ? scope->operation().c_str() : "");
        failed_size = static_cast<double>(size);
        noted = true;
    }
    if (reserve) {
        release(reserve);
        reserve = nullptr;
    }
    noting.clear(std::memory_order_release);
}

[[noreturn]] void fail(std::size_t size)
{
    note_failure(size);
    throw std::bad_alloc();
}

bool over_cap(std::size_t size)
{
    const std::size_t limit = cap.load(std::memory_order_relaxed);
    return limit != 0 &&
           held.load(std::memory_order_relaxed) + static_cast<long long>(size) > static_cast<long long>(limit);
}

// The heap as large models and the software OpenGL driver need it, set as the process starts:
// freed memory stays with the process up to half a gigabyte, and blocks up to 32 MB come from the
// heap, since the driver takes and frees megabytes for each frame's items, which would otherwise be
// fresh pages the system zeroes every frame.
struct Heap_settings {
    Heap_settings()
    {
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }
} heap_settings;

// A block of several huge pages gets them where the system gives them on request: the pair lists
// of large models run to hundreds of megabytes, which small pages fault in slowly and whose walks
// miss the address translations more often.
void ask_huge_pages(void* memory, std::size_t size)
{
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    if (size < 2 * huge_page)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1), end = (start + size) & ~(huge_page - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void* counted(void* memory, std::size_t size)
{
    if (memory == nullptr)
        fail(size);
    ask_huge_pages(memory, size);
    if (cap.load(std::memory_order_relaxed) != 0)
        held.fetch_add(static_cast<long long>(malloc_usable_size(memory)), std::memory_order_relaxed);
    return memory;
}

} // namespace

Operation_scope::Operation_scope(const Text& operation)
    : operation_(operation), outer_(innermost), main_thread_(std::this_thread::get_id() == main_thread)
{
    innermost = this;
    if (main_thread_)
        innermost_of_main = this;
}

Operation_scope::~Operation_scope()
{
    innermost = outer_;
    if (main_thread_)
        innermost_of_main = outer_;
}

const Operation_scope* innermost_operation() { return innermost; }

Operation_on_behalf::Operation_on_behalf(const Operation_scope* operation) : outer_(on_behalf_of)
{
    on_behalf_of = operation;
}

Operation_on_behalf::~Operation_on_behalf() { on_behalf_of = outer_; }

void* allocate(std::size_t size)
{
    if (over_cap(size))
        fail(size);
    return counted(std::malloc(size == 0 ? 1 : size), size);
}

void* allocate(std::size_t size, std::size_t alignment)
{
    if (over_cap(size))
        fail(size);
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment < sizeof(void*) ? sizeof(void*) : alignment, size == 0 ? 1 : size) != 0)
        memory = nullptr;
    return counted(memory, size);
}

void release(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    if (cap.load(std::memory_order_relaxed) != 0)
        held.fetch_sub(static_cast<long long>(malloc_usable_size(memory)), std::memory_order_relaxed);
    std::free(memory);
}

void keep_allocation_reserve(std::size_t size)
{
    reserve_size = size;
    restore_allocation_reserve();
}

void restore_allocation_reserve() noexcept
{
    noted = false;
    if (reserve != nullptr || reserve_size == 0)
        return;
    try {
        reserve = allocate(reserve_size);
    } catch (...) {
        // Still no memory: the next failure goes without a reserve.
    }
}

void set_allocation_cap(std::size_t bytes)
{
    held = 0;
    cap = bytes;
}

Text byte_size_text(double bytes)
{
    static const char* const units[] = {"bytes", "kB", "MB", "GB", "TB"};
    int unit = 0;
    // Up a unit before three digits would round to a thousand.
    while (bytes >= 999.5 && unit < 4)
        bytes /= 1000, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.3g %s", bytes, units[unit]);
    return text;
}

Text out_of_memory_message()
{
    const Text operation = failed_operation[0] != '\0' ? " while " + Text(failed_operation) : Text();
    const Text size = failed_size >= 0 ? " (" + byte_size_text(failed_size) + ")" : Text();
    return "Out of memory" + operation + size + ".";
}

} // namespace CX
