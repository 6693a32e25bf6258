#include "model/view_atom_types.h"

#include "core/file_input.h"
#include "core/paths.h"
#include "model/element.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace CX
{

namespace
{

// The characters of a name of at most eight in one word; false for a longer name.
bool packed(const char* name, std::uint64_t* word)
{
    *word = 0;
    for (int i = 0; name[i] != 0; ++i) {
        if (i == 8)
            return false;
        *word |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return true;
}

// The first word of a line, empty when there is none.
std::string first_word(const char* line)
{
    char word[256] = "";
    return std::sscanf(line, "%255s", word) == 1 ? word : "";
}

// Reads the field of the columns [first, first + width) with the conversion; false when the
// line ends before the field starts (reading stops there). A field that does not convert
// keeps its value.
template <class Value>
bool read_field(const char* line, std::size_t first, std::size_t width, const char* format, Value* value)
{
    const std::size_t size = std::strlen(line);
    if (first >= size)
        return false;
    const std::string field(line + first, std::min(width, size - first));
    Value read{};
    if (std::sscanf(field.c_str(), format, &read) == 1)
        *value = read;
    return true;
}

// A real field scaled and truncated into an int field.
bool read_scaled(const char* line, std::size_t first, double scale, int* value)
{
    double read = *value / scale;
    if (!read_field(line, first, 5, "%lg", &read))
        return false;
    *value = static_cast<int>(read * scale);
    return true;
}

} // namespace

View_atom_type View_atom_type_manager::parse(const char* line)
{
    View_atom_type row;
    row.name = first_word(std::string(line, std::min<std::size_t>(8, std::strlen(line))).c_str()).c_str();
    double unused_radius = 0;
    // The fields in column order; reading stops at the first that starts beyond the line.
    static_cast<void>(read_field(line, 8, 8, "%lg", &unused_radius) &&
                      read_field(line, 16, 8, "%lg", &row.first_real) && read_field(line, 24, 3, "%i", &row.red) &&
                      read_field(line, 28, 3, "%i", &row.green) && read_field(line, 32, 3, "%i", &row.blue) &&
                      read_field(line, 36, 3, "%i", &row.extra) && read_field(line, 40, 3, "%i", &row.second_red) &&
                      read_field(line, 44, 3, "%i", &row.second_green) &&
                      read_field(line, 48, 3, "%i", &row.second_blue) &&
                      read_field(line, 52, 3, "%i", &row.second_extra) && read_scaled(line, 56, 255, &row.third_red) &&
                      read_scaled(line, 61, 255, &row.third_green) && read_scaled(line, 66, 255, &row.third_blue) &&
                      read_scaled(line, 71, 1, &row.third_extra) && read_field(line, 76, 5, "%lg", &row.second_real));
    const Element element(row.name.c_str());
    if (std::strlen(line) >= 8)
        row.radius = element.van_der_Waals_radius();
    return row;
}

View_atom_type_manager::View_atom_type_manager(const Text& file_name)
{
    File_input input(file_name);
    if (!input.is_open())
        return;
    char line[255];
    bool in_table = false;
    while (input.next_line(line, sizeof line)) {
        const std::string word = first_word(line);
        if (!in_table) {
            in_table = word == "BEGIN";
            continue;
        }
        if (word == "END")
            break;
        // Blank lines are passed over like comments.
        if (word.empty() || word.rfind("//", 0) == 0)
            continue;
        rows_.push_back(parse(line));
        std::uint64_t key;
        if (packed(rows_.back().name.c_str(), &key))
            first_row_.emplace(key, static_cast<int>(rows_.size()) - 1);
    }
}

View_atom_type_manager& View_atom_type_manager::instance()
{
    static std::unique_ptr<View_atom_type_manager> table;
    if (table == nullptr)
        table = std::make_unique<View_atom_type_manager>(parameters_folder() + "vatoms.cnf");
    return *table;
}

const View_atom_type& View_atom_type_manager::type(const char* name) const
{
    std::uint64_t key;
    const auto row = packed(name, &key) ? first_row_.find(key) : first_row_.end();
    if (row == first_row_.end())
        CX_FLAW(Text("Type '") + name + "' was not found.");
    return rows_[row->second];
}

} // namespace CX
