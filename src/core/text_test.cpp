// Tests of Text: building, copying, appending, number texts, case, order and conversions.
#include "core/text.h"
#include "testing/test.h"

#include <QString>
#include <cstring>
#include <string>
#include <vector>

namespace CX
{

// Checks Text by comparing the results of its operations with literal strings, numbers and
// std::string results worked out beside them. run() goes through the groups in a fixed order and
// closes each with end_sub_test(). The groups share no state: each builds its own texts, so one
// can be moved or changed without touching the others. The object at the end of the file is the
// instance through which the class takes part in a test run.
class Text_test : public Test
{
public:
    Text_test() : Test("correctness") {}

    // A new group needs both its call and an end_sub_test() after it here; nothing else in the
    // class calls the groups.
    void run() override
    {
        construction_and_appending();
        end_sub_test();
        numbers();
        end_sub_test();
        upper_and_lower_case();
        end_sub_test();
        texts_in_vectors();
        end_sub_test();
        independent_copies();
        end_sub_test();
        reading_numbers();
        end_sub_test();
        blank_texts();
        end_sub_test();
        order();
        end_sub_test();
        capacity();
        end_sub_test();
        short_and_long_texts();
        end_sub_test();
        qt_strings();
        end_sub_test();
    }

private:
    void construction_and_appending()
    {
        Text text;
        CX_CHECK_MSG("Test class Text", text == "");
        const Text text1("Test text 1");
        CX_CHECK_MSG("Test text 1", text1 == "Test text 1");
        const Text text2(text1);
        const Text text3(text2);
        const Text text4(text3);
        CX_CHECK_MSG("Test text 4", text4 == "Test text 1");
        Text text5;
        text5 = text4;
        CX_CHECK_MSG("Test text 5", text5 == "Test text 1");
        text += text1;
        text += Text("+=");
        // 11 characters from text1 and 2 from "+=" give 13.
        CX_CHECK_MSG("+=", text == "Test text 1+=" && text.size() == 13);
        CX_CHECK_MSG("operator []", text[4] == ' ' && text[0] == 'T');
        text5 = text5;
        CX_CHECK_MSG("Self-assignment", text5 == "Test text 1");
        Text twice("ab");
        // Source and target are the same object, so the append must still read the old characters
        // while the target grows.
        twice += twice;
        CX_CHECK_MSG("Appending a text to itself", twice == "abab");
    }

    void numbers()
    {
        // The leading Text() makes each + a join of texts instead of built-in arithmetic. Each
        // operand has another type, so each picks its own conversion: char(97) gives the letter a,
        // while short(1) gives a digit.
        const Text text = Text() + Text(false) + Text(char(97)) + Text(short(1)) + Text(2) + Text(3L) +
                          Text((unsigned short)4) + Text(5u) + Text(6ul) + " " + Text(7.7f) + " " + Text(8.8) + " " +
                          Text(9.9L) + " " + Text(reinterpret_cast<const void*>(0x11110000));
        // Both spellings of the pointer are accepted, with and without 0x. The part before it has
        // 25 characters, so the whole has 25 + 8 = 33 or 25 + 10 = 35.
        CX_CHECK_MSG("Numbers",
                     text == "falsea123456 7.7 8.8 9.9 11110000" || text == "falsea123456 7.7 8.8 9.9 0x11110000");
        CX_CHECK_MSG("Length", text.size() == 33 || text.size() == 35);
        CX_CHECK(Text(true) == "true");
        CX_CHECK(Text(0.1, 15) == "0.1");
        // The second argument counts significant digits: 0.6666... at 3 becomes 0.667. Without it
        // six are kept, so 1234567.0 below turns into 1.23457e+06.
        CX_CHECK(Text(2.0 / 3.0, 3) == "0.667");
        CX_CHECK(Text(1234567.0) == "1.23457e+06");
        CX_CHECK(Text(-42) == "-42" && Text(1.5) == "1.5");
        // The least 64-bit value is formed by a subtraction because 9223372036854775808 itself
        // does not fit in a long. With its sign it takes 20 characters.
        CX_CHECK_MSG("The longest integer whole", Text(-9223372036854775807L - 1) == "-9223372036854775808");
    }

    void upper_and_lower_case()
    {
        const Text source("Test text 123 .,/\\");
        Text new_text = source.upper();
        CX_CHECK_MSG("Upper", new_text == "TEST TEXT 123 .,/\\");
        new_text = source.lower();
        CX_CHECK_MSG("Lower", new_text == "test text 123 .,/\\");
    }

    void texts_in_vectors()
    {
        std::vector<Text> vect;
        vect.push_back(Text("One"));
        vect.push_back(Text("Two"));
        const std::vector<Text> vect_copy(vect);
        CX_CHECK(vect[0] == "One" && vect[1] == "Two" && vect.size() == 2);
        CX_CHECK(vect_copy[0] == "One" && vect_copy[1] == "Two" && vect_copy.size() == 2);
    }

    void independent_copies()
    {
        const Text t1("t");
        // The 2 is joined as its digit, and the left operand stays as it was.
        const Text joined = t1 + 2;
        CX_CHECK(t1 == "t" && joined == "t2");
    }

    void reading_numbers()
    {
        struct Case {
            const char* text;
            int expected;
        };
        // The prefix chooses the base: 010 is octal 8, 0x1A is 16 + 10 = 26. Leading spaces are
        // skipped, reading stops at the first character that does not fit, and a text without
        // digits gives 0, which a caller cannot tell from a real zero.
        for (const Case& c : {Case{"010", 8}, Case{"0x1A", 26}, Case{"  42abc", 42}, Case{"-7", -7}, Case{"abc", 0}})
            CX_CHECK_MSG(Text("to_int of \"") + c.text + "\"", Text(c.text).to_int() == c.expected);
        CX_CHECK_EQUAL(Text("2.5e3").to_double(), 2500.0, 1e-12);
        CX_CHECK_EQUAL(Text(" -0.125").to_double(), -0.125, 1e-12);
        CX_CHECK_EQUAL(Text("x").to_double(), 0.0, 1e-12);
    }

    void blank_texts()
    {
        CX_CHECK(Text().is_blank());
        CX_CHECK(Text(" \t\n ").is_blank());
        CX_CHECK(!Text("a b").is_blank());
        CX_CHECK_MSG("A carriage return is not blank", !Text("\r").is_blank());
    }

    void order()
    {
        // Byte E9 is 233 unsigned but -23 as a signed char; a signed comparison would put it
        // before z, which is 122.
        CX_CHECK_MSG("Unsigned bytes: E9 after ASCII letters", Text("z") < Text("\xE9t\xE9"));
        CX_CHECK_MSG("Capitals before small letters", Text("Z") < Text("a"));
        CX_CHECK_MSG("A prefix first", Text("abc") < Text("abcd") && !(Text("abcd") < Text("abc")));
        CX_CHECK(Text("abc") != Text("abd"));
    }

    void capacity()
    {
        Text text("A longer text");
        const int room = text.capacity();
        // Kept from before clear(), so that the check after the assignment can tell by address
        // whether the array was reused.
        const char* characters = text.c_str();
        text.clear();
        CX_CHECK_MSG("clear keeps the room", text.size() == 0 && text.capacity() == room);
        text = Text("short");
        CX_CHECK_MSG("assignment that fits keeps the array", text.c_str() == characters && text == "short");
        text += Text(" and then much longer");
        // 5 + 21 characters leave a capacity of exactly 26: growth adds no slack.
        CX_CHECK_MSG("exact growth", text.capacity() == text.size() && text == "short and then much longer");
    }

    // Short texts are held in the object and long ones on the heap: copies, assignments, growth,
    // shrinking and appending across the boundary between the two keep the characters intact.
    void short_and_long_texts()
    {
        // Lengths 0, 1, 10, 11, 12 and 26. The loops pair each with each, itself included, so the
        // 36 pairs cover targets that grow, shrink and keep their length.
        const char* samples[] = {"", "a", "abcdefghij", "abcdefghijk", "abcdefghijkl", "abcdefghijklmnopqrstuvwxyz"};
        for (const char* first : samples)
            for (const char* second : samples) {
                const Text name = Text("'") + first + "' with '" + second + "'";
                Text a(first);
                const Text b(second);
                // Taken before a is overwritten, so the check below also shows that the copy does
                // not follow a.
                Text copy(a);
                a = b;
                CX_CHECK_MSG(name + ": assigned", a == second && copy == first);
                a = copy;
                a += b;
                CX_CHECK_MSG(name + ": appended", a == (std::string(first) + second).c_str());
                a += a;
                const std::string once = std::string(first) + second;
                CX_CHECK_MSG(name + ": appended to itself", a == (once + once).c_str());
                Text grown(first);
                // reserve sets the capacity exactly, downwards too, and drops the characters when
                // they no longer fit: 26 letters after reserve(1) become an empty text with
                // capacity 1. Equal lengths keep the text.
                grown.reserve(int(std::strlen(second)));
                const bool keeps = std::strlen(second) >= std::strlen(first);
                CX_CHECK_MSG(name + ": reserved",
                             grown == (keeps ? first : "") && grown.capacity() == int(std::strlen(second)));
                // Where the text was dropped, b fills the reserved room exactly; where a non-empty
                // one was kept, the append may have to outgrow it, as 1 + 10 characters do in a
                // room of 10.
                grown += b;
                CX_CHECK_MSG(name + ": appended after reserving",
                             grown == (std::string(keeps ? first : "") + second).c_str());
            }
        std::vector<Text> many;
        // No room is reserved in the vector, so it relocates its elements several times while
        // short and long texts alternate in it.
        for (int i = 0; i < 100; ++i)
            many.push_back(Text(i % 2 == 0 ? "short" : "a text longer than the room inside") + Text(i));
        for (int i = 0; i < 100; ++i)
            CX_CHECK_MSG("texts that moved with their vector",
                         many[i] == Text(i % 2 == 0 ? "short" : "a text longer than the room inside") + Text(i));
    }

    void qt_strings()
    {
        // Two Greek letters of two bytes each: 9 bytes in UTF-8 but 7 QChars, so a conversion that
        // took one byte per character would not come back equal.
        const QString greek = QString::fromUtf8("\xCE\xB1\xCE\xB2 kcal");
        CX_CHECK_MSG("UTF-8 both ways", Text(greek).to_QString() == greek);
        CX_CHECK_MSG("empty Qt string", Text(QString()).capacity() == 0);
    }
};

namespace
{
Text_test text_test;
}

} // namespace CX
