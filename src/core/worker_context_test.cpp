// Work done inside a Worker_context, on this thread or on others: messages and log records
// wait for the main thread and arrive in order, and the normal and thermostat deviates depend
// only on the context's seed.
#include "core/worker_context.h"

#include "core/logger.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cstring>
#include <thread>

namespace CX
{

namespace
{
bool has(const Text& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }

// Where the text appears, or -1.
long position(const Text& text, const char* part)
{
    const char* found = std::strstr(text.c_str(), part);
    return found ? found - text.c_str() : -1;
}
} // namespace

class Worker_context_test : public Test
{
public:
    Worker_context_test() : Test("correctness") {}

    void run() override
    {
        held_until_delivered();
        end_sub_test();
        threads_and_seeds();
        end_sub_test();
    }

private:
    void held_until_delivered()
    {
        Worker_context context(1);
        Log_capture log;
        Standard_output_capture output;
        {
            Worker_context::Scope scope(context);
            CX_CHECK(worker_context() == &context && &profiler() == &context.profiler());
            user().warning("first");
            Logger::instance() << "second\n";
            user().status("third");
            user().fatal_error("fourth");
            CX_CHECK(!user().question("Really?"));
        }
        CX_CHECK(worker_context() == nullptr && &profiler() != &context.profiler());
        CX_CHECK(!has(log.text(), "second") && !has(output.text(), "first"));
        context.deliver();
        const Text text = output.text();
        CX_CHECK_MSG(text, has(text, "first") && has(text, "third") && has(text, "fourth") && has(text, "Really?"));
        CX_CHECK(position(text, "first") < position(text, "third") &&
                 position(text, "third") < position(text, "fourth"));
        CX_CHECK(has(log.text(), "second"));
        // Delivered once only.
        context.deliver();
        CX_CHECK(output.text() == text);
    }

    // Two threads, each in its own context, draw what their seeds give, and their records wait
    // in their contexts; the process-wide generators are not touched.
    void threads_and_seeds()
    {
        Worker_context a(7), b(8), again(7);
        const Park_Miller before = thermostat_deviates();
        double first_a[2] = {0, 0}, first_b[2] = {0, 0};
        std::thread one([&] {
            Worker_context::Scope scope(a);
            first_a[0] = standard_normal();
            first_a[1] = thermostat_deviates().gaussian();
            Logger::instance() << "from a\n";
        });
        std::thread two([&] {
            Worker_context::Scope scope(b);
            first_b[0] = standard_normal();
            first_b[1] = thermostat_deviates().gaussian();
            Logger::instance() << "from b\n";
        });
        one.join();
        two.join();
        {
            Worker_context::Scope scope(again);
            CX_CHECK(standard_normal() == first_a[0] && thermostat_deviates().gaussian() == first_a[1]);
        }
        CX_CHECK(first_a[0] != first_b[0] && first_a[1] != first_b[1]);
        Park_Miller untouched = before;
        CX_CHECK(thermostat_deviates().uniform() == untouched.uniform());
        Log_capture log;
        b.deliver();
        a.deliver();
        CX_CHECK(position(log.text(), "from b") >= 0 &&
                 position(log.text(), "from b") < position(log.text(), "from a"));
    }
};

namespace
{
Worker_context_test worker_context_test;
} // namespace

} // namespace CX
