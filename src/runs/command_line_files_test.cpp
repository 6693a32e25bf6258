// The command line's files as the window opens them: native and other model files in order with
// their formats, "-noGL" affecting only the files after it, upper-case extensions and switches
// passed over, and a script that cannot be opened ending the walk.
#include "runs/command_line_files.h"

#include "testing/test.h"

namespace CX
{

class Command_line_files_test : public Test
{
public:
    Command_line_files_test() : Test("correctness") {}

    void run() override
    {
        Text log;
        const Command_line_handlers handlers{
            [&](const Text& file, const Text& format) { log += "open " + file + " as " + format + "; "; },
            [&](const Text& file) {
                log += "run " + file + "; ";
                return file != Text("missing.js");
            },
            [&] { log += "no windows; "; }};
        const struct {
            std::vector<Text> arguments;
            const char* walk;
        } cases[] = {
            {{"tidewell", "a.cxm", "-noGL", "b.cxm"}, "open a.cxm as Corvex; no windows; open b.cxm as Corvex; "},
            {{"tidewell", "A.CXM", "d/1crn.pdb", "x.xyz", "notes.txt"},
             "open d/1crn.pdb as auto detect; open x.xyz as auto detect; "},
            {{"tidewell", "missing.js", "x.cxm"}, "run missing.js; "},
            {{"tidewell", "t.js", "x.cxm"}, "run t.js; open x.cxm as Corvex; "},
            {{"tidewell", "-ct", "--protocol", "p.txt", "install", "m.v1/file"}, ""},
        };
        for (const auto& c : cases) {
            log = "";
            open_command_line_files(c.arguments, handlers);
            CX_CHECK_MSG(log, log == Text(c.walk));
        }
        end_sub_test();
    }
};

static Command_line_files_test command_line_files_test;

} // namespace CX
