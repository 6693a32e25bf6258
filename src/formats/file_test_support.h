// What the model-file tests share: scratch files in the tests' output folder, new models, and
// loading and saving through a Storable with the user's messages captured.
#pragma once

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/test_kit_parts.h"
#include "formats/file_front.h"
#include "formats/storable.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"
#include "testing/standard_output_capture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace CX::file_test
{

inline Text scratch_path(const Text& name) { return tests_rubbish_folder() + name; }

inline Text write_file(const Text& name, const std::string& content)
{
    const Text path = scratch_path(name);
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << content;
    return path;
}

inline std::string read_file(const Text& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Test_file_parts_factory : public Kit_parts_factory
{
public:
    Kit_parts* new_parts(Model_kit& kit) override { return new With_file_front<Test_kit_parts>(kit); }
};

// While it lives, new models have the force-field parts and the file front, no simulators.
struct Test_file_models {
    Test_file_models() { register_kit_parts_factory(new Test_file_parts_factory); }
    ~Test_file_models() { register_kit_parts_factory(nullptr); }
    Test_file_models(const Test_file_models&) = delete;
    Test_file_models& operator=(const Test_file_models&) = delete;
};

inline Own<Model> new_model() { return Own<Model>(prototype<Model>().clone()); }

inline Atom& add_atom(Model& model, const char* symbol, double x, double y, double z)
{
    Atom* atom = Default_builder().add_atom(model, Element(symbol));
    atom->set_position_raw(x, y, z);
    return *atom;
}

// One storable operation with what it told the user.
struct Outcome {
    bool done;
    std::string messages;
    bool told(const std::string& fragment) const { return messages.find(fragment) != std::string::npos; }
};

template <class Operation>
Outcome outcome_of(Operation operation)
{
    Standard_output_capture capture;
    const bool done = operation();
    return {done, capture.text().c_str()};
}

inline Outcome load(Model& model, const Text& file)
{
    return outcome_of([&] { return Storable(model).reopen(file, "auto detect"); });
}

inline Outcome save_as(Model& model, const Text& file, bool with_comments = false)
{
    return outcome_of([&] { return Storable(model).save_as(file, "auto detect", nullptr, with_comments); });
}

} // namespace CX::file_test
