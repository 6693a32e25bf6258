// Rectangular tables of type-erased cells whose column types are fixed by a header line, read from and
// written to tab-separated text files.
#pragma once

#include "core/any.h"
#include "core/dbc.h"
#include "core/own.h"
#include "core/text.h"
#include "core/text_output.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace CX
{

// One row of cells.
class Line
{
public:
    virtual ~Line() = default;
    virtual Any& at(int i) = 0; // requires 0 <= i < size()
    virtual int size() const = 0;
    virtual Line* clone() const = 0;
    virtual void add(const Any& cell) = 0; // appends a copy
};

class Line_impl : public Line
{
public:
    Any& at(int i) override;
    int size() const override { return int(cells.size()); }
    Line_impl* clone() const override { return new Line_impl(*this); }
    void add(const Any& cell) override { cells.push_back(cell); }

private:
    std::vector<Any> cells;
};

// A two-dimensional grid of cells, with rows and columns copied out as lines.
class Lattice
{
public:
    virtual ~Lattice() = default;
    virtual Any cell(int row, int column) const = 0; // a copy; empty for an empty cell
    virtual int line_count() const = 0;
    virtual int column_count() const = 0;
    // Replace the cells of `out`, which holds at least column_count (line_count) cells, by copies.
    void get_line(int row, Line& out) const;
    void get_column(int column, Line& out) const;
};

// A table: a header line fixing the number and types of the columns, rows, and optional row and column names.
class Table : public Lattice, public DbC
{
public:
    Any operator()(int row, int column) const { return cell(row, column); }
    // The cell as text: text cells as they are, int "%i", double "%lg", long "%li", float "%g"; "-" for an
    // empty cell or any other type.
    virtual void cell_text(int row, int column, Text& out) const = 0;
    virtual void clear() = 0;              // rows, row names and column names
    virtual void add_line(Line* line) = 0; // takes the row over and names it "#<index>"
    virtual bool has_row_names() const = 0;
    virtual bool has_column_names() const = 0;
    virtual const Text& row_name(int i) const = 0;
    virtual const Text& column_name(int i) const = 0;
    virtual int column_name_count() const = 0;
    virtual void set_row_name(int i, const Text& name) = 0;
    virtual void set_column_name(int i, const Text& name) = 0;
    virtual Table* clone_empty() const = 0; // same header, no rows, no names
    virtual Line* new_line() const = 0;     // a copy of the header: the empty row to fill
    virtual void add_column_name(const Text& name) = 0;
};

class Table_impl : public Table
{
public:
    explicit Table_impl(Own<Line> header);

    Any cell(int row, int column) const override;
    int line_count() const override { return int(lines.size()); }
    int column_count() const override;
    void cell_text(int row, int column, Text& out) const override;
    void clear() override;
    void add_line(Line* line) override;
    bool has_row_names() const override { return !row_names.empty(); }
    bool has_column_names() const override { return !column_names.empty(); }
    const Text& row_name(int i) const override;
    const Text& column_name(int i) const override;
    int column_name_count() const override { return int(column_names.size()); }
    void set_row_name(int i, const Text& name) override;
    void set_column_name(int i, const Text& name) override;
    Table_impl* clone_empty() const override;
    Line* new_line() const override;
    void add_column_name(const Text& name) override { column_names.push_back(name); }

private:
    Own<Line> header;
    std::vector<std::unique_ptr<Line>> lines;
    std::vector<Text> row_names;
    std::vector<Text> column_names;
};

// A table filled from a tab-separated text file, one row per line, each field read as the type of its
// column's header cell (text, std::string, int, long, float, double); fields beyond the header are ignored.
// A file that cannot be opened is reported to the user and thrown as "Cannot open file <name>"; a line with
// too few fields or a field that is not a number of its column's type is thrown as a `Text` naming the file
// and line.
class Table_from_file : public Table_impl
{
public:
    Table_from_file(const Text& file_name, Own<Line> header);

private:
    void read_line(const std::string& line, const Text& file_name, int line_number);
    bool read_field(Any& cell, const std::string& field);

    std::deque<std::string> texts; // the characters of the text cells, alive as long as the table
};

// Something that shows a table.
class Table_presentation : public DbC
{
public:
    virtual Table_presentation* clone() const = 0;
    virtual void update() = 0;
    virtual void show() = 0;
    virtual void set_table(Table* table) = 0;
};

class Table_presentation_frame : public Table_presentation
{
public:
    void update() override { show(); }
    void set_table(Table* table) override { this->table = table; }

protected:
    Table* table = nullptr; // not owned
};

// Writes a table as tab-separated text: a first line "Table", then the column names, when the columns are
// named; then one line per row, starting with the row name when the rows are named.
class Text_table_presentation : public Table_presentation_frame
{
public:
    bool invariant() const override { return table != nullptr && output != nullptr; }
    Text_table_presentation* clone() const override { return new Text_table_presentation(*this); }
    void show() override;
    virtual void set_output(Text_output* output) { this->output = output; }

protected:
    Text_output* output = nullptr; // not owned
};

// Rewrites the whole file at every show.
class Text_file_table_presentation : public Text_table_presentation
{
public:
    explicit Text_file_table_presentation(const Text& file_name);
    Text_file_table_presentation* clone() const override; // not supported: Flaw
    void show() override;

private:
    void open();

    Text file_name;
    Own<File_text_output> file;
};

} // namespace CX
