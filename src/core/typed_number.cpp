/*
 * Turns typed text into a double within a given range, or into a message saying why it cannot. The
 * trimmed text passes through checks in a fixed order, and the first to fail supplies the wording,
 * to which the permitted range is added. An empty reason means success.
 */
#include "core/typed_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace CX
{

namespace
{

// A bound in its shortest exact form, whole numbers without an exponent.
std::string bound_text(double value)
{
    // Without this branch the shortest form of 1000000 would be 1e+06; the limit also keeps the
    // cast within long long.
    if (value == std::trunc(value) && std::abs(value) < 1e12)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string_view trimmed(std::string_view text)
{
    // The cast matters because std::isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Why the text is no number of the range, or empty.
std::string reason(std::string_view text, const Typed_number_range& range, double& value)
{
    if (text.empty())
        return "is empty";
    std::string_view digits = text;
    // std::from_chars takes no leading plus, so "+5" is read as "5"; "+-5" keeps its plus and is
    // refused.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The parse must reach the end, so "12abc" fails here, while an out-of-range number goes on to
    // its own wording.
    if (end != digits.data() + digits.size() || (error != std::errc() && error != std::errc::result_out_of_range))
        return "is not a number";
    if (error == std::errc::result_out_of_range) {
        // The error is the same for both extremes, so the exponent's sign decides: 1e-999 is too
        // small, 1e999 too large.
        const auto exponent = digits.find_first_of("eE");
        const bool small =
            exponent != std::string_view::npos && exponent + 1 < digits.size() && digits[exponent + 1] == '-';
        return small ? "is too small a number to hold" : "is too large a number to hold";
    }
    // std::from_chars accepts "inf" and "nan", and a NaN would slip through the range comparisons
    // below, which are all false for it.
    if (!std::isfinite(value))
        return "is not a finite number";
    if (range.whole && value != std::trunc(value))
        return "is not a whole number";
    if (value < range.low || (range.above_low && value == range.low) || value > range.high)
        return "is out of range";
    return "";
}

} // namespace

Text range_text(const Typed_number_range& range)
{
    std::string text = (range.above_low ? "above " + bound_text(range.low) + " and up to "
                                        : "from " + bound_text(range.low) + " to ") +
                       bound_text(range.high);
    if (range.unit.size() > 0)
        text += std::string(" ") + range.unit.c_str();
    return Text(text.c_str());
}

std::optional<double> read_typed_number(const Text& text, const Typed_number_range& range, Text& problem)
{
    double value = 0;
    const std::string why = reason(trimmed(text.c_str()), range, value);
    if (why.empty()) {
        problem = "";
        return value;
    }
    problem = "\"" + Text(std::string(trimmed(text.c_str())).c_str()) + "\" " + Text(why.c_str()) + ". Give a " +
              (range.whole ? "whole number " : "number ") + range_text(range) + ".";
    return std::nullopt;
}

} // namespace CX
