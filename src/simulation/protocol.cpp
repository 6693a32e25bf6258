#include "simulation/protocol.h"

#include "core/prototype_repository.h"
#include "core/registrations.h"

#include <fstream>
#include <string>

namespace CX
{

namespace
{

// Before the project, whose first protocol takes the view.
Registration view_registration(console_registrations(), 35, "protocol view", register_protocol_view);

bool is_blank_line(const std::string& line) { return line.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// The stages of the file's lines, in order; a line that does not read ends it with a Text error
// naming the file and the line.
void read_stages(Protocol* protocol, const Text& file_name, Array_of_own<Protocol_stage>& stages)
{
    std::ifstream file(file_name.c_str());
    if (!file)
        CX_FLAW("Can not open file " + file_name);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (is_blank_line(line))
            continue;
        const Text where = file_name + ", line " + Text(number) + ": ";
        try {
            stages.add(Protocol_stage::make(protocol, line.c_str()));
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
