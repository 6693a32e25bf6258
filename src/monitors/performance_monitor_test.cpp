// The performance monitor samples the wall-clock time of each sampling period.
#include "monitors/performance_monitor.h"
#include "monitors/test_support/monitor_support.h"
#include "testing/test.h"

#include <chrono>
#include <thread>

namespace CX
{

class Performance_monitor_test : public Test
{
public:
    Performance_monitor_test() : Test("correctness") {}

    void run() override
    {
        Own<Model> model = monitor_test::new_model();
        Collect_performance performance(model(), "model");
        CX_CHECK(performance.file_presentation()->file_name() == "mon_Performance.xls");
        performance.set_period(2);
        performance.reset();
        performance.execute();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        performance.execute();
        // At least the pause, counted from the reset.
        CX_CHECK_MSG(Text(performance.last_value()), performance.last_value() >= 0.029);
        // The next period starts at that sample.
        performance.execute();
        performance.execute();
        CX_CHECK(performance.sample_count() == 2 && performance.last_value() < performance.value_at(0));
        end_sub_test();
    }
};

static Performance_monitor_test performance_monitor_test;

} // namespace CX
