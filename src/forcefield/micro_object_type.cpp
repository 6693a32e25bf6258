// The process-wide table of force-field atom types.
#include "forcefield/micro_object_type.h"

#include "core/paths.h"
#include "forcefield/parameter_file.h"

#include <cstring>
#include <memory>

namespace CX
{

namespace
{

// The static is created on the first call, so the table can be used even while other global
// objects are being constructed. The pointer is returned by reference because instance() and
// load() both fill it.
std::unique_ptr<Micro_object_type>& the_table()
{
    static std::unique_ptr<Micro_object_type> table;
    return table;
}

} // namespace

Micro_object_type& Micro_object_type::instance()
{
    std::unique_ptr<Micro_object_type>& table = the_table();
    if (!table) {
        // The new table is stored only once read() has returned. If it throws, the pointer stays
        // null.
        auto fresh = std::make_unique<Micro_object_type>();
        fresh->read(force_field_folder() + default_file_name());
        table = std::move(fresh);
    }
    return *table;
}

int Micro_object_type::load(const Text& path)
{
    std::unique_ptr<Micro_object_type>& table = the_table();
    // An existing table is refilled in place, so references handed out by instance() stay valid.
    if (table)
        return table->read(path);
    auto fresh = std::make_unique<Micro_object_type>();
    const int problems = fresh->read(path);
    table = std::move(fresh);
    return problems;
}

int Micro_object_type::read(const Text& path)
{
    std::vector<Text> names{"?", "**"};
    std::vector<double> values{0.0, 0.0};
    Parameter_file file(path);
    while (file.next()) {
        const bool fits = file.scan("NR");
        // A bad line still takes a slot, so the types after it keep their indices.
        names.push_back(fits ? file.name(0) : Text());
        values.push_back(fits ? file.real(0) : 0.0);
    }
    const int count = static_cast<int>(names.size());
    if (count > max_count)
        throw path + ": Types more then " + max_count + " - " + count + ".";
    // Nothing is stored before the limit check has passed, which is what leaves the old table
    // whole on a throw.
    names_ = std::move(names);
    values_ = std::move(values);
    // Must follow the moves above, because index() searches names_.
    water_oxygen_ = index("OW");
    water_hydrogen_ = index("HW");
    return file.problems();
}

int Micro_object_type::index(const char* name) const
{
    if (!name || !*name)
        return unknown;
    for (int i = 0; i < count(); ++i)
        if (std::strcmp(names_[i].c_str(), name) == 0)
            return i;
    return unknown;
}

const char* Micro_object_type::name(int index) const
{
    if (index == wildcard)
        return "*";
    // Covers negative indices as well as the unknown type.
    if (index <= unknown || index >= count())
        return "?";
    return names_[index].c_str();
}

double Micro_object_type::value(int index) const { return index >= 0 && index < count() ? values_[index] : 0.0; }

int water_oxygen_type() { return Micro_object_type::instance().water_oxygen(); }
int water_hydrogen_type() { return Micro_object_type::instance().water_hydrogen(); }

} // namespace CX
