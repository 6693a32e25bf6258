// What the model-file tests share besides the model's test files: the parts of the program's
// kits, and loading and saving through a Storable with the user's messages captured.
#pragma once

#include "formats/file_front.h"
#include "formats/storable.h"
#include "model/test_support/test_files.h"
#include "simulation/simulation_parts.h"

namespace CX::file_test
{

// While it lives, new models have the program's parts: force field, interactions, simulators
// and the file front.
struct Test_file_models : Kit_parts_factory_scope {
    struct Factory : Kit_parts_factory {
        Kit_parts* new_parts(Model_kit& kit) override { return new With_file_front<Simulation_parts>(kit); }
    };
    Test_file_models() : Kit_parts_factory_scope(new Factory) {}
};

inline Outcome load(Model& model, const Text& file)
{
    return outcome_of([&] { return Storable(model).reopen(file, "auto detect"); });
}

inline Outcome save_as(Model& model, const Text& file, bool with_comments = false)
{
    return outcome_of([&] { return Storable(model).save_as(file, "auto detect", nullptr, with_comments); });
}

} // namespace CX::file_test
