// The process-wide table of force-field atom types: a name of at most four characters and the
// mass (amu) of each type. A force-field type is its index in this table everywhere.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

class Micro_object_type
{
public:
    // The table, read on first use from the force-field folder's default file. When that read
    // fails the error passes to the caller and the next call tries again.
    static Micro_object_type& instance();

    // File name of the default table in the force-field folder.
    static const char* default_file_name() { return "OPLS_and_AMBER94_atom_types.xls"; }

    // At most this many types, the two reserved ones included.
    static constexpr int max_count = 400;
    static constexpr int unknown = 0;
    static constexpr int wildcard = 1;

    // Replaces the table by the file's (two header lines, then one "name mass" line per type from
    // index 2 on). A line that cannot be read keeps its index with an empty name and mass 0 and
    // is reported to the force-field error log. A file that cannot be opened or holds more than
    // max_count types throws a Text and leaves the table as it was. Returns the number of lines
    // reported.
    int read(const Text& path);

    // Reads the file into the table, which is made when it does not exist yet (an "atom_type"
    // line of a definition names the file before the default one was ever read).
    static int load(const Text& path);

    // The first index whose name equals the given one; 0 for a null, empty or unknown name.
    int index(const char* name) const;

    // "?" for 0 and for an index outside the table, "*" for 1, else the stored name.
    const char* name(int index) const;

    // The type's mass in amu; 0 for the reserved types and for an index outside the table.
    double value(int index) const;

    int count() const { return static_cast<int>(names_.size()); }

    // Indices of the water types "OW" and "HW", 0 when the table has none; follow every read.
    int water_oxygen() const { return water_oxygen_; }
    int water_hydrogen() const { return water_hydrogen_; }

    Micro_object_type() = default;
    virtual ~Micro_object_type() = default;

private:
    std::vector<Text> names_;
    std::vector<double> values_;
    int water_oxygen_ = 0;
    int water_hydrogen_ = 0;
};

// The water type indices of the current atom-type table.
int water_oxygen_type();
int water_hydrogen_type();

} // namespace CX
