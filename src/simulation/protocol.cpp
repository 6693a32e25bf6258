#include "simulation/protocol.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/text_bytes.h"
#include "model/model.h"
#include "simulation/protocol_stage.h"

#include <fstream>
#include <memory>
#include <string>

namespace CX
{

namespace
{

// Before the project, whose first protocol takes the view.
Registration view_registration(console_registrations(), 35, "protocol view", register_protocol_view);
Registration graphic_view_registration(graphic_registrations(), 35, "protocol view", register_protocol_view);

// Stage kinds and methods the protocol language names but this program cannot run yet: a file
// that holds one is refused when it is read, not when a run reaches the stage.
Text cannot_run(Protocol_stage* stage, const Text& kind)
{
    if (kind == "Heating" || kind == "Cooling" || kind == "Optimization")
        return "'" + kind + "' stages cannot run in this program.";
    if (stage != nullptr && stage->get("Method") == "MC")
        return "the MC method cannot run in this program.";
    return "";
}

bool is_blank_line(const std::string& line) { return line.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// The stages of the file's lines, in order; a line that does not read ends it with a Text error
// naming the file and the line.
void read_stages(Protocol* protocol, const Text& file_name, Array_of_own<Protocol_stage>& stages)
{
    check_readable_file(file_name);
    std::ifstream file(file_name.c_str());
    if (!file)
        throw Text("Cannot open file ") + file_name + ".";
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (has_binary_bytes(line))
            throw Text("File ") + file_name + " is not a text file: line " + Text(number) + " holds binary bytes.";
        if (is_blank_line(line))
            continue;
        const Text where = file_name + ", line " + Text(number) + ": ";
        try {
            const Text kind = Line_words(line.c_str()).next();
            // A word of the user's file, not a fault of the program.
            if (!Protocol_stage::is_kind(kind))
                throw "'" + kind + "' - unexpected intention.";
            if (cannot_run(nullptr, kind).size() > 0)
                throw cannot_run(nullptr, kind);
            std::unique_ptr<Protocol_stage> stage(Protocol_stage::make(protocol, line.c_str()));
            if (cannot_run(stage.get(), kind).size() > 0)
                throw cannot_run(stage.get(), kind);
            stages.add(stage.release());
        } catch (const Flaw& flaw) {
            throw where + flaw.message();
        } catch (const Text& text) {
            throw where + text;
        }
    }
}

} // namespace

void register_protocol_view() { adopt_prototype<Protocol_view>(new No_protocol_view); }

void Protocol_cursor::go()
{
    protocol_->view().show(position);
    if (position >= 0 && position < protocol_->stage_count())
        protocol_->stage(position).model_changed();
}

Protocol_impl::Protocol_impl(const Text& name)
    : name_(name), view_(&prototype<Protocol_view>()), cursor_(this), model_(&No_model::instance())
{
}

void Protocol_impl::set_model(Model* model)
{
    CX_REQUIRE(model != nullptr, "A protocol needs a model; the null model stands for none.");
    // A run in progress keeps its model whatever the project makes current.
    if (model_.target != &No_model::instance() && model_.target->kit().busy > 0)
        return;
    model_.target = model;
    for (int i = 0; i < stages_.size(); ++i)
        stages_.at(i).model_changed();
}

void Protocol_impl::load(const Text& file_name)
{
    Array_of_own<Protocol_stage> read;
    read_stages(this, file_name, read);
    if (read.size() == 0)
        throw Text("The protocol ") + file_name + " holds no stages.";
    stages_.clear();
    stages_.take_all(read);
    cursor_.position = 0;
    cursor_.go();
}

void run_stage(Protocol& protocol, int i)
{
    protocol.cursor().position = i;
    protocol.cursor().go();
    Protocol_stage& stage = protocol.stage(i);
    if (protocol.model().atom_count() == 0)
        throw Text("Stage ") + Text(i + 1) + " (" + stage.intention().name() + "): the model has no atoms.";
    if (!stage.intention().check())
        throw Text("Stage ") + Text(i + 1) + " (" + stage.intention().name() + "): " + stage.intention().message();
    stage.run();
}

void run_stages(Protocol& protocol)
{
    for (int i = 0; i < protocol.stage_count(); ++i)
        run_stage(protocol, i);
}

} // namespace CX
