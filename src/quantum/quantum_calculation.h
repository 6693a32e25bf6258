// A calculation of an outside quantum-chemistry program on a model: its options, its output
// reader and its run, with the four operations of the run bar (Tune, Start, Run, Stop). The
// panels drive one each; scripts and tests can drive one without a window.
#pragma once

#include "quantum/nwchem_input.h"
#include "quantum/nwchem_output.h"
#include "quantum/orca_input.h"
#include "quantum/orca_output.h"
#include "quantum/quantum_programs.h"
#include "quantum/quantum_run.h"

namespace CX
{

struct Nwchem_program {
    using Options = Nwchem_options;
    using Reader = Nwchem_output_reader;
    static constexpr const char* name = "NWChem";
    static constexpr bool terminate_first = false;
    static Text input(const Model& model, const Options& options) { return nwchem_input(model, options); }
    static Quantum_program command(const Options& options) { return nwchem_command(options); }
    static Quantum_files files() { return nwchem_files(); }
};

struct Orca_program {
    using Options = Orca_options;
    using Reader = Orca_output_reader;
    static constexpr const char* name = "ORCA";
    // ORCA is asked to end (and to end its own children) before it is killed.
    static constexpr bool terminate_first = true;
    static Text input(const Model& model, const Options& options) { return orca_input(model, options); }
    static Quantum_program command(const Options&) { return orca_command(); }
    static Quantum_files files() { return orca_files(); }
};

template <class Program>
class Quantum_calculation
{
public:
    explicit Quantum_calculation(QObject* parent = nullptr) : control(Program::name, Program::files(), reader, parent)
    {
        control.set_terminate_first(Program::terminate_first);
    }

    // Replaces the work files by the input for the model; false when it could not be written.
    bool tune(const Model& model) { return control.tune(Program::input(model, options)); }
    // Runs the program on the input in the work folder; the output goes into the model.
    void start(Model* model) { control.start(Program::command(options), model, options.page == "Optimize"); }
    // Stops a run in progress; otherwise tunes and starts.
    void run(Model& model)
    {
        if (control.is_running())
            control.stop();
        else if (tune(model))
            start(&model);
    }
    void stop() { control.stop(); }

    typename Program::Options options;
    typename Program::Reader reader;
    Quantum_run control;
};

using Nwchem_calculation = Quantum_calculation<Nwchem_program>;
using Orca_calculation = Quantum_calculation<Orca_program>;

} // namespace CX
