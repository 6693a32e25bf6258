// Numbers as the user types them into fields: the whole text in the C locale, exponents read
// whole, anything else refused with a message that names the range.
#include "core/typed_number.h"
#include "testing/test.h"

#include <cmath>
#include <string>

namespace CX
{

// Feeds read_typed_number a table of texts and ranges and compares both of its results, the value
// and the problem text. A row whose says is null expects the exact value and an empty problem; a
// row with a message expects no value and a problem that begins with that message. Two checks of
// range_text alone follow the table.
class Typed_number_test : public Test
{
public:
    Typed_number_test() : Test("correctness") {}

    void run() override
    {
        const Typed_number_range kelvin{0, 100000, false, "K"};
        // With whole set, "1e2" is still taken as 100, since the value decides and not the
        // spelling, while 2.5 is refused. The empty unit leaves no blank before the closing
        // period.
        const Typed_number_range replicas{2, 1000001, true, ""};
        // Because above_low is set, 1e-9 is taken and 0 itself is refused.
        const Typed_number_range edge{0, 1000, false, "Å", true};
        struct Case {
            const char* text;
            const Typed_number_range* range;
            double value;     // when taken
            const char* says; // when refused: the start of the message
        };
        const Case cases[] = {
            {"1e4", &kelvin, 10000, nullptr},
            {" 300.5 ", &kelvin, 300.5, nullptr},
            {"+2E+2", &kelvin, 200, nullptr},
            {"0", &kelvin, 0, nullptr},
            {"1e2", &replicas, 100, nullptr},
            {"abc", &kelvin, 0, "\"abc\" is not a number. Give a number from 0 to 100000 K."},
            {"1e", &kelvin, 0, "\"1e\" is not a number."},
            {"300,5", &kelvin, 0, "\"300,5\" is not a number."},
            {"12abc", &kelvin, 0, "\"12abc\" is not a number."},
            {"", &kelvin, 0, "\"\" is empty."},
            {"1e400", &kelvin, 0, "\"1e400\" is too large a number to hold. Give a number from 0 to 100000 K."},
            {"1e-400", &kelvin, 0, "\"1e-400\" is too small a number to hold."},
            {"inf", &kelvin, 0, "\"inf\" is not a finite number."},
            {"nan", &kelvin, 0, "\"nan\" is not a finite number."},
            {"1e6", &kelvin, 0, "\"1e6\" is out of range. Give a number from 0 to 100000 K."},
            {"-5", &replicas, 0, "\"-5\" is out of range. Give a whole number from 2 to 1000001."},
            {"\u22125", &replicas, 0, "\"\u22125\" is not a number."},
            {"2.5", &replicas, 0, "\"2.5\" is not a whole number. Give a whole number from 2 to 1000001."},
            {"1e-9", &edge, 1e-9, nullptr},
            {"0", &edge, 0, "\"0\" is out of range. Give a number above 0 and up to 1000 Å."},
        };
        for (const Case& c : cases) {
            Text problem;
            const std::optional<double> value = read_typed_number(c.text, *c.range, problem);
            // Searching backwards from position 0 and comparing with 0 makes this a prefix test,
            // so a row may stop after the part it cares about.
            if (c.says == nullptr)
                CX_CHECK_MSG(Text(c.text) + ": " + problem, value && *value == c.value && problem.size() == 0);
            else
                CX_CHECK_MSG(Text(c.text) + ": " + problem,
                             !value && std::string(problem.c_str()).rfind(c.says, 0) == 0);
        }
        // Six significant digits would turn the low end into -2.14748e+09; the expected text keeps
        // all its digits.
        CX_CHECK(range_text({-2147480000, 1e15, false, "Å"}) == "from -2147480000 to 1e+15 Å");
        CX_CHECK(range_text({0, 99.99, false, ""}) == "from 0 to 99.99");
        end_sub_test();
    }
};

static Typed_number_test typed_number_test;

} // namespace CX
