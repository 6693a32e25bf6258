/*
 * Translates between a bond order's number, word and letter through two parallel tables. A row is
 * the value less first_value, so both tables must keep the same order and length. Reading a letter
 * or word fails at once when it is unknown, while a plain integer is checked only when its word or
 * letter is asked for.
 */
#include "model/order.h"

#include "core/dbc.h"

#include <cctype>
#include <cstring>

namespace CX
{

namespace
{

constexpr int first_value = -1;
constexpr int value_count = 13;
constexpr const char* words[value_count] = {"No",        "Aromatic",  "Single",   "Double",   "Triple",
                                            "Quadruple", "Quintuple", "Sextuple", "Septuple", "Octuple",
                                            "Amide",     "Unknown",   "Dummy"};
constexpr char letters[value_count + 1] = "nasdt45678muy";

[[noreturn]] void no_such_bond_type() { CX_FLAW("No such bond type."); }

int value_of_letter(char letter)
{
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // strchr would find the terminating zero as well, and give 12, a value past the last row.
    const char* found = lower != '\0' ? std::strchr(letters, lower) : nullptr;
    if (found == nullptr)
        no_such_bond_type();
    // "m" stands at index 10 and gives 9; "4" stands at index 5 and gives 4.
    return static_cast<int>(found - letters) + first_value;
}

int value_of_text(const char* text)
{
    if (text == nullptr)
        no_such_bond_type();
    // An empty text is not a letter; it matches no word below and is refused.
    if (text[0] != '\0' && text[1] == '\0')
        return value_of_letter(text[0]);
    for (int row = 0; row < value_count; ++row)
        if (std::strcmp(text, words[row]) == 0)
            return row + first_value;
    no_such_bond_type();
}

} // namespace

Order::Order(char letter) : value_(value_of_letter(letter)) {}

Order::Order(const char* text) : value_(value_of_text(text)) {}

int Order::row() const
{
    if (value_ < first_value || value_ >= first_value + value_count)
        no_such_bond_type();
    return value_ - first_value;
}

const char* Order::name() const { return words[row()]; }

char Order::letter() const { return letters[row()]; }

} // namespace CX
