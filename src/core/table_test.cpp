// Tests of the tables: cells and names, writing a table as tab-separated text and reading it back.
#include "core/table.h"

#include "core/paths.h"
#include "testing/test.h"

#include <fstream>
#include <sstream>
#include <string>

namespace CX
{

// Checks the table classes against literal values and file contents: cells and names in memory,
// the tab-separated text a presentation writes, and tables read from such text. Each subtest
// builds its own table from a header line whose cells fix the column types. The order matters in
// one place: the file left by table_in_memory_written_to_file is the one file_read_back reads.
class Table_test : public Test
{
public:
    Table_test() : Test("correctness") {}

    void run() override
    {
        table_in_memory_written_to_file();
        file_read_back();
        names_and_empty_copies();
        cells_of_other_types_print_as_dash();
        extra_fields_and_line_ends();
        malformed_files_name_file_and_line();
    }

private:
    static Text folder() { return tests_rubbish_folder(); }
    static Text file_name() { return folder() + "test table.txt"; }

    // The caller owns the returned line and hands it on at once, to add_line for a row or to an
    // Own<Line> for a header.
    static Line* line_of(std::initializer_list<Any> cells)
    {
        auto* line = new Line_impl;
        for (const auto& cell : cells)
            line->add(cell);
        return line;
    }

    // Reads in binary mode so that line ends are compared byte for byte. A file that cannot be
    // opened gives an empty string, which makes the caller's comparison fail instead of throwing.
    static std::string file_content(const Text& name)
    {
        std::ifstream file(name.c_str(), std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    static void write_file(const Text& name, const std::string& content)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a table opens it; binary mode keeps the line ends as given.
        std::ofstream(name.c_str(), std::ios::binary) << content;
    }

    void table_in_memory_written_to_file()
    {
        Table_impl table(Own<Line>(line_of({Any(0), Any(0.0), Any(0.0F), Any(std::string())})));
        table.add_line(line_of({Any(111), Any(1.2345), Any(5.4321F), Any(std::string("first line"))}));
        table.add_line(line_of({Any(222), Any(1.2345), Any(5.4321F), Any(std::string("second line"))}));
        CX_CHECK(any_cast<int>(table.cell(0, 0)) == 111);
        CX_CHECK(any_cast<double>(table.cell(0, 1)) == 1.2345);
        CX_CHECK(any_cast<float>(table.cell(0, 2)) == 5.4321F);
        // 5.4321F widened to double is not the double 5.4321, so this check shows that the cell
        // kept float precision; comparing with the double literal needs a tolerance.
        CX_CHECK(any_cast<float>(table.cell(0, 2)) != 5.4321);
        CX_CHECK_EQUAL(any_cast<float>(table.cell(0, 2)), 5.4321, 0.0001);
        CX_CHECK(any_cast<std::string>(table.cell(0, 3)) == "first line");
        CX_CHECK(any_cast<int>(table(1, 0)) == 222);
        CX_CHECK(any_cast<double>(table(1, 1)) == 1.2345);
        CX_CHECK(any_cast<float>(table(1, 2)) == 5.4321F);
        CX_CHECK(any_cast<std::string>(table(1, 3)) == "second line");
        CX_CHECK(table.row_name(0) == "#0" && table.row_name(1) == "#1");
        {
            Text_file_table_presentation presentation(file_name());
            presentation.set_table(&table);
            presentation.show();
            presentation.show(); // every show rewrites the file
        }
        // Two shows still give two lines, not four. There is no Table line because the columns are
        // unnamed, and each row starts with the name add_line gave it.
        CX_CHECK(file_content(file_name()) ==
                 "#0\t111\t1.2345\t5.4321\tfirst line\n#1\t222\t1.2345\t5.4321\tsecond line\n");
        end_sub_test();
    }

    void file_read_back()
    {
        // The row names in the file are read as ordinary cells: the header needs a leading text
        // column for "#0" and "#1", which makes five columns where the written table had four.
        Table_from_file table(
            file_name(), Own<Line>(line_of({Any(std::string()), Any(0), Any(0.0), Any(0.0F), Any(std::string())})));
        CX_CHECK(table.line_count() == 2 && table.column_count() == 5);
        CX_CHECK(any_cast<std::string>(table.cell(0, 0)) == "#0");
        CX_CHECK(any_cast<int>(table.cell(0, 1)) == 111);
        CX_CHECK(any_cast<double>(table.cell(0, 2)) == 1.2345);
        CX_CHECK(any_cast<float>(table.cell(0, 3)) == 5.4321F);
        CX_CHECK_EQUAL(any_cast<float>(table.cell(0, 3)), 5.4321, 0.0001);
        CX_CHECK(any_cast<std::string>(table.cell(0, 4)) == "first line");
        CX_CHECK(any_cast<std::string>(table.cell(1, 0)) == "#1");
        CX_CHECK(any_cast<int>(table(1, 1)) == 222);
        CX_CHECK(any_cast<double>(table(1, 2)) == 1.2345);
        CX_CHECK(any_cast<float>(table(1, 3)) == 5.4321F);
        CX_CHECK(any_cast<std::string>(table(1, 4)) == "second line");
        end_sub_test();
    }

    void names_and_empty_copies()
    {
        Table_impl table(Own<Line>(line_of({Any(0L), Any(Text())})));
        table.add_line(line_of({Any(7L), Any(Text("seven"))}));
        table.add_column_name("count");
        table.add_column_name("name");
        Text text;
        table.cell_text(0, 0, text);
        CX_CHECK(text == "7");
        table.cell_text(0, 1, text);
        CX_CHECK(text == "seven");

        // get_line and get_column overwrite existing cells and do not append, so the targets are
        // filled with empty cells first: two for the columns, one for the single row.
        Line_impl row;
        row.add(Any());
        row.add(Any());
        table.get_line(0, row);
        CX_CHECK(any_cast<long>(row.at(0)) == 7 && any_cast<Text>(row.at(1)) == "seven");
        Line_impl column;
        column.add(Any());
        table.get_column(1, column);
        CX_CHECK(any_cast<Text>(column.at(0)) == "seven");

        const Text named = folder() + "named table.txt";
        {
            Text_file_table_presentation presentation(named);
            presentation.set_table(&table);
            presentation.show();
        }
        CX_CHECK(file_content(named) == "Table\tcount\tname\n#0\t7\tseven\n");

        std::unique_ptr<Table> empty(table.clone_empty());
        CX_CHECK(empty->line_count() == 0 && !empty->has_row_names() && !empty->has_column_names());
        std::unique_ptr<Line> fresh(empty->new_line());
        CX_CHECK(fresh->size() == 2 && any_cast<long>(fresh->at(0)) == 0);

        table.clear();
        CX_CHECK(table.line_count() == 0 && !table.has_row_names() && !table.has_column_names());
        // Clearing keeps the header and restarts the numbering, so this row is #0 again and not
        // #1.
        table.add_line(line_of({Any(1L), Any(Text("one"))}));
        CX_CHECK(table.row_name(0) == "#0");
        end_sub_test();
    }

    void cells_of_other_types_print_as_dash()
    {
        Table_impl table(Own<Line>(line_of({Any(), Any(short(3)), Any(0)})));
        table.add_line(line_of({Any(), Any(short(4))})); // a short row: its missing cell cannot be read
        Text text = "unset";
        table.cell_text(0, 0, text);
        CX_CHECK(text == "-");
        table.cell_text(0, 1, text);
        CX_CHECK(text == "-");
        bool refused = false;
        try {
            // The row has two cells, so index 2 is out of range although the header has three
            // columns; the read must raise a Flaw and not give a dash.
            table.cell_text(0, 2, text);
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused);
        end_sub_test();
    }

    void extra_fields_and_line_ends()
    {
        const Text name = folder() + "extra fields.txt";
        write_file(name, "a b\t1\tignored\textra\r\nlast\t-2\t"); // a CR-LF line, then a last line without end
        // Three columns use three fields. The fourth field of the first line, where the CR stands,
        // is dropped; the trailing tab of the second line supplies an empty third field, which is
        // enough to match the header.
        Table_from_file table(name, Own<Line>(line_of({Any(Text()), Any(0), Any(short(9))})));
        CX_CHECK(table.line_count() == 2);
        // A Text column read from a file yields const char* cells that point to characters the
        // table keeps, so they are valid only while it lives; the std::string makes this a
        // comparison of characters, not addresses.
        CX_CHECK(std::string(any_cast<const char*>(table.cell(0, 0))) == "a b");
        CX_CHECK(std::string(any_cast<const char*>(table.cell(1, 0))) == "last");
        CX_CHECK(any_cast<int>(table.cell(1, 1)) == -2);
        CX_CHECK(any_cast<short>(table.cell(0, 2)) == 9); // a column of another type keeps the header's cell
        end_sub_test();
    }

    // A file the table cannot hold is refused with its name and line; no partial table is made.
    void malformed_files_name_file_and_line()
    {
        // Every case is read with an int and a double column. 3000000000 is above the largest
        // 32-bit int, 2147483647, and is refused rather than wrapped. An empty line counts as one
        // empty field, while a trailing tab supplies the second field but leaves it without a
        // number.
        struct Case {
            const char* content;
            const char* message_part;
        } cases[] = {
            {"1\t2.5\n2\n", ", line 2: the line has 1 field(s) where the table has 2 columns; fields are separated by "
                            "tab characters."},
            {"1\t2.5\nx\t3\n", ", line 2: column 1 holds \"x\", which is not an integer."},
            {"1\t2.5\n3000000000\t1\n", ", line 2: column 1 holds \"3000000000\", which is not an integer."},
            {"1\t2.5.1\n", ", line 1: column 2 holds \"2.5.1\", which is not a number."},
            {"1\t\n", ", line 1: column 2 holds \"\", which is not a number."},
            {"1\tnan\n", ", line 1: column 2 holds \"nan\", which is not a number."},
            {"\n", ", line 1: the line has 1 field(s) where the table has 2 columns; fields are separated by tab "
                   "characters."},
        };
        const Text name = folder() + "malformed table.txt";
        for (const auto& c : cases) {
            write_file(name, c.content);
            Text message;
            try {
                Table_from_file table(name, Own<Line>(line_of({Any(0), Any(0.0)})));
            } catch (const Text& error) {
                message = error;
            }
            const std::string m = message.c_str();
            CX_CHECK_MSG(message,
                         m.find("Format of " + std::string(name.c_str()) + c.message_part) != std::string::npos);
        }

        Text missing;
        try {
            // Nothing in these tests writes this file, so opening it fails; here the whole message
            // is compared, not a part of it.
            Table_from_file table(folder() + "no such table.txt", Own<Line>(line_of({Any(0)})));
        } catch (const Text& error) {
            missing = error;
        }
        CX_CHECK(missing == "Cannot open file " + folder() + "no such table.txt");
        end_sub_test();
    }
};

namespace
{
Table_test table_test;
}

} // namespace CX
