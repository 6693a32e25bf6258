// Times the 3-D view on boxes of water of 10,000 and 100,000 atoms (or the sizes given): the
// scene build (one drawing per atom and bond given to a model that holds them, as a model
// window does), the first frame (buffers built and uploaded), and frames per second while the
// view turns, in Ball and Stick and in CPK. Needs an X server: run it under xvfb-run -a.
#include "bench_support.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/bond_detector.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/visual_style.h"
#include "view/model_drawings.h"
#include "view/model_rm_widget.h"

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace CX
{
namespace
{

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waters on a cubic lattice of 3.1 Å, the hydrogens 0.96 Å from the oxygen at 104.5°.
void add_waters(Model& model, int atoms)
{
    const int per_side = int(std::ceil(std::cbrt(atoms / 3.0)));
    const double angle = 104.5 * 3.141592653589793 / 180;
    int made = 0;
    for (int i = 0; i < per_side && made < atoms; ++i)
        for (int j = 0; j < per_side && made < atoms; ++j)
            for (int k = 0; k < per_side && made < atoms; ++k) {
                const double x = i * 3.1, y = j * 3.1, z = k * 3.1;
                const double place[3][3] = {
                    {x, y, z}, {x + 0.96, y, z}, {x + 0.96 * std::cos(angle), y + 0.96 * std::sin(angle), z}};
                const char* symbols[3] = {"O", "H", "H"};
                for (int a = 0; a < 3 && made < atoms; ++a, ++made) {
                    Atom* atom = Default_builder().add_atom(model, Element(symbols[a]));
                    atom->set_position_raw(place[a][0], place[a][1], place[a][2]);
                }
            }
}

void set_style(Model& model, int kind)
{
    const Visual_style style(kind);
    for (int i = 0; i < model.atom_count(); ++i)
        model.atom(i).kit().visual_atoms().set_type(style);
    for (int i = 0; i < model.bond_count(); ++i)
        model.bond(i).kit().visual_bonds().set_type(style);
}

// Frames per second over the frames, each after a small turn of the view.
double frames_per_second(Model_RM_widget& view, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        view.turn_view_y(0.03);
        view.grabFramebuffer();
    }
    return frames / seconds_since(start);
}

void run(int atoms, int frames)
{
    Own<Model> model(prototype<Model>().clone());
    add_waters(model(), atoms);
    Bond_detector(model()).detect();
    Model_RM_widget view(&model(), nullptr);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();

    auto start = std::chrono::steady_clock::now();
    add_drawings(model(), {&view});
    const double build = seconds_since(start);
    view.fit_to_screen();
    start = std::chrono::steady_clock::now();
    view.grabFramebuffer();
    const double first_frame = seconds_since(start);
    const double ball_and_stick = frames_per_second(view, frames);

    start = std::chrono::steady_clock::now();
    set_style(model(), Visual_style::cpk);
    const double restyle = seconds_since(start);
    const double cpk = frames_per_second(view, frames);
    std::printf("%7d atoms %7d bonds: scene build %.3f s, first frame %.3f s, ball and stick %.1f frames/s, "
                "restyle to CPK %.3f s, CPK %.1f frames/s (800 x 600)\n",
                model().atom_count(), model().bond_count(), build, first_frame, ball_and_stick, restyle, cpk);
    std::fflush(stdout);
}

} // namespace
} // namespace CX

int main(int argc, char** argv)
{
    using namespace CX;
    try {
        char program[] = "view_bench", mode[] = "-cs";
        char* arguments[] = {program, mode, nullptr};
        Configurations configurations(2, arguments);
        QApplication application(argc, argv);
        use_c_numeric_locale();
        Quiet_user quiet;
        hold_prototype<User>(&quiet);
        const int frames = 30;
        std::vector<int> sizes;
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty())
            sizes = {10000, 100000};
        for (int atoms : sizes)
            run(atoms, frames);
        destroy_prototype_repository();
        return 0;
    } catch (...) {
        return report_failure();
    }
}
