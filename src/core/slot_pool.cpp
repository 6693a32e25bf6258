/*
 * Hands out memory slots of one size, cut from larger blocks, with one mutex guarding the shared
 * state. A request takes the slot released last, from a list linked through the free slots
 * themselves, or else the next unused piece of the newest block, adding a block when too little is
 * left. Blocks go back to the system only in the destructor, so no slot may be used after the pool
 * is gone. Under the address sanitizer, free and unused slots are poisoned.
 */
#include "core/slot_pool.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CX_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define CX_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define CX_POISON(address, size) ((void)(address), (void)(size))
#define CX_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace CX
{

namespace
{

constexpr std::size_t slot_alignment = alignof(std::max_align_t);

std::size_t rounded_slot(std::size_t size)
{
    // A free slot has to hold the link to the next one, hence at least a pointer's size. With an
    // alignment of 16, a size of 20 becomes 32.
    size = std::max(size, sizeof(void*));
    return (size + slot_alignment - 1) / slot_alignment * slot_alignment;
}

} // namespace

// The block size is also the alignment, which must be a power of two: 1000 becomes 1024. It is
// computed from slot_size_, which must therefore be declared before block_size_ in the class.
Slot_pool::Slot_pool(std::size_t slot_size, std::size_t block_size)
    : slot_size_(rounded_slot(slot_size)), block_size_(std::bit_ceil(std::max(block_size, slot_size_)))
{
}

Slot_pool::~Slot_pool()
{
    for (void* block : blocks_) {
        CX_UNPOISON(block, block_size_);
        std::free(block);
    }
}

// Called with the mutex held. A tail of the previous block too short for a slot stays unused.
void Slot_pool::add_block()
{
    // Room is made first, so that push_back() cannot throw and lose the new block.
    blocks_.reserve(blocks_.size() + 1);
    // Aligned to its size, so that the system can back a large block with huge pages.
    void* block = std::aligned_alloc(block_size_, block_size_);
    if (block == nullptr)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (block_size_ >= default_block_size)
        madvise(block, block_size_, MADV_HUGEPAGE);
#endif
    blocks_.push_back(block);
    next_ = static_cast<char*>(block);
    end_ = next_ + block_size_;
    CX_POISON(block, block_size_);
}

void* Slot_pool::allocate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    void* slot;
    if (free_ != nullptr) {
        slot = free_;
        CX_UNPOISON(slot, sizeof(Free_slot));
        free_ = free_->next;
    } else {
        if (std::size_t(end_ - next_) < slot_size_)
            add_block();
        slot = next_;
        next_ += slot_size_;
    }
    CX_UNPOISON(slot, slot_size_);
    ++live_;
    return slot;
}

void Slot_pool::release(void* slot) noexcept
{
    if (slot == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The link is written into the slot itself, so the list needs no memory of its own and
    // releasing cannot fail for lack of it.
    free_ = new (slot) Free_slot{free_};
    // Poisoned whole: only the pool reads the link, unpoisoning it for that moment.
    CX_POISON(slot, slot_size_);
    --live_;
}

int Slot_pool::live_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

int Slot_pool::block_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(blocks_.size());
}

} // namespace CX
