// A model file is checked before it is read and then read as a stream: a file larger than any
// model, or one that starts with binary bytes, is refused at once (a sparse file of gigabytes
// takes no time); lines come whole whatever blocks they straddle, with their line ends cut; a
// line longer than any model file holds is refused by its number.
#include "formats/test_support/file_support.h"
#include "formats/text_lines.h"
#include "testing/test.h"

#include <filesystem>
#include <string>
#include <vector>

namespace CX
{

using namespace file_test;

namespace
{
// The lines of the file, or the Text the reading ended with (after the lines read until then).
std::vector<std::string> lines_of(const Text& file, Text& failure)
{
    std::vector<std::string> lines;
    try {
        Line_source source(file);
        std::string_view line;
        while (source.next(line))
            lines.emplace_back(line);
    } catch (const Text& text) {
        failure = text;
    }
    return lines;
}
} // namespace

class Line_source_test : public Test
{
public:
    Line_source_test() : Test("correctness") {}

    void run() override
    {
        // Lines of every length about the 64 kB blocks, some with Windows line ends whose two
        // characters lie in two blocks, and a last line without its end.
        std::vector<std::string> expected;
        std::string content;
        for (std::size_t length : {0, 10, 65535, 65536, 65537, 200000, 3}) {
            expected.push_back(std::string(length, 'x'));
            content += expected.back() + (length % 2 == 0 ? "\r\n" : "\n");
        }
        const std::string cut(65535 - content.size() % 65536, 'y');
        expected.push_back(cut);
        content += cut + "\r\n";
        expected.push_back("last");
        content += "last";
        Text failure;
        const std::vector<std::string> read = lines_of(write_file("blocks.txt", content), failure);
        CX_CHECK_MSG(failure, failure.size() == 0 && read == expected);
        end_sub_test();

        const Text sparse = scratch_path("sparse.pdb");
        const struct {
            std::uintmax_t size;
            std::string before;
            const char* refusal;
            std::size_t lines;
        } cases[] = {
            {2147483648, "", " holds 2.15 GB; a model file holds at most 1 GB.", 0},
            {200000000, "", " is not a text file.", 0},
            {200000000, "REMARK 1\nREMARK 2\n", " is not a text file.", 0},
            {0, std::string(70000, 'x') + "\n" + std::string(1100000, 'y') + "\n",
             " is broken at line 2:\nA line longer than 1 MB: this is no model file.", 1},
        };
        for (const auto& c : cases) {
            write_file("sparse.pdb", c.before);
            if (c.size > 0)
                std::filesystem::resize_file(sparse.c_str(), c.size);
            Text refused;
            const std::size_t lines = lines_of(sparse, refused).size();
            CX_CHECK_MSG(refused, refused == "File " + sparse + c.refusal && lines == c.lines);
        }
        std::filesystem::remove(sparse.c_str());
        end_sub_test();
    }
};

namespace
{
Line_source_test line_source_test;
}

} // namespace CX
