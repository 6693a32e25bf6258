/*
 * Turns the slots that scripts call into work on the main window, random draws, waits, lap times
 * and lines in report files. Calls on the window and its information pane go through on_window,
 * which looks the window up afresh for each call and runs a small lambda on it inside script_call.
 * The random, pause and time slots do their work without script_call. The lap time is one value
 * for the whole process and therefore has a mutex, while each random object draws from a generator
 * of its own.
 */
#include "scripting/global_scripts.h"

#include "core/paths.h"
#include "core/text.h"
#include "scripting/script_call.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"

#include <QTextBrowser>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace CX
{

namespace
{

// Dividing by the largest 32-bit value lets the top draw reach 1 exactly: 4294967295 / 4294967295.
constexpr double two_32_minus_1 = 4294967295.0;
// One more than the largest draw, so the quotient stays below 1. A double holds both constants
// exactly.
constexpr double two_32 = 4294967296.0;

} // namespace

namespace
{

// Runs the call on the main window, when there is one.
template <class Call>
auto on_window(Call call) -> decltype(call(std::declval<Main_window&>()))
{
    return script_call([&]() -> decltype(call(std::declval<Main_window&>())) {
        using Result = decltype(call(std::declval<Main_window&>()));
        // Looked up at each call and not kept, so a script object may exist before the window does
        // or outlast it.
        if (Main_window* window = Main_window::existing())
            return call(*window);
        // Without a window the script gets an empty string or false. A void call has no value to
        // make, so the branch is dropped at compile time.
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    });
}

} // namespace

Window_script::Window_script() { setObjectName("window"); }

QString Window_script::windowTitle()
{
    return on_window([](Main_window& w) { return w.windowTitle(); });
}
void Window_script::setWindowTitle(const QString& title)
{
    on_window([&](Main_window& w) { w.setWindowTitle(title); });
}
void Window_script::showMaximized()
{
    on_window([](Main_window& w) { w.showMaximized(); });
}
void Window_script::showNormal()
{
    on_window([](Main_window& w) { w.showNormal(); });
}
void Window_script::showMinimized()
{
    on_window([](Main_window& w) { w.showMinimized(); });
}
// Also false when there is no window, so false alone does not tell that the window refused to
// close.
bool Window_script::close()
{
    return on_window([](Main_window& w) { return w.close(); });
}
void Window_script::min_left_panel()
{
    on_window([](Main_window& w) { w.min_left_panel(); });
}
void Window_script::min_right_panel()
{
    on_window([](Main_window& w) { w.min_right_panel(); });
}
void Window_script::min_middle_panel()
{
    on_window([](Main_window& w) { w.min_middle_panel(); });
}
void Window_script::min_bottom_panel()
{
    on_window([](Main_window& w) { w.min_bottom_panel(); });
}
void Window_script::close_left_panel()
{
    on_window([](Main_window& w) { w.close_left_panel(); });
}
void Window_script::close_right_panel()
{
    on_window([](Main_window& w) { w.close_right_panel(); });
}
void Window_script::close_middle_panel()
{
    on_window([](Main_window& w) { w.close_middle_panel(); });
}
void Window_script::close_bottom_panel()
{
    on_window([](Main_window& w) { w.close_bottom_panel(); });
}

Info_script::Info_script() { setObjectName("info"); }

void Info_script::append(const QString& text)
{
    on_window([&](Main_window& w) { w.info->append(text); });
}
void Info_script::clear()
{
    on_window([](Main_window& w) { w.info->clear(); });
}
void Info_script::setHtml(const QString& html)
{
    on_window([&](Main_window& w) { w.info->setHtml(html); });
}
void Info_script::setPlainText(const QString& text)
{
    on_window([&](Main_window& w) { w.info->setPlainText(text); });
}
void Info_script::insertHtml(const QString& html)
{
    on_window([&](Main_window& w) { w.info->insertHtml(html); });
}
void Info_script::insertPlainText(const QString& text)
{
    on_window([&](Main_window& w) { w.info->insertPlainText(text); });
}
QString Info_script::toHtml()
{
    return on_window([](Main_window& w) { return w.info->toHtml(); });
}
QString Info_script::toPlainText()
{
    return on_window([](Main_window& w) { return w.info->toPlainText(); });
}

Random_script::Random_script()
{
    setObjectName("random");
    generator_.seed();
}

double Random_script::inc() { return generator_.next() / two_32_minus_1; }
// A negative x turns the range round: inc(-2) lies between -2 and 0.
double Random_script::inc(double x) { return x * inc(); }
double Random_script::exc() { return generator_.next() / two_32; }
double Random_script::exc(double x) { return x * exc(); }
// The half step keeps both ends out: draw 0 gives 0.5 / 2^32 and the top draw 4294967295.5 / 2^32.
// Both numerators are exact in a double, so neither result rounds to 0 or 1.
double Random_script::dbl_exc() { return (generator_.next() + 0.5) / two_32; }
double Random_script::dbl_exc(double x) { return x * dbl_exc(); }

Pause_script::Pause_script() { setObjectName("pause"); }

void Pause_script::millisecond(int ms)
{
    if (on_window_thread())
        process_events();
    // In slices, so that Stop ends a long pause.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    // A pause of 50 ms sleeps about 20, 20 and 10 ms, and an interruption is noticed after the
    // slice that is running. If the end passes between the test and the sleep, the time left is
    // negative and sleep_for returns at once.
    while (!script_interrupted() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
}

Time_script::Time_script() { setObjectName("time"); }

double Time_script::second()
{
    using Clock = std::chrono::steady_clock;
    // Scripts of several panels run on threads of their own.
    static std::mutex lock;
    // Held over both the reading and the restart of the lap, so two scripts cannot measure from
    // the same start.
    const std::lock_guard<std::mutex> held(lock);
    // Set by the first call only, just before now is read, which is why the first result is about
    // 0.
    static Clock::time_point lap = Clock::now();
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - lap).count();
    // The next lap starts from a new reading, so the moment between the two readings counts in
    // neither lap.
    lap = Clock::now();
    return seconds;
}

Out_script::Out_script() { setObjectName("out"); }

void Out_script::string(const QString& file, const QString& text)
{
    script_call([&] {
        const Text path = path_inside(report_prefix(), file);
        // Append mode keeps the lines of earlier calls. The file is opened and closed within each
        // call, so no handle stays open between calls.
        if (std::FILE* out = std::fopen(path.c_str(), "a")) {
            std::fputs(Text(text).c_str(), out);
            std::fputs("\n", out);
            std::fclose(out);
        }
    });
}

} // namespace CX
