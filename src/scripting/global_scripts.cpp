#include "scripting/global_scripts.h"

#include "core/paths.h"
#include "core/text.h"
#include "scripting/script_call.h"
#include "shell/main_window_user.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace CX
{

namespace
{

constexpr double two_32_minus_1 = 4294967295.0;
constexpr double two_32 = 4294967296.0;

} // namespace

Random_script::Random_script()
{
    setObjectName("random");
    generator_.seed();
}

double Random_script::inc() { return generator_.next() / two_32_minus_1; }
double Random_script::inc(double x) { return x * inc(); }
double Random_script::exc() { return generator_.next() / two_32; }
double Random_script::exc(double x) { return x * exc(); }
double Random_script::dbl_exc() { return (generator_.next() + 0.5) / two_32; }
double Random_script::dbl_exc(double x) { return x * dbl_exc(); }

Pause_script::Pause_script() { setObjectName("pause"); }

void Pause_script::millisecond(int ms)
{
    process_events();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Time_script::Time_script() { setObjectName("time"); }

double Time_script::second()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lap = Clock::now();
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - lap).count();
    lap = Clock::now();
    return seconds;
}

Out_script::Out_script() { setObjectName("out"); }

void Out_script::string(const QString& file, const QString& text)
{
    script_call([&] {
        const Text path = path_inside(report_prefix(), file);
        if (std::FILE* out = std::fopen(path.c_str(), "a")) {
            std::fputs(Text(text).c_str(), out);
            std::fputs("\n", out);
            std::fclose(out);
        }
    });
}

} // namespace CX
