// Test support: scratch files in the tests' output folder, new models, and files read into and
// written from a model through its kit's file front, with the user's messages captured.
#pragma once

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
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

inline Own<Model> new_model() { return Own<Model>(prototype<Model>().clone()); }

inline Atom& add_atom(Model& model, const char* symbol, double x, double y, double z)
{
    Atom* atom = Default_builder().add_atom(model, Element(symbol));
    atom->set_position_raw(x, y, z);
    return *atom;
}

// One file operation with what it told the user.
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

// Reads the file into the model through the file front of the parts the program gives its kits.
inline Outcome open_file(Model& model, const Text& file)
{
    return outcome_of([&] { return model.load(file, "auto detect"); });
}

// Writes the model to the file through the file front of the parts the program gives its kits.
inline Outcome save_file(Model& model, const Text& file)
{
    return outcome_of([&] { return model.save_as(file, "auto detect"); });
}

} // namespace CX::file_test
