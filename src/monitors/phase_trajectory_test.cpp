// The phase trajectory: the frame layout with and without a box, when the file is opened, and
// a file named by a request that stays in the report folder.
#include "core/paths.h"
#include "model/model_kit.h"
#include "monitors/phase_trajectory.h"
#include "monitors/test_support/monitor_support.h"
#include "testing/test.h"

#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>

namespace CX
{

using namespace monitor_test;

class Phase_trajectory_test : public Test
{
public:
    Phase_trajectory_test() : Test("correctness") {}

    void run() override
    {
        frames();
        end_sub_test();
        requested_file();
        end_sub_test();
        unwritable_file();
        end_sub_test();
    }

private:
    static void execute(Monitor& monitor, int steps)
    {
        for (int i = 0; i < steps; ++i)
            monitor.execute();
    }

    void frames()
    {
        Own<Model> model = new_model();
        add_atom(model(), "O", 0, 0, 0);
        add_atom(model(), "Cl", 1.5, -2.25, 10).kit().set_velocity(0.5, 0, -1);
        Collect_phase_trajectory trajectory(model(), "test_trajectory.xmol", 6, "Simulator");
        // Making the monitor neither creates nor empties its file.
        CX_CHECK(trajectory.path() == "");
        trajectory.reset();
        const Text path = trajectory.path();
        CX_CHECK(path == report_prefix() + "test_trajectory.xmol");
        execute(trajectory, 500);
        CX_CHECK_MSG(file_text(path).c_str(), file_text(path) == "2\n"
                                                                 " after         500 steps, \n"
                                                                 "    O   0.000000   0.000000   0.000000   0.000000 "
                                                                 "  0.000000   0.000000 \n"
                                                                 "   Cl   1.500000  -2.250000  10.000000   0.500000 "
                                                                 "  0.000000  -1.000000 \n");
        // In a box the frame line gives the edge lengths, in the number format of the stream:
        // the default one before the first atom line of the file, fixed after it.
        model().kit().box().set_lattice(40, 40, 40, 90, 90, 90);
        model().kit().boundary_conditions().set_type("Box");
        Collect_phase_trajectory boxed(model(), "test_trajectory_box.xmol", 6, "Simulator");
        boxed.reset();
        execute(boxed, 1000);
        const std::string text = file_text(boxed.path());
        CX_CHECK_MSG(text.c_str(), text.find(" after         500 steps,  BOX:  40  40  40 \n") == 2);
        CX_CHECK(text.find(" after         1000 steps,  BOX:  40.000000  40.000000  40.000000 \n") !=
                 std::string::npos);
        // A later run appends its frames.
        boxed.reset();
        execute(boxed, 500);
        CX_CHECK(file_text(boxed.path()).size() > text.size());
    }

    // A path in the request names the file, but only its last component counts: the file stays
    // in the report folder.
    void requested_file()
    {
        Own<Model> model = new_model();
        add_atom(model(), "C", 0, 0, 0);
        Collect_phase_trajectory prototype;
        Own<Monitor> made(prototype.create(&model(), "Collect_phase_trajectory ../../elsewhere/mine.xmol", "model"));
        auto& trajectory = dynamic_cast<Collect_phase_trajectory&>(made());
        trajectory.set_period(1);
        trajectory.execute();
        CX_CHECK_MSG(trajectory.path(), trajectory.path() == report_prefix() + "mine.xmol");
        std::string atom_line = "    C ";
        for (int k = 0; k < 6; ++k)
            atom_line += "  0.0000 ";
        CX_CHECK(file_text(trajectory.path()) == "1\n after         1 steps, \n" + atom_line + "\n");
        Own<Monitor> plain(prototype.create(&model(), "Collect_phase_trajectory", "model"));
        dynamic_cast<Collect_phase_trajectory&>(plain()).reset();
        CX_CHECK(dynamic_cast<Collect_phase_trajectory&>(plain()).path() == report_prefix() + "phase_trajectory.xls");
    }

    // A file that cannot be opened, or that stops taking frames (a full disk), stops the run with
    // the file's name instead of losing the frames.
    void unwritable_file()
    {
        Own<Model> model = new_model();
        add_atom(model(), "C", 0, 0, 0);
        const Text folder = report_prefix() + "no_such_folder";
        std::filesystem::create_directories(folder.c_str());
        Collect_phase_trajectory onto_folder(model(), "no_such_folder", 4, "model");
        const Text not_opened = thrown_text([&] { onto_folder.reset(); });
        CX_CHECK_MSG(not_opened,
                     not_opened == "Can not open file " + folder + "; the phase trajectory cannot be written.");

        Collect_phase_trajectory full(model(), "full_trajectory.xmol", 4, "model");
        full.set_period(1);
        full.reset();
        execute(full, 1);
        Text not_written;
        {
            // The file holds one frame of 87 bytes and may grow no further.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            limit.rlim_cur = 80;
            setrlimit(RLIMIT_FSIZE, &limit);
            not_written = thrown_text([&] { execute(full, 1); });
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        }
        CX_CHECK_MSG(not_written, not_written == "Can not write file " + full.path() + ": the disk may be full.");
    }

    static Text thrown_text(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (const Text& text) {
            return text;
        }
        return "";
    }
};

static Phase_trajectory_test phase_trajectory_test;

} // namespace CX
