// Protocols: reading protocol files (stages, values, comments, blank lines, bad lines that leave
// the protocol as it was), the stage keys and options, intentions, the simulation stage's
// preparation of its simulator, and a whole protocol run on a small molecule.
#include "simulation/protocol.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/text_bytes.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "simulation/md_simulator.h"
#include "simulation/project.h"
#include "simulation/simulation_stage.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/expected_flaw.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace CX
{

namespace
{

// Writes the bytes of `content` up to its first zero byte, replacing a file of the same name. It
// returns the full path, so a call can stand directly as the argument of `load`.
Text write_file(const char* name, const char* content)
{
    const Text path = tests_rubbish_folder() + name;
    // Binary mode keeps "\r\n" and a byte-order mark as they are on every platform. The unnamed
    // stream is destroyed at the end of this statement, which flushes and closes the file before
    // the caller reads it.
    std::ofstream(path.c_str(), std::ios::binary) << content;
    return path;
}

// The message of the Text error the operation threw; empty when it threw none.
Text text_error(const std::function<void()>& operation)
{
    try {
        // Declared inside the try block so that the capture ends before the message is returned,
        // whether the operation throws or not.
        Standard_output_capture quiet;
        operation();
    } catch (const Text& text) {
        // An exception that is not a Text is not caught here and goes on to the caller. A thrown
        // Text that is empty looks the same as no error.
        return text;
    }
    return "";
}

// Three stages that `reading` and `bad_files` share; both rely on the count of three. Values carry
// their unit without a space, and what follows the last value is the comment, spaces included.
// "Pause 5" has no unit and reads as 5 seconds.
const char* const example = "Initial_conditions 300K 1atm start from random velocities\n"
                            "Equilibration MD 10ps 300K 1atm Berendsen coupling\n"
                            "Pause 5 look at the structure\n";

// A model of the project for the life of the object.
class Project_model
{
public:
    Project_model() : model_(new Model_impl)
    {
        model_->kit().set_force_field("AMBER94");
        add_methylacetamide(*model_);
        // From here the project knows the model, so the raw pointer is not deleted until the
        // project has given it up in the destructor.
        prototype<Project>().add_model(model_);
    }
    // Takes the model out of the project first and then deletes the pointer that comes back. A
    // protocol that outlives this object must be pointed at another model before this runs.
    ~Project_model() { delete prototype<Project>().remove_model(model_); }
    Model& operator()() { return *model_; }

private:
    Model* model_;
};

} // namespace

class Protocol_test : public Test
{
public:
    Protocol_test() : Test("correctness") {}

    // The first five parts share one protocol, so the stages and the model that one part leaves
    // are what the next one finds. `whole_run` uses the project's own protocol instead. `models`
    // is declared first and so outlives the protocol and every part.
    void run() override
    {
        Simulation_test_models models;
        Protocol_impl protocol("test");
        reading(protocol);
        end_sub_test();
        bad_files(protocol);
        end_sub_test();
        stage_values(protocol);
        end_sub_test();
        intentions(protocol);
        end_sub_test();
        simulation_stage(protocol);
        end_sub_test();
        whole_run();
        end_sub_test();
    }

    // The example file gives its three stages with their values and comments; blank lines and
    // Windows line ends change nothing.
    void reading(Protocol& protocol)
    {
        protocol.load(write_file("example.txt", example));
        // A load puts the cursor back on the first stage.
        CX_CHECK(protocol.stage_count() == 3 && protocol.cursor().position == 0);
        Protocol_stage& initial = protocol.stage(0);
        // `get` gives a normal form and not the word of the file: "300K" comes back as "300 K",
        // with a space between number and unit.
        CX_CHECK(initial.get("T") == Text("300 K") && initial.get("P") == Text("1 atm") &&
                 initial.get("Comment") == Text("start from random velocities") &&
                 initial.intention().name() == Text("Initial conditions"));
        Protocol_stage& equilibration = protocol.stage(1);
        CX_CHECK(equilibration.get("Method") == Text("MD") && equilibration.get("Length") == Text("10 ps") &&
                 equilibration.get("T") == Text("300 K") &&
                 equilibration.get("Comment") == Text("Berendsen coupling") &&
                 equilibration.intention().name() == Text("Equilibration"));
        CX_CHECK(protocol.stage(2).get("Length") == Text("5 sec") &&
                 protocol.stage(2).get("Comment") == Text("look at the structure"));

        // A protocol without stages is refused; the stages read before stay.
        const Text blank = text_error([&] { protocol.load(write_file("blank.txt", "\n   \n\t\n")); });
        // The count of three comes from example.txt: a load that fails must not clear the old
        // stages before it knows that the new file is good.
        CX_CHECK_MSG(blank, text_has(blank, "blank.txt holds no stages") && protocol.stage_count() == 3);
        // The first line is empty but for its line end. The two "-" leave temperature and pressure
        // open, which `get` shows as empty text. A carriage return left on the line would turn the
        // comment "x" into "x\r".
        protocol.load(write_file("crlf.txt", "\r\nProduction MD 1ps - - x\r\nPause 0\r\n"));
        CX_CHECK(protocol.stage_count() == 2 && protocol.stage(0).get("Comment") == Text("x") &&
                 protocol.stage(0).get("T") == Text("") && protocol.stage(0).get("P") == Text("") &&
                 protocol.stage(1).get("Comment") == Text(""));
        // The UTF-8 byte-order mark that some editors write first is no part of line 1.
        protocol.load(write_file("bom.txt", "\xEF\xBB\xBFPause 2\nPause 1\n"));
        // If the mark were kept, the first word would be the mark joined to "Pause", which is no
        // known kind of stage.
        CX_CHECK(protocol.stage_count() == 2 && protocol.stage(0).get("Length") == Text("2 sec"));
    }

    // A line that does not read names the file and its line, and the stages stay as they were.
    void bad_files(Protocol& protocol)
    {
        protocol.load(write_file("good.txt", example));
        // The address tells kept stages from replaced ones: a failed load that rebuilt three equal
        // stages would pass a check of the count alone.
        Protocol_stage* first = &protocol.stage(0);
        struct Case {
            const char* content;
            const char* expected;
        };
        const Case cases[] = {
            {"Pause 1\nDance 1 2\n", "line 2: 'Dance' - unexpected intention."},
            {"Pause 1\n\nHeating MD 10ps 400K 1atm\n", "line 3: 'Heating' stages cannot run"},
            {"Cooling MD 10ps 100K 1atm\n", "line 1: 'Cooling' stages cannot run"},
            {"Optimization XY\n", "line 1: 'XY' - no such minimisation method; the methods are HS, LS, PR, FR, DY, "
                                  "CD, HHS, HDYZ, HLSCD, SD."},
            {"Optimization PR 0\n", "line 1: 0 - the largest number of iterations should be a whole number"},
            {"Optimization - 10.5\n", "line 1: 10.5 - the largest number of iterations should be a whole"},
            {"Optimization - - 0\n", "line 1: 0 - the gradient tolerance should be a number above 0"},
            {"Optimization - - 1e-3x\n", "line 1: 1e-3x - the gradient tolerance should be a number above 0"},
            {"Pause 1\nProduction MC 10ps 300K 1atm\n", "line 2: the MC method cannot run"},
            {"Initial_conditions -1K 1atm\n", "line 1: -1K - is below 0 K."},
            {"Equilibration MD 10ps -300deg 1atm\n", "line 1: -300deg - is below 0 K."},
            {"Equilibration MD 10ps nanK 1atm\n", "line 1: nanK - is not known units."},
            {"Initial_conditions 300 parsecs\n", "line 1: parsecs - is not known units."},
            {"Equilibration MD 10lightyears 300K\n", "line 1: 10lightyears - is not known units."},
            {"Equilibration MD -10ps 300K\n", "line 1: -10ps - is below 0."},
            {"Pause 1\nPause -1\n", "line 2: -1 - is below 0."},
            {"Pause 1e300 sec\n", "line 1: 1e300 - is out of range."},
            {"Production MD 1ps 300K 1e400atm\n", "line 1: 1e400atm - is not known units."},
            {"Equilibration MD 10ps 300K 1atm Berendsen 50fs\n",
             "line 1: '50fs' after the pressure would be a comment"},
            {"Equilibration XX 1ps 300K\n", "line 1: 'XX' is not a method; the methods are MC, MD."},
            {"Equilibration MD 10 300K\n", "line 1: 10 - needs a unit.\nSupported units: ps steps fs ns sec ."},
            {"Equilibration MD 2147483648steps 300K\n", "makes 2147483648 steps; give a shorter run or a longer time "
                                                        "step (at most 2147483647 steps)."},
            {"Pause 1\n\x7f"
             "ELF\x02\x01\x1b[2J\n",
             "is not a text file: line 2 holds binary bytes."},
        };
        for (const Case& c : cases) {
            // Every case overwrites the same file, so each message has to name bad.txt whatever
            // the fault is.
            const Text file = write_file("bad.txt", c.content);
            Text message, said;
            {
                Standard_output_capture output;
                message = text_error([&] { protocol.load(file); });
                said = output.text();
            }
            CX_CHECK_MSG(message, text_has(message, "bad.txt") && text_has(message, c.expected));
            // Checked after each case, so a case that changes the protocol is reported with its
            // own content and not by a later one.
            CX_CHECK_MSG(c.content, protocol.stage_count() == 3 && &protocol.stage(0) == first);
            // The caller reports the reason once; a file's word is no fault of the program's source.
            CX_CHECK_MSG(said, said.size() == 0 && !text_has(message, ".cpp") && !has_binary_bytes(message.c_str()));
        }
        // Only a regular file is read: a folder or a pipe is refused before it is opened.
        for (const Text& file : {tests_rubbish_folder() + "no_such_protocol.txt", tests_rubbish_folder()}) {
            // The list holds a path with no file and the folder itself; both must give the same
            // message.
            const Text missing = text_error([&] { protocol.load(file); });
            CX_CHECK_MSG(missing, text_has(missing, "Cannot open file") && protocol.stage_count() == 3);
        }
    }

    // Keys, options and their failures, by kind.
    void stage_values(Protocol& protocol)
    {
        std::unique_ptr<Protocol_stage> initial(Protocol_stage::make(&protocol, "Initial_conditions 310K 2atm"));
        Text key, default_text;
        initial->option(1, key, default_text);
        // The default is the general "1 atm", although this stage was made with 2 atm: the option
        // does not report the present value.
        CX_CHECK(key == Text("P") && default_text == Text("1 atm") && initial->option_count() == 3);
        // Indices run from 0 to 2, so 3 is the first one outside. The range failure is a Flaw, not
        // the Text error that bad file words give.
        CX_CHECK(text_has(flaw_message([&] { initial->option(3, key, default_text); }),
                          "3 is out of range. Options count is 3."));
        // A new value keeps the unit it was given in: `get` returns "20 deg", not a number of
        // kelvins.
        initial->set("T", "20 deg");
        CX_CHECK(initial->get("T") == Text("20 deg") && initial->get("Comment") == Text(""));
        {
            Standard_output_capture output;
            // An unknown key is reported on standard output and does not throw, so the output is
            // captured to check the message.
            initial->set("Colour", "blue");
            CX_CHECK(text_has(output.text(), "'Colour' - unknown key."));
        }
        std::unique_ptr<Protocol_stage> pause(Protocol_stage::make(&protocol, "Pause 2.5 wait"));
        pause->option(0, key, default_text);
        // Unlike the pressure above, the default here is this stage's own 2.5, written without a
        // unit.
        CX_CHECK(key == Text("Length") && default_text == Text("2.5") && pause->option_count() == 2);
        // An optimisation line's words: method, iteration limit, gradient tolerance, each "-" or left
        // out for its default, which the stage names.
        struct Optimization_case {
            const char* line;
            const char* settings;
            const char* comment;
        };
        // The text names just the values that the line left out. In "PR - 0.01" the "-" holds the
        // place of the iteration limit, so 0.01 is read as the tolerance and 500 is named as the
        // one default. Words after the third value form the comment.
        const Optimization_case optimizations[] = {
            {"Optimization",
             "Hybrid LS and CD, at most 500 iterations, gradient tolerance 1e-06 kcal/(mol·Å) (no "
             "method, iteration limit or gradient tolerance on the line: the defaults)",
             ""},
            {"Optimization SD 20 0.5 clashes first",
             "Steepest Descent, at most 20 iterations, gradient tolerance 0.5 "
             "kcal/(mol·Å)",
             "clashes first"},
            {"Optimization PR - 0.01",
             "PR - Polak Ribiere, at most 500 iterations, gradient tolerance 0.01 "
             "kcal/(mol·Å) (no iteration limit on the line: the default)",
             ""},
        };
        for (const Optimization_case& c : optimizations) {
            // Built directly and not through `make`, because `settings_text` is not part of the
            // Protocol_stage interface.
            Optimization_stage optimization(&protocol, c.line);
            CX_CHECK_MSG(optimization.settings_text(), optimization.settings_text() == Text(c.settings) &&
                                                           optimization.get("Comment") == Text(c.comment));
        }
        Optimization_stage optimization(&protocol, "Optimization");
        optimization.option(1, key, default_text);
        CX_CHECK(key == Text("Iterations") && default_text == Text("500") && optimization.option_count() == 4);
        optimization.set("Method", "FR");
        // Setting one key leaves the others alone. "Iterations" stays empty because `get` shows
        // what was given, while the default of 500 comes from `option`.
        CX_CHECK(optimization.get("Method") == Text("FR") && optimization.get("Iterations") == Text(""));
        std::unique_ptr<Protocol_stage> simulation(Protocol_stage::make(&protocol, "Production MD 1ps"));
        simulation->option(4, key, default_text);
        CX_CHECK(key == Text("Length") && simulation->option_count() == 5);
        // Index 4, "Length", was the last of five options, so 5 is the first one refused.
        CX_CHECK(text_has(flaw_message([&] { simulation->option(5, key, default_text); }),
                          "5 is out of range. Options count is 5."));
        // A pause of no length returns at once.
        std::unique_ptr<Protocol_stage> no_pause(Protocol_stage::make(&protocol, "Pause 0"));
        no_pause->run();
    }

    void intentions(Protocol& protocol)
    {
        struct Case {
            const char* line;
            bool passes;
            const char* message;
        };
        // A day is 24 * 3600 = 86400 seconds: that length still passes and one second more does
        // not. A run of 0 ps reads without error as a line, and it is the intention that refuses
        // it for having no steps.
        const Case cases[] = {
            {"Production MD 0ps 300K", false, "No steps in simulation."},
            {"Production MD 0.003ps 300K", true, ""},
            {"Equilibration MD 10steps 300K", true, ""},
            {"Pause 86400", true, ""},
            {"Pause 86401", false, "Pause is a longer than a day."},
            {"Pause 1 ns", true, ""},
        };
        for (const Case& c : cases) {
            std::unique_ptr<Protocol_stage> stage(Protocol_stage::make(&protocol, c.line));
            // The && matters: `check` is called before `message` is read.
            CX_CHECK_MSG(c.line,
                         stage->intention().check() == c.passes && stage->intention().message() == Text(c.message));
        }
        std::unique_ptr<Protocol_stage> stage(Protocol_stage::make(&protocol, "Pause 1"));
        auto* frame = dynamic_cast<Protocol_stage_frame*>(stage.get());
        // A file with a "Heating" line is refused on loading; here the intention is asked for
        // directly, with a valid frame, so the word alone causes the Flaw. The delete would free
        // the intention if `make` returned one after all.
        CX_CHECK(text_has(flaw_message([&] { delete Intention::make("Heating", frame); }), "No intention."));
    }

    // The stage hands its simulator the duration in steps of its step length, the temperature
    // and the pressure, and switches the thermostat and barostat by whether they are given.
    void simulation_stage(Protocol& protocol)
    {
        Project_model model;
        protocol.set_model(&model());
        std::unique_ptr<Protocol_stage> stage(
            Protocol_stage::make(&protocol, "Production MD 500steps 310K 2atm Andersen"));
        // A cast to a reference throws std::bad_cast when the type does not fit, so a wrong stage
        // or simulator ends the test here. The same reference is read after every later `prepare`,
        // so the stage has to keep using this simulator.
        auto& simulator = dynamic_cast<MD_simulator_impl&>(dynamic_cast<Simulation_stage&>(*stage).simulator());
        stage->set("Step length", "0.002");
        // A length given in steps stays 500 steps when the step length changes.
        CX_CHECK(stage->get("Length") == Text("500 steps") && stage->get("Step length") == Text("0.002"));
        stage->prepare();
        CX_CHECK_MSG(Text(simulator.steps()), simulator.steps() == 500);
        // The length as given, not its six-digit text: 1234567 steps, and 2147483647 at most.
        for (int steps : {1234567, 2147483647}) {
            // Six digits would turn 1234567 into 1.23457e+06, which is 1234570 steps. 2147483647
            // is the largest 32-bit int, and `bad_files` shows that one more is refused.
            stage->set("Length", Text(steps) + "steps");
            stage->prepare();
            CX_CHECK_MSG(Text(simulator.steps()), simulator.steps() == steps);
        }
        stage->set("Length", "500steps");
        // The step length and the temperature went through floating-point conversion, so they are
        // compared within a small tolerance. The step count is not checked here, since no
        // `prepare` follows the last change of length.
        CX_CHECK(std::fabs(simulator.duration().time_step - 0.002) < 1e-15 &&
                 std::fabs(simulator.desired_temperature().value("K") - 310) < 1e-9 && simulator.thermostat_enabled() &&
                 simulator.barostat_enabled() && Text(simulator.thermostat().name()) == Text("Andersen"));
        // "-" and empty text both leave a value open. `prepare` must then switch off the
        // thermostat and the barostat that the earlier values had switched on.
        stage->set("T", "-");
        stage->set("P", "");
        stage->prepare();
        CX_CHECK(!simulator.thermostat_enabled() && !simulator.barostat_enabled());
        stage->set("Method", "MC");
        // The key accepts "MC", although loading a file with an MC stage fails: setting a method
        // does not check that it can run.
        CX_CHECK(stage->get("Method") == Text("MC"));
        // The protocol belongs to the caller and outlives `model`, which is deleted on return.
        // Without this line the protocol would go on pointing at a deleted model.
        protocol.set_model(&No_model::instance());
    }

    // The project's protocol sets velocities and runs a short dynamics on the current model;
    // a busy model keeps the protocol on it.
    void whole_run()
    {
        Project_model model;
        Protocol& protocol = *prototype<Project>().resources().protocol;
        // Nothing here calls `set_model`: adding the model to the project must have made it the
        // protocol's target. The static_cast is unchecked and relies on `model()` returning a
        // Model_proxy.
        CX_CHECK(static_cast<Model_proxy&>(protocol.model()).target == &model());
        // The "-" leaves the pressure open in both stages, so the dynamics runs at a set
        // temperature without a set pressure.
        protocol.load(write_file("run.txt", "Initial_conditions 300K - fresh velocities\n"
                                            "Equilibration MD 50steps 300K - Berendsen\n"));
        run_stages(protocol);
        // After a full run the cursor stands on the last stage, index 1 of two, and not past it. A
        // kinetic temperature above 0 shows that the atoms move; it does not test that 300 K was
        // reached.
        CX_CHECK(protocol.cursor().position == 1 && kinetic_temperature(model(), model().kit().atom_settings) > 0);

        Model_impl other;
        // `busy` is a counter, so it is raised and lowered by one around the call and ends at its
        // former value.
        ++model().kit().busy;
        protocol.set_model(&other);
        --model().kit().busy;
        // The change is ignored without an error. Had it been taken, the project's protocol would
        // be left pointing at `other`, a local object that ends with this function.
        CX_CHECK(static_cast<Model_proxy&>(protocol.model()).target == &model());
    }
};

// Constructed during static initialisation, when the order between source files is not fixed. The
// constructor therefore just passes a name to Test, and the work with the project and its models
// waits for `run`.
static Protocol_test protocol_test;

} // namespace CX
