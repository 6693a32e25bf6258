// Allocation failures as the user reads them: the innermost operation in progress and the size
// that could not be had, on the thread that asked or on a thread of its team; the first failure
// is the one told, until it has been reported; sizes in the units a user reads.
#include "core/allocation.h"
#include "core/thread_team.h"
#include "testing/test.h"

#include <new>
#include <thread>

namespace CX
{

namespace
{
// Asks for the bytes under a cap that refuses them, in the last task of a loop on the threads
// given, which a thread of the team takes where one runs (the team made before the cap, so that
// only the bytes asked fail); the message the failure leaves.
Text failure_of(std::size_t bytes, int threads = 1)
{
    for_each_index(threads, threads, [](int) {});
    set_allocation_cap(1000);
    Text message;
    try {
        for_each_index(threads, threads, [bytes, threads](int k) {
            if (k == threads - 1)
                release(allocate(bytes));
        });
    } catch (const std::bad_alloc&) {
        message = out_of_memory_message();
    }
    set_allocation_cap(0);
    restore_allocation_reserve();
    return message;
}
} // namespace

class Allocation_test : public Test
{
public:
    Allocation_test() : Test("correctness") {}

    void run() override
    {
        CX_CHECK_MSG(failure_of(5000), failure_of(5000) == "Out of memory (5 kB).");
        {
            const Operation_scope outer("reading the model file water.cxm");
            CX_CHECK(failure_of(2500000) == "Out of memory while reading the model file water.cxm (2.5 MB).");
            const Operation_scope inner("building the pair lists");
            CX_CHECK(failure_of(3200000000) == "Out of memory while building the pair lists (3.2 GB).");
            // A thread of a team has no scope of its own: the scope of the thread whose work it
            // runs names the failure, also where that is not the main thread.
            CX_CHECK(failure_of(4000, 2) == "Out of memory while building the pair lists (4 kB).");
            Text elsewhere;
            std::thread([&elsewhere] {
                const Operation_scope scope("minimising");
                elsewhere = failure_of(4000, 3);
            }).join();
            CX_CHECK_MSG(elsewhere, elsewhere == "Out of memory while minimising (4 kB).");
        }
        CX_CHECK(failure_of(999999) == "Out of memory (1 MB).");
        end_sub_test();

        // What fails while the first failure is being reported leaves its notes alone.
        set_allocation_cap(1000);
        try {
            const Operation_scope first("the first operation");
            release(allocate(2000));
        } catch (const std::bad_alloc&) {
            try {
                const Operation_scope second("reporting it");
                release(allocate(3000));
            } catch (const std::bad_alloc&) {
            }
        }
        set_allocation_cap(0);
        CX_CHECK_MSG(out_of_memory_message(),
                     out_of_memory_message() == "Out of memory while the first operation (2 kB).");
        restore_allocation_reserve();
        end_sub_test();

        struct Size {
            double bytes;
            const char* text;
        } sizes[] = {
            {100, "100 bytes"}, {12345, "12.3 kB"}, {340e6, "340 MB"}, {1.5e9, "1.5 GB"}, {2147483648.0, "2.15 GB"}};
        for (const Size& s : sizes)
            CX_CHECK_MSG(byte_size_text(s.bytes), byte_size_text(s.bytes) == s.text);
        end_sub_test();
    }
};

namespace
{
Allocation_test allocation_test;
}

} // namespace CX
