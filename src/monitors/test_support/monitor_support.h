// What the monitor tests share: new models with atoms placed by hand, and the text of a file
// that a monitor wrote.
#pragma once

#include "core/own.h"
#include "core/prototype_repository.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"

#include <fstream>
#include <sstream>
#include <string>

namespace CX::monitor_test
{

inline Own<Model> new_model() { return Own<Model>(prototype<Model>().clone()); }

inline Atom& add_atom(Model& model, const char* symbol, double x, double y, double z)
{
    Atom* atom = Default_builder().add_atom(model, Element(symbol));
    atom->set_position_raw(x, y, z);
    return *atom;
}

// The whole file; empty when there is none.
inline std::string file_text(const Text& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace CX::monitor_test
