// Tables of type-erased cells, their file reader and their text presentations.
#include "core/table.h"

#include "core/number_text.h"
#include "core/user.h"

#include <fstream>
#include <typeinfo>

namespace CX
{

// Stores rows of type-erased cells, fills them from tab-separated files and writes them out as
// text. The header line is the prototype of a table: it fixes the column count, and new rows are
// clones of it whose cell types decide how fields are parsed. Loading runs from the file through
// read_line and read_field to add_line; output runs from show through cell_text to a text output.
// Bad indices are caught by CX_REQUIRE, while file and format errors are thrown as Text.
Any& Line_impl::at(int i)
{
    CX_REQUIRE(0 <= i && i < size(), "Out of range.");
    return cells[i];
}

// Copies into cells that must already exist: nothing here resizes out, so it needs at least as
// many cells as the table has columns.
void Lattice::get_line(int row, Line& out) const
{
    for (int c = 0; c < column_count(); ++c)
        out.at(c) = cell(row, c);
}

// Here out needs one cell per row of the table, not per column.
void Lattice::get_column(int column, Line& out) const
{
    for (int r = 0; r < line_count(); ++r)
        out.at(r) = cell(r, column);
}

// The parameter hides the member of the same name; this-> makes the check apply to the member that
// the table goes on using.
Table_impl::Table_impl(Own<Line> header) : header(header) { this->header.check_initialized(); }

// The row is checked here, and the column is left to the line's own at().
Any Table_impl::cell(int row, int column) const
{
    CX_REQUIRE(0 <= row && row < line_count(), "Out of range.");
    return lines[row]->at(column);
}

// Comes from the header, so it is known before any row is added and does not depend on whether
// columns have names.
int Table_impl::column_count() const { return header().size(); }

namespace
{

// Matches the exact type, with no conversions: a cell holding an int does not count as a long. The
// casts that follow rely on this.
template <class T>
bool holds(const Any& a)
{
    return a.type() == typeid(T);
}

} // namespace

void Table_impl::cell_text(int row, int column, Text& out) const
{
    Any a = cell(row, column);
    if (holds<Text>(a))
        out = any_cast<Text>(a);
    else if (holds<const char*>(a))
        out = any_cast<const char*>(a);
    else if (holds<std::string>(a))
        out = any_cast<std::string>(a).c_str();
    else if (holds<int>(a))
        out = Text(any_cast<int>(a));
    else if (holds<double>(a))
        out = Text(any_cast<double>(a));
    else if (holds<long>(a))
        out = Text(any_cast<long>(a));
    else if (holds<float>(a))
        out = Text(any_cast<float>(a));
    else
        out = "-";
}

// The header stays, so the column count is unchanged and new rows can still be made; their default
// names start again at "#0".
void Table_impl::clear()
{
    lines.clear();
    row_names.clear();
    column_names.clear();
}

// Takes over the line. Its default name uses the number of names before the addition, so the first
// row is "#0" and the third "#2".
void Table_impl::add_line(Line* line)
{
    lines.emplace_back(line);
    row_names.push_back("#" + Text(int(row_names.size())));
}

const Text& Table_impl::row_name(int i) const
{
    CX_REQUIRE(0 <= i && i < int(row_names.size()), "Out of range.");
    return row_names[i];
}

const Text& Table_impl::column_name(int i) const
{
    CX_REQUIRE(0 <= i && i < int(column_names.size()), "Out of range.");
    return column_names[i];
}

void Table_impl::set_row_name(int i, const Text& name)
{
    CX_REQUIRE(0 <= i && i < int(row_names.size()), "Out of range.");
    row_names[i] = name;
}

// Renames an existing entry. The range is that of the name list, not of the table's columns, so a
// table without column names accepts no index.
void Table_impl::set_column_name(int i, const Text& name)
{
    CX_REQUIRE(0 <= i && i < int(column_names.size()), "Out of range.");
    column_names[i] = name;
}

// The header is cloned so that the two tables do not share its cells; rows and names are not
// carried over. The caller owns the result.
Table_impl* Table_impl::clone_empty() const { return new Table_impl(Own<Line>(header().clone())); }

// The cells start as copies of the header's, which gives read_field their types. The caller owns
// the line until it is passed to add_line.
Line* Table_impl::new_line() const { return header().clone(); }

// Table_from_file

Table_from_file::Table_from_file(const Text& file_name, Own<Line> header) : Table_impl(header)
{
    // Binary mode leaves carriage returns in the text on all platforms; fields_of removes the one
    // at a line's end.
    std::ifstream file(file_name.c_str(), std::ios::binary);
    if (!file) {
        const Text message = "Cannot open file " + file_name;
        user().error(message);
        throw message;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
        read_line(line, file_name, number);
    // Reaching the end of the file also ends the loop, but does not set bad(). Each line read so
    // far has added one row, so the failing line is the row count plus one.
    if (file.bad())
        throw Text("Cannot read file " + file_name + ", line " + Text(line_count() + 1) + ".");
}

namespace
{

// The fields of a line, split at tabs; a line end of the platform or of a CR-LF file is not part of the last.
std::vector<std::string> fields_of(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    // Adjacent tabs produce an empty field, and n tabs give n + 1 fields: "a", tab, tab, "b"
    // becomes "a", "" and "b".
    for (auto tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    // The rest after the last tab. After a trailing tab, start equals the length of the line, for
    // which substr returns an empty string.
    fields.push_back(line.substr(start));
    return fields;
}

// The cell is replaced only after a successful parse, so on failure it keeps its type for kind_of
// to name in the message.
template <class T>
bool read_number_into(Any& cell, const std::string& field)
{
    T value{};
    if (!read_whole_number(field, value))
        return false;
    cell = Any(value);
    return true;
}

Text kind_of(const Any& cell)
{
    if (holds<int>(cell) || holds<long>(cell))
        return "an integer";
    return "a number";
}

} // namespace

void Table_from_file::read_line(const std::string& line, const Text& file_name, int line_number)
{
    // Owned here until the row is complete: if a field is refused, the exception frees the row and
    // the table does not receive a partial one.
    std::unique_ptr<Line> row(new_line());
    const auto fields = fields_of(line);
    // A lambda, so that the message prefix is built only when a line is refused.
    const auto where = [&] {
        return Text(line.c_str()) + "\n" + "Format of " + file_name + ", line " + Text(line_number) + ": ";
    };
    // Too few fields are an error, but surplus ones are ignored: with three columns, the last two
    // of five fields are not read.
    if (int(fields.size()) < row->size())
        throw where() + "the line has " + Text(int(fields.size())) + " field(s) where the table has " +
            Text(row->size()) + " columns; fields are separated by tab characters.";
    for (int c = 0; c < row->size(); ++c)
        if (!read_field(row->at(c), fields[c]))
            throw where() + "column " + Text(c + 1) + " holds \"" + fields[c].c_str() + "\", which is not " +
                kind_of(row->at(c)) + ".";
    add_line(row.release());
}

bool Table_from_file::read_field(Any& cell, const std::string& field)
{
    if (holds<Text>(cell) || holds<const char*>(cell)) {
        // The cell will hold a pointer into this stored string, so texts must keep the string in
        // place, unchanged, for as long as the cell is used. A Text cell becomes a const char*
        // cell here; cell_text handles both.
        texts.push_back(field);
        cell = Any(static_cast<const char*>(texts.back().c_str()));
        return true;
    }
    if (holds<std::string>(cell)) {
        cell = Any(field);
        return true;
    }
    if (holds<int>(cell))
        return read_number_into<int>(cell, field);
    if (holds<long>(cell))
        return read_number_into<long>(cell, field);
    if (holds<float>(cell))
        return read_number_into<float>(cell, field);
    if (holds<double>(cell))
        return read_number_into<double>(cell, field);
    return true; // a column of another type keeps the header's cell
}

// Presentations

void Text_table_presentation::show()
{
    CX_REQUIRE(invariant(), "A table presentation needs a table and an output.");
    Text_output& out = *output;
    if (table->has_column_names()) {
        // Fills the corner above the row names, so that the column names stand over their own
        // cells.
        if (table->has_row_names())
            out.write("Table").write("\t");
        for (int c = 0; c < table->column_name_count(); ++c) {
            if (c > 0)
                out.write("\t");
            out.write(table->column_name(c));
        }
        out.write_line("").flush();
    }
    Text cell;
    for (int r = 0; r < table->line_count(); ++r) {
        if (table->has_row_names())
            out.write(table->row_name(r)).write("\t");
        for (int c = 0; c < table->column_count(); ++c) {
            if (c > 0)
                out.write("\t");
            table->cell_text(r, c, cell);
            out.write(cell);
        }
        out.write_line("").flush();
    }
}

// Opens the file at once, so a path that cannot be written is reported at construction rather than
// at the first show().
Text_file_table_presentation::Text_file_table_presentation(const Text& file_name) : file_name(file_name) { open(); }

Text_file_table_presentation* Text_file_table_presentation::clone() const { CX_FLAW("Fix me"); }

void Text_file_table_presentation::show()
{
    file.check_initialized();
    // The earlier output is let go before the same file is opened again. Since show() ends by
    // closing the file, a second call needs this new output too.
    file.reset();
    open();
    Text_table_presentation::show();
    file().close();
}

void Text_file_table_presentation::open()
{
    Own<File_text_output> opened(new File_text_output(file_name, "w"));
    file = opened;
    // The base class writes through this pointer to an object held by file, so it must be set
    // again at every opening.
    set_output(&file());
    if (!file().is_open())
        throw Text("Cannot write file " + file_name);
}

} // namespace CX
