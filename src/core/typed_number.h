// A number typed by the user into a field of the window: the whole text, in the C locale
// (exponents included: "1e4" is 10000), checked against the field's range.
#pragma once

#include "core/text.h"

#include <optional>

namespace CX
{

// What a field takes: numbers from low to high (whole numbers only when whole), in the unit;
// above low, not low itself, when above_low (a box edge of 0 Å is no box).
struct Typed_number_range {
    double low;
    double high;
    bool whole = false;
    Text unit;
    bool above_low = false;
};

// The value when the text, but for blanks around it, is one finite number (whole when asked)
// within the range; else nothing, and the problem names what is wrong and the range:
// "\"abc\" is not a number. Give a number from 0 to 10000 K."
std::optional<double> read_typed_number(const Text& text, const Typed_number_range& range, Text& problem);

// The range as the messages give it: "from 0 to 10000 K", "above 0 and up to 1000 Å".
Text range_text(const Typed_number_range& range);

} // namespace CX
