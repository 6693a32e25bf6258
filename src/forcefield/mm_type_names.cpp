// Atoms name their force-field types through the process-wide atom-type table.
#include "forcefield/micro_object_type.h"
#include "model/atom_types.h"

namespace CX
{

namespace
{

class Micro_object_type_names : public Mm_type_names
{
public:
    int index(const char* name) const override { return Micro_object_type::instance().index(name); }
    const char* name(int index) const override { return Micro_object_type::instance().name(index); }
};

Micro_object_type_names names;
const bool installed = (install_mm_type_names(names), true);

} // namespace

} // namespace CX
