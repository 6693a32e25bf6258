#include "runs/protocol_run.h"

#include "core/allocation.h"
#include "core/application.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/report_folder.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/atom_matching.h"
#include "forcefield/force_field.h"
#include "forcefield/force_field_coverage.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/project.h"
#include "simulation/protocol.h"
#include "simulation/protocol_stage.h"
#include "simulation/run_progress.h"
#include "simulation/simulation.h"
#include "simulation/simulation_stage.h"

#include <fstream>
#include <memory>

namespace CX
{

namespace
{

const char* const usage = "Usage: tidewell -ct --protocol <protocol file> <model file>";

bool is_protocol_switch(const Text& word) { return word == "--protocol" || word == "-protocol"; }

Configuration* make_protocol_run() { return new Protocol_run_configuration; }

// The configurations alive: the n-th one made takes the n-th switch of the command line.
int living_configurations = 0;

void require_readable(const Text& file, const char* what)
{
    try {
        check_readable_file(file);
    } catch (const Text& reason) {
        throw Text("Can not open the ") + what + " file. " + reason + "\n" + usage;
    }
    if (!std::ifstream(file.c_str()))
        throw Text("Can not open the ") + what + " file " + file + ".\n" + usage;
}

// "Equilibration MD 10 ps 300 K 1 atm": the stage's intention and the values it was given.
Text description(Protocol_stage& stage)
{
    Text text = stage.intention().name();
    for (const char* key : {"Method", "Length", "T", "P"}) {
        const Text value = stage.get(key);
        if (value.size() > 0)
            text += " " + value;
    }
    return text;
}

// The steps of a simulation stage and their length (ps), as it will run them: its own length, or
// its simulator's when the line gave none.
struct Stage_steps {
    long steps;
    double step_ps;
    bool default_length;
};

Stage_steps steps_of(Simulation_stage& stage)
{
    const Duration_unit own = stage.duration();
    if (own.defined) {
        const double ps = own.value(Duration_unit::name(Duration_unit::ps));
        return {steps_of_duration(ps, own.time_step), own.time_step, false};
    }
    const Duration_unit given = stage.simulator().duration();
    return {stage.simulator().steps(), given.time_step, true};
}

// " (3334 steps of 0.003 ps)", or the length a line without one runs: " (no length given: the
// default 100000 ps, 50000000 steps of 0.002 ps)".
Text length_statement(const Stage_steps& s)
{
    const Text steps = Text(s.steps) + " steps of " + Text(s.step_ps) + " ps)";
    if (s.default_length)
        return " (no length given: the default " + Text(s.steps * s.step_ps, 15) + " ps, " + steps;
    return " (" + steps;
}

// Shows a stage's progress through the user.
class Progress_command : public Command
{
public:
    explicit Progress_command(Run_progress progress) : progress_(progress) {}
    void execute() override
    {
        if (const Text line = progress_.after_step(); line.size() > 0)
            user().status(line);
    }

private:
    Run_progress progress_;
};

// Runs stage i with its progress shown; the progress goes with the stage's end, however it ends.
void run_with_progress(Protocol& protocol, int i, const Text& name, double period)
{
    auto* stage = dynamic_cast<Simulation_stage*>(&protocol.stage(i));
    if (stage == nullptr || !stage->simulator().has_duration()) {
        run_stage(protocol, i);
        return;
    }
    const Stage_steps s = steps_of(*stage);
    auto* progress = new Progress_command(Run_progress(name, s.steps, s.step_ps, period));
    stage->simulator().add_step_command(progress);
    try {
        run_stage(protocol, i);
    } catch (...) {
        stage->simulator().remove_step_command(progress);
        throw;
    }
    stage->simulator().remove_step_command(progress);
}

// Atoms read with PDB names but without fine types: a structure file that the residue
// templates type, as the matching panel does after the PDB reader.
bool needs_matching(Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).kit().has_pdb_attributes() && !model.atom(i).kit().has_fine_type())
            return true;
    return false;
}

} // namespace

void add_protocol_switch() { add_configuration_switch({"-protocol", "--protocol", make_protocol_run, 2}); }

Protocol_run::Protocol_run(const Text& protocol_file, const Text& model_file, double progress_period)
    : protocol_file_(protocol_file), model_file_(model_file), progress_period_(progress_period)
{
}

void Protocol_run::execute()
{
    // Said at once: every stage writes its tables there.
    if (!report_folder_writable())
        throw Text("The protocol ") + protocol_file_ + " did not run: the report folder " + report_folder() +
            " cannot be written (" + claim_report_folder().failure + ").";
    require_readable(protocol_file_, "protocol");
    require_readable(model_file_, "model");
    Project& project = prototype<Project>();
    project.add_model(read_model().release());
    Protocol& protocol = *project.resources().protocol;
    protocol.load(protocol_file_);
    const int count = protocol.stage_count();
    user().info(Text("Threads: ") + Text(team_threads()) + " (" + team_threads_source() + ")");
    for (int i = 0; i < count; ++i) {
        Protocol_stage& stage = protocol.stage(i);
        const Text name = Text("Stage ") + Text(i + 1) + " of " + Text(count);
        Text shown = name + ": " + description(stage);
        if (auto* simulation = dynamic_cast<Simulation_stage*>(&stage);
            simulation && simulation->simulator().has_duration())
            shown += length_statement(steps_of(*simulation));
        if (auto* optimization = dynamic_cast<Optimization_stage*>(&stage)) {
            shown += " (" + optimization->settings_text() + ")";
            optimization->set_progress(name, progress_period_);
        }
        user().info(shown);
        const Operation_scope running("running " + name.lower() + ", " + description(stage));
        run_with_progress(protocol, i, name, progress_period_);
    }
    user().info(Text("The protocol ") + protocol_file_ + " ran on " + model_file_ + "; the monitor tables are " +
                report_prefix() + "*.");
}

std::unique_ptr<Model> Protocol_run::read_model()
{
    const Operation_scope reading("reading the model file " + model_file_);
    std::unique_ptr<Model> model(prototype<Model>().clone());
    if (!model->load(model_file_, "auto detect"))
        throw Text("The protocol ") + protocol_file_ + " did not run: the model file " + model_file_ +
            " could not be read.";
    prepare(*model);
    return model;
}

void Protocol_run::prepare(Model& model)
{
    // A native file of "@End" alone reads as an empty model; no stage can run on it.
    if (model.atom_count() == 0)
        throw Text("The protocol ") + protocol_file_ + " did not run: the model file " + model_file_ +
            " holds no atoms.";
    // Without its definition a force field has no parameters: every atom would run on stand-ins.
    const Force_field& ff = model.kit().force_field();
    if (!ff.definition_found)
        throw Text("The protocol ") + protocol_file_ + " did not run on " + model_file_ + ": its force field '" +
            ff.name + "' has no definition file " + force_field_folder() + ff.name + ".ff.";
    if (needs_matching(model))
        user().info(
            "Matching " + model_file_ + " to the residue templates: " +
            Atom_matching::prepare_for_run(model, "The protocol " + protocol_file_ + " did not run: " + model_file_)
                .text());
    const Force_field_coverage coverage(model);
    if (coverage.untyped() > 0)
        throw Text("The protocol ") + protocol_file_ + " did not run on " + model_file_ + ": " +
            coverage.untyped_text() + ".";
    if (coverage.ad_hoc_text().size() > 0)
        user().warning(model_file_ + ": " + coverage.ad_hoc_text());
}

Protocol_run_configuration::Protocol_run_configuration()
{
    const int occurrence = living_configurations++;
    const std::vector<Text>& words = arguments();
    int seen = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!is_protocol_switch(words[i]) || seen++ < occurrence)
            continue;
        if (i + 2 >= words.size())
            throw Text("The protocol switch needs a protocol file and a model file.\n") + usage;
        prototype<Application>().queue(new Protocol_run(words[i + 1], words[i + 2]));
        return;
    }
}

Protocol_run_configuration::~Protocol_run_configuration() { --living_configurations; }

} // namespace CX
