// Tests of File_input: words, lines with their line ends, numbers, the end of the file, long
// lines and words, and files that cannot be opened.
#include "core/file_input.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/performance_counter.h"
#include "testing/expected_flaw.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace CX
{

class Input_test : public Test
{
public:
    Input_test() : Test("correctness") {}

    void run() override
    {
        sample_file();
        end_sub_test();
        short_buffers();
        end_sub_test();
        line_ends();
        end_sub_test();
        unreadable_text();
        end_sub_test();
        missing_file();
        end_sub_test();
    }

private:
    static Text write_file(const char* name, const char* content)
    {
        const Text path = tests_rubbish_folder() + name;
        // Binary mode keeps "\n" and "\r" as they are given, which the line end test depends on.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs(content, file);
        std::fclose(file);
        return path;
    }

    void sample_file()
    {
        File_input in(tests_folder() + "sample_file.txt");
        char str[100];
        bool result = in.read_word(str, 100);
        CX_CHECK(Text(str) == "First" && result);
        result = in.read_word(str, 100);
        CX_CHECK(Text(str) == "test" && result);
        result = in.read_word(str, 100);
        CX_CHECK(Text(str) == "string:" && result);
        result = in.read_word(str, 100);
        CX_CHECK(Text(str) == "qwertyuiop[" && result);
        // read_word stops before the space that ends the word, so the rest of the line begins with
        // that space.
        result = in.next_line(str, 100);
        // Line ends are kept by next_line, so the sample file may be stored with either kind.
        CX_CHECK((Text(str) == " asdfghjkl;' zxcvbnm,\n" || Text(str) == " asdfghjkl;' zxcvbnm,\r\n") && result);
        int ivalue = 0;
        result = in.read_integer(&ivalue);
        CX_CHECK(ivalue == 123 && result);
        float fvalue = 0;
        result = in.read_float(&fvalue);
        CX_CHECK_MSG("delivered float must be near 345.66", std::fabs(fvalue - 345.66) < 0.001 && result);
        double dvalue = 0;
        result = in.read_double(&dvalue);
        CX_CHECK_MSG("delivered double must be near 1234567890.12345678",
                     std::fabs(dvalue - 1234567890.12345678) < 0.001 && result);
        // read_double stops right after the number, so this call takes what is left of the
        // number's line, not the line after it.
        CX_CHECK(in.next_line(str, 100) == true);
        CX_CHECK(in.next_line(str, 100) == true);
        CX_CHECK(in.next_line(str, 100) == false);
        CX_CHECK_MSG("Reads after the end answer false", !in.read_word(str, 100) && !in.read_integer(&ivalue));
    }

    void short_buffers()
    {
        File_input in(write_file("long_line.txt", "abcdefghijklmnopqrst\nwordwordword next\n"));
        // With 10 bytes next_line stores up to 8 characters at a time here, so the 20 letters come
        // as 8, 8 and 4 plus the line end.
        char str[10];
        CX_CHECK(in.next_line(str, 10) && Text(str) == "abcdefgh");
        CX_CHECK(in.next_line(str, 10) && Text(str) == "ijklmnop");
        CX_CHECK(in.next_line(str, 10) && Text(str) == "qrst\n");
        // Size 5 gives the format "%4s": four of the twelve characters are read and the other
        // eight wait for the next call.
        CX_CHECK_MSG("A long word is cut at the buffer", in.read_word(str, 5) && Text(str) == "word");
        CX_CHECK_MSG("and goes on at the next read", in.read_word(str, 10) && Text(str) == "wordword");
        CX_CHECK(in.read_word(str, 10) && Text(str) == "next");
    }

    void line_ends()
    {
        File_input in(write_file("line_ends.txt", "one\rtwo\r\nthree\n\rfour\n\nfive"));
        char str[100];
        // After "one\r" the "t" is put back for the next line; "four\n\n" gives two lines, since
        // equal characters do not pair; "five" ends with the file and still counts as a line.
        const char* expected[] = {"one\r", "two\r\n", "three\n\r", "four\n", "\n", "five"};
        for (const char* line : expected)
            CX_CHECK_MSG(Text("Line ") + line, in.next_line(str, 100) && Text(str) == line);
        CX_CHECK(!in.next_line(str, 100));
    }

    void unreadable_text()
    {
        File_input in(write_file("not_a_number.txt", "abc 1.5"));
        int value = 0;
        // At "abc" the conversion "%i" matches nothing, so fscanf returns 0 rather than EOF, and
        // that becomes a Flaw instead of a false result.
        CX_CHECK_MSG("Text that is no number raises a Flaw",
                     starts_with(flaw_message([&] { in.read_integer(&value); }), "Can not read integer. in "));
    }

    void missing_file()
    {
        const Text name = tests_rubbish_folder() + "no such folder/no such file.txt";
        const Performance_counter::Ticks start = Performance_counter::read();
        Text reported;
        Text shown;
        {
            Standard_output_capture capture;
            try {
                File_input in(name);
            } catch (const Text& text) {
                reported = text;
            }
            // Copied while the capture still exists, because the check that needs the text comes
            // after the block.
            shown = capture.text();
        }
        // Both counts become double before the division, so that a fraction such as 0.3 is kept
        // even when Ticks is an integer type.
        const double seconds = static_cast<double>(Performance_counter::read() - start) /
                               static_cast<double>(Performance_counter::ticks_per_second());
        CX_CHECK_MSG("The fatal error ends the operation", reported == "Can not open file " + name);
        CX_CHECK_MSG("and reaches the user", shown == "Fatal error:  Can not open file " + name + "\n");
        // Only a lower limit is checked, since a busy machine may take longer.
        CX_CHECK_MSG("after one retry 300 ms later", seconds >= 0.3);
    }
};

namespace
{
Input_test input_test;
}

} // namespace CX
