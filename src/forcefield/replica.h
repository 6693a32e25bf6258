// The model's force field and the re-typing of its atoms: a new force field
// gives every atom with a fine type that force field's type, mass and partial
// charge.
#pragma once

#include "core/dbc.h"
#include "core/text.h"

#include <memory>

namespace CX
{

class Force_field;
class Model_kit;

class Replica : public DbC
{
public:
    // Starts with the force field of "default.ff".
    explicit Replica(Model_kit& kit);
    ~Replica() override;

    Force_field& force_field() { return *force_field_; }
    // Reads the named force field; on failure the old one and the atoms stay as
    // they were. Atoms whose fine type has a name in it take that type, the
    // type's mass and, when the mapping gives one, its charge; then the listeners
    // hear types_changed. The ad hoc switch stays as it was.
    void set_force_field(const Text& name);

private:
    Model_kit& kit_;
    std::unique_ptr<Force_field> force_field_;
};

// Gives the model's atoms the types, masses and charges of the force field
// named.
void retype_atoms(Model_kit& kit, const Text& force_field_name);

} // namespace CX
