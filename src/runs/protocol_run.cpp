#include "runs/protocol_run.h"

#include "core/application.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/atom_matching.h"
#include "forcefield/force_field_coverage.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "simulation/project.h"
#include "simulation/protocol.h"

#include <fstream>
#include <memory>

namespace CX
{

namespace
{

const char* const usage = "Usage: tidewell -ct --protocol <protocol file> <model file>";

bool is_protocol_switch(const Text& word) { return word == "--protocol" || word == "-protocol"; }

Configuration* make_protocol_run() { return new Protocol_run_configuration; }

struct Switch {
    Switch() { add_configuration_switch({"-protocol", "--protocol", make_protocol_run, 2}); }
} protocol_switch;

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

Protocol_run::Protocol_run(const Text& protocol_file, const Text& model_file)
    : protocol_file_(protocol_file), model_file_(model_file)
{
}

void Protocol_run::execute()
{
    require_readable(protocol_file_, "protocol");
    require_readable(model_file_, "model");
    std::unique_ptr<Model> model(prototype<Model>().clone());
    if (!model->load(model_file_, "auto detect"))
        throw Text("The protocol ") + protocol_file_ + " did not run: the model file " + model_file_ +
            " could not be read.";
    prepare(*model);
    Project& project = prototype<Project>();
    project.add_model(model.release());
    Protocol& protocol = *project.resources().protocol;
    protocol.load(protocol_file_);
    const int count = protocol.stage_count();
    user().info(Text("Threads: ") + Text(team_threads()) + " (" + team_threads_source() + ")");
    for (int i = 0; i < count; ++i) {
        user().info(Text("Stage ") + Text(i + 1) + " of " + Text(count) + ": " + description(protocol.stage(i)));
        run_stage(protocol, i);
    }
    user().info(Text("The protocol ") + protocol_file_ + " ran on " + model_file_ + "; the monitor tables are " +
                report_prefix() + "*.");
}

void Protocol_run::prepare(Model& model)
{
    // A native file of "@End" alone reads as an empty model; no stage can run on it.
    if (model.atom_count() == 0)
        throw Text("The protocol ") + protocol_file_ + " did not run: the model file " + model_file_ +
            " holds no atoms.";
    if (needs_matching(model))
        user().info("Matching " + model_file_ + " to the residue templates: " + Atom_matching::match_pdb(model).text());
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
