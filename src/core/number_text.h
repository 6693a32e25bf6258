// Reading numbers from text with "." as the decimal point whatever the locale; only finite values in the
// range of the target type count as numbers.
#pragma once

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace CX
{

// Reads the number at the start of `text` after blanks ("+" allowed), as scanf's "%lg" would, and gives the
// position after it; the number may be followed directly by other characters ("300K"). Null when the text
// does not start with a number.
inline const char* read_leading_number(const char* text, double& value)
{
    std::string_view rest(text);
    while (!rest.empty() &&
           (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r'))
        rest.remove_prefix(1);
    if (rest.size() > 1 && rest.front() == '+' && rest[1] != '-')
        rest.remove_prefix(1);
    double read = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), read);
    if (error != std::errc() || !std::isfinite(read))
        return nullptr;
    value = read;
    return end;
}

// Reads a field that holds one number of type T (int, long, float, double) and nothing else but blanks
// around it; false, with `value` unchanged, for anything else.
template <class T>
bool read_whole_number(std::string_view field, T& value)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\r'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\r'))
        field.remove_suffix(1);
    if (field.size() > 1 && field.front() == '+' && field[1] != '-')
        field.remove_prefix(1);
    T read{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), read);
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(read))
            return false;
    value = read;
    return true;
}

} // namespace CX
