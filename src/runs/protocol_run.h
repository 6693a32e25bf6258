// Running a protocol file on a model file without the window:
//   tidewell -ct --protocol <protocol file> <model file>
// The model joins the project as its current model, the project's protocol reads the file, and
// the stages run in turn; the monitors of the simulation stages write their tables into the
// report folder.
#pragma once

#include "core/command.h"
#include "core/configuration.h"
#include "core/text.h"

#include <memory>

namespace CX
{

class Model;

class Protocol_run : public Command
{
public:
    // The progress of a simulation stage is shown at most every progress_period seconds.
    Protocol_run(const Text& protocol_file, const Text& model_file, double progress_period = 5);
    // Shows each stage with its length (a default one too) before it runs, and its progress while
    // it runs. A report folder that cannot be written, a file that cannot be read, a bad protocol
    // line (named by file and line), a model with atoms that have no force-field type, or a stage
    // that fails its check or stops its run ends the run with a Text error.
    void execute() override;

private:
    // The model of the model file, prepared.
    std::unique_ptr<Model> read_model();
    // Refuses a model without atoms; types a model read with PDB names by the residue templates;
    // refuses untyped atoms and says where the generic parameters stand in.
    void prepare(Model& model);

    Text protocol_file_;
    Text model_file_;
    double progress_period_;
};

// Made once for each "--protocol" (or "-protocol") of the command line, in their order: queues
// the run of the protocol file and the model file that follow that switch.
class Protocol_run_configuration : public Configuration
{
public:
    Protocol_run_configuration();
    ~Protocol_run_configuration() override;
};

// Offers "--protocol" to the command line; the runs' start-up table calls it.
void add_protocol_switch();

} // namespace CX
