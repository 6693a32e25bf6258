/*
 * Gives the atoms two adapters that turn type names into indices and back. They hold no data and
 * forward each call to the process-wide Micro_object_type table or to Fine_type, so the answers
 * follow the tables as they stand at the lookup. start_forcefield keeps them as function statics,
 * which outlive the call that installs them.
 */
#include "forcefield/forcefield_start.h"

#include "forcefield/fine_type.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_types.h"

namespace CX
{

namespace
{

// The atoms' view of the process-wide atom-type table.
class Micro_object_type_names : public Mm_type_names
{
public:
    int index(const char* name) const override { return Micro_object_type::instance().index(name); }
    const char* name(int index) const override { return Micro_object_type::instance().name(index); }
};

// The atoms' view of the fine types.
class Installed_fine_types : public Fine_type_names
{
public:
    int index(const char* name) const override { return Fine_type::index(name); }
    const char* name(int index) const override { return Fine_type::name(index); }
    const char* name_in(int index, const char* convention) const override
    {
        return Fine_type::name_in(Fine_type::name(index), convention, nullptr);
    }
};

} // namespace

void start_forcefield()
{
    static Micro_object_type_names mm_names;
    static Installed_fine_types fine_names;
    install_mm_type_names(mm_names);
    install_fine_type_names(fine_names);
}

} // namespace CX
