// The slot pool: distinct aligned slots, freed slots reused before new ones are cut, blocks added
// as needed, and slots taken and given back from several threads at once never shared.
#include "core/slot_pool.h"
#include "testing/test.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace CX
{

// Exercises the slot pool through its public interface: slot rounding, block growth, reuse,
// concurrent use and the operator new and delete helpers. The first three parts build their own
// pools with 4096-byte blocks, so a few slots are enough to fill a block, and give back what they
// took before the pool is destroyed. The last part works on the process-wide pool of a local
// class, so it compares counts with the one found at its start.
class Slot_pool_test : public Test
{
public:
    Slot_pool_test() : Test("correctness") {}

    void run() override
    {
        slots_and_blocks();
        end_sub_test();
        reuse();
        end_sub_test();
        threads();
        end_sub_test();
        classes_in_pools();
        end_sub_test();
    }

private:
    void slots_and_blocks()
    {
        struct Case {
            std::size_t asked;
            std::size_t slot;
        };
        // Sizes are rounded up to a multiple of 16: 17 bytes need two units, hence 32, and 600
        // bytes need 38 units, hence 608.
        for (const Case& c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{600, 608}}) {
            Slot_pool pool(c.asked, 4096);
            CX_CHECK_MSG(Text("slot of ") + Text(int(c.asked)) + " bytes", pool.slot_size() == c.slot);
            // Whole slots in one block; the remainder stays unused. For 608-byte slots this is 6,
            // with 448 bytes left over, so 18 allocations must fill exactly three blocks.
            const int per_block = int(4096 / c.slot);
            std::set<std::uintptr_t> seen;
            std::vector<void*> taken;
            bool aligned = true;
            for (int i = 0; i < 3 * per_block; ++i) {
                taken.push_back(pool.allocate());
                // Every byte of a slot is the caller's: neighbours must not overlap.
                std::memset(taken.back(), i & 0xFF, c.asked);
                seen.insert(reinterpret_cast<std::uintptr_t>(taken.back()));
                aligned &= reinterpret_cast<std::uintptr_t>(taken.back()) % alignof(std::max_align_t) == 0;
            }
            CX_CHECK(aligned && int(seen.size()) == 3 * per_block);
            CX_CHECK_MSG("three blocks filled", pool.block_count() == 3 && pool.live_count() == 3 * per_block);
            // The slots are read back after the last one has been written, so an overlap with a
            // later neighbour shows up as a changed last byte.
            bool intact = true;
            for (int i = 0; i < int(taken.size()); ++i)
                intact &= static_cast<unsigned char*>(taken[i])[c.asked - 1] == (i & 0xFF);
            CX_CHECK_MSG("each slot keeps what was written into it", intact);
            for (void* slot : taken)
                pool.release(slot);
            CX_CHECK(pool.live_count() == 0);
        }
    }

    // Freed slots are handed out before new ones are cut, and releasing null changes nothing that
    // the next allocation can see.
    void reuse()
    {
        Slot_pool pool(100, 4096);
        void* a = pool.allocate();
        void* b = pool.allocate();
        pool.release(a);
        pool.release(nullptr);
        CX_CHECK_MSG("the freed slot comes back first", pool.allocate() == a);
        pool.release(b);
        pool.release(a);
        // Compared as a set because the order in which the two freed slots return is not part of
        // what is checked here.
        std::set<void*> again = {pool.allocate(), pool.allocate()};
        CX_CHECK_MSG("no new slot while freed ones wait", again == std::set<void*>({a, b}));
        CX_CHECK(pool.block_count() == 1);
        for (void* slot : again)
            pool.release(slot);
    }

    void threads()
    {
        Slot_pool pool(48, 4096);
        constexpr int rounds = 2000;
        // Each worker fills its slots with its own mark and checks the mark before giving a slot
        // back; a slot handed to two threads at once would carry the other's mark.
        auto work = [&pool](unsigned char mark, bool& intact) {
            std::vector<void*> held;
            for (int i = 0; i < rounds; ++i) {
                held.push_back(pool.allocate());
                std::memset(held.back(), mark, 48);
                // One slot goes back for every three taken, oldest first, so allocation and
                // release interleave. After 2000 rounds 666 have been released and 1334 are still
                // held for the loop below.
                if (i % 3 == 2) {
                    for (int k = 0; k < 48; ++k)
                        intact &= static_cast<unsigned char*>(held.front())[k] == mark;
                    pool.release(held.front());
                    held.erase(held.begin());
                }
            }
            for (void* slot : held) {
                for (int k = 0; k < 48; ++k)
                    intact &= static_cast<unsigned char*>(slot)[k] == mark;
                pool.release(slot);
            }
        };
        // One flag per worker, so the threads share no result; they are read after the joins.
        bool intact[4] = {true, true, true, true};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back(work, static_cast<unsigned char>(t + 1), std::ref(intact[t]));
        for (std::thread& worker : workers)
            worker.join();
        CX_CHECK_MSG("no slot written by two threads", intact[0] && intact[1] && intact[2] && intact[3]);
        CX_CHECK(pool.live_count() == 0);
    }

    // The virtual destructor matters: deleting through a Base pointer then passes operator delete
    // the size of the real object, by which pooled_delete chooses between pool and heap.
    struct Base {
        virtual ~Base() = default;
        static void* operator new(std::size_t size) { return pooled_new<Base>(size); }
        static void operator delete(void* object, std::size_t size) noexcept { pooled_delete<Base>(object, size); }
        double value = 1;
    };
    struct Derived : Base {
        double more[8] = {};
    };

    // A class and a class derived from it both go through the class's operator delete: only the
    // class's own objects are counted in its pool.
    void classes_in_pools()
    {
        const int before = slot_pool_of<Base>().live_count();
        Base* base = new Base;
        Base* derived = new Derived;
        // Derived is larger than Base, so its size does not match and it goes to the ordinary
        // heap; with pooling off neither object is counted.
        CX_CHECK(slot_pool_of<Base>().live_count() == before + (pooled_objects ? 1 : 0));
        delete derived;
        delete base;
        CX_CHECK(slot_pool_of<Base>().live_count() == before);
    }
};

namespace
{
Slot_pool_test slot_pool_test;
}

} // namespace CX
