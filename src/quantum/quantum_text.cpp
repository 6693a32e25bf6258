// Text helpers of the quantum-chemistry interfaces.
#include "quantum/quantum_text.h"

#include "core/user.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace CX
{

Text input_safe(const Text& text)
{
    std::string safe;
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7f || std::strchr("\"';#\\", *c) != nullptr)
            continue;
        safe += *c;
    }
    return safe.c_str();
}

Text number_characters(const Text& text)
{
    std::string number;
    for (const char* c = text.c_str(); *c != '\0'; ++c)
        if (std::strchr("0123456789+-.eEdD", *c) != nullptr)
            number += *c;
    return number.c_str();
}

void report_fatal_error(const Text& text)
{
    try {
        user().fatal_error(text);
    } catch (const Text&) {
    }
}

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }
bool contains(const Text& text, const char* part) { return contains(text.c_str(), part); }

std::vector<std::string> fields_of(const char* line)
{
    std::istringstream stream(line);
    std::vector<std::string> fields;
    for (std::string field; stream >> field;)
        fields.push_back(field);
    return fields;
}

std::optional<double> number_field(const char* line, int n)
{
    const std::vector<std::string> fields = fields_of(line);
    if (n < 1 || n > static_cast<int>(fields.size()))
        return std::nullopt;
    const char* begin = fields[n - 1].c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || *end != '\0')
        return std::nullopt;
    return value;
}

Text energy_in_both_units(double hartree, const char* separator)
{
    return Text(hartree, 15) + " Hartree" + separator + Text(hartree * kcal_per_hartree, 15) + " kcal/mol";
}

Text fixed_left(double value, int decimals, int width)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%-*.*f", width, decimals, value);
    return buffer;
}

} // namespace CX
