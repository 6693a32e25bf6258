// Tests of the machine information and the performance counter.
#include "core/machine_info.h"
#include "core/performance_counter.h"
#include "testing/test.h"

#include <chrono>
#include <thread>

namespace CX
{

class Machine_info_test : public Test
{
public:
    Machine_info_test() : Test("correctness") {}

    void run() override
    {
        counts();
        end_sub_test();
        performance_counter();
        end_sub_test();
    }

private:
    void counts()
    {
        const Machine_info& info = machine_info();
        // The same address twice shows that both calls give one static record.
        CX_CHECK_MSG("Built once", &info == &machine_info());
        CX_CHECK_MSG("At least one core, and no fewer hardware threads",
                     info.cores >= 1 && info.processing_units >= info.cores);
        CX_CHECK(info.is_64bit_os == (sizeof(void*) == 8));
    }

    void performance_counter()
    {
        using namespace Performance_counter;
        CX_CHECK(ticks_per_second() == 1000000000);
        const double before = now_seconds();
        // Starts the lap; what it returns covers an unknown time before and is dropped.
        lap_ticks();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Ticks lap = lap_ticks();
        // sleep_for does not wake early, so 20 * 1000000000 / 1000 = 20000000 ticks is the lower
        // bound. The upper one is 60 seconds, loose enough for a busy machine.
        CX_CHECK_MSG("A lap across a 20 ms pause",
                     lap >= Ticks(20) * ticks_per_second() / 1000 && lap < Ticks(60) * ticks_per_second());
        // The pause lies between the two readings, so they must differ.
        CX_CHECK_MSG("64-bit readings keep growing", now_seconds() > before && read() > 0);
    }
};

namespace
{
Machine_info_test machine_info_test;
}

} // namespace CX
