// The view atom types: per element symbol the drawing colour and sphere radius of the 3-D view,
// read once from "vatoms.cnf" in the parameters folder. Lines between "BEGIN" and "END" are
// rows of fixed columns; lines whose first word starts with "//" are comments.
#pragma once

#include "core/array.h"
#include "core/text.h"

#include <cstdint>
#include <unordered_map>

namespace CX
{

struct View_atom_type {
    int third_red = 255, third_green = 255, third_blue = 0, third_extra = 30;
    // The drawing colour, 0 to 255.
    int red = 255, green = 20, blue = 147;
    int extra = 200;
    double first_real = 0;
    double second_real = 0.5;
    int second_red = 0, second_green = 0, second_blue = 255, second_extra = 0;
    // The element symbol.
    Text name;
    // Ångström: the element's van der Waals radius for every line of eight characters or more.
    double radius = 1.7;
};

class View_atom_type_manager
{
public:
    // Reads the table from the file: a file that cannot be opened is reported as a fatal error
    // and gives an empty table; a row whose name is not an element symbol throws the element's
    // Flaw.
    explicit View_atom_type_manager(const Text& file_name);

    // The program's table from parameters_folder() + "vatoms.cnf", read on the first call; a
    // reading that throws keeps no table, so the next call reads again.
    static View_atom_type_manager& instance();

    // The first row of that name; Flaw "Type '<name>' was not found." when there is none.
    const View_atom_type& type(const char* name) const;
    int size() const { return static_cast<int>(rows_.size()); }

    // One row from a line as read, line end included.
    static View_atom_type parse(const char* line);

private:
    Array<View_atom_type> rows_;
    // The first row of each name, by the name's (at most eight) characters packed in a word:
    // every atom drawn looks its element up, often several times.
    std::unordered_map<std::uint64_t, int> first_row_;
};

} // namespace CX
