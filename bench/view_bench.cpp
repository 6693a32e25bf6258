// Times the 3-D view on boxes of water of 10,000 and 100,000 atoms (or the sizes given) in an
// 800 x 600 window: the scene build (one drawing per atom and bond given to a model that holds
// them, as a model window does), the first frame (buffers built and uploaded, shaders compiled),
// and frames per second while the view turns in each style, beside a window that only clears
// and presents its frame (the floor of the machine), in turn, the least time of the repeats.
// Needs an X server: run it under xvfb-run -a.
#include "bench_support.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "forcefield/test_support/water_box.h"
#include "formats/test_support/file_support.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_editing.h"
#include "model/visual_style.h"
#include "shell/shell_start.h"
#include "view/model_drawings.h"
#include "view/model_rm_widget.h"
#include "view/view_start.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QOpenGLWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <time.h>
#include <vector>

namespace CX
{
namespace
{

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A window that only clears its frame.
class Clearing_widget : public QOpenGLWidget
{
protected:
    void paintGL() override
    {
        glClearColor(0.9f, 0.9f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Asks the window for a frame and waits until it is on the screen.
void present(QOpenGLWidget& window)
{
    QEventLoop loop;
    QObject::connect(&window, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
}

double cpu_seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Frames per second over the frames, each after a small turn, and the processor time of a
// frame on this thread and on all of the process's (which a loaded machine inflates less).
struct Rate {
    double per_second = 0, main_cpu = 1e30, all_cpu = 1e30;

    void keep_best(const Rate& r)
    {
        per_second = std::max(per_second, r.per_second);
        main_cpu = std::min(main_cpu, r.main_cpu);
        all_cpu = std::min(all_cpu, r.all_cpu);
    }
};

Rate frame_rate(QOpenGLWidget& window, const std::function<void()>& turn, int frames)
{
    const auto start = Clock::now();
    const double main_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID), all_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; ++i) {
        turn();
        present(window);
    }
    return {frames / seconds_since(start), (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main_start) / frames,
            (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - all_start) / frames};
}

void print_load(const char* when)
{
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = -1;
        std::fclose(f);
    }
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    std::printf("%s: %s, load average %.2f %.2f %.2f\n", when, date, load[0], load[1], load[2]);
}

const char* const style_names[] = {"CPK", "Stick", "Ball and Stick", "Wire Frame", "CPK Wire Frame"};

void run(int atoms, int frames, int repeats)
{
    Own<Model> model(prototype<Model>().clone());
    make_water_box(model(), std::max(1, atoms / 3));
    Model_RM_widget view(&model(), nullptr);
    view.resize(800, 600);
    view.show();
    Clearing_widget floor;
    floor.resize(800, 600);
    floor.show();
    QCoreApplication::processEvents();

    auto start = Clock::now();
    double cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    add_drawings(model(), {&view});
    const double build = seconds_since(start), build_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
    view.fit_to_screen();
    start = Clock::now();
    cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    present(view);
    const double first_frame = seconds_since(start), first_frame_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
    std::printf("%7d atoms %7d bonds: scene build %.3f s (%.3f s processor), first frame %.3f s (%.3f s)\n",
                model().atom_count(), model().bond_count(), build, build_cpu, first_frame, first_frame_cpu);
    std::printf("  %-16s %9s %9s %9s %6s %15s %15s\n", "style", "restyle s", "frames/s", "floor fps", "ratio",
                "main ms/frame", "all ms/frame");
    for (int kind : {Visual_style::cpk, Visual_style::ball_and_stick, Visual_style::stick, Visual_style::wire_frame,
                     Visual_style::cpk_wire_frame}) {
        start = Clock::now();
        set_visual_style(model(), 0, Visual_style(kind));
        present(view);
        const double restyle = seconds_since(start);
        Rate best, best_floor;
        for (int r = 0; r < repeats; ++r) {
            best_floor.keep_best(frame_rate(
                floor, [] {}, frames));
            best.keep_best(frame_rate(
                view, [&] { view.turn_view_y(0.03); }, frames));
        }
        std::printf("  %-16s %9.3f %9.1f %9.1f %6.2f %7.1f (%5.1f) %7.1f (%5.1f)\n", style_names[kind], restyle,
                    best.per_second, best_floor.per_second, best.per_second / best_floor.per_second,
                    1e3 * best.main_cpu, 1e3 * best_floor.main_cpu, 1e3 * best.all_cpu, 1e3 * best_floor.all_cpu);
        std::fflush(stdout);
    }
    std::fflush(stdout);
}

} // namespace
} // namespace CX

int main(int argc, char** argv)
{
    using namespace CX;
    // As the program starts.
    try {
        char program[] = "view_bench", mode[] = "-cs";
        char* arguments[] = {program, mode, nullptr};
        // Every table of the layers linked here, in main's order.
        start_up_to_shell();
        start_view();
        Configurations configurations(2, arguments);
        QApplication application(argc, argv);
        use_c_numeric_locale();
        Quiet_user quiet;
        hold_prototype<User>(&quiet);
        file_test::Test_file_models parts;
        std::vector<int> sizes;
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty())
            sizes = {10000, 100000};
        print_load("start");
        for (int atoms : sizes)
            run(atoms, 30, 3);
        print_load("end");
        destroy_prototype_repository();
        return 0;
    } catch (...) {
        return report_failure();
    }
}
