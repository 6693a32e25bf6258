#include "simulation/protocol.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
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

// Stage kinds and methods the protocol language names but this program cannot run yet: a file
// that holds one is refused when it is read, not when a run reaches the stage.
Text cannot_run(Protocol_stage* stage, const Text& kind)
{
    if (kind == "Heating" || kind == "Cooling")
        return "'" + kind + "' stages cannot run in this program.";
    if (stage != nullptr && stage->get("Method") == "MC")
        return "the MC method cannot run in this program.";
    return "";
}

// Far more than any protocol holds: a larger file is no protocol, and is not read.
constexpr double largest_protocol_file = 1e6;

// The lines of a protocol file; a Text error for a file that cannot be read, is too large or holds
// binary bytes. The UTF-8 byte-order mark that some editors write first is no part of line 1.
std::vector<Text> file_lines(const Text& file_name)
{
    check_readable_file(file_name);
    check_file_size(file_name, largest_protocol_file, "a protocol file");
    std::ifstream file(file_name.c_str());
    if (!file)
        throw Text("Cannot open file ") + file_name + ".";
    std::vector<Text> lines;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (has_binary_bytes(line))
            throw Text("File ") + file_name + " is not a text file: line " + Text(number) + " holds binary bytes.";
        lines.push_back(line.c_str());
    }
    return lines;
}

// The stages of the lines, in order; a line that does not read ends it with a Text error
// naming the source and the line.
void read_stages(Protocol* protocol, const Text& source, const std::vector<Text>& lines,
                 Array_of_own<Protocol_stage>& stages)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Text& line = lines[i];
        if (!is_stage_line(line))
            continue;
        const Text where = source + ", line " + Text(int(i + 1)) + ": ";
        try {
            const Text kind = Line_words(line).next();
            // A word of the user's file, not a fault of the program.
            if (!Protocol_stage::is_kind(kind))
                throw "'" + kind + "' - unexpected intention.";
            if (cannot_run(nullptr, kind).size() > 0)
                throw cannot_run(nullptr, kind);
            std::unique_ptr<Protocol_stage> stage(Protocol_stage::make(protocol, line));
            if (cannot_run(stage.get(), kind).size() > 0)
                throw cannot_run(stage.get(), kind);
            stages.add(stage.release());
        } catch (const Flaw& flaw) {
            throw where + flaw.text();
        } catch (const Text& text) {
            throw where + text;
        }
    }
}

} // namespace

bool is_stage_line(const Text& line)
{
    return std::string(line.c_str()).find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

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

void Protocol_impl::load(const Text& file_name) { read(file_name, file_lines(file_name)); }

void Protocol_impl::read(const Text& source, const std::vector<Text>& lines)
{
    Array_of_own<Protocol_stage> read;
    read_stages(this, source, lines, read);
    if (read.size() == 0)
        throw Text("The protocol ") + source + " holds no stages.";
    stages_.clear();
    stages_.take_all(read);
    lines_ = lines;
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
