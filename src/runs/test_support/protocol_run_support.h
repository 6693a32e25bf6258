// What the tests of command-line protocol runs share: a run of a protocol file on a model file
// with the Text error it ended with and what it told the user.
#pragma once

#include "core/prototype_repository.h"
#include "formats/test_support/file_support.h"
#include "runs/protocol_run.h"
#include "simulation/project.h"
#include "simulation/thermostat.h"

#include <functional>
#include <string>

namespace CX::file_test
{

struct Run {
    std::string error; // the Text error the run ended with; empty when it ran through
    Outcome outcome{};
    double temperature = 0; // K, of the model after the run
};

// Runs the protocol on the model file; inspect sees the model after a run that went through. The
// models it added leave the project again. progress_period: seconds between progress lines.
inline Run run_protocol(const Text& protocol, const Text& model, const std::function<void(Model&)>& inspect = {},
                        double progress_period = 5)
{
    Project& project = prototype<Project>();
    const int models = project.model_count();
    Run run;
    run.outcome = outcome_of([&] {
        try {
            Protocol_run(protocol, model, progress_period).execute();
            run.temperature = kinetic_temperature(project.current_model(), project.current_model().kit().atom_settings);
            if (inspect)
                inspect(project.current_model());
        } catch (const Text& text) {
            run.error = text.c_str();
        }
        return run.error.empty();
    });
    while (project.model_count() > models)
        delete project.remove_model_at(project.model_count() - 1);
    return run;
}

} // namespace CX::file_test
