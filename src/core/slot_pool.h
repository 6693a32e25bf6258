// Fixed-size slots carved out of large blocks, for the objects a model holds by the hundred
// thousand (atoms, bonds): one allocation per block instead of one per object, blocks on huge
// pages where the system offers them, freed slots reused first. Thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace CX
{

class Slot_pool
{
public:
    static constexpr std::size_t default_block_size = std::size_t(2) << 20;

    // Slots of at least slot_size bytes, aligned for any object; block_size is a power of two.
    explicit Slot_pool(std::size_t slot_size, std::size_t block_size = default_block_size);
    Slot_pool(const Slot_pool&) = delete;
    Slot_pool& operator=(const Slot_pool&) = delete;
    // Frees the blocks: every slot must have been released.
    ~Slot_pool();

    // Throws std::bad_alloc when no block can be had.
    void* allocate();
    // A slot of this pool, once.
    void release(void* slot) noexcept;

    std::size_t slot_size() const { return slot_size_; }
    int live_count() const;
    int block_count() const;

private:
    struct Free_slot {
        Free_slot* next;
    };

    void add_block();

    mutable std::mutex mutex_;
    std::size_t slot_size_;
    std::size_t block_size_;
    Free_slot* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::vector<void*> blocks_;
    int live_ = 0;
};

// The process-wide pool of one class's objects. It is never destroyed, so that objects that live
// until exit (static placeholders) can still be freed into it. With AddressSanitizer the objects
// come from the ordinary heap instead, which keeps its checks of overruns and leaks.
template <class T>
Slot_pool& slot_pool_of()
{
    static Slot_pool* pool = new Slot_pool(sizeof(T));
    return *pool;
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool pooled_objects = false;
#else
inline constexpr bool pooled_objects = true;
#endif

// For a class's operator new and delete: objects of exactly the class go to its pool, objects of
// derived classes to the ordinary heap.
template <class T>
void* pooled_new(std::size_t size)
{
    return pooled_objects && size == sizeof(T) ? slot_pool_of<T>().allocate() : ::operator new(size);
}

template <class T>
void pooled_delete(void* object, std::size_t size) noexcept
{
    if (pooled_objects && size == sizeof(T))
        slot_pool_of<T>().release(object);
    else
        ::operator delete(object, size);
}

} // namespace CX
